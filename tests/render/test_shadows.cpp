// Stencil shadows of the bodies: the silhouette extrusion, the darkening of
// the floor inside a body's volume in a real window, and the guard that
// switches shadows off when frames stay slow.
#include "bsp/convex.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "world/bodydraw.h"
#include "physics/physics.h"
#include "tests/render/gl_scene.h"

#include <GL/gl.h>

#include <cmath>

namespace {

TEST(ShadowGuard, FiveSlowFramesInARowSwitchShadowsOff) {
    shadow = 1;
    shadowslowframes = 0;
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(ShadowGuard(0.2f)) << "slow frame " << i + 1;
    EXPECT_FALSE(ShadowGuard(0.2f));
    EXPECT_EQ(shadow, 0);
    EXPECT_FALSE(ShadowGuard(0.01f)) << "off until the user sets it again";
    EXPECT_EQ(shadowslowframes, 0);
    shadow = 1;
}

TEST(ShadowGuard, AFastFrameBetweenForgetsTheSlowOnes) {
    shadow = 1;
    shadowslowframes = 0;
    for (int i = 0; i < 4; i++)
        ShadowGuard(0.2f);
    EXPECT_TRUE(ShadowGuard(0.03f));
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(ShadowGuard(0.2f));
    EXPECT_EQ(shadow, 1);
    // A frame between 0.05 and 0.1 neither counts nor forgets.
    EXPECT_TRUE(ShadowGuard(0.07f));
    EXPECT_EQ(shadowslowframes, 4);
    EXPECT_FALSE(ShadowGuard(0.2f));
    shadow = 1;
    shadowslowframes = 0;
}

TEST(ShadowVolume, SilhouetteIsExtrudedAwayFromTheLight) {
    Polyhedron* cube = BoxPolyhedron(float3(0, 0, 0), float3(1, 1, 1));
    List<float3> near, far;
    float3 L(0.5f, 0.5f, 10);
    ASSERT_TRUE(ShadowVolumeLoops(cube, L, 5.0f, near, far));
    ASSERT_EQ(near.num, 4) << "seen from above: the four top corners";
    ASSERT_EQ(far.num, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(near[i].z, 1.0f);
        float3 d = far[i] - near[i];
        EXPECT_NEAR(magnitude(d), 5.0f, 1e-5);
        EXPECT_NEAR(dot(normalize(d), normalize(near[i] - L)), 1.0f, 1e-6);
    }
    // From inside there is no silhouette, and nothing to extrude.
    EXPECT_FALSE(ShadowVolumeLoops(cube, float3(0.5f, 0.5f, 0.5f), 5.0f, near, far));
    delete cube;
}

class Shadows : public GLScene {};

// A grey floor drawn flat, as any level leaves the depth buffer.
void DrawFloor() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(0.8f, 0.8f, 0.8f);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, 0);
    glVertex3f(20, -20, 0);
    glVertex3f(20, 20, 0);
    glVertex3f(-20, 20, 0);
    glEnd();
    glPopAttrib();
}

TEST_F(Shadows, BodyDarkensTheFloorInsideItsVolumeByHalf) {
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    ASSERT_GT(stencil, 0) << "the window has no stencil buffer";

    Polyhedron* shape = BoxPolyhedron(float3(-0.5f, -0.5f, -0.5f), float3(0.5f, 0.5f, 0.5f));
    RigidBody* box = new RigidBody("shadowbox", shape);
    box->position = float3(0, 0, 1);
    // Looking straight down from 10 above: 4.14 units from the centre to the edge.
    LookFrom(float3(0, 0, 10), LookDown());
    DrawFloor();
    Pixel lit = ReadPixel(400, 400);
    DrawShadows(nullptr);

    // The light is far up towards +X +Y, so the shadow falls towards -X -Y:
    // under the box and beside it on that side, not on the other.
    int shadowed = 256 - (int)(0.6f / 4.142f * 256);
    Pixel under = ReadPixel(256, 256), beside = ReadPixel(shadowed, shadowed);
    Pixel away = ReadPixel(400, 400), opposite = ReadPixel(256 + 60, 256 + 60);
    EXPECT_EQ(away, lit);
    EXPECT_EQ(opposite, lit);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawFloor();
    Pixel half = ReferencePixel(256, 256, 0, 0, 0, 0.5f);
    EXPECT_EQ(under, half);
    EXPECT_EQ(beside, half);

    // Everything the shadows changed is back.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthwrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthwrites);
    EXPECT_TRUE(depthwrites);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);

    delete box;
    delete shape;
}

