// The player controller, through the programs: walking, walls, steps,
// jumping, turning and the head tilt.
#include "tests/world/world_fixture.h"

namespace {

class PlayerInBoth : public ::testing::TestWithParam<const char*> {};

// Settled on the floor first (frame 60), then forward held every frame.
WorldScript Walk(const char* program, const std::string& level, int frames) {
    WorldScript s;
    s.program = program;
    s.level = level;
    s.frames = frames;
    s.Every(60, frames, "moveforward 1");
    return s;
}

TEST_P(PlayerInBoth, WalksAtMaximumSpeedOnTheFloor) {
    WorldScript s = Walk(GetParam(), "floor.area", 130);
    s.At(60, "player.position", "start");
    s.At(59, "player.groundcontact", "ground");
    s.At(130, StateName(GetParam(), "player"), "velocity");
    s.At(130, "player.position", "end");
    s.At(130, "moveforward", "input");
    WorldResult r = RunWorld(s, std::string("walk_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["ground"], "1");
    Vec3 v = ParseVec3(r["velocity"]);
    EXPECT_NEAR(v.y, 5.0f, 0.01f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4);
    Vec3 a = ParseVec3(r["start"]), b = ParseVec3(r["end"]);
    // 70 steps of 0.02 s with v(n) = 5 (1 - 0.8^n): 0.1 (70 - 4).
    EXPECT_NEAR(b.y - a.y, 6.6f, 0.03f);
    EXPECT_NEAR(b.z, 0.001f, 1e-3) << "stays on the floor";
    EXPECT_FLOAT_EQ(ParseFloat(r["input"]), 0) << "the input is consumed";
}

TEST_P(PlayerInBoth, DiagonalInputIsFasterAndTurningIsAQuarterTurnFor90) {
    WorldScript s = Walk(GetParam(), "floor.area", 100); // 5 m, short of the walls
    s.Every(60, 100, "moveright 1");
    s.At(100, StateName(GetParam(), "player"), "velocity");
    s.At(100, "moveturn 90");
    s.At(101, "player.orientation", "turned");
    s.At(101, "player.headtilt 80");
    s.At(101, "movetilt 20");
    s.At(102, "player.headtilt", "tilt");
    s.frames = 102;
    WorldResult r = RunWorld(s, std::string("diagonal_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Vec3 v = ParseVec3(r["velocity"]);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 7.071f, 0.02f);
    EXPECT_NEAR(ParseVec3(r["turned"]).x, 90.0f, 1e-3) << "yaw 90: forward is now -X";
    EXPECT_FLOAT_EQ(ParseFloat(r["tilt"]), 90);
}

// A held arrow key sets turnspeed every frame (the configuration binds 300
// degrees a second, the 3 degrees a frame of old at 100 frames a second):
// half a second of it turns 150 degrees at every frame time, with mouse look
// on as well as off.
TEST_P(PlayerInBoth, KeysTurnByDegreesPerSecondAtEveryFrameTime) {
    for (float dt : {0.005f, 0.01f, 0.02f})
        for (int mlook : {0, 1}) {
            const int held = (int)std::lround(0.5f / dt);
            WorldScript s;
            s.program = GetParam();
            s.level = "floor.area";
            s.deltat = dt;
            s.frames = 12 + held;
            s.At(1, "mlook " + std::to_string(mlook));
            s.At(10, "player.orientation", "before");
            s.Every(10, 10 + held, "turnspeed 300");
            s.At(10 + held + 1, "player.orientation", "after");
            s.At(10 + held + 1, "turnspeed", "input");
            WorldResult r = RunWorld(s, std::string("turn_") + GetParam());
            ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
            std::string what = "dt " + std::to_string(dt) + " mlook " + std::to_string(mlook);
            EXPECT_NEAR(ParseVec3(r["after"]).x - ParseVec3(r["before"]).x, 150.0f, 0.01f) << what;
            EXPECT_FLOAT_EQ(ParseFloat(r["input"]), 0) << what << ": the input is consumed";
        }
    // The configurations bind the arrows to that rate.
    for (const char* cfg : {"data/TesselCSG.cfg", "data/TesselBSP.cfg"}) {
        std::string text = WorldSource(cfg);
        EXPECT_NE(text.find("bind LEFT +turnspeed 300\n"), std::string::npos) << cfg;
        EXPECT_NE(text.find("bind RIGHT +turnspeed -300\n"), std::string::npos) << cfg;
    }
}

TEST_P(PlayerInBoth, StopsAtAWall) {
    WorldScript s = Walk(GetParam(), "wall.area", 300); // wall from y = 4
    s.At(300, "player.position", "end");
    s.At(300, StateName(GetParam(), "player"), "velocity");
    WorldResult r = RunWorld(s, std::string("wall_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Vec3 p = ParseVec3(r["end"]);
    EXPECT_LT(p.y, 3.5f);
    EXPECT_GT(p.y, 3.45f);
    EXPECT_NEAR(p.z, 0.001f, 1e-3);
    EXPECT_NEAR(ParseVec3(r["velocity"]).y, 0.0f, 0.05f) << "blocked motion is not kept";
}

// A ledge 0.3 high is climbed and one 0.5 high is not, in tesselcsg;
// tesselbsp has no step-up and stops at both.
TEST(PlayerSteps, StepUpOnlyInTesselcsgAndOnlyUpTo04) {
    struct Case {
        const char* program;
        const char* level;
        float height;
        bool climbs;
    } cases[] = {
        {"tesselcsg", "step03.area", 0.3f, true},
        {"tesselcsg", "step05.area", 0.5f, false},
        {"tesselbsp", "step03.area", 0.3f, false},
        {"tesselbsp", "step05.area", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.level);
        WorldScript s = Walk(c.program, c.level, 260); // the step starts at y = 4
        s.At(260, "player.position", "end");
        WorldResult r = RunWorld(s, std::string("step_") + c.program + c.level);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        Vec3 p = ParseVec3(r["end"]);
        if (c.climbs) {
            EXPECT_GT(p.y, 5.0f);
            EXPECT_NEAR(p.z, c.height, 0.01f);
        } else {
            EXPECT_LT(p.y, 3.5f);
            EXPECT_NEAR(p.z, 0.001f, 1e-3);
        }
    }
}

TEST_P(PlayerInBoth, JumpsFromTheGroundOnly) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 62;
    s.At(60, "movejump 1");
    s.At(61, StateName(GetParam(), "player"), "jump");
    s.At(61, "player.groundcontact", "ground");
    s.At(61, "movejump 1"); // in the air: nothing
    s.At(62, StateName(GetParam(), "player"), "air");
    WorldResult r = RunWorld(s, std::string("jump_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    // The jump speed, then one step of gravity (the drag of a standing player
    // is 0).
    EXPECT_NEAR(ParseVec3(r["jump"]).z, 5.0f - 10.0f * 0.02f, 1e-3);
    EXPECT_EQ(r["ground"], "0");
    Vec3 air = ParseVec3(r["air"]);
    // Air damping 1 and gravity: 4.8 + (-10 - 4.8) * 0.02.
    EXPECT_NEAR(air.z, 4.504f, 1e-3);
}

// Standing on the floor, ground contact holds on every frame and a jump
// starts on any frame, whatever the frame time: a player that sinks less
// than its clearance in a frame still stands on the ground.
TEST_P(PlayerInBoth, GroundContactAndJumpAtEveryFrameTime) {
    const float frametimes[] = {0.001f, 0.0025f, 0.005f, 0.01f, 0.02f, 0.05f};
    for (float dt : frametimes) {
        SCOPED_TRACE("DeltaT " + std::to_string(dt));
        WorldScript s;
        s.program = GetParam();
        s.level = "floor.area";
        s.deltat = dt;
        s.frames = 42;
        s.At(1, "player.position 0 1 0.001");
        s.At(1, StateName(GetParam(), "player") + " 0 0 0");
        for (int f = 10; f < 40; f++)
            s.At(f, "player.groundcontact", "ground" + std::to_string(f));
        s.At(39, "movejump 1");
        s.At(39, "player.position", "stand");
        s.At(40, StateName(GetParam(), "player"), "jump");
        s.At(40, "player.groundcontact", "jumping");
        s.At(41, "player.position", "rising");
        WorldResult r = RunWorld(s, std::string("ground_dt_") + GetParam());
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        for (int f = 10; f < 40; f++)
            EXPECT_EQ(r["ground" + std::to_string(f)], "1") << "frame " << f;
        EXPECT_NEAR(ParseVec3(r["stand"]).z, 0.001f, 1e-3);
        // The jump speed less one frame of gravity (and a little drag).
        EXPECT_NEAR(ParseVec3(r["jump"]).z, 5.0f - 10.0f * dt, 0.05f);
        EXPECT_EQ(r["jumping"], "0");
        EXPECT_GT(ParseVec3(r["rising"]).z, ParseVec3(r["stand"]).z + 5.0f * dt);
    }
}

// Without the hull file the player has nothing to draw but still lands,
// walks and is stopped by walls: its collision is the cylinder.
TEST_P(PlayerInBoth, WalksWithoutAHullFile) {
    WorldScript s = Walk(GetParam(), "wall.area", 200);
    s.playerhull = false;
    s.At(200, "player.position", "end");
    WorldResult r = RunWorld(s, std::string("nohull_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Vec3 p = ParseVec3(r["end"]);
    EXPECT_GT(p.y, 3.45f);
    EXPECT_LT(p.y, 3.5f);
    EXPECT_NEAR(p.z, 0.001f, 1e-3);
    EXPECT_NE(r.run.err.find("cannot open \"playerhull\""), std::string::npos) << r.run.err;
}

// A hull file that cannot be read is named on standard error, with the
// reader's reason.
TEST_P(PlayerInBoth, UnreadableHullFileIsReported) {
    WorldScript s = Walk(GetParam(), "wall.area", 2);
    s.playerhull = false;
    s.files["playerhull"] = "playerhull\nverts 3\n0 0 0\n";
    WorldResult r = RunWorld(s, std::string("badhull_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_NE(r.run.err.find("player: playerhull"), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("the player is not drawn"), std::string::npos) << r.run.err;
}

INSTANTIATE_TEST_SUITE_P(World, PlayerInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

} // namespace
