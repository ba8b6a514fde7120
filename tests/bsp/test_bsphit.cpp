// Hit queries: segments, spheres, cylinders (with and without bevels),
// convex hulls and turning bodies against small hand-made trees, and an
// invariant over random scenes: a segment's impact is where it first
// crosses one of the tree's boundary polygons.
#include "bsp/bsphit.h"
#include "bsp/area.h"
#include "tests/bsp/bsp_fixture.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace bspfixture;

namespace {

// A solid box as a chain of its six planes, each over child empty.
BSPNode* BoxTree(const float3& lo, const float3& hi) {
    BSPNode* t = Leaf(UNDER);
    t = Node(float3(0, 0, 1), -hi.z, t, Leaf(OVER));
    t = Node(float3(0, 0, -1), lo.z, t, Leaf(OVER));
    t = Node(float3(0, 1, 0), -hi.y, t, Leaf(OVER));
    t = Node(float3(0, -1, 0), lo.y, t, Leaf(OVER));
    t = Node(float3(1, 0, 0), -hi.x, t, Leaf(OVER));
    t = Node(float3(-1, 0, 0), lo.x, t, Leaf(OVER));
    return t;
}

// The deepest solid leaf of a chain.
BSPNode* ChainEnd(BSPNode* t) {
    while (!t->isleaf)
        t = t->under;
    return t;
}

void ExpectNear(const float3& a, const float3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(HitCheck, SegmentAgainstABox) {
    BSPNode* box = BoxTree(float3(0, 0, 0), float3(1, 1, 1));
    float3 impact;
    hitleaf = nullptr;
    ASSERT_EQ(HitCheck(box, float3(-1, 0.5f, 0.5f), float3(2, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(0, 0.5f, 0.5f));
    ExpectNear(hitnormal, float3(-1, 0, 0));
    EXPECT_EQ(hitleaf, ChainEnd(box));
    // From above, through the top.
    ASSERT_EQ(HitCheck(box, float3(0.25f, 0.5f, 3), float3(0.25f, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(0.25f, 0.5f, 1));
    ExpectNear(hitnormal, float3(0, 0, 1));
    // Passing beside it, and stopping short of it.
    EXPECT_EQ(HitCheck(box, float3(-1, 2, 0.5f), float3(2, 2, 0.5f), &impact), 0);
    EXPECT_EQ(HitCheck(box, float3(-1, 0.5f, 0.5f), float3(-0.1f, 0.5f, 0.5f), nullptr), 0);
    // Starting inside: the hit is at the start and hitnormal is not touched.
    hitnormal = float3(7, 7, 7);
    ASSERT_EQ(HitCheck(box, float3(0.5f, 0.5f, 0.5f), float3(3, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(hitnormal, float3(7, 7, 7));
    // A segment lying in the top plane counts as under it: it touches the top.
    ASSERT_EQ(HitCheck(box, float3(-1, 0.5f, 1), float3(2, 0.5f, 1), &impact), 1);
    ExpectNear(impact, float3(0, 0.5f, 1));
    delete box;
}

TEST(HitCheck, NoLevelMeansNoHitAndUntouchedOutputs) {
    float3 impact(1, 2, 3);
    hitnormal = float3(4, 5, 6);
    BSPNode* leaf = hitleaf = Leaf(UNDER);
    hitvertex = 9;
    EXPECT_EQ(HitCheck(nullptr, float3(), float3(10, 0, 0), &impact), 0);
    EXPECT_EQ(HitCheckSphere(1, nullptr, float3(), float3(10, 0, 0), &impact, float3()), 0);
    EXPECT_EQ(HitCheckCylinder(1, 2, nullptr, float3(), float3(10, 0, 0), &impact, float3()), 0);
    List<float3> verts;
    verts.Add(float3());
    Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    EXPECT_EQ(HitCheckBody(verts, nullptr, {float3(), Quaternion(), float3(0, 0, -9), q}, &impact,
                           &q, float3(0, 0, 1), 0),
              0);
    EXPECT_EQ(impact, float3(1, 2, 3));
    EXPECT_EQ(hitnormal, float3(4, 5, 6));
    EXPECT_EQ(hitleaf, leaf);
    EXPECT_EQ(hitvertex, 9);
    EXPECT_EQ(q, Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    delete leaf;
}

TEST(HitCheck, NearerSolidWinsAlsoInTheOverSubtree) {
    // Plane x = 5; a box on each side. The segment runs from the over side
    // (x > 5) to the under side: the box at x in [6,7] is met first.
    BSPNode* t = Node(float3(1, 0, 0), -5, BoxTree(float3(2, 0, 0), float3(3, 1, 1)),
                      BoxTree(float3(6, 0, 0), float3(7, 1, 1)));
    float3 impact;
    ASSERT_EQ(HitCheck(t, float3(9, 0.5f, 0.5f), float3(0, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(7, 0.5f, 0.5f));
    ExpectNear(hitnormal, float3(1, 0, 0));
    // The other way round the under box comes first.
    ASSERT_EQ(HitCheck(t, float3(0, 0.5f, 0.5f), float3(9, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(2, 0.5f, 0.5f));
    delete t;
}

// A segment that starts on a node's plane and runs to its under side stays
// under it: the solid beyond the plane on the over side is not reached.
TEST(HitCheck, StartOnAPlaneRunningIntoEmptySpaceIsNoHit) {
    // Plane x = 5: under it a box at x in [2,3], over it solid up to x = 100.
    BSPNode* t = Node(float3(1, 0, 0), -5, BoxTree(float3(2, 0, 0), float3(3, 1, 1)),
                      Node(float3(1, 0, 0), -100, Leaf(UNDER), Leaf(OVER)));
    float3 impact(7, 7, 7);
    EXPECT_EQ(HitCheck(t, float3(5, 0.5f, 0.5f), float3(4, 0.5f, 0.5f), &impact), 0);
    EXPECT_EQ(impact, float3(7, 7, 7));
    // Running on into the box it hits that.
    ASSERT_EQ(HitCheck(t, float3(5, 0.5f, 0.5f), float3(0, 0.5f, 0.5f), &impact), 1);
    ExpectNear(impact, float3(3, 0.5f, 0.5f));
    delete t;
}

TEST(HitCheck, LeafKindBySideOrByLeaf) {
    // An empty leaf on the under side and a solid one on the over side, as
    // a CSG merge may leave them.
    BSPNode* t = Node(float3(0, 0, 1), 0, Leaf(OVER), Leaf(UNDER));
    float3 impact;
    int down = HitCheck(t, float3(0, 0, -1), float3(0, 0, -2), &impact);
    int up = HitCheck(t, float3(0, 0, 1), float3(0, 0, 2), &impact);
#if TESSEL_BSP
    // By the side: under is solid, over empty.
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 0);
    // A missing child is a leaf of its side.
    BSPNode* bare = Node(float3(0, 0, 1), 0, nullptr, nullptr);
    EXPECT_EQ(HitCheck(bare, float3(0, 0, 1), float3(0, 0, -1), &impact), 1);
    ExpectNear(impact, float3(0, 0, 0));
    EXPECT_EQ(hitleaf, nullptr);
    delete bare;
#else
    EXPECT_EQ(down, 0);
    EXPECT_EQ(up, 1);
#endif
    delete t;
}

namespace {

// Whether p lies on the segment a->b (within tol of it, between its ends).
bool OnSegment(const float3& p, const float3& a, const float3& b, float tol) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    float3 d = b - a;
    float t = dot(p - a, d) / dot(d, d);
    if (t < -tol || t > 1 + tol) return false;
    return magnitude(p - (a + d * t)) <= tol;
}

} // namespace

// Segments lying in a slanted plane, as a body sliding along a wall it has
// just touched makes them. Rounding puts their ends on different sides of
// the plane although the segment runs along it, where the line's parameter
// is 0/0 or far outside the segment: the crossing must still be a point of
// the segment, never NaN or a point metres away.
TEST(ClipSegmentUnder, CrossingOfASegmentAlongThePlaneStaysOnIt) {
    const float s = std::sqrt(0.5f);
    const float3 n(s, s, 0);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-20, 20);
    int crossings = 0, walkcuts = 0;
    for (int i = 0; i < 400000 && (crossings < 40 || walkcuts < 40); i++) {
        float dist = u(rng), x = u(rng), z = u(rng), e = u(rng) * 0.1f;
        float3 v0(x, (-dist - n.x * x) / n.y, z);
        float3 v1(v0.x + e, v0.y - e, z);
        float d0 = dot(n, v0) + dist, d1 = dot(n, v1) + dist;
        if ((d0 > 0) != (d1 > 0)) {
            crossings++;
            float3 u0, u1, un;
            ASSERT_NE(ClipSegmentUnder(Plane(n, dist), v0, v1, float3(), &u0, &u1, &un), 0);
            EXPECT_TRUE(OnSegment(u0, v0, v1, 1e-3f)) << "case " << i;
            EXPECT_TRUE(OnSegment(u1, v0, v1, 1e-3f)) << "case " << i;
        }
        // HitCheck works along the segment's parameter: the plane's value
        // is d0 at the start and d0 + dot(n, v1 - v0) at the end, which
        // rounding may put on the other side too.
        if (d0 > 0 && d0 + dot(n, v1 - v0) <= 0) {
            walkcuts++;
            BSPNode* half = Node(n, dist, Leaf(UNDER), Leaf(OVER));
            float3 impact;
            ASSERT_EQ(HitCheck(half, v0, v1, &impact), 1);
            EXPECT_TRUE(OnSegment(impact, v0, v1, 1e-3f)) << "case " << i;
            delete half;
        }
    }
    EXPECT_GT(crossings, 0);
    EXPECT_GT(walkcuts, 0);
}

TEST(HitCheckConvex, ClipsAgainstEveryPlane) {
    Convex* c = ConvexBox(float3(0, 0, 0), float3(2, 2, 2));
    float3 impact;
    ASSERT_EQ(HitCheckConvex(c, float3(1, 1, 5), float3(1, 1, -5), &impact), 1);
    ExpectNear(impact, float3(1, 1, 2));
    EXPECT_EQ(HitCheckConvex(c, float3(3, 1, 5), float3(3, 1, -5), &impact), 0);
    // Starting inside: the start.
    ASSERT_EQ(HitCheckConvex(c, float3(1, 1, 1), float3(1, 1, -5), &impact), 1);
    ExpectNear(impact, float3(1, 1, 1));
    delete c;
}

TEST(HitCheckSphere, CentreStopsOneRadiusOutAndEarliestContactWins) {
    BSPNode* box = BoxTree(float3(0, 0, 0), float3(1, 1, 1));
    float3 impact;
    ASSERT_EQ(HitCheckSphere(0.25f, box, float3(-2, 0.5f, 0.5f), float3(2, 0.5f, 0.5f), &impact,
                             float3()),
              1);
    ExpectNear(impact, float3(-0.25f, 0.5f, 0.5f));
    ExpectNear(hitnormal, float3(-1, 0, 0));
    // Passing 0.3 beside the box misses a sphere of 0.25.
    EXPECT_EQ(HitCheckSphere(0.25f, box, float3(-2, 1.3f, 0.5f), float3(2, 1.3f, 0.5f), &impact,
                             float3()),
              0);
    delete box;
    // Two boxes on either side of x = 5, approached from the over side.
    BSPNode* t = Node(float3(1, 0, 0), -5, BoxTree(float3(2, 0, 0), float3(3, 1, 1)),
                      BoxTree(float3(6, 0, 0), float3(7, 1, 1)));
    ASSERT_EQ(
        HitCheckSphere(0.5f, t, float3(9, 0.5f, 0.5f), float3(0, 0.5f, 0.5f), &impact, float3()),
        1);
    ExpectNear(impact, float3(7.5f, 0.5f, 0.5f));
    // From the under side the under box's contact is kept although the
    // over side's slab is visited too.
    ASSERT_EQ(
        HitCheckSphere(0.5f, t, float3(0, 0.5f, 0.5f), float3(9, 0.5f, 0.5f), &impact, float3()),
        1);
    ExpectNear(impact, float3(1.5f, 0.5f, 0.5f));
    delete t;
}

TEST(HitCheckCylinder, BottomDiscIsTheReferencePoint) {
    BSPNode* box = BoxTree(float3(0, 0, 0), float3(2, 2, 1));
    float3 impact;
#if TESSEL_CSG
    usebevels = 0; // the box's cell is not assigned here
#endif
    // Falling onto the top: the bottom stops on it.
    ASSERT_EQ(
        HitCheckCylinder(0.5f, 1.5f, box, float3(1, 1, 3), float3(1, 1, 0), &impact, float3()), 1);
    ExpectNear(impact, float3(1, 1, 1));
    ExpectNear(hitnormal, float3(0, 0, 1));
    // Rising from below: the top (1.5 up) meets the bottom face.
    ASSERT_EQ(
        HitCheckCylinder(0.5f, 1.5f, box, float3(1, 1, -4), float3(1, 1, 0.5f), &impact, float3()),
        1);
    ExpectNear(impact, float3(1, 1, -1.5f));
    // From the side: stops one radius out.
    ASSERT_EQ(HitCheckCylinder(0.5f, 1.5f, box, float3(-3, 1, 0.5f), float3(1, 1, 0.5f), &impact,
                               float3()),
              1);
    ExpectNear(impact, float3(-0.5f, 1, 0.5f));
#if TESSEL_CSG
    usebevels = 1;
#endif
    delete box;
}

// A wedge with a sharp edge along y at x = z = 0: solid where z <= 0 and
// x <= z (the faces' normals (0,0,1) and (1,0,-1)/sqrt2 meet at 135
// degrees). A cylinder (r 0.5, h 1) with its bottom at z = -0.5 moves in
// along -x. Its true contact is at x = 0.5; the widened tilted plane stops
// it at x = 1; the bevel plane halfway between the faces, widened by the
// shape, at x = r + 0.5 tan 22.5 = 0.707.
TEST(HitCheckCylinder, BevelAtASharpEdge) {
    const float s = std::sqrt(0.5f);
    BSPNode* wedge =
        Node(float3(0, 0, 1), 0, Node(float3(s, 0, -s), 0, Leaf(UNDER), Leaf(OVER)), Leaf(OVER));
    BSPAssignCells(wedge, ConvexCube(-10, 10));
    float3 impact;
    const float3 from(5, 0, -0.5f), to(-5, 0, -0.5f);
#if TESSEL_CSG
    usebevels = 1;
    ASSERT_EQ(HitCheckCylinder(0.5f, 1, wedge, from, to, &impact, float3()), 1);
    EXPECT_NEAR(impact.x, 0.5f + 0.5f * std::tan(0.3926991f), 2e-4f);
    float3 n = normalize(float3(0, 0, 1) + float3(s, 0, -s));
    ExpectNear(hitnormal, n, 1e-4f);
    usebevels = 0;
#endif
    ASSERT_EQ(HitCheckCylinder(0.5f, 1, wedge, from, to, &impact, float3()), 1);
    EXPECT_NEAR(impact.x, 1.0f, 1e-4f);
    ExpectNear(hitnormal, float3(s, 0, -s), 1e-4f);
#if TESSEL_CSG
    usebevels = 1;
#endif
    delete wedge;
}

namespace {

// A unit cube's corners around its centre.
void CubeVerts(List<float3>& v) {
    for (int i = 0; i < 8; i++)
        v.Add(float3((i & 4) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 1) ? 0.5f : -0.5f));
}

} // namespace

TEST(ClipMotionUnder, CasesOfOneBodyAndOnePlane) {
    List<float3> cube;
    CubeVerts(cube);
    const Plane floor(float3(0, 0, 1), 0);
    BodyMotion part;
    float3 n;
    int v = -1;
    // Over at both ends.
    EXPECT_EQ(ClipMotionUnder(floor, cube,
                              {float3(0, 0, 3), Quaternion(), float3(0, 0, 1), Quaternion()},
                              float3(7, 7, 7), 3, &part, &n, &v),
              0);
    // Under at both ends: the whole motion, normal and vertex as given.
    BodyMotion deep = {float3(0, 0, -2), Quaternion(), float3(1, 0, -3), Quaternion()};
    ASSERT_EQ(ClipMotionUnder(floor, cube, deep, float3(7, 7, 7), 3, &part, &n, &v), 1);
    EXPECT_EQ(part.w0, deep.w0);
    EXPECT_EQ(part.w1, deep.w1);
    EXPECT_EQ(n, float3(7, 7, 7));
    EXPECT_EQ(v, 3);
    // Falling through: starts where the lowest corner is about to cross,
    // with the floor's normal and that corner.
    ASSERT_EQ(ClipMotionUnder(floor, cube,
                              {float3(0, 0, 3), Quaternion(), float3(0, 0, -1), Quaternion()},
                              float3(), 0, &part, &n, &v),
              1);
    EXPECT_GE(part.w0.z, 0.5f);
    EXPECT_LT(part.w0.z, 0.5f + 4.0f / 1024 + 1e-5f);
    EXPECT_EQ(n, float3(0, 0, 1));
    EXPECT_EQ(cube[v].z, -0.5f);
    EXPECT_EQ(part.w1, float3(0, 0, -1));
    // A stick reaching 6 down from a reference point 5.5 over the plane is
    // treated as wholly over it: bodies must reach less than 5.
    List<float3> stick;
    stick.Add(float3(0, 0, 0));
    stick.Add(float3(0, 0, -6));
    EXPECT_EQ(ClipMotionUnder(floor, stick,
                              {float3(0, 0, 5.5f), Quaternion(), float3(1, 0, 5.5f), Quaternion()},
                              float3(), 0, &part, &n, &v),
              0);
    // At 4.5 it counts.
    EXPECT_EQ(ClipMotionUnder(floor, stick,
                              {float3(0, 0, 4.5f), Quaternion(), float3(1, 0, 4.5f), Quaternion()},
                              float3(), 0, &part, &n, &v),
              1);
}

// A body resting on the plane when its motion starts has a vertex on the
// plane, which is not over it yet not under it: the under part starts at
// the start, through the plane, with no failed check in either program.
TEST(ClipMotionUnder, BodyRestingOnThePlaneEntersAtTheStart) {
    List<float3> cube;
    CubeVerts(cube);
    const Plane floor(float3(0, 0, 1), 0);
    struct Case {
        const char* what;
        BodyMotion motion;
    };
    const Quaternion tilt(float3(0, 1, 0), 0.3f);
    const Case cases[] = {
        {"sinking", {float3(0, 0, 0.5f), Quaternion(), float3(0, 0, 0.4f), Quaternion()}},
        {"sliding down", {float3(0, 0, 0.5f), Quaternion(), float3(2, 1, -0.5f), Quaternion()}},
        {"tipping over", {float3(0, 0, 0.5f), Quaternion(), float3(0, 0, 0.5f), tilt}},
    };
    for (const Case& c : cases) {
        BodyMotion part;
        float3 n;
        int v = -1, rc = -1;
        EXPECT_EQ(FailedCheck([&] {
                      rc =
                          ClipMotionUnder(floor, cube, c.motion, float3(7, 7, 7), 3, &part, &n, &v);
                  }),
                  "")
            << c.what;
        ASSERT_EQ(rc, 1) << c.what;
        EXPECT_EQ(part.w0, c.motion.w0) << c.what;
        EXPECT_EQ(n, float3(0, 0, 1)) << c.what;
        ASSERT_GE(v, 0) << c.what;
        EXPECT_EQ(cube[v].z, -0.5f) << c.what;
    }
}

// The pit's leaves carry their own kinds, which only tesselcsg reads.
#if TESSEL_CSG
TEST(HitCheckBody, BoxRestingOverAFreshHoleFallsIn) {
    // Floor: solid below z = 0 but for an empty pit 2 wide and 2 deep.
    BSPNode* pit = Leaf(OVER);
    pit = Node(float3(0, 0, -1), -2, pit, Leaf(UNDER));
    pit = Node(float3(0, 1, 0), -1, pit, Leaf(UNDER));
    pit = Node(float3(0, -1, 0), -1, pit, Leaf(UNDER));
    pit = Node(float3(1, 0, 0), -1, pit, Leaf(UNDER));
    pit = Node(float3(-1, 0, 0), -1, pit, Leaf(UNDER));
    BSPNode* level = Node(float3(0, 0, 1), 0, pit, Leaf(OVER));
    List<float3> cube;
    CubeVerts(cube);
    float3 impact(9, 9, 9);
    Quaternion orientation;
    int rc = -1;
    auto drop = [&](const float3& from, const float3& to) {
        rc = HitCheckBody(cube, level, {from, Quaternion(), to, Quaternion()}, &impact,
                          &orientation, float3(0, 0, 1), 0);
    };
    // Resting over the pit, it falls in freely.
    EXPECT_EQ(FailedCheck([&] { drop(float3(0, 0, 0.5f), float3(0, 0, 0.4f)); }), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(impact, float3(9, 9, 9));
    // Resting on the floor beside it, it is stopped where it lies.
    EXPECT_EQ(FailedCheck([&] { drop(float3(5, 0, 0.5f), float3(5, 0, 0.4f)); }), "");
    ASSERT_EQ(rc, 1);
    ExpectNear(impact, float3(5, 0, 0.5f));
    ExpectNear(hitnormal, float3(0, 0, 1));
    EXPECT_EQ(cube[hitvertex].z, -0.5f);
    delete level;
}
#endif

// A pit whose +x side leans outwards going down (the solid beside it is
// x + z > 1 under the floor): a cube over the pit, its lower corners under
// the floor's plane and its upper ones beyond the side's plane, reaches
// both planes of the solid cell beside the pit without touching that cell.
// With the cells known it falls on; moving into the side, it still stops.
// tesselcsg's leaves carry their kinds and cells.
#if TESSEL_CSG
TEST(HitCheckBody, BoxStraddlingTwoPlanesOfACellItDoesNotTouchFallsOn) {
    const float s = std::sqrt(0.5f);
    BSPNode* pit = Leaf(OVER);
    pit = Node(float3(0, 0, -1), -2, pit, Leaf(UNDER));
    pit = Node(float3(0, 1, 0), -1, pit, Leaf(UNDER));
    pit = Node(float3(0, -1, 0), -1, pit, Leaf(UNDER));
    pit = Node(float3(s, 0, s), -s, pit, Leaf(UNDER));
    pit = Node(float3(-1, 0, 0), -1, pit, Leaf(UNDER));
    BSPNode* level = Node(float3(0, 0, 1), 0, pit, Leaf(OVER));
    BSPAssignCells(level, ConvexCube(-10, 10));
    List<float3> cube;
    CubeVerts(cube);
    float3 impact(9, 9, 9);
    Quaternion orientation;
    auto move = [&](const float3& from, const float3& to) {
        return HitCheckBody(cube, level, {from, Quaternion(), to, Quaternion()}, &impact,
                            &orientation, float3(0, 0, 1), 0);
    };
    EXPECT_EQ(move(float3(0.1f, 0, 0.1f), float3(0.1f, 0, 0)), 0);
    EXPECT_EQ(move(float3(0.1f, 0, 0.1f), float3(0.1f, 0, -1.0f)), 0);
    ASSERT_EQ(move(float3(0, 0, -1), float3(2, 0, -1)), 1);
    // The corner (0.5, -0.5) reaches the side x + z = 1 at centre x 1.
    EXPECT_NEAR(impact.x, 1.0f, 0.01f);
    EXPECT_NEAR(impact.z, -1.0f, 1e-5f);
    delete level;
}
#endif

TEST(HitCheckBody, FallingAndTurningCubeStopsOnTheFloor) {
    // Floor: solid below z = 0 inside a big box.
    BSPNode* floor = BoxTree(float3(-50, -50, -10), float3(50, 50, 0));
    List<float3> cube;
    CubeVerts(cube);
    float3 impact(9, 9, 9);
    Quaternion orientation;
    hitvertex = -1;
    ASSERT_EQ(HitCheckBody(cube, floor,
                           {float3(0, 0, 3), Quaternion(), float3(0, 0, -1), Quaternion()}, &impact,
                           &orientation, float3(0, 0, 1), 0),
              1);
    EXPECT_GE(impact.z, 0.5f);
    EXPECT_LT(impact.z, 0.51f);
    ExpectNear(hitnormal, float3(0, 0, 1));
    ASSERT_GE(hitvertex, 0);
    EXPECT_EQ(cube[hitvertex].z, -0.5f);
    // Turning while it falls: at contact the lowest point of the turned
    // cube is on the floor, and the reported vertex is that point.
    Quaternion turned(float3(1, 0, 0), 0.6f);
    ASSERT_EQ(HitCheckBody(cube, floor, {float3(0, 0, 3), Quaternion(), float3(0, 0, -1), turned},
                           &impact, &orientation, float3(0, 0, 1), 0),
              1);
    float lowest = 1e9f;
    for (int i = 0; i < cube.num; i++)
        lowest = std::fmin(lowest, (impact + orientation * cube[i]).z);
    EXPECT_GE(lowest, -1e-4f);
    EXPECT_LT(lowest, 0.02f);
    EXPECT_NEAR((impact + orientation * cube[hitvertex]).z, lowest, 1e-4f);
    // Missing the floor: no hit, outputs kept.
    float3 keep = impact;
    EXPECT_EQ(HitCheckBody(cube, floor,
                           {float3(0, 0, 3), Quaternion(), float3(0, 0, 1), Quaternion()}, &impact,
                           &orientation, float3(0, 0, 1), 0),
              0);
    EXPECT_EQ(impact, keep);
    delete floor;
}

// ------------------------------------------------------------ invariant

namespace {

// Nearest crossing of the segment with a boundary polygon of the tree,
// entering it from its front (the empty side).
bool BruteForceHit(BSPNode* root, const float3& v0, const float3& v1, float3* impact) {
    bool hit = false;
    float best = 2;
    ForEachLeaf(root, [&](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++) {
            const BrepFace* f = leaf->brep[i];
            float3 p;
            if (!SegmentPolygonHit(f->vertex.element, f->vertex.num, v0, v1, &p, nullptr)) continue;
            float t = dot(p - v0, v1 - v0) / dot(v1 - v0, v1 - v0);
            if (t < best) best = t, *impact = p, hit = true;
        }
    });
    return hit;
}

} // namespace

// Random non-touching boxes merged into one tree as a level's brushes are;
// random segments starting in empty space. HitCheck's first entry into
// solid must be the nearest boundary polygon the segment crosses. Segments
// that graze a polygon's edge (within 1e-3) are not compared: there the
// two answers may rightly differ.
TEST(HitCheckInvariant, ImpactIsTheNearestBoundaryCrossing) {
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::mt19937 rng(seed);
        std::vector<Box> boxes = RandomBoxes(rng, 5, -4, 4);
        BSPNode* tree = nullptr;
        std::vector<BoxOp> ops;
        for (const Box& b : boxes) {
            List<BrepFace*> faces;
            BoxFaces(faces, b);
            BSPNode* t = BuildTree(faces, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -20, 20);
            FreeFaces(faces);
            tree = BSPUnion(t, tree);
            ops.push_back({b, true});
        }
        ASSERT_NE(tree, nullptr);
        std::uniform_real_distribution<float> u(-6, 6);
        int compared = 0, hits = 0;
        for (int i = 0; i < 400; i++) {
            float3 v0(u(rng), u(rng), u(rng)), v1(u(rng), u(rng), u(rng));
            if (SolidAt(ops, v0) || NearBoxSide(ops, v0, 1e-3f)) continue;
            float3 a, b;
            bool tree_hit = HitCheck(tree, v0, v1, &a) != 0;
            bool brute_hit = BruteForceHit(tree, v0, v1, &b);
            // Skip grazing segments: the hit point (either's) near a box edge.
            auto grazing = [&](const float3& p) {
                int near = 0;
                for (const Box& bx : boxes)
                    for (int k = 0; k < 3; k++)
                        if (std::fabs(p[k] - bx.lo[k]) < 1e-3f ||
                            std::fabs(p[k] - bx.hi[k]) < 1e-3f)
                            near++;
                return near >= 2;
            };
            if ((tree_hit && grazing(a)) || (brute_hit && grazing(b))) continue;
            compared++;
            ASSERT_EQ(tree_hit, brute_hit) << "seed " << seed << " segment " << i;
            if (!tree_hit) continue;
            hits++;
            EXPECT_NEAR(a.x, b.x, 1e-3f) << "seed " << seed << " segment " << i;
            EXPECT_NEAR(a.y, b.y, 1e-3f);
            EXPECT_NEAR(a.z, b.z, 1e-3f);
            // hitnormal is the normal of the polygon entered: the impact lies
            // on a box side facing that way.
            EXPECT_NEAR(magnitude(hitnormal), 1, 1e-4f);
            EXPECT_LT(dot(hitnormal, v1 - v0), 0);
        }
        EXPECT_GT(compared, 200) << "seed " << seed;
        EXPECT_GT(hits, 20) << "seed " << seed;
        delete tree;
    }
}

// ------------------------------------------------------- the level's tree

namespace {

// One segment query's whole answer: what it returns and every output.
struct Answer {
    int hit;
    float3 impact, normal;
    BSPNode* leaf;
    bool operator==(const Answer& o) const {
        return hit == o.hit && std::memcmp(&impact, &o.impact, sizeof impact) == 0 &&
               std::memcmp(&normal, &o.normal, sizeof normal) == 0 && leaf == o.leaf;
    }
};

Answer Ask(BSPNode* tree, const float3& v0, const float3& v1) {
    Answer a;
    a.impact = float3(7, 7, 7);
    hitnormal = float3(9, 9, 9);
    hitleaf = nullptr;
    a.hit = HitCheck(tree, v0, v1, &a.impact);
    a.normal = hitnormal;
    a.leaf = hitleaf;
    return a;
}

// The answer as the level's tree and as any other tree.
Answer AsLevel(BSPNode* tree, const float3& v0, const float3& v1) {
    area.bsp = tree;
    Answer a = Ask(tree, v0, v1);
    area.bsp = nullptr;
    return a;
}

// A generated level with a room and boxes, and one with boxes in space.
BSPNode* RoomLevel(unsigned seed) {
    List<BrepFace*> faces;
    GeneratedLevel(200, seed, faces);
    BSPNode* t = BuildTree(faces, Bounds(faces), -40, 40);
    FreeFaces(faces);
    return t;
}

BSPNode* BoxesInSpace(unsigned seed) {
    std::mt19937 rng(seed);
    BSPNode* tree = nullptr;
    for (const Box& b : RandomBoxes(rng, 6, -4, 4)) {
        List<BrepFace*> faces;
        BoxFaces(faces, b);
        tree = BSPUnion(BuildTree(faces, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -20, 20), tree);
        FreeFaces(faces);
    }
    return tree;
}

} // namespace

// The level's tree is walked through a copy of it; every answer (hit,
// impact, hitnormal even after a miss, hitleaf) is the one any other tree
// gives: segments from inside and outside, long and short, starting on
// planes and running along them, and trees with missing children.
TEST(HitCheck, TheLevelTreeAnswersAsAnyOtherTree) {
    struct Case {
        const char* name;
        BSPNode* tree;
        float lo, hi;
    } cases[] = {
        {"room level", RoomLevel(3), -6, 20},
        {"boxes in space", BoxesInSpace(5), -6, 6},
        {"box chain", BoxTree(float3(0, 0, 0), float3(1, 1, 1)), -2, 3},
        {"missing children",
         Node(float3(1, 0, 0), -1, Node(float3(0, 0, 1), 0, nullptr, Leaf(OVER)),
              Node(float3(0, 1, 0), -2, Leaf(UNDER), nullptr)),
         -3, 4},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(c.lo, c.hi);
        std::uniform_int_distribution<int> grid((int)c.lo, (int)c.hi);
        int hits = 0;
        for (int i = 0; i < 3000; i++) {
            float3 v0(u(rng), u(rng), u(rng)), v1(u(rng), u(rng), u(rng));
            if (i % 3 == 1) v0 = float3((float)grid(rng), v0.y, v0.z); // on axis planes
            if (i % 3 == 2) v1 = float3(v0.x, v1.y, (float)grid(rng));
            if (i % 7 == 0) v1 = v0 + (v1 - v0) * 1e-3f;
            Answer level = AsLevel(c.tree, v0, v1);
            Answer other = Ask(c.tree, v0, v1);
            ASSERT_TRUE(level == other) << c.name << " segment " << i;
            hits += level.hit;
        }
        EXPECT_GT(hits, 100) << c.name;
        delete c.tree;
    }
}

// The level's copy reads a plane along an axis as one coordinate; where
// that could differ from the tree's sums (in a zero's sign, or for
// coordinates that are not finite) the answers are still the same: starts
// and ends on planes through the origin with zeros of both signs, on
// normals whose zeros have both signs, and ends at infinity or NaN.
TEST(HitCheck, TheLevelTreeAnswersAsAnyOtherTreeOnZerosAndInfinities) {
    const float inf = INFINITY, nan = NAN;
    BSPNode* signs = Node(float3(-0.0f, 1, -0.0f), 0.0f,
                          Node(float3(0, -0.0f, -1), -0.0f, Leaf(UNDER), Leaf(OVER)),
                          Node(float3(-1, 0, -0.0f), 0.0f, Leaf(OVER), Leaf(UNDER)));
    // Solid beyond the plane x = -0: a start at x = -0 enters it there.
    BSPNode* beyond = Node(float3(1, 0, 0), -0.0f, Leaf(OVER), Leaf(UNDER));
    BSPNode* trees[] = {BoxTree(float3(0, 0, 0), float3(1, 1, 1)), signs, beyond};
    const float values[] = {0.0f, -0.0f, 0.5f, -2.0f};
    const float3 moves[] = {float3(3, 0, 0),      float3(0, -3, 0),    float3(-0.0f, 0, 3),
                            float3(2, -0.0f, -2), float3(-1, 2, 0.0f), float3(0, 0, 0),
                            float3(inf, 0, 0),    float3(0, nan, 1),   float3(1e38f, -1e38f, 0)};
    for (BSPNode* tree : trees) {
        int hits = 0, cases = 0;
        for (float x : values)
            for (float y : values)
                for (float z : values)
                    for (const float3& m : moves) {
                        const float3 v0(x, y, z), v1 = v0 + m;
                        Answer level = AsLevel(tree, v0, v1);
                        Answer other = Ask(tree, v0, v1);
                        ASSERT_TRUE(level == other)
                            << "from (" << x << " " << y << " " << z << ") by (" << m.x << " "
                            << m.y << " " << m.z << ")";
                        hits += level.hit;
                        cases++;
                    }
        EXPECT_GT(hits, cases / 10);
        EXPECT_LT(hits, cases);
        delete tree;
    }
    // Starts that are not finite.
    BSPNode* box = BoxTree(float3(0, 0, 0), float3(1, 1, 1));
    for (const float3& v0 :
         {float3(inf, 0.5f, 0.5f), float3(0.5f, nan, 0.5f), float3(-inf, -inf, 0.5f)}) {
        Answer level = AsLevel(box, v0, float3(0.5f, 0.5f, 0.5f));
        Answer other = Ask(box, v0, float3(0.5f, 0.5f, 0.5f));
        EXPECT_TRUE(level == other) << v0.x << " " << v0.y << " " << v0.z;
    }
    delete box;
}

// Whatever changes the level's tree, the next query meets the tree as it
// is now: a new tree (where the old one's memory may be used again), its
// planes moved, a leaf's kind turned in place.
TEST(HitCheck, TheNextQueryMeetsTheChangedLevelTree) {
    const float3 from(-3, 0.5f, 0.5f), to(3, 0.5f, 0.5f);
    area.bsp = BoxTree(float3(0, 0, 0), float3(1, 1, 1));
    float3 impact;
    ASSERT_EQ(HitCheck(area.bsp, from, to, &impact), 1);
    ExpectNear(impact, float3(0, 0.5f, 0.5f));

    delete area.bsp;
    area.bsp = BoxTree(float3(-2, 0, 0), float3(1, 1, 1));
    ASSERT_EQ(HitCheck(area.bsp, from, to, &impact), 1);
    ExpectNear(impact, float3(-2, 0.5f, 0.5f));

    BSPTranslate(area.bsp, float3(0.5f, 0, 0));
    ASSERT_EQ(HitCheck(area.bsp, from, to, &impact), 1);
    ExpectNear(impact, float3(-1.5f, 0.5f, 0.5f));

#if TESSEL_CSG
    // The box's solid leaf becomes empty, as isolation turns a piece.
    ChainEnd(area.bsp)->isleaf = OVER;
    BSPTreeChanged();
    EXPECT_EQ(HitCheck(area.bsp, from, to, &impact), 0);
#endif
    delete area.bsp;
    area.bsp = nullptr;
}
