// The camera's console members and the camera holder, through the programs.
#include "tests/world/world_fixture.h"

namespace {

class CameraInBoth : public ::testing::TestWithParam<const char*> {};

TEST_P(CameraInBoth, CameraMembersAndGlobals) {
    WorldScript s;
    s.program = GetParam();
    s.At(0, "camera.orientation", "identity");
    s.At(0, "camera.viewangle", "viewangle");
    s.At(0, "camera.clipnear", "clipnear");
    s.At(0, "camera.clipfar", "clipfar");
    s.At(0, "movecamspeed", "movecamspeed");
    s.At(0, "camerahitcheck", "camerahitcheck");
    s.At(0, "movecam", "movecam");
    // Nobody follows a target that does not exist: the camera stays put.
    s.At(0, "camholder.target nobody");
    s.At(0, "camera.orientation 0 90 0");
    s.At(0, "camera.position 1 2 3");
    s.frames = 2;
    s.At(2, "camera.orientation", "pitched");
    s.At(2, "camera.position", "position");
    WorldResult r = RunWorld(s, std::string("camera_members_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Vec3 q = ParseVec3(r["identity"]);
    EXPECT_NEAR(q.x, 0, 1e-4);
    EXPECT_NEAR(q.y, 0, 1e-4);
    EXPECT_NEAR(q.z, 0, 1e-4);
    EXPECT_FLOAT_EQ(ParseFloat(r["viewangle"]), 45);
    EXPECT_FLOAT_EQ(ParseFloat(r["clipnear"]), 0.1f);
    EXPECT_FLOAT_EQ(ParseFloat(r["clipfar"]), 100);
    EXPECT_FLOAT_EQ(ParseFloat(r["movecamspeed"]), 10);
    EXPECT_EQ(r["camerahitcheck"], "1");
    EXPECT_FLOAT_EQ(ParseFloat(r["movecam"]), 0);
    Vec3 p = ParseVec3(r["pitched"]);
    EXPECT_NEAR(p.y, 90, 1e-3);
    Vec3 c = ParseVec3(r["position"]);
    EXPECT_FLOAT_EQ(c.x, 1);
    EXPECT_FLOAT_EQ(c.y, 2);
    EXPECT_FLOAT_EQ(c.z, 3);
}

// The player on the floor, facing +Y: the camera at its eye (1.5 - radius
// above its feet) looking along +Y; camdist pulls it back, movecam moves it
// for one frame, and a wall behind the player stops it while camerahitcheck
// is on.
TEST_P(CameraInBoth, HolderFollowsThePlayer) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 120;
    s.At(100, "player.position", "player");
    s.At(100, "camera.position", "camera");
    s.At(100, "camera.orientation", "orientation");
    s.At(100, "camholder.radius", "radius");
    s.At(100, "camholder.camdist 3");
    s.At(101, "camera.position", "back");
    s.At(101, "FixDeltaT 0.1");
    s.At(101, "movecam 1");
    s.At(102, "camholder.camdist", "moved");
    s.At(102, "movecam", "movecam after");
    s.At(102, "camholder.camdist 40");
    s.At(103, "camholder.camdist", "clamped");
    WorldResult r = RunWorld(s, std::string("holder_follows_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r["areaload"], "OK");
    Vec3 p = ParseVec3(r["player"]), c = ParseVec3(r["camera"]);
    EXPECT_NEAR(p.z, 0.001f, 1e-3);
    EXPECT_FLOAT_EQ(ParseFloat(r["radius"]), 0.1f);
    EXPECT_NEAR(c.x, p.x, 1e-5);
    EXPECT_NEAR(c.y, p.y, 1e-5);
    EXPECT_NEAR(c.z, p.z + 1.4f, 1e-4);
    Vec3 o = ParseVec3(r["orientation"]);
    EXPECT_NEAR(o.x, 0, 1e-3);
    EXPECT_NEAR(o.y, 90, 1e-3);
    Vec3 b = ParseVec3(r["back"]);
    EXPECT_NEAR(b.y, p.y - 3, 1e-3);
    EXPECT_NEAR(b.z, p.z + 1.4f, 1e-3);
    EXPECT_NEAR(ParseFloat(r["moved"]), 4, 1e-4);
    EXPECT_FLOAT_EQ(ParseFloat(r["movecam after"]), 0);
    EXPECT_FLOAT_EQ(ParseFloat(r["clamped"]), 15);
}

// The holder follows any object by name: a spawned crate (without a head
// tilt, so looking level along its facing).
TEST_P(CameraInBoth, HolderFollowsASpawnedObject) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 100;
    s.At(0, "spawn crate", "spawn");
    s.At(50, "camholder.target CRATE");
    s.At(100, "crate.position", "crate");
    s.At(100, "camera.position", "camera");
    WorldResult r = RunWorld(s, std::string("holder_target_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r["spawn"], "ok");
    Vec3 o = ParseVec3(r["crate"]), c = ParseVec3(r["camera"]);
    EXPECT_NEAR(c.x, o.x, 1e-4);
    EXPECT_NEAR(c.y, o.y, 1e-4);
    EXPECT_NEAR(c.z, o.z + 1.4f, 1e-4);
}

// The head tilt pitches the view: tilted up, the view axis rises and the
// camera pulled back behind the eye sinks below it by camdist sin(tilt).
TEST_P(CameraInBoth, HolderPitchesWithTheHeadTilt) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 102;
    s.At(100, "player.headtilt 30");
    s.At(100, "camholder.camdist 2");
    s.At(101, "player.position", "player");
    s.At(101, "camera.position", "camera");
    s.At(101, "player.headtilt", "tilt");
    WorldResult r = RunWorld(s, std::string("holder_tilt_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_FLOAT_EQ(ParseFloat(r["tilt"]), 30);
    Vec3 p = ParseVec3(r["player"]), c = ParseVec3(r["camera"]);
    EXPECT_NEAR(c.x, p.x, 1e-4);
    EXPECT_NEAR(c.y, p.y - 2 * std::cos(30 * M_PI / 180), 1e-3);
    EXPECT_NEAR(c.z, p.z + 1.4f - 2 * std::sin(30 * M_PI / 180), 1e-3);
}

TEST_P(CameraInBoth, HitCheckKeepsTheCameraOutOfWalls) {
    for (int hitcheck = 0; hitcheck <= 1; hitcheck++) {
        WorldScript s;
        s.program = GetParam();
        s.level = "wall.area"; // wall at y 4 .. 4.5; the player stands at y 1
        s.frames = 60;
        s.At(0, "camerahitcheck " + std::to_string(hitcheck));
        s.At(0, "moveturn 180"); // the wall is now behind the player
        s.At(50, "camholder.camdist 3.2");
        s.At(52, "camera.position", "camera");
        s.At(52, "player.position", "player");
        WorldResult r = RunWorld(s, std::string("holder_wall_") + GetParam());
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        Vec3 c = ParseVec3(r["camera"]), p = ParseVec3(r["player"]);
        if (hitcheck) {
            EXPECT_LT(c.y, 4.0f - 0.1f + 1e-3f) << "the camera sphere stops before the wall";
            EXPECT_GT(c.y, p.y + 2.0f);
        } else {
            EXPECT_NEAR(c.y, p.y + 3.2f, 1e-3) << "without the check it goes through";
        }
    }
}

// spawnbox drops a box 2 ahead along the view, unless the level is nearer:
// then the box goes in front of the point the view hits, clear of the
// surface by its own reach, and the answer tells where it really is.
TEST_P(CameraInBoth, SpawnBoxNeverGoesIntoTheLevel) {
    struct Case {
        const char* what;
        const char* level;
        const char* player; // where the player stands
        const char* tilt;
        const char* box; // spawnbox argument
        float y, z;      // where the box goes
        float restz;     // where it lies a few seconds later
    } cases[] = {
        // Nothing within reach: 2 ahead at eye height, where it falls.
        {"free view", "floor.area", "0 1 0.001", "0", "", 3.0f, 1.401f, 0.1f},
        // The view meets the floor 1.8 ahead: on the view line, 0.01 above
        // the floor with its half height 0.1 (and clear of the player, which
        // a box nearer its feet would reach into).
        {"floor 1.8 ahead", "floor.area", "0 1 0.001", "-50", "", 2.0833f, 0.11f, 0.1f},
        {"floor, a cube", "floor.area", "0 1 0.001", "-50", "c 0.3 0.3 0.3", 1.9155f, 0.31f, 0.3f},
        // A wall 1.6 ahead: its half depth 0.3 and 0.01 in front of it.
        {"wall 1.6 ahead", "wall.area", "0 2.4 0.001", "0", "", 3.69f, 1.401f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldScript s;
        s.program = GetParam();
        s.level = c.level;
        s.frames = 150;
        s.At(1, std::string("player.position ") + c.player);
        s.At(10, std::string("player.headtilt ") + c.tilt);
        s.At(20, std::string("spawnbox ") + c.box, "spawn");
        std::string name = c.box[0] ? "c" : "box";
        s.At(20, name + ".position", "placed");
        s.At(150, name + ".position", "lying");
        WorldResult r = RunWorld(s, std::string("spawn_near_") + GetParam());
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        const std::string prefix = "Spawned box " + name + " at ";
        ASSERT_EQ(r["spawn"].rfind(prefix, 0), 0u) << r["spawn"];
        Vec3 said = ParseVec3(r["spawn"].substr(prefix.size()));
        Vec3 placed = ParseVec3(r["placed"]);
        EXPECT_NEAR(said.x, placed.x, 0.005f) << "the answer shows where the box is";
        EXPECT_NEAR(said.y, placed.y, 0.005f);
        EXPECT_NEAR(said.z, placed.z, 0.005f);
        EXPECT_NEAR(placed.x, 0.0f, 1e-4);
        EXPECT_NEAR(placed.y, c.y, 0.002f);
        EXPECT_NEAR(placed.z, c.z, 0.002f);
        Vec3 lying = ParseVec3(r["lying"]);
        EXPECT_NEAR(lying.z, c.restz, 0.02f) << "on the floor, not in it";
        if (std::string(c.level) == "wall.area") {
            EXPECT_LT(lying.y, 4.0f - 0.3f + 0.02f) << "in front of the wall";
        }
    }
}

TEST(CsgOnly, SeepointIsTheLevelPointOnTheViewAxis) {
    WorldScript s;
    s.level = "wall.area";
    s.frames = 40;
    s.At(40, "seepoint", "seepoint");
    s.At(40, "camera.position", "camera");
    WorldResult r = RunWorld(s, "seepoint");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Vec3 sp = ParseVec3(r["seepoint"]), c = ParseVec3(r["camera"]);
    EXPECT_NEAR(sp.y, 4.0f, 1e-3);
    EXPECT_NEAR(sp.x, c.x, 1e-3);
    EXPECT_NEAR(sp.z, c.z, 1e-3);

    WorldScript b;
    b.program = "tesselbsp";
    b.At(0, "seepoint", "seepoint");
    WorldResult rb = RunWorld(b, "seepoint_bsp");
    EXPECT_EQ(rb["seepoint"], "Function seepoint not found");
}

// A carve where the view meets the wall moves the seepoint into the hole on
// the next frame, on the same view axis.
TEST(CsgOnly, SeepointMeetsTheHoleCarvedAtIt) {
    WorldScript s;
    s.level = "wall.area";
    s.frames = 42;
    s.At(40, "seepoint", "before");
    s.At(40, "camera.position", "camera");
    s.At(40, "boolop 1", "boolop");
    s.At(42, "seepoint", "after");
    s.At(42, "camera.position", "camera after");
    WorldResult r = RunWorld(s, "seepoint_carve");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r["boolop"], "OK");
    ASSERT_EQ(r["camera after"], r["camera"]);
    Vec3 before = ParseVec3(r["before"]), after = ParseVec3(r["after"]);
    EXPECT_NEAR(before.y, 4.0f, 1e-3);
    // The hole holds the ball of a quarter of the cutter's size.
    EXPECT_GT(after.y, 4.0f + 0.25f - 1e-3f);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.z, before.z, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(World, CameraInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

} // namespace
