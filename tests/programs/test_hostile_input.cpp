// Input that would hang, run away or poison the world, through the real
// programs: devices and fifos named as files, scripts that call themselves,
// carve points far outside the level, bodies too thin to turn and time
// steps too long to take, and a clock that runs for many frames.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const int kBound = 120; // seconds: far more than any of these runs needs

std::string Room() {
    return ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/room.area");
}

bool StartsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

// Every number in the text is finite.
bool AllFinite(const std::string& text) {
    const char* p = text.c_str();
    while (*p) {
        char* end;
        double v = std::strtod(p, &end);
        if (end == p) {
            p++;
            continue;
        }
        if (!std::isfinite(v)) return false;
        p = end;
    }
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

// A cube of half-size h about the origin as a mesh file of spawn.
std::string CubeMesh(float h) {
    std::string s = "polyhedron\nverts 8\n";
    for (int i = 0; i < 8; i++)
        s += std::to_string(i & 1 ? h : -h) + " " + std::to_string(i & 2 ? h : -h) + " " +
             std::to_string(i & 4 ? h : -h) + "\n";
    const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    s += "tverts 1\n0 0 0\nfaces 12\n";
    for (const auto& f : faces)
        s += std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) +
             " 0 0 0 0 0\n";
    return s + "endnode\n";
}

// Every reader refuses a file that is no regular file at once: reading a
// device would never end, opening a fifo would block.
TEST(HostileInput, ReadersRefuseWhatIsNoRegularFile) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        SCOPED_TRACE(program);
        std::string dir = FreshDirectory(std::string("hostile-readers-") + program);
        ASSERT_EQ(
            std::system(
                ("cd '" + dir + "' && mkfifo fifo help.txt playerhull && mkdir folder").c_str()),
            0);
        std::vector<std::string> lines, want = {"1.000000"};
        for (const char* name : {"/dev/zero", "/dev/urandom", "fifo", "folder"}) {
            std::string refused = std::string(name) + " is not a regular file";
            lines.push_back(std::string("AreaLoad ") + name);
            want.push_back(refused);
            lines.push_back(std::string("spawn ") + name);
            want.push_back(refused);
            lines.push_back(std::string("dofile ") + name);
            want.push_back("dofile: " + refused);
        }
        // The help feeder opens help.txt once two seconds have passed.
        ProgramRun run =
            RunLinesWithin(kBound, program, lines, dir,
                           {"--frames", "5", "--exec", "FixDeltaT 1", "--at", "4", "help"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(run.CheckFailed()) << run.err;
        want.push_back("closed help");
        EXPECT_EQ(run.Lines(), want);
        EXPECT_NE(run.err.find("player: playerhull is not a regular file; the player is not drawn"),
                  std::string::npos)
            << run.err;
    }
}

