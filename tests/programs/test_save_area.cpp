// Carving and keeping a level through the real programs: repeated carves
// leave the polygons alone, and a carved level saved with SaveArea comes
// back in a second run as the same level that carving goes on from.
#include "tests/programs/program_fixture.h"

#include "bsp/levelreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Room() {
    return ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/room.area");
}

std::string LevelDirectory(const std::string& name) {
    std::string dir = FreshDirectory(name);
    WriteTextFile(dir + "/room.area", Room());
    return dir;
}

int CountPolygons(const std::string& saved) {
    int n = 0;
    for (size_t at = saved.find("\npoly "); at != std::string::npos;
         at = saved.find("\npoly ", at + 1))
        n++;
    return n;
}

void Repeat(std::vector<std::string>& lines, const std::string& line, int times) {
    for (int i = 0; i < times; i++)
        lines.push_back(line);
}

// Carves into the room's walls, floor and pillar top.
const char* const kCarves[][2] = {
    {"seepoint 0 5.9 2", "boolop 1.5"},   {"seepoint 7.9 0 2", "boolop 1"},
    {"seepoint 2.5 0 4", "boolop 0.8"},   {"seepoint -3 -2 0", "boolop 2"},
    {"seepoint 0.5 5.8 2.5", "boolop 1"}, {"seepoint -8 3 5", "boolop 1.2"},
};
const int kCarveCount = sizeof kCarves / sizeof kCarves[0];

// Views from the middle of the room whose see-points (the level's first
// hit along the view axis) are printed at the end of frames 1 to 6; the
// first looks into the hole in the wall y = 6.
std::vector<std::string> ViewLines() {
    const char* views[] = {"0 90 0", "90 90 0", "180 90 0", "-90 90 0", "0 0 0", "30 120 0"};
    std::vector<std::string> extra = {"--frames", "7",
                                      "--exec",   "camholder.target nobody",
                                      "--exec",   "camera.position 0.3 0.2 2.4"};
    for (int k = 0; k < 6; k++) {
        extra.push_back("--at");
        extra.push_back(std::to_string(k));
        extra.push_back(std::string("camera.orientation ") + views[k]);
        extra.push_back("--at");
        extra.push_back(std::to_string(k + 1));
        extra.push_back("seepoint");
    }
    return extra;
}

TEST(SaveArea, RepeatedCarvesLeaveThePolygonsAlone) {
    std::string dir = LevelDirectory("savearea-repeat");
    // Ten carves use every shape once; the next ten repeat them where
    // their holes already are.
    std::vector<std::string> lines = {"AreaLoad room.area", "seepoint 0 5.9 2"};
    Repeat(lines, "boolop 1.5", 10);
    lines.push_back("SaveArea ten.area");
    Repeat(lines, "boolop 1.5", 10);
    lines.push_back("SaveArea twenty.area");
    Repeat(lines, "boolop 1.5", 80);
    lines.push_back("SaveArea hundred.area");
    ProgramRun run = RunLines("tesselcsg", lines, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), lines.size()) << run.out << run.err;
    // Each line's own answer: the see-point set echoes it, every other line
    // answers exactly "OK".
    for (size_t i = 0; i < answers.size(); i++)
        EXPECT_EQ(answers[i], lines[i] == "seepoint 0 5.9 2" ? "0.000000 5.900000 2.000000" : "OK")
            << lines[i];
    std::string ten = ReadTextFile(dir + "/ten.area");
    EXPECT_GT(CountPolygons(ten), 12) << "the room's sides and the hole's walls";
    EXPECT_EQ(ReadTextFile(dir + "/twenty.area"), ten);
    EXPECT_EQ(ReadTextFile(dir + "/hundred.area"), ten);
}

