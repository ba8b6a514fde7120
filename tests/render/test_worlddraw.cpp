// The world's drawing in a real window: the camera's view, the display
// meshes of objects and the half-transparent player.
#include "geometry/polyhedron.h"
#include "platform/zrclock.h"
#include "tests/render/gl_scene.h"
#include "world/worlddraw.h"
#include "world/zrcamera.h"
#include "world/zrobjcontrol.h"
#include "world/worldshutdown.h"
#include "world/zrobject.h"

#include <GL/gl.h>

#include <cmath>

namespace {

class WorldDraw : public GLScene {
  protected:
    void TearDown() override {
        player = nullptr;
        FreeWorldBodies();
        GLScene::TearDown();
    }
};

TEST_F(WorldDraw, ViewIsTheInverseOfTheCameraPoseWithTheViewportAspect) {
    ReshapeViewport(640, 480);
    camera->viewangle = 60;
    LookFrom(float3(1, 2, 3), LookAlongY());
    float p[16], m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    float f = 1.0f / std::tan(30.0f * DEG_TO_RAD);
    EXPECT_NEAR(p[0], f / (640.0f / 480.0f), 1e-5);
    EXPECT_NEAR(p[5], f, 1e-5);
    // A world point straight ahead, 5 along +Y, is 5 down the eye's -Z.
    float3 q(1, 7, 3);
    float ex = m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12];
    float ey = m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13];
    float ez = m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14];
    EXPECT_NEAR(ex, 0, 1e-5);
    EXPECT_NEAR(ey, 0, 1e-5);
    EXPECT_NEAR(ez, -5, 1e-5);

    // A lens the console broke keeps the last projection instead.
    camera->viewangle = 0;
    LookFrom(float3(1, 2, 3), LookAlongY());
    float kept[16];
    glGetFloatv(GL_PROJECTION_MATRIX, kept);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(kept[i], p[i]) << i;
    camera->viewangle = 45;
}

TEST_F(WorldDraw, ObjectsShowTheirDisplayMeshAtTheirPose) {
    Polyhedron* mesh = BoxPolyhedron(float3(-1, -1, -1), float3(1, 1, 1));
    displaymeshes.Add(mesh);
    Object* shown = new Object("shownthing", nullptr);
    shown->position = float3(2, 10, 0);
    SetProperty(shown, "displaymesh", displaymeshes.num);
    Object* broken = new Object("brokenthing", nullptr);
    broken->position = float3(-2, 10, 0);
    SetProperty(broken, "displaymesh", 7); // names no mesh
    Object* plain = new Object("plainthing", nullptr);
    plain->position = float3(0, 10, 0);

    LookFrom(float3(0, 0, 0), LookAlongY());
    DrawObjects();
    // 10 ahead the view is 8.28 wide: x = 2 and x = -2 lie 62 pixels out.
    Pixel right = ReadPixel(256 + 62, 256), left = ReadPixel(256 - 62, 256),
          middle = ReadPixel(256, 256);
    EXPECT_GT(right.r, 0) << "the mesh, lit";
    EXPECT_EQ(left, (Pixel{0, 0, 0}));
    EXPECT_EQ(middle, (Pixel{0, 0, 0}));
    EXPECT_EQ(plain->properties.num, 0) << "drawing creates no property";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(WorldDraw, PlayerIsDrawnWhiteAtHalfOpacity) {
    Polyhedron* hull = BoxPolyhedron(float3(-0.5f, -0.5f, 0), float3(0.5f, 0.5f, 1.5f));
    KeepShape(hull);
    player = new Object("player", hull);
    player->position = float3(0, 5, -0.75f);
    LookFrom(float3(0, 0, 0), LookAlongY());
    PlayerDraw();
    Pixel drawn = ReadPixel(256, 256);
    glClear(GL_COLOR_BUFFER_BIT);
    // Facing the eye and its light, the lit white is full white; lighting
    // rounds its half alpha on its own path, so one step either way.
    Pixel half = ReferencePixel(256, 256, 1, 1, 1, 0.5f);
    EXPECT_NEAR(drawn.r, half.r, 1);
    EXPECT_NEAR(drawn.g, half.g, 1);
    EXPECT_NEAR(drawn.b, half.b, 1);
    EXPECT_GT(drawn.r, 100);
    EXPECT_LT(drawn.r, 155);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
}

} // namespace