// Scripts that run themselves three times each would run 3^16 scripts
// before the depth bound ends them all; one dofile runs at most 1000.
TEST(HostileInput, ScriptsThatCallThemselvesEndSoon) {
    std::string dir = FreshDirectory("hostile-recursion");
    WriteTextFile(dir + "/self.cfg", "grabmode [add [grabmode] 0 1 0]\ndofile self.cfg\n"
                                     "dofile self.cfg\ndofile self.cfg\n");
    WriteTextFile(dir + "/a.cfg", "dofile b.cfg\ndofile b.cfg\n");
    WriteTextFile(dir + "/b.cfg", "stringy b\ndofile a.cfg\ndofile a.cfg\n");
    ProgramRun run = RunLinesWithin(
        kBound, "tesselcsg",
        {"grabmode 0", "dofile self.cfg", "grabmode", "dofile a.cfg", "stringy", "echo after"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string budget = "dofile: more than 1000 scripts from one dofile, the rest not run";
    EXPECT_EQ(run.Lines(), std::vector<std::string>({"0", budget, "1000", budget, "b", "after"}));
    EXPECT_NE(run.err.find("self.cfg: " + budget), std::string::npos) << run.err;
}

// Far from the level the carve shape's planes lose the level's scale: such
// a point is refused by seepoint, and by boolop when it was set before the
// level came; sizes that are not finite are refused too.
TEST(HostileInput, CarvesStayInsideTheLevelsCube) {
    std::string dir = FreshDirectory("hostile-carves");
    WriteTextFile(dir + "/room.area", Room());
    const std::string cube = "lies outside the level's cube (-28 -28 -28 to 28 28 28)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"seepoint 1e9 0 0", "1000000000.000000 0.000000 0.000000"}, // no level yet
        {"AreaLoad room.area", "OK"},
        {"boolop 1", "boolop: seepoint 1e+09 0 0 " + cube + ", nothing carved"},
        {"seepoint 0 0 1e30", "seepoint 0 0 1e+30 " + cube},
        {"seepoint -29 0 0", "seepoint -29 0 0 " + cube},
        {"seepoint", "1000000000.000000 0.000000 0.000000"},
        {"seepoint 0 5.9 2", "0.000000 5.900000 2.000000"},
        {"boolop inf", "bad size for bool-op"},
        {"boolop nan", "bad size for bool-op"},
        {"boolop -inf", "bad size for bool-op"},
        {"boolop 1", "OK"},
    };
    std::vector<std::string> lines, want;
    for (const auto& c : cases) {
        lines.push_back(c.first);
        want.push_back(c.second);
    }
    ProgramRun run = RunLinesWithin(kBound, "tesselcsg", lines, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Lines(), want);
}

// Bodies too thin to have a moment of inertia worth the name and time
// steps longer than a second are refused; the thinnest bodies allowed
// tumble onto the floor and stay finite, and so does the clock.
TEST(HostileInput, NoBodyAndNoClockTurnsNonFinite) {
    std::string dir = FreshDirectory("hostile-bodies");
    WriteTextFile(dir + "/room.area", Room());
    WriteTextFile(dir + "/speck", CubeMesh(0.004f));
    WriteTextFile(dir + "/pebble", CubeMesh(0.02f));
    const std::string thin =
        "spawnbox: half-extents must be at least 0.01 and the corners less than 5 from the centre";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"FixDeltaT 1e38", "value out of range: at most 1"},
        {"DeltaT 2", "value out of range: from 0 to 1"},
        {"DeltaT -1", "value out of range: from 0 to 1"},
        {"spawnbox z 1e-30 1 1", thin},
        {"spawnbox c 1e-10 1e-10 1e-10", thin},
        {"spawnbox n 0.5 nan 0.5", thin},
        {"spawn speck", "speck: mesh thinner than 0.02 across: nothing spawned"},
        {"FixDeltaT 1", "1.000000"},
        {"FixDeltaT 0.02", "0.020000"},
    };
    std::vector<std::string> lines = {"AreaLoad room.area", "camholder.target nobody",
                                      "camera.position 0 0 2", "camera.orientation 0 0 0"};
    for (const auto& c : refused)
        lines.push_back(c.first);
    for (const char* made : {"spawnbox thin 0.01 1 1", "spawnbox small 0.01 0.01 0.01",
                             "spawnbox plate 1 1 0.01", "spawn pebble"})
        lines.push_back(made);
    // Values no check refuses, which a step cannot take: the body goes back.
    const std::vector<std::string> wild = {"spawnbox fast", "spawnbox spinner",
                                           "fast.momentum 3e38 0 0", "spinner.rotation 1e30 0 0"};
    lines.insert(lines.end(), wild.begin(), wild.end());
    std::vector<std::string> extra = {"--frames", "300"};
    for (const char* late :
         {"small.position", "thin.position", "thin.orientation", "small.orientation",
          "plate.position", "pebble.position", "energy small", "GlobalTime", "fast.position",
          "spinner.orientation"}) {
        extra.push_back("--at");
        extra.push_back("299");
        extra.push_back(late);
    }
    ProgramRun run = RunLinesWithin(kBound, "tesselcsg", lines, dir, extra);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.CheckFailed()) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 4 + refused.size() + 4 + wild.size() + 10) << run.out;
    for (size_t i = 0; i < refused.size(); i++)
        EXPECT_EQ(answers[4 + i], refused[i].second);
    size_t at = 4 + refused.size();
    for (const char* name : {"thin", "small", "plate"})
        EXPECT_TRUE(StartsWith(answers[at++], std::string("Spawned box ") + name)) << name;
    EXPECT_EQ(answers[at++], "ok");
    at += wild.size();
    float x, y, z;
    ASSERT_EQ(std::sscanf(answers[at].c_str(), "%f %f %f", &x, &y, &z), 3) << answers[at];
    EXPECT_LT(z, 0.5f) << "the small box fell to the floor";
    for (; at < answers.size(); at++)
        EXPECT_TRUE(AllFinite(answers[at])) << answers[at];
    const std::string back = "went non-finite and was put back at rest\n";
    EXPECT_NE(run.err.find("physics: body fast " + back), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(back), run.err.rfind(back)) << "said once";
}

// The clock sums its steps without drift: 20,000 frames of 0.02 read 399.98
// (a float sum drifts to 399.94).
TEST(HostileInput, TheClockDoesNotDrift) {
    std::string dir = FreshDirectory("hostile-clock");
    ProgramRun run = RunLinesWithin(kBound, "tesselcsg", {"FixDeltaT 0.02"}, dir,
                                    {"--frames", "20000", "--at", "19999", "GlobalTime"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    EXPECT_NEAR(std::strtod(answers[1].c_str(), nullptr), 399.98, 0.001);
}

} // namespace
