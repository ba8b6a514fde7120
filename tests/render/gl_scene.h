// In-process drawing tests: one real window on a private virtual display for
// the whole suite, a camera the tests place, and small hand-made scenes.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class BrepFace;
class Camera;

class GLScene : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Places the test camera and loads its view, as the world frame does.
    void LookFrom(const float3& eye, const Quaternion& orientation);

  public:
    static PrivateDisplay* display;
    static bool opened;
    static Camera* camera;
};

// RGB of one pixel of the back buffer, x and y from the bottom left.
struct Pixel {
    int r = 0, g = 0, b = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Pixel& p);
Pixel ReadPixel(int x, int y);

// The pixel GL makes of a flat colour (lighting and texturing off), drawn
// over what is there at (x, y) with blending as the BSP drawing uses it.
Pixel ReferencePixel(int x, int y, float r, float g, float b, float a);

// A square polygon of half size h centred at c, facing along the unit
// normal n (corners counter-clockwise seen from there).
BrepFace* Square(const float3& c, const float3& n, float h, int material = 0);

// Orientations of a camera: looking straight up (+Z), straight down, and
// horizontally along +Y.
Quaternion LookUp();
Quaternion LookDown();
Quaternion LookAlongY();