TEST_F(Shadows, PlayersHullLoweredToItsFeetMarksTheFloor) {
    // No body casts; the player stands on the floor at (3, 3).
    Polyhedron* hull = BoxPolyhedron(float3(-0.5f, -0.5f, 0), float3(0.5f, 0.5f, 1.5f));
    RigidBody* standing = new RigidBody("blobplayer", hull);
    standing->render = 0;
    standing->position = float3(3, 3, 0);
    LookFrom(float3(0, 0, 10), LookDown());
    DrawFloor();
    Pixel lit = ReadPixel(441, 441);
    DrawShadows(standing);
    Pixel under = ReadPixel(441, 441), beside = ReadPixel(379, 441);
    EXPECT_EQ(beside, lit);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawFloor();
    EXPECT_EQ(under, ReferencePixel(441, 441, 0, 0, 0, 0.5f));
    delete standing;
    delete hull;
}

TEST_F(Shadows, SpringsAreRedLinesBetweenTheirAttachmentPoints) {
    RigidBody* a = new RigidBody("springend", nullptr);
    RigidBody* b = new RigidBody("springend", nullptr);
    a->position = float3(-3, 10, 0);
    b->position = float3(3, 10, 0);
    // Attached half a unit inside each end, so the line runs from -2.5 to 2.5.
    CreateSpring(a, float3(0.5f, 0, 0), b, float3(-0.5f, 0, 0), 1.0f);
    LookFrom(float3(0, 0, 0), LookAlongY());
    shadow = 0;
    PhysicsDraw(nullptr);
    shadow = 1;
    // 10 ahead the view is 8.28 wide: the ends lie 154 pixels either side.
    auto redIn = [](int x) {
        for (int y = 253; y <= 259; y++)
            if (ReadPixel(x, y) == (Pixel{255, 0, 0})) return true;
        return false;
    };
    EXPECT_TRUE(redIn(256 - 70));
    EXPECT_TRUE(redIn(256 + 140));
    EXPECT_FALSE(redIn(256 + 170)) << "the line ends at the attachment point";
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    delete a;
    delete b;
}

#if TESSEL_CSG
TEST_F(Shadows, DebrisIsDrawnFromItsPolygonsAndCastsNoShadow) {
    // A debris body: a cell with one boundary polygon facing the eye.
    List<BrepFace*> polygons;
    polygons.Add(Square(float3(0, 0, 0.5f), float3(0, 0, 1), 0.5f));
    RigidBody* piece = new RigidBody(
        "debris", ConvexBox(float3(-0.5f, -0.5f, -0.5f), float3(0.5f, 0.5f, 0.5f)), polygons);
    piece->position = float3(0, 0, 1);
    LookFrom(float3(0, 0, 10), LookDown());
    DrawFloor();
    // Where a cube's shadow would fall (x = y = -1 on the floor), beside the
    // polygon.
    Pixel lit = ReadPixel(256 - 62, 256 - 62), floor = ReadPixel(256, 256);
    PhysicsDraw(nullptr);
    Pixel top = ReadPixel(256, 256), beside = ReadPixel(256 - 62, 256 - 62);
    EXPECT_EQ(beside, lit) << "no volume, no shadow";
    EXPECT_GT(top.r, 0) << "its polygon, lit";
    EXPECT_FALSE(top == floor) << "the polygon covers the floor under it";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    delete piece;
}
#endif

} // namespace
