// The level drawn straight from the BSP tree: the scene light's colours,
// back sides under transparency, shrunken polygons, back-to-front order and
// the counters, on hand-made trees in a real window.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "tests/bsp/bsp_fixture.h"
#include "bsp/bsprender.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "tests/render/gl_scene.h"
#include "world/zrcamera.h"

#include <GL/gl.h>

namespace {

using bspfixture::Leaf;
using bspfixture::Node;

const int kCentre = 256;

// The level: a tree whose drawing the test looks at (the shell only has to
// be there for the level to count as loaded).
void UseTree(BSPNode* root) {
    area.Clear();
    area.shell = new Polyhedron;
    area.bsp = root;
}

BSPNode* SolidLeafWith(BrepFace* f) {
    BSPNode* leaf = Leaf(UNDER);
    leaf->brep.Add(f);
    return leaf;
}

class BSPRender : public GLScene {
  protected:
    void SetUp() override {
        GLScene::SetUp();
        EvaluateCommand("bsprender 1");
        EvaluateCommand("bsprenderalpha 1");
        EvaluateCommand("bsprenderfaceseparate 0");
        EvaluateCommand("cellrender 0");
        // The pixel this GL makes of a polygon facing down, away from the sun.
        float3 down = BSPPolygonColour(float3(0, 0, -1), 0.5f);
        base = ReferencePixel(0, 0, down.x, down.y, down.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Draw() { DrawLevel(camera->position); }
    Pixel base;
};

// The scene light: grey, the ambient share plus the sun's and the fill's
// for the normal; back sides at 0.6 of it.
TEST(BSPColour, TheSceneLightInGrey) {
    struct Case {
        float3 n;
        float shade;
    } cases[] = {
        {float3(0, 0, -1), 0.45f + 0.25f * 0.4082483f}, // a ceiling: ambient and fill
        {float3(-1, 0, 0), 0.45f},                      // neither light: ambient only
        {float3(1, 0, 0), 0.45f + 0.75f * 0.4082483f},  // both lights
        {float3(0, 0, 1), 0.45f + 0.5f * 0.8164966f},   // a floor: sun only
        {SCENE_SUN_DIRECTION, 0.95f},                   // facing the sun
    };
    for (const Case& c : cases) {
        float3 front = BSPPolygonColour(c.n, 0.5f), back = BSPPolygonColour(c.n, 0.3f);
        EXPECT_NEAR(front.x, c.shade, 1e-5f) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_EQ(front.y, front.x);
        EXPECT_EQ(front.z, front.x);
        EXPECT_NEAR(back.x, c.shade * 0.6f, 1e-5f);
        EXPECT_NEAR(SceneShade(c.n), c.shade, 1e-5f);
    }
    // Every face of an upright box differs from each neighbour by a tenth
    // of its texture or more, and any surface shows at least a quarter.
    const float3 axes[6] = {float3(1, 0, 0),  float3(-1, 0, 0), float3(0, 1, 0),
                            float3(0, -1, 0), float3(0, 0, 1),  float3(0, 0, -1)};
    for (const float3& a : axes)
        for (const float3& b : axes)
            if (dot(a, b) == 0) {
                EXPECT_GE(std::fabs(SceneShade(a) - SceneShade(b)), 0.1f - 1e-5f);
            }
    for (int i = 0; i < 2000; i++) {
        float z = -1 + 2 * (i + 0.5f) / 2000, r = std::sqrt(1 - z * z), t = i * 2.3999632f;
        float s = SceneShade(float3(r * std::cos(t), r * std::sin(t), z));
        EXPECT_GE(s, 0.25f);
        EXPECT_LE(s, 1.0f);
    }
}

TEST_F(BSPRender, PolygonFacingAwayFromTheLightsHasTheBaseColour) {
    // A ceiling seen from below: its normal points down, away from all lights.
    UseTree(SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, -1), 3)));
    LookFrom(float3(0, 0, 0), LookUp());
    Draw();
    Pixel drawn = ReadPixel(kCentre, kCentre);
    EXPECT_EQ(countbspnodes, 1);
    EXPECT_EQ(countbrepfaces, 1);
    EXPECT_EQ(countunfaced, 0);

    EXPECT_EQ(drawn, base);
}

