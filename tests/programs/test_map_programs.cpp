// MapLoad through the real programs: the answer, reloading the level loaded
// last, and a map saved as an area file that loads back byte for byte.
#include "tests/programs/program_fixture.h"
#include "tests/support/map_fixture.h"
#include "tests/support/wad_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// A room whose walls name textures of four broken collections and a good
// one; a fifth listed file is nowhere. Each refusal is one clear line on
// standard error, and the map loads with checkers for what was refused.
TEST(MapLoadProgram, BrokenTextureCollectionsAreNamedAndTheMapLoadsWithCheckers) {
    WadPlan two;
    two.textures = {{"A"}, {"B"}};
    const std::vector<unsigned char> good = WadBytes(two);
    const size_t directory = good.size() - 64;
    std::vector<unsigned char> past = good, overlap = good, many = good;
    PutLe32(past, 8, (unsigned)good.size() - 16);
    PutLe32(overlap, directory + 32, 12 + 40); // B starts inside A
    PutLe32(many, 4, 65537);
    WadPlan sizes;
    sizes.textures = {{"ODD", 24, 16}, {"FINE"}};
    struct File {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* line; // on standard error
    };
    const File files[] = {
        {"past.wad", past, "past.wad: directory past the end of the file"},
        {"overlap.wad", overlap, "overlap.wad: entries A and B overlap"},
        {"many.wad", many, "many.wad: more than 65536 entries"},
        {"sizes.wad", WadBytes(sizes),
         "sizes.wad: texture ODD: size 24 x 16 is not a multiple of 16 up to 4096"},
    };
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("map-bad-wads-") + program);
        for (const File& f : files)
            WriteBytesFile(dir + "/" + f.name, f.bytes);
        const std::string walls =
            Box(-272, -272, -16, 272, 272, 0, "a") + Box(-272, -272, 192, 272, 272, 208, "b") +
            Box(-272, -272, 0, -256, 272, 192, "odd") + Box(256, -272, 0, 272, 272, 192, "fine") +
            Box(-256, -272, 0, 256, -256, 192, "a") + Box(-256, 256, 0, 256, 272, 192, "b");
        WriteTextFile(
            dir + "/room.map",
            World(walls, "\"wad\" \"past.wad;overlap.wad;many.wad;sizes.wad;gone.wad\"\n") +
                Start(0, 0, 24));
        ProgramRun run = RunLines(program, {"MapLoad room.map", "SaveArea room.area"}, dir);
        std::vector<std::string> a = run.Lines();
        ASSERT_EQ(a.size(), 2u) << run.out << run.err;
        EXPECT_EQ(a[0],
                  std::string("OK: 6 brushes (0 skipped), 6 polygons, 4 textures (3 missing), "
                              "5 wad files (1 missing, 3 refused), ") +
                      NothingLeftOut() + ", no leak")
            << program;
        EXPECT_EQ(a[1], "OK");
        for (const File& f : files)
            EXPECT_NE(run.err.find(std::string(f.line) + "\n"), std::string::npos) << f.line << "\n"
                                                                                   << run.err;
        EXPECT_NE(run.err.find("wad file gone.wad not found\n"), std::string::npos) << run.err;
        // Only the texture that was found travels with the saved level.
        EXPECT_FALSE(ReadTextFile(dir + "/textures/fine.tga").empty());
        EXPECT_TRUE(ReadTextFile(dir + "/textures/a.tga").empty());
        EXPECT_FALSE(run.CheckFailed()) << run.err;
    }
}

// SaveArea after MapLoad writes the textures found in the collections
// beside the saved area, leaving those already there alone, and the level
// saved and read back saves byte for byte the same. A map refused between
// leaves the level loaded with its collections.
TEST(MapLoadProgram, SavedMapLevelTakesItsCollectionTexturesAlong) {
    std::string dir = FreshDirectory("map-wad-save");
    WadPlan three;
    three.textures = {{"BRICK", 128, 64, 1}, {"{grate", 32, 32, 255, 2}};
    WriteBytesFile(dir + "/tex.wad", WadBytes(three));
    WriteTextFile(dir + "/room.map", World(Room(-256, -256, 0, 256, 256, 192, "brick") +
                                               Box(-200, -64, 0, -196, 64, 192, "{GRATE"),
                                           "\"wad\" \"C:/maps/tex.wad\"\n") +
                                         Start(0, 0, 24));
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/out/textures'").c_str()), 0);
    WriteTextFile(dir + "/out/textures/brick.tga", "already here");
    WriteTextFile(dir + "/empty.map", World("", "\"wad\" \"gone.wad\"\n"));
    ProgramRun run = RunLines("tesselcsg",
                              {"MapLoad room.map", "MapLoad empty.map", "SaveArea out/first.area",
                               "AreaLoad out/first.area", "SaveArea out/second.area"},
                              dir);
    std::vector<std::string> a = run.Lines();
    ASSERT_EQ(a.size(), 5u) << run.out << run.err;
    EXPECT_NE(a[0].find(" 2 textures (0 missing), 1 wad files (0 missing), not solid"),
              std::string::npos)
        << a[0];
    EXPECT_EQ(a[1], "empty.map: no solid brushes");
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(a[i], "OK") << i;
    EXPECT_EQ(ReadTextFile(dir + "/out/textures/brick.tga"), "already here");
    const std::string grate = ReadTextFile(dir + "/out/textures/{GRATE.tga");
    // An 18-byte header, 32 x 32 texels of 4 bytes, top row first.
    ASSERT_EQ(grate.size(), 18u + 32 * 32 * 4);
    EXPECT_EQ(ReadTextFile(dir + "/out/second.area"), ReadTextFile(dir + "/out/first.area"));
}

} // namespace
