// The level drawn straight from the BSP tree: the fixed three-light colours,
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
        // The pixel this GL makes of the base colour (Mesa: 76, 76, 102).
        base = ReferencePixel(0, 0, 0.3f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Draw() { DrawLevel(camera->position); }
    Pixel base;
};

TEST(BSPColour, LightsAddUpAndSaturate) {
    // Facing away from all three lights: the base colour.
    float3 c = BSPPolygonColour(float3(0, 0, -1), 0.5f);
    EXPECT_FLOAT_EQ(c.x, 0.3f);
    EXPECT_FLOAT_EQ(c.y, 0.3f);
    EXPECT_FLOAT_EQ(c.z, 0.4f);
    // A wall facing +X is lit by the second light only: 0.5 * 0.8 of (0.5, 0.5, 1).
    c = BSPPolygonColour(float3(1, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(c.x, 0.5f);
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.z, 0.8f);
    // Facing up, every light adds: 1.3, 1.0, 1.4 limited to white.
    c = BSPPolygonColour(float3(0, 0, 1), 0.5f);
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.y, 1.0f);
    EXPECT_EQ(c.z, 1.0f);
    // Back sides use the weaker factor: 0.3 + 0.3 * (1 + 0.5 + 0.5) on red.
    c = BSPPolygonColour(float3(0, 0, 1), 0.3f);
    EXPECT_FLOAT_EQ(c.x, 0.9f);
    EXPECT_FLOAT_EQ(c.z, 1.0f);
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
    ReferencePixel(kCentre, kCentre, 0.3f, 0.3f, 0.4f, 0.5f);
    EXPECT_EQ(drawn, ReferencePixel(kCentre, kCentre, 0.3f, 0.3f, 0.4f, 0.5f));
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