// A big carve over a small one in the demo's hall (the same view): every
// polygon of the saved level has a material and a texture mapping.
TEST(SaveArea, OverlappingCarvesLeaveNoPolygonWithoutASurface) {
    std::string dir = FreshDirectory("savearea-overlap");
    std::string copy = std::string("cp -r '") + TESSEL_SOURCE_DIR + "/data/.' '" + dir + "/'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    ProgramRun run =
        RunProgram(ProgramBinary("tesselcsg"),
                   {"--headless", "--frames", "25", "--exec", "FixDeltaT 0.01", "--at", "5",
                    "boolop 2", "--at", "10", "boolop 8", "--at", "25", "SaveArea overlap.area"},
                   dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Lines(), std::vector<std::string>({"0.010000", "OK", "OK", "OK"}));
    std::string saved = ReadTextFile(dir + "/overlap.area");
    int polygons = 0, bare = 0;
    for (size_t at = saved.find("\npoly "); at != std::string::npos;
         at = saved.find("\npoly ", at + 1)) {
        polygons++;
        std::istringstream line(saved.substr(at + 6, saved.find('\n', at + 1) - at - 6));
        int material, corners;
        float n[4], u[3], v[3];
        line >> material >> corners >> n[0] >> n[1] >> n[2] >> n[3] >> u[0] >> u[1] >> u[2] >>
            v[0] >> v[1] >> v[2];
        ASSERT_TRUE(line) << saved.substr(at, 80);
        bool flat = u[0] == 0 && u[1] == 0 && u[2] == 0 && v[0] == 0 && v[1] == 0 && v[2] == 0;
        if (material == 0 || flat) bare++;
    }
    EXPECT_GT(polygons, 100) << "the hall and its holes";
    EXPECT_EQ(bare, 0) << "of " << polygons << " polygons";
}

void Carves(std::vector<std::string>& lines, int from, int to) {
    for (int k = from; k < to; k++) {
        lines.push_back(kCarves[k][0]);
        lines.push_back(kCarves[k][1]);
    }
}

TEST(SaveArea, CarvedLevelComesBackInASecondRunAndCarvingGoesOn) {
    std::string dir = LevelDirectory("savearea-carved");
    const int saved = kCarveCount - 2;
    std::vector<std::string> first = {"AreaLoad room.area"};
    Carves(first, 0, saved);
    first.push_back("SaveArea carved.area");
    first.push_back("SaveBSP carved.bsp");
    ProgramRun one = RunLines("tesselcsg", first, dir, ViewLines());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    std::vector<std::string> second = {"AreaLoad carved.area", "SaveBSP again.bsp",
                                       "SaveArea again.area"};
    ProgramRun two = RunLines("tesselcsg", second, dir, ViewLines());
    ASSERT_EQ(two.exitCode, 0) << two.err;
    std::vector<std::string> a = one.Lines(), b = two.Lines();
    // The camera's set-up and first view answer before the lines, the other
    // views (orientation, then see-point) after them.
    ASSERT_EQ(a.size(), first.size() + 14) << one.out << one.err;
    ASSERT_EQ(b.size(), second.size() + 14) << two.out << two.err;
    EXPECT_EQ(std::vector<std::string>(b.begin() + 3, b.begin() + 6),
              std::vector<std::string>({"OK", "OK", "OK"}));
    a.erase(a.begin() + 3, a.begin() + 3 + first.size());
    b.erase(b.begin() + 3, b.begin() + 3 + second.size());
    EXPECT_EQ(b, a) << "the same hits";
    // The same tree and the same polygons.
    std::string carved = ReadTextFile(dir + "/carved.bsp");
    ASSERT_NE(carved.find("area_bsp"), std::string::npos);
    EXPECT_EQ(ReadTextFile(dir + "/again.bsp"), carved);
    std::string kept = ReadTextFile(dir + "/carved.area");
    EXPECT_GT(CountPolygons(kept), 30);
    EXPECT_EQ(ReadTextFile(dir + "/again.area"), kept);

    // Carving on from the saved level, with the cutters' rotation turned on
    // to where the first run saved (carves in the room's empty middle change
    // nothing), makes the tree that carving on without the save makes.
    std::vector<std::string> resumed = {"AreaLoad carved.area", "seepoint 0 0 3"};
    Repeat(resumed, "boolop 1", saved);
    Carves(resumed, saved, kCarveCount);
    resumed.push_back("SaveBSP resumed.bsp");
    ProgramRun three = RunLines("tesselcsg", resumed, dir);
    ASSERT_EQ(three.exitCode, 0) << three.err;
    std::vector<std::string> straight = {"AreaLoad room.area"};
    Carves(straight, 0, kCarveCount);
    straight.push_back("SaveBSP straight.bsp");
    ProgramRun four = RunLines("tesselcsg", straight, dir);
    ASSERT_EQ(four.exitCode, 0) << four.err;
    std::string more = ReadTextFile(dir + "/straight.bsp");
    EXPECT_NE(more, carved);
    EXPECT_EQ(ReadTextFile(dir + "/resumed.bsp"), more);
}

