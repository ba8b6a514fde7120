// MapLoad through the real programs: the answer, reloading the level loaded
// last, and a map saved as an area file that loads back byte for byte.
#include "tests/programs/program_fixture.h"
#include "tests/support/map_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mapfixture;

namespace {

TEST(MapLoadProgram, AnswersReloadsAndSavesAnAreaThatLoadsBackTheSame) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("map-program-") + program);
        WriteTextFile(dir + "/room.map", BoxRoomMap());
        ProgramRun run = RunLines(program,
                                  {"MapLoad room.map", "playerstep", "SaveArea first.area",
                                   "AreaLoad first.area", "SaveArea second.area", "reloadlevel",
                                   "MapLoad room.map", "reloadlevel", "MapLoad /dev/zero",
                                   "MapLoad room.map 0.0625", "playerstep", "MapLoad room.map -1",
                                   "SaveBSP room.bsp"},
                                  dir);
        std::vector<std::string> a = run.Lines();
        ASSERT_EQ(a.size(), 13u) << program << "\n" << run.out << run.err;
        const std::string ok = std::string("OK: 6 brushes (0 skipped), 6 polygons, 1 textures (1 "
                                           "missing), ") +
                               NothingLeftOut() + ", no leak";
        EXPECT_EQ(a[0], ok) << program;
        EXPECT_EQ(a[1], "0.590625");
        EXPECT_EQ(a[2], "OK");
        EXPECT_EQ(a[3], "OK");
        EXPECT_EQ(a[4], "OK");
        EXPECT_EQ(a[5], "OK") << "R reloads the level loaded last, here the area";
        EXPECT_EQ(a[6], ok);
        EXPECT_EQ(a[7], ok) << "and here the map";
        EXPECT_EQ(a[8], "/dev/zero is not a regular file");
        EXPECT_EQ(a[9], ok);
        EXPECT_EQ(a[10], "1.181250") << "the step follows the scale";
        EXPECT_EQ(a[11], "MapLoad: the scale must be above 0 and at most 1000");
        const std::string first = ReadTextFile(dir + "/first.area");
        EXPECT_EQ(ReadTextFile(dir + "/second.area"), first) << program;
        EXPECT_NE(first.find("\nplayerstart 0 0 0.00100000005 0\nplayerstep 0.590624988"),
                  std::string::npos);
        EXPECT_FALSE(run.CheckFailed()) << run.err;
    }
}

TEST(MapLoadProgram, TwoRoomsAndACorridorAreOneSealedLevel) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("map-two-rooms-") + program);
        WriteTextFile(dir + "/two.map", TwoRoomsMap(true));
        // The player start's room, the corridor and the far room are open;
        // the walls between them and the outside are solid.
        ProgramRun run =
            RunLines(program, {"MapLoad two.map", "SaveArea two.area", "AreaLoad two.area"}, dir);
        std::vector<std::string> a = run.Lines();
        ASSERT_EQ(a.size(), 3u) << run.out << run.err;
        EXPECT_EQ(a[0].substr(0, 4), "OK: ") << a[0];
        EXPECT_NE(a[0].find("OK: 20 brushes (0 skipped)"), std::string::npos) << a[0];
        EXPECT_NE(a[0].find(", no leak"), std::string::npos) << a[0];
        EXPECT_EQ(a[2], "OK");
    }
}

// A map level is a level like any other: carved, its debris-free save
// reloads to the same file, and boxes rest on its floor.
TEST(MapLoadProgram, CarvedMapLevelSavesAndReloadsTheSame) {
    std::string dir = FreshDirectory("map-carve");
    WriteTextFile(dir + "/room.map", BoxRoomMap());
    ProgramRun run =
        RunLines("tesselcsg",
                 {"MapLoad room.map", "seepoint 0 0 0", "boolop 1", "seepoint 8 2 3", "boolop 0.7",
                  "SaveArea c1.area", "AreaLoad c1.area", "SaveArea c2.area", "SaveBSP c.bsp"},
                 dir);
    std::vector<std::string> a = run.Lines();
    ASSERT_EQ(a.size(), 9u) << run.out << run.err;
    for (size_t i : {2u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_EQ(a[i], "OK") << "line " << i << ": " << a[i];
    const std::string first = ReadTextFile(dir + "/c1.area");
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(ReadTextFile(dir + "/c2.area"), first);
    EXPECT_FALSE(run.CheckFailed()) << run.err;

    // The map saved before carving and read back is the level the map made:
    // the same carves give the same tree.
    ProgramRun again =
        RunLines("tesselcsg",
                 {"MapLoad room.map", "SaveArea plain.area", "AreaLoad plain.area",
                  "seepoint 0 0 0", "boolop 1", "seepoint 8 2 3", "boolop 0.7", "SaveArea c3.area"},
                 dir);
    ASSERT_EQ(again.Lines().size(), 8u) << again.out;
    EXPECT_EQ(ReadTextFile(dir + "/c3.area"), first);
}

} // namespace
