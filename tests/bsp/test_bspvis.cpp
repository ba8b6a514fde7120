// What the tree pass may leave out: boxes against the view's frustum, made
// from the GL's matrices, and the subtree summaries of a drawn copy.
#include "bsp/bspvis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

VisBox Box(float3 lo, float3 hi) {
    VisBox b;
    b.Add(lo);
    b.Add(hi);
    return b;
}

// A perspective projection as gluPerspective makes it (column-major), 90
// degrees up and down, square, clipping at near and far.
void Perspective(float near, float far, float m[16]) {
    for (int i = 0; i < 16; i++)
        m[i] = 0;
    m[0] = m[5] = 1;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = 2 * far * near / (near - far);
}

// The camera at eye looking down -z, as the modelview of a camera there.
void Translation(const float3& eye, float m[16]) {
    for (int i = 0; i < 16; i++)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    m[12] = -eye.x, m[13] = -eye.y, m[14] = -eye.z;
}

TEST(BSPVis, BoxesAgainstTheFrustumOfAProjection) {
    float p[16], mv[16];
    Perspective(0.1f, 100, p);
    Translation(float3(0, 0, 10), mv);
    const VisFrustum f = FrustumOfMatrices(p, mv);
    struct Case {
        float3 lo, hi;
        bool shows;
        bool inside; // wholly inside every plane: no bit left
    } cases[] = {
        {float3(-1, -1, -1), float3(1, 1, 1), true, true},        // ahead, at 9 to 11
        {float3(-1, -1, 11), float3(1, 1, 12), false, false},     // behind the eye
        {float3(-1, -1, 9.8f), float3(1, 1, 12), true, false},    // through the near plane at 9.9
        {float3(12, -1, -1), float3(14, 1, 1), false, false},     // right of the 45-degree side
        {float3(9, -1, -1), float3(14, 1, 1), true, false},       // across it
        {float3(-1, -1, -200), float3(1, 1, -100), false, false}, // beyond the far plane
        {float3(-50, -50, -50), float3(50, 50, 50), true, false}, // around the eye
    };
    for (const Case& c : cases) {
        int planes = VIS_ALL_PLANES;
        EXPECT_EQ(BoxMayShow(f, Box(c.lo, c.hi), &planes), c.shows)
            << c.lo.x << " " << c.lo.z << " " << c.hi.x << " " << c.hi.z;
        if (c.shows) {
            EXPECT_EQ(planes == 0, c.inside) << c.lo.x << " " << c.hi.z;
        }
    }
    // A plane already passed is not tested again, and an empty box never shows.
    int none = 0;
    EXPECT_TRUE(BoxMayShow(f, Box(float3(-1, -1, 11), float3(1, 1, 12)), &none));
    int all = VIS_ALL_PLANES;
    EXPECT_FALSE(BoxMayShow(f, VisBox(), &all));
    // The box that just touches the side at x = z-distance still shows.
    int planes = VIS_ALL_PLANES;
    EXPECT_TRUE(BoxMayShow(f, Box(float3(5, 0, 5), float3(6, 0.5f, 5.5f)), &planes));
}

TEST(BSPVis, SubtreesSumTheirChildrenAtAnyDepth) {
    // 0 over 1 (a leaf with two polygons) and 2, which is over 3 (a solid
    // leaf without any) and 4 (one polygon); 5 is below no one.
    std::vector<VisNodeInput> nodes = {
        {1, 2, false, 1, Box(float3(0, 0, 0), float3(1, 1, 1))},
        {-1, -1, false, 2, Box(float3(-5, 0, 0), float3(-4, 1, 1))},
        {3, 4, false, 0, VisBox()},
        {-1, -1, true, 0, VisBox()},
        {-1, -1, false, 1, Box(float3(0, 0, 7), float3(0, 0, 8))},
        {-1, -1, false, 3, Box(float3(9, 9, 9), float3(9, 9, 9))},
    };
    std::vector<VisSubtree> out;
    SummariseSubtrees(nodes, 0, &out);
    ASSERT_EQ(out.size(), nodes.size());
    EXPECT_EQ(out[0].nodes, 5);
    EXPECT_EQ(out[0].faces, 4);
    EXPECT_EQ(out[0].unfaced, 1);
    EXPECT_EQ(out[0].box.lo, float3(-5, 0, 0));
    EXPECT_EQ(out[0].box.hi, float3(1, 1, 8));
    EXPECT_EQ(out[2].nodes, 3);
    EXPECT_EQ(out[2].box.lo, float3(0, 0, 7));
    EXPECT_TRUE(out[3].box.Empty());
    EXPECT_EQ(out[5].nodes, 0) << "not below the root";

    // A chain 20,000 deep is summed without running out of stack.
    std::vector<VisNodeInput> chain(20000);
    for (int i = 0; i < (int)chain.size(); i++)
        chain[i] = {i + 1 < (int)chain.size() ? i + 1 : -1, -1, false, 1,
                    Box(float3((float)i, 0, 0), float3((float)i, 0, 0))};
    SummariseSubtrees(chain, 0, &out);
    EXPECT_EQ(out[0].nodes, 20000);
    EXPECT_EQ(out[0].faces, 20000);
    EXPECT_EQ(out[0].box.hi.x, 19999.0f);
    SummariseSubtrees(chain, -1, &out);
    EXPECT_EQ(out[0].nodes, 0) << "no tree";
}

} // namespace
