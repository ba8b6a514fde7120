// Objects and the player controller in-process, without a level: what the
// programs cannot show headless (mouse look) and the property rules.
#include "physics/physics.h"
#include "platform/zrclock.h"
#include "world/zrobjcontrol.h"
#include "world/worldshutdown.h"
#include "world/zrobject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class WorldInProcess : public ::testing::Test {
  protected:
    void SetUp() override {
        DeltaT = 0.02f;
        MouseDX = MouseDY = 0;
        mlook = 0;
    }
    void TearDown() override {
        FreeWorldBodies();
        mlook = 0;
        MouseDX = MouseDY = 0;
    }
};

TEST_F(WorldInProcess, FirstMoveCreatesThePlayer) {
    ASSERT_EQ(player, nullptr);
    PlayerMove();
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->name, "player");
    EXPECT_EQ(player->dynamic, 0);
    EXPECT_EQ(player->render, 0);
    EXPECT_EQ(player->collide, 1);
    EXPECT_FLOAT_EQ(player->mass, 0.2f);
    EXPECT_FLOAT_EQ(player->massinv, 5.0f);
    EXPECT_EQ(player->tensorinv.x, float3());
    EXPECT_EQ(FindObject("PLAYER"), player);
    EXPECT_EQ(FindObject("nobody"), nullptr);
}

TEST_F(WorldInProcess, PropertiesAreCaseSensitiveAndStartEmpty) {
    PlayerMove();
    String& a = Property(player, "Headtilt");
    EXPECT_STREQ((const char*)a, "");
    EXPECT_EQ(PropertyInt(player, "Headtilt"), 0);
    EXPECT_EQ(PropertyFloat(player, "neverwritten"), 0.0f);
    SetProperty(player, "headtilt", 12.5f);
    EXPECT_STREQ((const char*)Property(player, "Headtilt"), "");
    EXPECT_FLOAT_EQ(PropertyFloat(player, "headtilt"), 12.5f);
    SetProperty(player, "groundnormal", float3(0, 0.6f, 0.8f));
    float3 n = PropertyFloat3(player, "groundnormal");
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

// Mouse look: MouseDX 0.5 at sensitivity 20 is a turn of -10 degrees (to the
// right); MouseDY tilts the head. Quarter turns left move forward to -X.
TEST_F(WorldInProcess, MouseLookAndTurning) {
    PlayerMove();
    mlook = 1;
    MouseDX = 0.5f;
    MouseDY = 0.25f;
    PlayerMove();
    EXPECT_NEAR(Yaw(player->orientation), -10.0f, 1e-3);
    EXPECT_NEAR(PropertyFloat(player, "headtilt"), 5.0f, 1e-4);
    EXPECT_EQ(moveturn, 0.0f);
    mlook = 0;
    player->orientation = Quaternion();
    moveturn = 90;
    PlayerMove();
    float3 f = player->orientation.YAxis();
    EXPECT_NEAR(f.x, -1.0f, 1e-5);
    EXPECT_NEAR(f.y, 0.0f, 1e-5);
}

// Idle on a slope of the ground, the slope term cancels gravity along it:
// only the part along the normal is left.
TEST_F(WorldInProcess, IdleOnASlopeDoesNotSlide) {
    PlayerMove();
    float3 n = normalize(float3(0, 0.5f, 1));
    SetProperty(player, "groundcontact", 1);
    SetProperty(player, "groundnormal", n);
    player->momentum = float3();
    PlayerMove();
    float3 v = player->momentum;
    // a = (0,0,g) + n (n.z g) - (0,0,g) = n n.z g: along the normal only.
    float3 along = v - n * dot(v, n);
    EXPECT_NEAR(magnitude(along), 0.0f, 1e-6);
    EXPECT_LT(dot(v, n), 0.0f);
}

} // namespace
