// Levels far from the origin, as maps place them: the demo hall moved out,
// carved, saved and loaded again through the real programs. The carved
// level must save without a corner that is no number, load back as it was
// saved, and hold the same surface as the hall carved at the origin.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The level file (below the source tree) with every corner of its shell
// and brushes moved by (dx, dy, dz).
std::string Moved(const char* file, double dx, double dy, double dz = 0) {
    std::istringstream in(ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/" + file));
    std::string out, line;
    int corners = 0;
    while (std::getline(in, line)) {
        double x, y, z;
        if (corners > 0 && std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z) == 3) {
            char moved[96];
            std::snprintf(moved, sizeof moved, "%.9g %.9g %.9g", x + dx, y + dy, z + dz);
            line = moved;
            corners--;
        } else if (std::sscanf(line.c_str(), "verts %d", &corners) != 1) {
            corners = 0;
        }
        out += line + "\n";
    }
    return out;
}

// Seepoints on the hall's walls, floor and ceiling, relative to its centre:
// the four of a report that carved NaN corners 400 units out, then points
// spread over the six sides, with sizes from 0.5 to 2.
std::vector<std::string> CarveLines(double dx, double dy) {
    std::vector<std::string> lines;
    auto carve = [&](double x, double y, double z, double size) {
        char see[128], op[32];
        std::snprintf(see, sizeof see, "seepoint %.9g %.9g %.9g", x + dx, y + dy, z);
        std::snprintf(op, sizeof op, "boolop %g", size);
        lines.push_back(see);
        lines.push_back(op);
    };
    carve(-16, -9.524, 3.1685, 0.5);
    carve(-16, -2.3618, 7.3436, 0.5);
    carve(16, -3.3541, 6.238, 0.5);
    carve(-9.1392, 12, 6.6314, 0.5);
    const double lo[3] = {-16, -12, 0}, hi[3] = {16, 12, 8};
    for (int k = 1; k <= 30; k++) {
        const double u = std::fmod(0.5 + 0.7548776662466927 * k, 1.0);
        const double v = std::fmod(0.5 + 0.5698402909980532 * k, 1.0);
        const int side = k % 6, axis = side / 2, b = (axis + 1) % 3, c = (axis + 2) % 3;
        double p[3];
        p[axis] = side % 2 ? hi[axis] : lo[axis];
        p[b] = lo[b] + (hi[b] - lo[b]) * u;
        p[c] = lo[c] + (hi[c] - lo[c]) * v;
        carve(p[0], p[1], p[2], 0.5 + 1.5 * std::fmod(0.5 + 0.6180339887498949 * (k - 1), 1.0));
    }
    return lines;
}

// The area of the saved tree's boundary polygons, each taken along its own
// normal about its first corner.
double SurfaceArea(const std::string& saved) {
    std::istringstream in(saved.substr(saved.find("\narea_tree\n")));
    std::string line;
    double total = 0;
    int material, k;
    double n[3];
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "poly %d %d %lf %lf %lf", &material, &k, &n[0], &n[1],
                        &n[2]) != 5)
            continue;
        std::vector<std::vector<double>> c(k, std::vector<double>(3));
        for (int i = 0; i < k && std::getline(in, line); i++)
            std::sscanf(line.c_str(), "%lf %lf %lf", &c[i][0], &c[i][1], &c[i][2]);
        for (int i = 1; i + 1 < k; i++) {
            double a[3], b[3];
            for (int j = 0; j < 3; j++)
                a[j] = c[i][j] - c[0][j], b[j] = c[i + 1][j] - c[0][j];
            total +=
                0.5 * (n[0] * (a[1] * b[2] - a[2] * b[1]) + n[1] * (a[2] * b[0] - a[0] * b[2]) +
                       n[2] * (a[0] * b[1] - a[1] * b[0]));
        }
    }
    return total;
}

bool HasNoNumberWord(const std::string& text) {
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

TEST(FarLevels, CarvedHallSavesAndLoadsBackAtEveryOffset) {
    double surfaceAtOrigin = 0;
    for (double offset : {0.0, 200.0, 400.0, 10000.0, 100000.0}) {
        SCOPED_TRACE(offset);
        const std::string dir = FreshDirectory("far-" + std::to_string((long)offset));
        WriteTextFile(dir + "/hall.area", Moved("data/hall.area", offset, offset));
        std::vector<std::string> lines = {"AreaLoad hall.area"};
        for (const std::string& l : CarveLines(offset, offset))
            lines.push_back(l);
        lines.insert(lines.end(), {"SaveArea carved.area", "AreaLoad carved.area",
                                   "SaveArea again.area", "SaveBSP again.bsp"});
        ProgramRun run = RunLines("tesselcsg", lines, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(run.CheckFailed()) << run.err;
        const std::vector<std::string> answers = run.Lines();
        ASSERT_EQ(answers.size(), lines.size()) << run.out;
        for (size_t i = 0; i < lines.size(); i++) {
            if (lines[i].compare(0, 8, "seepoint") != 0) {
                EXPECT_EQ(answers[i], "OK") << lines[i];
            }
        }
        const std::string carved = ReadTextFile(dir + "/carved.area");
        EXPECT_FALSE(HasNoNumberWord(carved));
        EXPECT_FALSE(HasNoNumberWord(ReadTextFile(dir + "/again.bsp")));
        EXPECT_EQ(ReadTextFile(dir + "/again.area"), carved) << "loads back as it was saved";
        // The same holes: the surface the carves leave is the origin's to
        // within the coarser rounding of far coordinates.
        const double surface = SurfaceArea(carved);
        if (offset == 0) surfaceAtOrigin = surface;
        EXPECT_GT(surface, 2900.0) << "the hall's sides and the holes' walls";
        EXPECT_NEAR(surface, surfaceAtOrigin, 0.002 * surfaceAtOrigin);
    }
}

// The technical test compiles far levels with its checks on (the hall's
// walls, a tetrahedron's slanted face) and keeps them through a save.
TEST(FarLevels, TechnicalTestKeepsAFarLevel) {
    struct Case {
        const char* file;
        double dx, dy, dz;
    } cases[] = {{"data/hall.area", 400, -400, 0},
                 {"data/hall.area", 1e5, -1e5, 0},
                 {"data/hall.area", 990000, -990000, 0},
                 {"tests/data/tetra.area", 5000, 1666, -714},
                 {"tests/data/tetra.area", 900000, 300000, -128571}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.dx));
        const std::string dir = FreshDirectory("far-bsp");
        WriteTextFile(dir + "/hall.area", Moved(c.file, c.dx, c.dy, c.dz));
        ProgramRun run = RunLines("tesselbsp",
                                  {"AreaLoad hall.area", "SaveArea saved.area",
                                   "AreaLoad saved.area", "SaveArea again.area"},
                                  dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(run.CheckFailed()) << run.err;
        EXPECT_EQ(run.Lines(), std::vector<std::string>({"OK", "OK", "OK", "OK"}));
        const std::string saved = ReadTextFile(dir + "/saved.area");
        EXPECT_FALSE(HasNoNumberWord(saved));
        EXPECT_EQ(ReadTextFile(dir + "/again.area"), saved);
    }
}

} // namespace