TEST(SaveArea, BothProgramsKeepTheirTreeAndOldFilesLoadAsBefore) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        SCOPED_TRACE(program);
        std::string dir = LevelDirectory(std::string("savearea-") + program);
        // An old area file with a stored tree of planes only.
        ProgramRun make = RunLines(program, {"AreaLoad room.area", "SaveBSP room.bsp"}, dir);
        ASSERT_EQ(make.exitCode, 0) << make.err;
        WriteTextFile(dir + "/stored.area", Room() + ReadTextFile(dir + "/room.bsp"));
        ProgramRun run = RunLines(program,
                                  {"AreaLoad stored.area", "SaveBSP stored.bsp",
                                   "AreaLoad room.area", "SaveArea saved.area",
                                   "SaveBSP before.bsp", "AreaLoad saved.area", "SaveBSP after.bsp",
                                   "SaveArea saved-again.area", "SaveArea no/such/dir/x.area"},
                                  dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Lines(),
                  std::vector<std::string>(
                      {"OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK",
                       "ERROR: cannot create no/such/dir/x.area: No such file or directory"}));
        std::string before = ReadTextFile(dir + "/before.bsp");
        EXPECT_EQ(ReadTextFile(dir + "/stored.bsp"), before);
        EXPECT_EQ(ReadTextFile(dir + "/after.bsp"), before);
        EXPECT_EQ(ReadTextFile(dir + "/saved-again.area"), ReadTextFile(dir + "/saved.area"));
    }
}

// A level of one triangle whose saved tree is a chain of planes z = 30 +
// 0.01 k above the level's cube, each with empty space over it: levels
// levels deep, and solid all through the cube.
std::string ChainLevel(int levels) {
    std::string text = "shell\nverts 3\n0 0 0\n1 0 0\n0 1 0\nfaces 1\n0 1 2 0 0 0 0 0\nendnode\n"
                       "area_tree\n";
    for (int k = 0; k + 1 < levels; k++)
        text += "node 0 0 1 " + std::to_string(-30 - 0.01 * k) + "\n";
    text += "solid 0\n";
    for (int k = 0; k + 1 < levels; k++)
        text += "empty\n";
    return text;
}

// The planes of that chain as a BSP ASCII tree, each line indented by
// indent(depth) blanks; the last plane is last when given.
std::string ChainTree(int levels, int (*indent)(int), const char* last = nullptr) {
    std::string text = "area_bsp  ";
    for (int k = 0; k + 1 < levels; k++) {
        const std::string plane =
            last && k + 2 == levels ? std::string(last) : "0 0 1 " + std::to_string(-30 - 0.01 * k);
        text += std::string(k ? indent(k) : 0, ' ') + plane + "\n";
    }
    text += std::string(indent(levels - 1), ' ') + "NULL\n";
    for (int k = levels - 1; k >= 1; k--)
        text += std::string(indent(k), ' ') + "NULL\n";
    return text;
}

