// Bodies in the world frame, through the programs: a box dropped on the
// floor, picking and dragging, and debris cut loose from the level.
#include "core/math3d.h"
#include "tests/world/world_fixture.h"

#include <cstdlib>

namespace {

class BodiesInBoth : public ::testing::TestWithParam<const char*> {};

int RestOf(const std::string& energy) {
    size_t at = energy.find("rest=");
    return at == std::string::npos ? -1 : std::atoi(energy.c_str() + at + 5);
}

// Dropped 2 ahead of the camera (3.8 above the floor), the box falls,
// bounces, settles and freezes, never sinking into the floor.
TEST_P(BodiesInBoth, DroppedBoxBouncesRestsAndFreezes) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 900;
    s.At(1, "spawnbox", "spawn");
    const int samples[] = {20, 40, 60, 80, 100, 120, 140, 160, 200, 300, 500, 700};
    for (int f : samples)
        s.At(f, "box.position", "z" + std::to_string(f));
    s.At(880, "box.position", "late");
    s.At(900, "box.position", "end");
    s.At(900, "energy box", "energy");
    WorldResult r = RunWorld(s, std::string("drop_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["spawn"].rfind("Spawned box box at", 0), 0u) << r["spawn"];
    float lowest = 100, highest_after_first_drop = 0;
    bool landed = false;
    for (int f : samples) {
        float z = ParseVec3(r["z" + std::to_string(f)]).z;
        lowest = std::min(lowest, z);
        if (z < 0.2f) landed = true;
        if (landed) highest_after_first_drop = std::max(highest_after_first_drop, z);
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(lowest, 0.1f - 0.02f) << "the box (half height 0.1) never sinks into the floor";
    Vec3 end = ParseVec3(r["end"]), late = ParseVec3(r["late"]);
    EXPECT_NEAR(end.z, 0.1f, 0.02f);
    EXPECT_FLOAT_EQ(end.z, late.z) << "frozen: it no longer moves";
    EXPECT_GT(RestOf(r["energy"]), 99) << r["energy"];
}

// Looking down at a box lying 2 ahead, the left button picks it; in mode 1
// the spring lifts it towards the anchor once the view is raised, in mode 2
// it is carried frozen, and letting go removes the spring.
TEST_P(BodiesInBoth, PickAndDragABox) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 420;
    // tesselcsg's pick first cuts loose what the view aims at; the solid
    // around a plain room is a few large cells, which would count as loose.
    s.At(0, "solidsearchlimit 3");
    s.At(60, "spawnbox", "spawn");
    s.At(200, "box.position", "lying");
    s.At(200, "MouseLeft 1");
    s.At(200, "player.headtilt -31");
    s.At(201, "selbuf", "missed"); // the tilt is applied in frame 201, after the pick
    s.At(202, "selbuf", "picked");
    s.At(202, "player.headtilt 0");
    s.At(320, "box.position", "lifted");
    s.At(320, "anchor.position", "anchor");
    s.At(320, "camera.position", "camera");
    s.At(320, "grabmode 2");
    s.At(321, "box.position", "carry0");
    s.At(321, "moveturn 10");
    s.At(330, "box.position", "carry1");
    s.At(330, "box.rest", "carryrest");
    s.At(330, StateName(GetParam(), "box"), "carrymomentum");
    s.At(330, "MouseLeft 0");
    s.At(331, "selbuf", "released");
    s.At(331, "grabmode", "grabmode");
    WorldResult r = RunWorld(s, std::string("pick_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_NEAR(ParseVec3(r["lying"]).z, 0.1f, 0.02f);
    EXPECT_EQ(r["missed"], "Hit Body NULL");
    EXPECT_EQ(r["picked"], "Hit Body box");
    Vec3 lifted = ParseVec3(r["lifted"]), anchor = ParseVec3(r["anchor"]);
    Vec3 cam = ParseVec3(r["camera"]);
    EXPECT_NEAR(anchor.z, cam.z, 1e-3) << "the anchor sits on the level view axis";
    EXPECT_GT(anchor.y, cam.y + 1.5f);
    EXPECT_GT(lifted.z, 0.5f) << "the spring lifts the box off the floor";
    // Carried: frozen and moved with the anchor as the player turns.
    Vec3 c0 = ParseVec3(r["carry0"]), c1 = ParseVec3(r["carry1"]);
    EXPECT_GT(std::fabs(c1.x - c0.x), 0.1f);
    EXPECT_EQ(r["carryrest"], "100");
    Vec3 m = ParseVec3(r["carrymomentum"]);
    EXPECT_EQ(m.x, 0.0f);
    EXPECT_EQ(m.z, 0.0f);
    EXPECT_EQ(r["released"], "unselecting");
    EXPECT_EQ(r["grabmode"], "2") << "the mode chosen stays after the release";
}

// Two boxes on the view axis, the far one made first: the nearest is
// picked, in both programs. The anchor is drawn only while a body is held:
// not before the first grab, not after letting go, not after a grab at
// nothing.
TEST_P(BodiesInBoth, PickChoosesTheNearestAndDrawsTheAnchorOnlyWhileHeld) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 112;
    s.At(0, "solidsearchlimit 3");
    s.At(60, "spawnbox far");
    s.At(60, "spawnbox near");
    s.At(100, "far.position 0 7 1.401");
    s.At(100, "near.position 0 4 1.401");
    s.At(100, "MouseLeft 1");
    s.At(100, "anchor.render", "before");
    s.At(101, "selbuf", "picked");
    s.At(101, "anchor.render", "held");
    s.At(105, "MouseLeft 0");
    s.At(106, "anchor.render", "released");
    s.At(105, "player.headtilt 60"); // at the ceiling, above both boxes
    s.At(106, "MouseLeft 1");
    s.At(108, "selbuf", "missed");
    s.At(108, "anchor.render", "missedrender");
    WorldResult r = RunWorld(s, std::string("pick_order_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["picked"], "Hit Body near");
    EXPECT_EQ(r["before"], "0");
    EXPECT_EQ(r["held"], "1");
    EXPECT_EQ(r["released"], "0");
    EXPECT_EQ(r["missed"], "Hit Body NULL");
    EXPECT_EQ(r["missedrender"], "0");
}

// clearbodies while a body is held lets it go: the frames after it, with
// the button still down, pick anew and never reach the removed body.
TEST_P(BodiesInBoth, ClearbodiesWhileABodyIsHeld) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 140;
    s.At(0, "solidsearchlimit 3");
    s.At(60, "spawnbox held");
    s.At(100, "held.position 0 4 1.401");
    s.At(100, "MouseLeft 1");
    s.At(101, "selbuf", "picked");
    for (const char* mode : {"2", "3", "1"})
        s.At(102, std::string("grabmode ") + mode); // the last one stays
    s.At(110, "clearbodies", "clear");
    s.At(111, "anchor.render", "anchor");
    s.At(112, "spawnbox again");
    s.At(112, "again.position 0 4 1.401");
    s.At(114, "selbuf", "again");
    s.At(130, "again.position", "pulled");
    WorldResult r = RunWorld(s, std::string("clear_held_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
    EXPECT_EQ(r["picked"], "Hit Body held");
    EXPECT_EQ(r["clear"], "removed 1 body");
    EXPECT_EQ(r["anchor"], "0") << "nothing is held";
    EXPECT_EQ(r["again"], "Hit Body again");
    EXPECT_NE(ParseVec3(r["pulled"]).x, -12345.0f) << r["pulled"];
}

// A body counts as touching only after it touched something: spawned in
// the air in the first second, one at rest 50 still reads 50 after a step,
// and one at rest 99 falls on instead of freezing in mid-air.
TEST_P(BodiesInBoth, NoRestCountedBeforeTheFirstTouch) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.deltat = 0.1f;
    s.frames = 5;
    s.At(1, "spawnbox a", "a");
    s.At(1, "a.position -3 3 3");
    s.At(1, "a.rest 50");
    s.At(1, "spawnbox b", "b");
    s.At(1, "b.position 3 3 3");
    s.At(1, "b.rest 99");
    s.At(2, "a.rest", "arest");
    s.At(2, "b.rest", "brest");
    s.At(2, "b.position", "b1");
    s.At(5, "b.position", "b4");
    s.At(5, "b.rest", "brest4");
    WorldResult r = RunWorld(s, std::string("first_touch_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r["a"].rfind("Spawned box a", 0), 0u) << r["a"];
    EXPECT_EQ(r["arest"], "50");
    EXPECT_EQ(r["brest"], "99");
    EXPECT_EQ(r["brest4"], "99");
    EXPECT_LT(ParseVec3(r["b4"]).z, ParseVec3(r["b1"]).z - 1e-3) << "still falling";
}

// pullpush 2 over frames adding up to one second doubles the grab distance;
// grabmode 3 turns the held box about its origin; spawnbox takes a name and
// half-extents.
TEST_P(BodiesInBoth, PullPushTurnAndSpawnBoxArguments) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.frames = 300;
    s.At(0, "solidsearchlimit 3");
    s.At(60, "spawnbox", "spawn");
    s.At(61, "spawnbox", "spawn2");
    s.At(62, "spawnbox crate 1 1 1", "crate");
    s.At(62, "spawnbox flat 1 0 1", "flat");
    s.At(200, "box2.position 4 3 0.5"); // out of the way
    s.At(200, "crate.position -4 3 1.5");
    s.At(200, "MouseLeft 1");
    s.At(200, "grabmode 2");
    s.At(200, "player.headtilt -31");
    s.At(205, "selbuf", "picked");
    s.At(205, "anchor.position", "before");
    s.At(205, "camera.position", "camera");
    s.Every(205, 255, "pullpush 2");
    s.At(256, "anchor.position", "after");
    s.At(256, "grabmode 3");
    s.At(256, "box.orientation", "unturned");
    s.At(256, "moveturn 20");
    s.At(260, "box.orientation", "turned");
    s.At(260, "box.position", "turnedat");
    s.At(260, "anchor.position", "turnedanchor");
    s.At(256, "box.position", "turnfrom");
    s.At(260, "pullpush x", "pullpush");
    WorldResult r = RunWorld(s, std::string("pullpush_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["spawn2"].rfind("Spawned box box2 at", 0), 0u) << r["spawn2"];
    EXPECT_EQ(r["crate"].rfind("Spawned box crate at", 0), 0u) << r["crate"];
    EXPECT_EQ(r["flat"].rfind("spawnbox: ", 0), 0u) << r["flat"];
    EXPECT_EQ(r["picked"], "Hit Body box");
    Vec3 c = ParseVec3(r["camera"]), a0 = ParseVec3(r["before"]), a1 = ParseVec3(r["after"]);
    auto dist = [&](const Vec3& a) {
        return std::sqrt((a.x - c.x) * (a.x - c.x) + (a.y - c.y) * (a.y - c.y) +
                         (a.z - c.z) * (a.z - c.z));
    };
    EXPECT_NEAR(dist(a1) / dist(a0), 2.0f, 1e-3);
    // Turned about its origin, which stays where it was.
    Vec3 u = ParseVec3(r["unturned"]), t = ParseVec3(r["turned"]);
    EXPECT_GT(std::fabs(t.x - u.x) + std::fabs(t.y - u.y) + std::fabs(t.z - u.z), 1.0f);
    Vec3 p0 = ParseVec3(r["turnfrom"]), p1 = ParseVec3(r["turnedat"]);
    EXPECT_FLOAT_EQ(p0.x, p1.x);
    EXPECT_FLOAT_EQ(p0.y, p1.y);
    EXPECT_FLOAT_EQ(p0.z, p1.z);
    // The turn carries the line from the origin to the anchor along with the
    // anchor, which the player's turn swung well over a degree round.
    auto v3 = [](const Vec3& v) { return float3(v.x, v.y, v.z); };
    Quaternion turn = YawPitchRoll(t.x, t.y, t.z) * Inverse(YawPitchRoll(u.x, u.y, u.z));
    float3 from = normalize(v3(a1) - v3(p0));
    float3 to = normalize(v3(ParseVec3(r["turnedanchor"])) - v3(p0));
    EXPECT_LT(dot(from, to), std::cos(5 * (float)M_PI / 180));
    float3 carried = turn * from;
    EXPECT_NEAR(carried.x, to.x, 2e-3f);
    EXPECT_NEAR(carried.y, to.y, 2e-3f);
    EXPECT_NEAR(carried.z, to.z, 2e-3f);
    EXPECT_EQ(r["pullpush"], "ok");
}

// The solid around a plain room is only a few large cells; a search limit of
// 5 makes it count as the attached level mass.
TEST(Debris, IsolationCutsALooseBlockIntoFallingBodies) {
    WorldScript s;
    s.level = "block.area"; // a block at y 5 .. 6, z 1 .. 2, straight ahead
    s.frames = 160;
    s.At(0, "solidsearchlimit 5");
    s.At(50, "seepoint", "seepoint");
    s.At(50, "isolation", "isolation");
    s.At(50, "debris.position", "start");
    s.At(50, "debris2.position", "second");
    s.At(50, "countnodescleaned", "cleaned");
    s.At(51, "seepoint", "behind");
    s.At(150, "debris.position", "fallen");
    s.At(150, "isolation", "wall");
    s.At(150, "solidsearchlimit 1");
    WorldResult r = RunWorld(s, "isolation");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["isolation"], "OK");
    Vec3 a = ParseVec3(r["start"]), b = ParseVec3(r["fallen"]);
    EXPECT_GT(a.y, 5.0f);
    EXPECT_LT(a.y, 6.0f);
    EXPECT_LT(b.z, a.z - 0.3f) << "debris falls";
    EXPECT_NEAR(ParseVec3(r["seepoint"]).y, 5.0f, 1e-3);
    // The block was one cell: one body, and the view now reaches the far wall.
    EXPECT_EQ(r["second"], "Function debris2.position not found");
    EXPECT_GT(std::atoi(r["cleaned"].c_str()), 0);
    EXPECT_NEAR(ParseVec3(r["behind"]).y, 10.0f, 1e-3);
    EXPECT_EQ(r["wall"], "too many solid cells - perhaps still attached");
}

// A beam sticks out of the far wall; carving through its root (seepoint
// set by hand, as the holder would aim it) leaves the rest loose, and
// isolation at it makes bodies that fall to the floor.
TEST(Debris, CarvingThroughABeamThenIsolationDropsThePiece) {
    WorldScript s;
    s.level = "beam.area"; // beam y 7 .. 10, x -0.2 .. 0.2, z 1.2 .. 1.6
    s.frames = 160;
    s.At(0, "solidsearchlimit 5");
    s.At(50, "isolation", "attached");
    s.At(50, "seepoint 0 9.7 1.4");
    s.At(50, "boolop 2", "boolop");
    s.At(51, "isolation", "isolation");
    s.At(51, "debris.position", "start");
    s.At(51, "debris2.position", "start2");
    s.At(52, "seepoint", "through");
    s.At(150, "debris.position", "fallen");
    s.At(150, "debris2.position", "fallen2");
    WorldResult r = RunWorld(s, "beam");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["attached"], "too many solid cells - perhaps still attached");
    EXPECT_EQ(r["boolop"], "OK");
    EXPECT_EQ(r["isolation"], "OK");
    Vec3 a = ParseVec3(r["start"]), b = ParseVec3(r["fallen"]);
    EXPECT_GT(a.y, 7.0f);
    EXPECT_LT(a.y, 9.7f);
    EXPECT_NEAR(a.z, 1.4f, 0.1f);
    EXPECT_LT(b.z, 0.5f) << "on the floor";
    EXPECT_LT(ParseVec3(r["fallen2"]).z, 0.5f);
    EXPECT_GT(ParseVec3(r["through"]).y, 10.0f) << "the view passes the hole into the wall";
}

// In a plain room every solid cell reaches the cube around the level: the
// room's own solid is attached however few cells it has. Neither isolation
// nor grabbing at the floor or a wall releases anything; a block floating in
// a room is still cut loose with the default search limit.
TEST(Debris, TheLevelsOuterSolidStaysPut) {
    WorldScript s;
    s.files["room.area"] = RoomArea(-5, -5, 0, 5, 5, 5); // 10 x 10 x 5
    s.frames = 130;
    s.At(0, "AreaLoad room.area", "room");
    s.At(60, "isolation", "wall");
    s.At(60, "player.headtilt -90");
    s.At(61, "isolation", "floor");
    s.At(61, "MouseLeft 1"); // every frame's pick tries isolation first
    s.At(70, "selbuf", "picked");
    s.At(120, "MouseLeft 0");
    s.At(121, "debris.position", "debris");
    s.At(121, "player.position", "player");
    s.At(121, "AreaLoad block.area");
    s.At(121, "player.headtilt 0");
    s.At(123, "isolation", "block");
    s.files["block.area"] = WorldSource("tests/data/world/block.area");
    s.At(130, "debris.position", "blockdebris");
    WorldResult r = RunWorld(s, "outer_solid");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    ASSERT_EQ(r["room"], "OK");
    EXPECT_EQ(r["wall"], "too many solid cells - perhaps still attached");
    EXPECT_EQ(r["floor"], "too many solid cells - perhaps still attached");
    EXPECT_EQ(r["picked"], "Hit Body NULL");
    EXPECT_EQ(r["debris"], "Function debris.position not found");
    EXPECT_NEAR(ParseVec3(r["player"]).z, 0.001f, 1e-3) << "the floor is still there";
    EXPECT_EQ(r["block"], "OK");
    EXPECT_GT(ParseVec3(r["blockdebris"]).y, 5.0f);
}

// A box on the floor falls into a hole carved under it: a frozen one is
// woken by the carve, an awake one starts its fall with its corners on the
// floor's plane, which the hit queries take as touching, with no failed
// check. A frozen box out of the carve's reach sleeps on.
TEST(Carving, ABoxFallsIntoAHoleCarvedUnderIt) {
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "awake");
        WorldScript s;
        s.level = "floor.area";
        s.frames = 130;
        s.At(1, "player.position 0 1 0.001");
        s.At(10, "spawnbox");
        s.At(10, "box.position 0 3 0.1");
        if (frozen) s.At(10, "puttorest box");
        s.At(10, "spawnbox far");
        s.At(10, "far.position 4 6 0.1");
        s.At(10, "puttorest far");
        s.At(10, "player.headtilt -35"); // the view meets the floor under the box
        s.At(30, "box.rest", "before_rest");
        s.At(30, "box.position", "before");
        s.At(30, "seepoint", "seepoint");
        s.At(30, "boolop 3", "boolop");
        s.At(30, "box.rest", "woken");
        s.At(30, "far.rest", "far");
        s.At(130, "box.position", "after");
        s.At(130, "far.position", "farafter");
        WorldResult r = RunWorld(s, frozen ? "carve_wakes" : "carve_awake");
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
        if (frozen) {
            EXPECT_EQ(r["before_rest"], "100");
            EXPECT_NEAR(ParseVec3(r["before"]).z, 0.1f, 1e-4);
        }
        Vec3 sp = ParseVec3(r["seepoint"]);
        EXPECT_NEAR(sp.y, 3.0f, 0.05f);
        EXPECT_NEAR(sp.z, 0.0f, 1e-3);
        EXPECT_EQ(r["boolop"], "OK");
        EXPECT_EQ(r["woken"], "0");
        EXPECT_EQ(r["far"], "100");
        EXPECT_LT(ParseVec3(r["after"]).z, 0.0f) << "in the hole, below the floor";
        EXPECT_FLOAT_EQ(ParseVec3(r["farafter"]).z, 0.1f);
    }
}

// In the shipped hall, a hole of size 2 carved in front of the player takes
// in a box resting over it, whatever the box's size and whether it was
// asleep or still settling when the carve came: its corners straddle the
// floor's plane and the planes of the hole's slanted sides, and none of
// that holds it up.
TEST(Carving, BoxesOfEverySizeFallIntoAHoleCarvedUnderThem) {
    struct Case {
        float half;
        int carveat; // frame; the box is asleep from about frame 150
    } cases[] = {{0.3f, 200}, {0.3f, 20}, {0.2f, 200}, {0.4f, 200}, {0.25f, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE("half " + std::to_string(c.half) + " carve at " + std::to_string(c.carveat));
        WorldScript s;
        s.deltat = 0.01f;
        s.frames = c.carveat + 300;
        s.files["hall.area"] = WorldSource("data/hall.area");
        s.At(0, "AreaLoad hall.area");
        s.At(1, "player.position 0 -6 0.01");
        s.At(1, "player.headtilt -30"); // the view meets the floor at y -3.57
        const std::string h = std::to_string(c.half);
        s.At(1, "spawnbox k " + h + " " + h + " " + h);
        s.At(1, "k.position 0 -3.6 " + std::to_string(c.half + 0.01f));
        s.At(c.carveat, "k.position", "before");
        s.At(c.carveat, "boolop 2.0", "boolop");
        s.At(c.carveat + 300, "k.position", "after");
        WorldResult r = RunWorld(s, "carve_small_box");
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
        ASSERT_EQ(r["boolop"], "OK");
        EXPECT_GT(ParseVec3(r["before"]).z, c.half - 0.01f);
        EXPECT_LT(ParseVec3(r["after"]).z, c.half - 0.5f) << "down in the hole";
    }
}

// clearbodies takes the boxes and the debris out of the world; the spawned
// object, the player and the camera holder stay, and the frames go on.
TEST(Debris, ClearbodiesRemovesBoxesAndDebrisOnly) {
    WorldScript s;
    s.level = "block.area";
    s.frames = 80;
    s.At(0, "solidsearchlimit 5");
    s.At(1, "spawnbox");
    s.At(1, "spawnbox");
    s.At(1, "spawn crate", "spawn");
    s.At(50, "isolation", "isolation");
    s.At(51, "clearbodies", "clear");
    s.At(51, "box.position", "box");
    s.At(51, "box2.position", "box2");
    s.At(51, "debris.position", "debris");
    s.At(51, "crate.position", "crate");
    s.At(51, "player.position", "player");
    s.At(51, "camholder.position", "camholder");
    s.At(52, "spawnbox", "again");
    s.At(80, "clearbodies", "second");
    WorldResult r = RunWorld(s, "clearbodies");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_EQ(r["spawn"], "ok");
    EXPECT_EQ(r["isolation"], "OK");
    EXPECT_EQ(r["clear"], "removed 3 bodies");
    EXPECT_EQ(r["box"], "Function box.position not found");
    EXPECT_EQ(r["box2"], "Function box2.position not found");
    EXPECT_EQ(r["debris"], "Function debris.position not found");
    for (const char* kept : {"crate", "player", "camholder"})
        EXPECT_NE(ParseVec3(r[kept]).x, -12345.0f) << kept << ": " << r[kept];
    EXPECT_EQ(r["again"].rfind("Spawned box box at", 0), 0u) << "the name is free again";
    EXPECT_EQ(r["second"], "removed 1 body");
}

TEST(Debris, TesselbspHasNone) {
    WorldScript s;
    s.program = "tesselbsp";
    s.At(0, "isolation", "isolation");
    s.At(0, "solidsearchlimit", "limit");
    WorldResult r = RunWorld(s, "isolation_bsp");
    EXPECT_EQ(r["isolation"], "Function isolation not found");
    EXPECT_EQ(r["limit"], "Function solidsearchlimit not found");
}

INSTANTIATE_TEST_SUITE_P(World, BodiesInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

} // namespace
