/*
 * Draws small scenes into a real GL window inside the test process and reads single pixels back
 * for comparison. The display, window flag and camera are static and outlive a suite, while the
 * level in area is cleared after each test. SetUp reads the display that SetUpTestSuite made, so
 * the suite step has to come first. A test then places the camera with LookFrom, draws, and reads
 * the back buffer.
 */
#include "tests/render/gl_scene.h"

#include "bsp/area.h"
#include "geometry/brepface.h"
#include "platform/platform.h"
#include "platform/zrclock.h"
#include "world/worlddraw.h"
#include "world/zrcamera.h"

#include <GL/gl.h>

#include <cmath>
#include <ostream>

PrivateDisplay* GLScene::display = nullptr;
bool GLScene::opened = false;
Camera* GLScene::camera = nullptr;

// SDL keeps its display connection until the process ends, so the virtual
// display and the window are opened once, by the first suite, and closed
// after the last.
namespace {
class WindowEnvironment : public ::testing::Environment {
  public:
    // The window closes before the virtual display it is open on goes away.
    void TearDown() override {
        delete GLScene::camera;
        GLScene::camera = nullptr;
        area.Clear();
        if (GLScene::opened) DestroyMainWindow();
        GLScene::opened = false;
        delete GLScene::display;
        GLScene::display = nullptr;
    }
};
::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);
} // namespace

void GLScene::SetUpTestSuite() {
    // A display that failed to start stays non-null, so later suites return here without another
    // try and SetUp reports the failure.
    if (display) return;
    display = new PrivateDisplay;
    if (!display->Ok()) return;
    PrepareWindowedEnvironment();
    Headless = 0;
    opened = OpenWindow("render test");
    camera = new Camera("rendertest");
}

void GLScene::TearDownTestSuite() {
    area.Clear();
}

void GLScene::SetUp() {
    ASSERT_TRUE(display->Ok()) << "Xvfb could not be started";
    ASSERT_TRUE(opened);
    ASSERT_TRUE(HaveGLContext());
    ReshapeViewport(512, 512);
    // The frame's opening state, as the shell sets it.
    BeginFrameGL(0, 0, 0);
}

void GLScene::TearDown() {
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    area.Clear();
}

void GLScene::LookFrom(const float3& eye, const Quaternion& orientation) {
    camera->position = eye;
    camera->orientation = orientation;
    SetupView(*camera);
}

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

Pixel ReadPixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    Pixel px;
    px.r = p[0];
    px.g = p[1];
    px.b = p[2];
    return px;
}

// Covers the whole viewport with identity matrices and lets the scissor keep one pixel. That pixel
// is overwritten, so read the scene's own value first. Red 1 at alpha 0.5 over black gives about
// 128.
Pixel ReferencePixel(int x, int y, float r, float g, float b, float a) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    // The attribute stack does not hold matrix contents, so both matrices are pushed separately.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    return ReadPixel(x, y);
}

BrepFace* Square(const float3& c, const float3& n, float h, int material) {
    // The helper axis must not be near parallel to n, or the cross product would vanish. For n =
    // (0, 0, 1) it is x, giving u = (0, -1, 0) and v = (1, 0, 0).
    float3 a = std::fabs(n.z) < 0.9f ? float3(0, 0, 1) : float3(1, 0, 0);
    float3 u = normalize(cross(a, n)); // u, v, n right-handed
    float3 v = cross(n, u);
    // Plane points satisfy dot(n, p) + d = 0: n = (0, 0, 1) through z = 2 gives d = -2.
    BrepFace* f = new BrepFace(n, -dot(n, c), material);
    f->vertex.Add(c - u * h - v * h);
    f->vertex.Add(c + u * h - v * h);
    f->vertex.Add(c + u * h + v * h);
    f->vertex.Add(c - u * h + v * h);
    BrepSurface surface = f->Surface();
    surface.ugradient = float3(0, 0, 1);
    surface.vgradient = float3(0, 0, 1);
    f->SetSurface(surface);
    return f;
}

Quaternion LookUp() {
    return Quaternion(float3(1, 0, 0), 180.0f * DEG_TO_RAD);
}
Quaternion LookDown() {
    return Quaternion();
}
// The unrotated camera looks along -Z; 90 degrees about X turns (0, 0, -1) into (0, 1, 0).
Quaternion LookAlongY() {
    return Quaternion(float3(1, 0, 0), 90.0f * DEG_TO_RAD);
}