// Whatever the engine holds it can save, and what it saves it loads: a
// carve that would make the tree deeper than a saved level may be is
// refused; one that stays within is carved, saved and loaded back.
TEST(SaveArea, CarvingKeepsTheTreeWithinWhatLoads) {
    std::string dir = FreshDirectory("savearea-deep");
    WriteTextFile(dir + "/deepest.area", ChainLevel(LEVEL_MAX_TREE_DEPTH));
    WriteTextFile(dir + "/deep.area", ChainLevel(LEVEL_MAX_TREE_DEPTH - 40));
    ProgramRun run = RunLines(
        "tesselcsg",
        {"AreaLoad deepest.area", "seepoint 0.2 0.2 0", "boolop 1", "SaveArea deepest-saved.area",
         "AreaLoad deepest-saved.area", "AreaLoad deep.area", "boolop 1", "boolop 1",
         "SaveArea deep-carved.area", "AreaLoad deep-carved.area", "SaveArea deep-again.area"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Lines(), std::vector<std::string>(
                               {"OK", "0.200000 0.200000 0.000000",
                                "boolop: level tree too deep to carve (a saved level holds at most "
                                "4000 levels), nothing carved",
                                "OK", "OK", "OK", "OK", "OK", "OK", "OK", "OK"}));
    const std::string carved = ReadTextFile(dir + "/deep-carved.area");
    EXPECT_GT(CountPolygons(carved), 8) << "the holes' walls";
    EXPECT_EQ(ReadTextFile(dir + "/deep-again.area"), carved);
}

int OneBlankALevel(int depth) {
    return depth;
}

// SaveBSP indents a level a blank up to a point, so that deep trees keep
// their lines within what the readers take; files indented all the way
// down, as older ones are, read as well.
TEST(SaveArea, DeepTreesSaveAsBSPAndLoadBack) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        SCOPED_TRACE(program);
        std::string dir = FreshDirectory(std::string("savebsp-deep-") + program);
        const int levels = 2500;
        WriteTextFile(dir + "/chain.area", ChainLevel(levels));
        ProgramRun make = RunLines(program, {"AreaLoad chain.area", "SaveBSP chain.bsp"}, dir);
        ASSERT_EQ(make.exitCode, 0) << make.err;
        const std::string saved = ReadTextFile(dir + "/chain.bsp");
        std::istringstream lines(saved);
        size_t longest = 0;
        for (std::string line; std::getline(lines, line);)
            longest = std::max(longest, line.size());
        EXPECT_LT(longest, 1100u);
        const std::string shell = ChainLevel(1).substr(0, ChainLevel(1).find("area_tree"));
        WriteTextFile(dir + "/stored.area", shell + saved.substr(saved.find("area_bsp")));
        WriteTextFile(dir + "/old.area", shell + ChainTree(levels, OneBlankALevel));
        ProgramRun run = RunLines(
            program,
            {"AreaLoad stored.area", "SaveBSP stored.bsp", "AreaLoad old.area", "SaveBSP old.bsp"},
            dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Lines(), std::vector<std::string>({"OK", "OK", "OK", "OK"}));
        EXPECT_EQ(ReadTextFile(dir + "/stored.bsp"), ReadTextFile(dir + "/old.bsp"));
    }
}

// A tree the technical test bevels beyond the readers' depth is not saved:
// the answer says why, and the file is not written. (The chain's last,
// slanted plane leaves the solid cell below it without a face towards +z,
// which bevelling adds.)
TEST(SaveArea, ATreeTooDeepToLoadIsNotSaved) {
    std::string dir = FreshDirectory("savearea-too-deep");
    const std::string shell = ChainLevel(1).substr(0, ChainLevel(1).find("area_tree"));
    WriteTextFile(dir + "/chain.area",
                  shell + ChainTree(LEVEL_MAX_TREE_DEPTH, OneBlankALevel, "0.6 0 0.8 0"));
    ProgramRun run = RunLines(
        "tesselbsp", {"AreaLoad chain.area", "SaveArea saved.area", "SaveBSP saved.bsp"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Lines(), std::vector<std::string>(
                               {"OK", "ERROR: cannot save saved.area: tree deeper than 4000 levels",
                                "ERROR: cannot save saved.bsp: tree deeper than 4000 levels"}));
    EXPECT_EQ(ReadTextFile(dir + "/saved.area"), "");
}

} // namespace
