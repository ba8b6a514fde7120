// The player is never held for good: standing exactly on a plane, or fallen
// into a carved pit, it walks, jumps and climbs out, through the programs.
#include "tests/world/world_fixture.h"

namespace {

class FreeInBoth : public ::testing::TestWithParam<const char*> {};

// Placed exactly on the floor plane (its cylinder touching the floor), the
// player stands, walks and jumps as it does 0.001 above it.
TEST_P(FreeInBoth, StandingExactlyOnTheFloorPlaneWalksAndJumps) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.deltat = 0.01f;
    s.frames = 200;
    s.At(1, "player.position 0 -6 0");
    s.At(1, StateName(GetParam(), "player") + " 0 0 0");
    s.At(50, "player.position", "stand");
    s.At(50, "player.groundcontact", "ground");
    s.Every(50, 150, "moveforward 1");
    s.At(150, "player.position", "walked");
    s.At(150, "movejump 1");
    s.At(170, "player.position", "jumped");
    WorldResult r = RunWorld(s, std::string("floor_plane_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
    Vec3 stand = ParseVec3(r["stand"]), walked = ParseVec3(r["walked"]);
    EXPECT_GE(stand.z, 0.0f);
    EXPECT_LE(stand.z, 0.0015f) << "on the floor, not lifted off it";
    EXPECT_EQ(r["ground"], "1");
    EXPECT_GT(walked.y - stand.y, 3.0f) << "a second forward at up to 5 m/s";
    EXPECT_GT(ParseVec3(r["jumped"]).z, 0.5f) << "the jump leaves the floor";
}

INSTANTIATE_TEST_SUITE_P(World, FreeInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

// In the shipped hall, a hole of size 2 carved under the player (looking
// straight down) takes it in; from the pit's steep sides it jumps, and
// walking forward takes it out onto the floor again, wherever the hole is.
TEST(FreeInAPit, FallsInJumpsAndWalksOut) {
    for (float x : {3.0f, -2.0f, 6.0f}) {
        SCOPED_TRACE("x " + std::to_string(x));
        WorldScript s;
        s.deltat = 0.01f;
        s.frames = 700;
        s.files["hall.area"] = WorldSource("data/hall.area");
        s.At(0, "AreaLoad hall.area");
        s.At(1, "player.position " + std::to_string(x) + " -6 0.01");
        s.At(1, "player.headtilt -89");
        s.At(100, "boolop 2.0", "boolop");
        s.At(250, "player.position", "idle");
        s.At(300, "player.position", "pit");
        s.Every(300, 310, "movejump 1"); // taken on the first frame with ground
        for (int f = 310; f < 360; f += 2)
            s.At(f, "player.position", "air" + std::to_string(f));
        s.At(400, "player.headtilt 0");
        s.Every(400, 700, "moveforward 1");
        s.At(700, "player.position", "out");
        s.At(700, "player.groundcontact", "ground");
        WorldResult r = RunWorld(s, "pit");
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
        ASSERT_EQ(r["boolop"], "OK");
        Vec3 pit = ParseVec3(r["pit"]);
        EXPECT_LT(pit.z, -0.1f) << "fallen into the pit";
        EXPECT_NEAR(ParseVec3(r["idle"]).z, pit.z, 0.05f) << "standing, not creeping up a side";
        float highest = pit.z;
        for (int f = 310; f < 360; f += 2)
            highest = std::max(highest, ParseVec3(r["air" + std::to_string(f)]).z);
        EXPECT_GT(highest, pit.z + 0.5f) << "the jump lifts it well off the pit's sides";
        Vec3 out = ParseVec3(r["out"]);
        EXPECT_GT(out.y - pit.y, 5.0f) << "walked away";
        EXPECT_NEAR(out.z, 0.001f, 2e-3) << "on the hall's floor again";
        EXPECT_EQ(r["ground"], "1");
    }
}

} // namespace

namespace {

// The room of floor.area with a ramp across it: solid from y 4 on, its face
// towards the player rising at the given angle to a top 2 high.
std::string RampArea(float degrees) {
    const float height = 2.0f;
    const float run = height / std::tan(degrees * (float)M_PI / 180.0f);
    std::string room = RoomArea(-10, -10, 0, 10, 10, 6);
    room = room.substr(0, room.find("multimaterial"));
    // Corner k: x from 10 when bit 0 is set, y bit 1, z bit 2; the top's
    // near edge lies run further on than the bottom's. Each side's loop is
    // counter-clockwise seen from outside.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::string brush = "brush\nverts 8\n";
    char line[128];
    for (int k = 0; k < 8; k++) {
        float x = k & 1 ? 10.0f : -10.0f, z = k & 4 ? height : 0.0f;
        float y = k & 2 ? 10.0f : (k & 4 ? 4.0f + run : 4.0f);
        std::snprintf(line, sizeof line, "%g %g %g\n", x, y, z);
        brush += line;
    }
    brush += "tverts 1\n0 0 0\nfaces 12\n";
    for (const auto& q : sides) {
        std::snprintf(line, sizeof line, "%d %d %d 0 0 0 0 1\n%d %d %d 0 0 0 0 1\n", q[0], q[1],
                      q[2], q[0], q[2], q[3]);
        brush += line;
    }
    return room + brush + "endnode\nmultimaterial 1\nwall\n";
}

// Walking into a ramp of 70 degrees, too steep to stand on, the player
// stays at its foot: neither a probe for ground nor a step up takes it
// onto the slope. One of 30 degrees is walked up.
TEST_P(FreeInBoth, ARampTooSteepToStandOnIsNotClimbed) {
    for (float degrees : {70.0f, 30.0f}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees");
        WorldScript s;
        s.program = GetParam();
        s.deltat = 0.01f;
        s.frames = 400;
        s.files["ramp.area"] = RampArea(degrees);
        s.At(0, "AreaLoad ramp.area", "ramp");
        s.At(1, "player.position 0 2 0.001");
        s.Every(50, 400, "moveforward 1");
        for (int f = 50; f <= 400; f += 10)
            s.At(f, "player.position", "at" + std::to_string(f));
        WorldResult r = RunWorld(s, std::string("ramp_") + GetParam());
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        ASSERT_EQ(r["ramp"], "OK");
        float highest = 0;
        for (int f = 50; f <= 400; f += 10)
            highest = std::max(highest, ParseVec3(r["at" + std::to_string(f)]).z);
        if (degrees > 60)
            EXPECT_LT(highest, 0.6f) << "no higher than one step up the slope";
        else
            EXPECT_GT(highest, 1.5f) << "walked up";
    }
}

} // namespace
