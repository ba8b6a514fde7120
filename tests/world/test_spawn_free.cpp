// Boxes never stay inside each other or inside the level, through the
// programs: spawnbox finds a free place for the whole box, and bodies made
// or pushed into each other are pushed apart without gaining energy.
#include "tests/world/world_fixture.h"

#include <cstdlib>

namespace {

class SpawnInBoth : public ::testing::TestWithParam<const char*> {};

float EnergyOf(const std::string& answer) {
    size_t at = answer.find("E=");
    return at == std::string::npos ? -1e9f : std::strtof(answer.c_str() + at + 2, nullptr);
}

std::string BoxName(int i) {
    return i == 0 ? "box" : "box" + std::to_string(i + 1);
}

// spawnbox 20 times without moving, the boxes falling in between: each one
// goes where no other box is (up or aside when the place ahead is taken,
// as the answer says), and at the end no two lie inside each other.
TEST_P(SpawnInBoth, TwentySpawnsWithoutMovingLieApart) {
    const int N = 20, EVERY = 40;
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.deltat = 0.01f;
    s.frames = N * EVERY + 200;
    for (int i = 0; i < N; i++)
        s.At((i + 1) * EVERY, "spawnbox", "spawn" + std::to_string(i));
    for (int i = 0; i < N; i++)
        s.At(s.frames, BoxName(i) + ".position", "at" + std::to_string(i));
    WorldResult r = RunWorld(s, std::string("twenty_spawns_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
    int moved = 0;
    std::vector<Vec3> at;
    for (int i = 0; i < N; i++) {
        const std::string& answer = r["spawn" + std::to_string(i)];
        const std::string prefix = "Spawned box " + BoxName(i) + " at ";
        ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer;
        EXPECT_EQ(answer.find("no free place"), std::string::npos) << answer;
        if (answer.find("(its place ahead was taken: moved ") != std::string::npos) moved++;
        at.push_back(ParseVec3(r["at" + std::to_string(i)]));
        EXPECT_GT(at.back().z, 0.09f) << BoxName(i) << " on or above the floor";
    }
    EXPECT_GT(moved, 5) << "the boxes before were in the way";
    // The boxes (0.5 x 0.3 x 0.1 half-extents) lie flat: two that overlap
    // on all three axes are inside each other.
    for (int i = 0; i < N; i++)
        for (int j = i + 1; j < N; j++) {
            bool apart = std::fabs(at[i].x - at[j].x) > 1.0f - 0.02f ||
                         std::fabs(at[i].y - at[j].y) > 0.6f - 0.02f ||
                         std::fabs(at[i].z - at[j].z) > 0.2f - 0.02f;
            EXPECT_TRUE(apart) << BoxName(i) << " and " << BoxName(j);
        }
}

// Two cubes placed 0.7 inside each other in the air are apart within a
// second, without speed gained from it; they land side by side and sleep.
TEST_P(SpawnInBoth, OverlappingBoxesArePushedApartWithoutGainingEnergy) {
    WorldScript s;
    s.program = GetParam();
    s.level = "floor.area";
    s.deltat = 0.01f;
    s.frames = 400;
    s.At(1, "spawnbox a 0.5 0.5 0.5");
    s.At(1, "a.position 0 4 2");
    s.At(1, "spawnbox b 0.5 0.5 0.5");
    s.At(1, "b.position 0.3 4 2");
    s.At(1, "energy a", "ea0");
    s.At(1, "energy b", "eb0");
    s.At(100, "a.position", "a1");
    s.At(100, "b.position", "b1");
    s.At(100, "energy a", "ea1");
    s.At(100, "energy b", "eb1");
    s.At(400, "a.position", "a4");
    s.At(400, "b.position", "b4");
    s.At(400, "b.rest", "rest");
    WorldResult r = RunWorld(s, std::string("overlap_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
    Vec3 a1 = ParseVec3(r["a1"]), b1 = ParseVec3(r["b1"]);
    EXPECT_GT(std::fabs(b1.x - a1.x), 1.0f - 0.01f) << "apart within a second";
    float before = EnergyOf(r["ea0"]) + EnergyOf(r["eb0"]);
    float after = EnergyOf(r["ea1"]) + EnergyOf(r["eb1"]);
    EXPECT_LE(after, before + 1e-3f) << r["ea1"] << " / " << r["eb1"];
    Vec3 a4 = ParseVec3(r["a4"]), b4 = ParseVec3(r["b4"]);
    EXPECT_NEAR(a4.z, 0.5f, 0.02f);
    EXPECT_NEAR(b4.z, 0.5f, 0.02f);
    EXPECT_GT(std::fabs(b4.x - a4.x), 1.0f - 0.01f);
    EXPECT_EQ(r["rest"], "100");
}

// Beside a wall (its face at y 4), looking along it at a slant: the box
// the view line would put reaching into the wall goes aside, its whole
// extent in front of the wall, and the answer names the place it went to.
// A box wider than the room the view leaves in front of the wall is moved
// out from the wall along its normal, in front of the point the view hits,
// not back along the view towards the player.
TEST_P(SpawnInBoth, BesideAWallAtASlantTheWholeBoxStaysOut) {
    WorldScript s;
    s.program = GetParam();
    s.level = "wall.area";
    s.frames = 60;
    s.At(1, "player.position 0 3.4 0.001");
    s.At(1, "player.orientation 80 0 0");
    s.At(20, "spawnbox", "spawn");
    s.At(20, "box.position", "placed");
    s.At(21, "player.position 0 3 0.001");
    s.At(21, "player.orientation -60 0 0");
    s.At(40, "spawnbox wide 0.3 1.0 0.3", "wide");
    s.At(40, "wide.position", "wideplaced");
    s.At(60, "box.position", "lying");
    WorldResult r = RunWorld(s, std::string("spawn_slant_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    const std::string prefix = "Spawned box box at ";
    ASSERT_EQ(r["spawn"].rfind(prefix, 0), 0u) << r["spawn"];
    Vec3 said = ParseVec3(r["spawn"].substr(prefix.size()));
    Vec3 placed = ParseVec3(r["placed"]);
    EXPECT_NEAR(said.x, placed.x, 0.005f);
    EXPECT_NEAR(said.y, placed.y, 0.005f);
    EXPECT_NEAR(said.z, placed.z, 0.005f);
    EXPECT_LT(placed.x, -1.5f) << "ahead, along the wall";
    EXPECT_LE(placed.y + 0.3f, 4.0f) << "its far side in front of the wall";
    EXPECT_LE(ParseVec3(r["lying"]).y + 0.3f, 4.0f + 1e-3f);
    // The view (0.866, 0.5) from the eye at (0, 3) meets the wall 2 ahead at
    // x 1.732; the box reaches 1 towards it, so it goes 1.01 out from there.
    ASSERT_EQ(r["wide"].rfind("Spawned box wide at ", 0), 0u) << r["wide"];
    Vec3 wide = ParseVec3(r["wideplaced"]);
    EXPECT_NEAR(wide.x, 1.732f, 0.01f);
    EXPECT_NEAR(wide.y, 4.0f - 1.01f, 0.01f);
    EXPECT_NEAR(wide.z, 1.401f, 0.01f);
}

// Walking into a box pressed against the wall, the player stops at the
// box: the box cannot give way, so the player does (the player's shoves
// may still move the box about, never the player into it).
TEST_P(SpawnInBoth, ThePlayerDoesNotWalkIntoABoxAgainstAWall) {
    WorldScript s;
    s.program = GetParam();
    s.level = "wall.area";
    s.deltat = 0.01f;
    s.frames = 400;
    s.At(1, "player.position 0 1 0.001");
    s.At(1, "spawnbox c 0.5 0.5 0.5");
    s.At(1, "c.position 0 3.499 0.501");
    s.Every(50, 400, "moveforward 1");
    for (int f = 100; f <= 400; f += 50) {
        s.At(f, "player.position", "p" + std::to_string(f));
        s.At(f, "c.position", "c" + std::to_string(f));
    }
    WorldResult r = RunWorld(s, std::string("player_box_wall_") + GetParam());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    for (int f = 100; f <= 400; f += 50) {
        Vec3 p = ParseVec3(r["p" + std::to_string(f)]), c = ParseVec3(r["c" + std::to_string(f)]);
        // The player's hull reaches about 0.46 ahead of its position; it may
        // touch the box's near face for a frame, never walk into the box.
        EXPECT_LT(p.y + 0.46f, c.y - 0.5f + 0.1f) << "frame " << f;
    }
    EXPECT_GT(ParseVec3(r["p400"]).y, 2.3f) << "walked up to the box";
}

INSTANTIATE_TEST_SUITE_P(World, SpawnInBoth, ::testing::Values("tesselcsg", "tesselbsp"));

} // namespace