TEST_F(BSPRender, TransparencyDrawsTheBackSidesFirstInADarkerColour) {
    // The camera sees this polygon from behind (it faces up, away from it).
    UseTree(SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, 1), 3)));
    LookFrom(float3(0, 0, 0), LookUp());
    Draw();
    EXPECT_EQ(ReadPixel(kCentre, kCentre), (Pixel{0, 0, 0})) << "opaque: front sides only";
    EXPECT_EQ(countbrepfaces, 1);

    EvaluateCommand("bsprenderalpha 0.5");
    Draw();
    Pixel drawn = ReadPixel(kCentre, kCentre);
    EXPECT_EQ(countbrepfaces, 1) << "the back pass is not counted";
    glClear(GL_COLOR_BUFFER_BIT);
    float3 back = BSPPolygonColour(float3(0, 0, 1), 0.3f);
    EXPECT_EQ(drawn, ReferencePixel(kCentre, kCentre, back.x, back.y, back.z, 0.5f));
}

TEST_F(BSPRender, FaceSeparationShrinksPolygonsTowardsTheirCentroid) {
    // Half size 2 at distance 5: x = 1.5 and x = 0.5 both lie on it.
    UseTree(SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, -1), 2)));
    LookFrom(float3(0, 0, 0), LookUp());
    float halfwidth = 5.0f * std::tan(22.5f * DEG_TO_RAD);
    int outer = kCentre + (int)(1.5f / halfwidth * 256),
        inner = kCentre + (int)(0.5f / halfwidth * 256);
    Pixel black{0, 0, 0};

    Draw();
    EXPECT_EQ(ReadPixel(outer, kCentre), base);
    EXPECT_EQ(ReadPixel(inner, kCentre), base);

    EvaluateCommand("bsprenderfaceseparate 0.5");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw();
    EXPECT_EQ(ReadPixel(outer, kCentre), black) << "half size 1 now";
    EXPECT_EQ(ReadPixel(inner, kCentre), base);

    EvaluateCommand("bsprenderfaceseparate 1");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Draw();
    EXPECT_EQ(ReadPixel(inner, kCentre), black) << "collapsed to a point";
}

TEST_F(BSPRender, TreeIsDrawnBackToFrontAndCounted) {
    // Seen from the origin looking up: an empty leaf below z = 4, a solid
    // leaf between 4 and 6 with a polygon at 5, and above 6 a solid leaf
    // with a polygon at 7 beside a solid leaf without any.
    BSPNode* far = Node(float3(1, 0, 0), 0,
                        SolidLeafWith(Square(float3(0, 0, 7), float3(0, 0, -1), 3)), Leaf(UNDER));
    BSPNode* middle =
        Node(float3(0, 0, -1), 6, far, SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, -1), 3)));
    UseTree(Node(float3(0, 0, -1), 4, middle, Leaf(OVER)));
    LookFrom(float3(0, 0, 0), LookUp());
    EvaluateCommand("bsprenderalpha 0.5");
    Draw();
    Pixel drawn = ReadPixel(kCentre, kCentre);
    EXPECT_EQ(countbspnodes, 7);
    EXPECT_EQ(countbrepfaces, 2);
    EXPECT_EQ(countunfaced, 1);
    EXPECT_STREQ(EvaluateCommand("countunfaced"), "1");

    // The far polygon first, the near one blended over it; the other way
    // round the far one would fail the depth test.
    glClear(GL_COLOR_BUFFER_BIT);
    float3 down = BSPPolygonColour(float3(0, 0, -1), 0.5f);
    ReferencePixel(kCentre, kCentre, down.x, down.y, down.z, 0.5f);
    EXPECT_EQ(drawn, ReferencePixel(kCentre, kCentre, down.x, down.y, down.z, 0.5f));
}

TEST_F(BSPRender, CellRenderDrawsNothingAndBSPRenderTakesPrecedence) {
    UseTree(SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, -1), 3)));
    LookFrom(float3(0, 0, 0), LookUp());
    EvaluateCommand("cellrender 1");
    Draw();
    EXPECT_EQ(ReadPixel(kCentre, kCentre), base);
    EvaluateCommand("bsprender 0");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    countbspnodes = 0;
    Draw();
    EXPECT_EQ(ReadPixel(kCentre, kCentre), (Pixel{0, 0, 0}));
    EXPECT_EQ(countbspnodes, 0) << "the counters are the BSP drawing's";
}

TEST_F(BSPRender, NoLevelDrawsNothingAndTheStateIsHandedBack) {
    area.Clear();
    LookFrom(float3(0, 0, 0), LookUp());
    countbspnodes = 5;
    Draw();
    EXPECT_EQ(countbspnodes, 5);

    UseTree(SolidLeafWith(Square(float3(0, 0, 5), float3(0, 0, -1), 3)));
    Draw();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
}

} // namespace
