// The player on levels made from brush maps: it starts where the map puts
// it and climbs the map's stairs at the default scale, through the real
// programs.
#include "tests/support/map_fixture.h"
#include "tests/world/world_fixture.h"

using namespace mapfixture;

namespace {

// A long room (x -128..1024) with four stairs of 18 up from x = 128, each
// 32 deep, and a landing beyond; the start faces +x (angle 0).
std::string StairsMap() {
    std::string brushes = Room(-128, -128, 0, 1024, 128, 256);
    for (int k = 0; k < 4; k++)
        brushes += Box(128 + 32 * k, -128, 0, 1024, 128, 18 * (k + 1), "step");
    return World(brushes) + Start(0, 0, 24, 0);
}

WorldScript Climb(const std::string& extra) {
    WorldScript s;
    s.files["stairs.map"] = StairsMap();
    s.frames = 200;
    s.At(0, "MapLoad stairs.map", "load");
    if (!extra.empty()) s.At(0, extra);
    s.At(1, "player.position", "start");
    s.Every(30, 200, "moveforward 1");
    s.At(200, "player.position", "end");
    s.At(200, "playerstart");
    s.At(200, "player.position", "again");
    return s;
}

TEST(MapPlayer, StartsOnTheFloorAndClimbsTheStairsAtTheDefaultScale) {
    WorldResult r = RunWorld(Climb(""), "map_stairs");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["load"].substr(0, 3), "OK:") << r["load"];
    Vec3 start = ParseVec3(r["start"]), end = ParseVec3(r["end"]);
    EXPECT_NEAR(start.x, 0, 1e-3);
    EXPECT_NEAR(start.z, 0, 0.01) << "dropped onto the floor";
    // On the landing: 72 map units up, 2.25 at 1/32.
    EXPECT_NEAR(end.z, 72.0f / 32, 0.01) << r.run.out;
    EXPECT_GT(end.x, 8.0f) << "facing +x, it walked that way";
    Vec3 again = ParseVec3(r["again"]);
    EXPECT_NEAR(again.x, start.x, 1e-3) << "playerstart: the map's start";
    EXPECT_NEAR(again.z, start.z, 0.01);
}

TEST(MapPlayer, TheAreaLevelsStepHeightStopsAtTheFirstStair) {
    WorldResult r = RunWorld(Climb("playerstep 0.4"), "map_stairs_low");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_NEAR(ParseVec3(r["end"]).z, 0, 0.01);
    EXPECT_LT(ParseVec3(r["end"]).x, 4.0f);
}

} // namespace
