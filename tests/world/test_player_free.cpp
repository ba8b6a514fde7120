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
