// The brush map that ships in data/ (tools/make_map.py tworooms), loaded
// through both real programs as the README tells a user to: it is sealed,
// and the player starts standing on room A's floor, where it stays.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Vec {
    float x = 0, y = 0, z = 0;
};

Vec ParseVec(const std::string& s) {
    Vec v;
    std::sscanf(s.c_str(), "%f %f %f", &v.x, &v.y, &v.z);
    return v;
}

class DataMap : public testing::TestWithParam<const char*> {};

TEST_P(DataMap, LoadsSealedWithThePlayerOnTheFloor) {
    std::string dir = FreshDirectory(std::string("datamap-") + GetParam());
    const std::string data = std::string(TESSEL_SOURCE_DIR) + "/data/";
    WriteTextFile(dir + "/tworooms.map", ReadTextFile(data + "tworooms.map"));
    // Its textures, as in the data folder.
    ASSERT_EQ(symlink((data + "textures").c_str(), (dir + "/textures").c_str()), 0);
    // Positions at the end of frames 1, 50 and 100: a player put in the air
    // or in the floor would fall or be pushed between them.
    ProgramRun run = RunLines(GetParam(), {"FixDeltaT 0.02", "MapLoad tworooms.map"}, dir,
                              {"--frames", "100", "--at", "1", "player.position", "--at", "50",
                               "player.position", "--at", "100", "player.position"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.CheckFailed()) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 5u) << run.out << run.err;
    const std::string& load = answers[1];
    EXPECT_EQ(load.rfind("OK: 37 brushes (0 skipped)", 0), 0u) << load;
    EXPECT_NE(load.find("2 textures (0 missing)"), std::string::npos) << load;
    EXPECT_NE(load.find("no leak"), std::string::npos) << load;

    // The start is (160, 200, 24) in map units, over the floor z = 0 of
    // room A: the player stands at z 0 (its position is its feet), and
    // wherever the map's scale puts x and y, their ratio is the map's.
    Vec first = ParseVec(answers[2]), mid = ParseVec(answers[3]), last = ParseVec(answers[4]);
    for (const Vec& p : {first, mid, last}) {
        EXPECT_NEAR(p.z, 0.0f, 0.01f) << answers[2] << " / " << answers[3] << " / " << answers[4];
        EXPECT_GT(p.y, 0.0f);
        EXPECT_NEAR(p.x / p.y, 160.0f / 200.0f, 0.01f) << answers[4];
    }
    EXPECT_NEAR(last.x, first.x, 1e-3f);
    EXPECT_NEAR(last.y, first.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, DataMap, testing::Values("tesselcsg", "tesselbsp"));

} // namespace
