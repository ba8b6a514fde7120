// Planes, rays and the geometric helpers. Floating-point traps
// are on: the degenerate cases must answer without making a NaN.
#include "core/math3d.h"
#include "tests/core/check_recorder.h"
#include "tests/core/float_traps.h"
#include "tests/core/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace {

static_assert(std::is_trivially_copyable<Plane>::value, "Plane copies bitwise");
// The size alone leaves no room for anything beyond three floats of normal and one of dist.
static_assert(sizeof(Plane) == 4 * sizeof(float), "Plane is normal then dist");
// COPLANAR is 0 and so leaves any other code unchanged under |, while 1 | 2 gives 3, meaning
// points on both sides.
static_assert(COPLANAR == 0 && UNDER == 1 && OVER == 2 && SPLIT == 3 && (UNDER | OVER) == SPLIT,
              "the codes are combined with |, so their values are fixed");

using Planes = FloatTraps;

TEST_F(Planes, PlaneTestAgainstTheTolerance) {
    EXPECT_EQ(PAPERWIDTH, 0.00001f);
    const float3 up(0, 0, 1);
    struct Case {
        float z, tolerance;
        int want;
    };
    const Case cases[] = {
        {0.0f, PAPERWIDTH, COPLANAR},
        {PAPERWIDTH, PAPERWIDTH, COPLANAR}, // the value equals the tolerance: not above it
        {-PAPERWIDTH, PAPERWIDTH, COPLANAR},
        {std::nextafter(PAPERWIDTH, 1.0f), PAPERWIDTH, OVER},
        {-std::nextafter(PAPERWIDTH, 1.0f), PAPERWIDTH, UNDER},
        {0.001f, PAPERWIDTH, OVER},
        {-0.001f, PAPERWIDTH, UNDER},
        {0.001f, 0.01f, COPLANAR}, // a wider tolerance
        {-0.02f, 0.01f, UNDER},
        {0.0f, 0.0f, COPLANAR}, // zero tolerance: only the plane itself
        {1e-30f, 0.0f, OVER},
    };
    for (const Case& c : cases) {
        // With the normal along z and dist 0, the signed distance is simply c.z, so each row of
        // the table states the distance being classified.
        EXPECT_EQ(PlaneTest(up, 0.0f, float3(0, 0, c.z), c.tolerance), c.want)
            << c.z << " / " << c.tolerance;
        // Moving the point sideways to (5, -7) leaves its distance unchanged, so the Plane
        // overload must give the same code.
        EXPECT_EQ(PlaneTest(Plane(up, 0.0f), float3(5, -7, c.z), c.tolerance), c.want);
    }
    // The default tolerance is PAPERWIDTH.
    EXPECT_EQ(PlaneTest(up, 0.0f, float3(0, 0, PAPERWIDTH)), COPLANAR);
    EXPECT_EQ(PlaneTest(up, 0.0f, float3(0, 0, 2 * PAPERWIDTH)), OVER);
}

// Far from the origin a float corner is only known to a few millionths of
// its size: a point made on a plane (a crossing, a moved corner) is on it
// within that, and the tests say so there. Near the origin nothing changes.
TEST_F(Planes, FarFromTheOriginTheToleranceFollowsTheRounding) {
    const float3 n = normalize(float3(1, 2, 2));
    struct Case {
        float size;
        float width; // the tolerance a point of that size is tested with
    };
    const Case cases[] = {{0.5f, PAPERWIDTH},
                          {40.0f, PAPERWIDTH},
                          {400.0f, 400 * ROUNDING_WIDTH},
                          {1e5f, 1e5f * ROUNDING_WIDTH},
                          {1e6f, 1e6f * ROUNDING_WIDTH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const float3 p(c.size, -c.size / 3, c.size / 7);
        EXPECT_EQ(WidthAt(p, PAPERWIDTH), c.width);
        EXPECT_EQ(WidthAt(p, 0.0f), 0.0f) << "a zero tolerance asks for the plane itself";
        EXPECT_EQ(WidthAt(p, 1.0f), 1.0f) << "a wider tolerance stays";
        // The plane through p, and points just within and beyond the width.
        const float d = MovedDist(n, 0.0f, p);
        EXPECT_EQ(PlaneTest(n, d, p), COPLANAR);
        EXPECT_EQ(PlaneTest(n, d, p + n * (3 * c.width)), OVER);
        EXPECT_EQ(PlaneTest(n, d, p - n * (3 * c.width)), UNDER);
        // A crossing made between points on either side lies between them
        // and tests as on the plane; so does every corner of the segment
        // moved along the plane by a large offset.
        const float3 a = p + float3(1, 1, -3) * (0.01f * c.size);
        const float3 b = p - float3(2, -1, -2) * (0.01f * c.size);
        ASSERT_EQ(PlaneTest(n, d, a) | PlaneTest(n, d, b), SPLIT);
        const float3 x = LinePlaneIntersect(n, d, a, b);
        EXPECT_EQ(PlaneTest(n, d, x), COPLANAR);
        EXPECT_LE(magnitude(x - a) + magnitude(x - b), magnitude(a - b) * 1.0001f);
        const float3 offset(-3 * c.size, 5 * c.size, c.size);
        EXPECT_EQ(PlaneTest(n, MovedDist(n, d, offset), x + offset), COPLANAR);
    }
    // Points a hair apart, each within the paper of the plane at 400 units
    // and yet more than twice the paper apart in their values: the plane
    // value is worked out in double, so they never come out on opposite
    // sides with no room between them.
    const float3 q(400, 397.6382f, 7.3436f);
    const float3 m = normalize(float3(0.3f, -0.8f, 0.52f));
    const float e = MovedDist(m, 0.0f, q);
    for (int i = 0; i < 3; i++) {
        float3 r = q;
        r[i] = std::nextafter(q[i], 1e9f);
        EXPECT_EQ(PlaneTest(m, e, r), COPLANAR) << i;
    }
    // A line along the plane meets it nowhere: the first point comes back.
    EXPECT_EQ(LinePlaneIntersect(float3(0, 0, 1), -2, float3(1, 2, 3), float3(4, 5, 3)),
              float3(1, 2, 3));
}

TEST_F(Planes, CodesOfPointSetsCombineByOr) {
    const float3 up(0, 0, 1);
    // Starts from COPLANAR, the neutral value, so a set keeps that code only if each of its points
    // lies within the tolerance. The result does not depend on the order of the points.
    auto classify = [&](std::vector<float3> points) {
        int flags = COPLANAR;
        for (const float3& p : points)
            flags |= PlaneTest(up, 0.0f, p);
        return flags;
    };
    EXPECT_EQ(classify({float3(0, 0, 1), float3(0, 0, -1)}), SPLIT);
    EXPECT_EQ(classify({float3(1, 0, 0), float3(0, 1, 0)}), COPLANAR);
    EXPECT_EQ(classify({float3(1, 0, 0), float3(0, 1, -3)}), UNDER);
    EXPECT_EQ(classify({float3(1, 0, 2), float3(0, 1, 0)}), OVER);
}

TEST_F(Planes, ConventionThroughAPointAndFlipping) {
    // n is (1, 2, 2) / 3, and its dot product with q is (3 - 2 + 8) / 3 = 3, so the plane below
    // gets a dist of about -3. A point p lies on a plane when dot(normal, p) + dist is 0.
    float3 n = normalize(float3(1, 2, 2)), q(3, -1, 4);
    Plane p(n, -dot(n, q));
    EXPECT_EQ(PlaneTest(p, q), COPLANAR);
    EXPECT_EQ(PlaneTest(p, q + n), OVER);                           // over is the normal's side
    EXPECT_NEAR(dot(p.normal, q + n * 2.5f) + p.dist, 2.5f, 1e-5f); // the signed distance
    // Negating both normal and dist keeps the same set of points and swaps the two sides; negating
    // only one of them would describe a different plane.
    Plane f = -p;
    EXPECT_EQ(f.normal, -n);
    EXPECT_EQ(f.dist, -p.dist);
    EXPECT_EQ(PlaneTest(f, q + n), UNDER);
    EXPECT_TRUE(f == Plane(-n, dot(n, q)));
    EXPECT_TRUE(f != p);
}

TEST_F(Planes, LinePlaneIntersectAndProjection) {
    // The plane is z = 2, since dist is the negated offset along the normal. The line climbs from
    // 0 to 4, so it crosses at the fraction 2 / 4, halfway.
    EXPECT_EQ(LinePlaneIntersect(float3(0, 0, 1), -2, float3(0, 0, 0), float3(0, 0, 4)),
              float3(0, 0, 2));
    // The line, not the segment: both points above the plane.
    EXPECT_VEC_NEAR(LinePlaneIntersect(float3(0, 0, 1), -2, float3(1, 1, 3), float3(1, 1, 4)),
                    float3(1, 1, 2), 1e-6f);
    // A slanted line meets a slanted plane on that plane.
    float3 n = normalize(float3(1, 1, 0));
    float3 hit = LinePlaneIntersect(n, -1, float3(-2, 0, 1), float3(3, 1, -1));
    // Two conditions pin the point without working it out by hand: here it lies on the plane, and
    // on the next line its offset from the start is parallel to the direction (5, 1, -2), so it is
    // on the line too.
    EXPECT_NEAR(dot(n, hit) - 1, 0.0f, 1e-5f);
    EXPECT_NEAR(magnitude(cross(hit - float3(-2, 0, 1), float3(5, 1, -2))), 0.0f, 1e-5f);

    // The plane is z = 1, so the point moves 4 down along the normal, from 5 to 1, and keeps its x
    // and y.
    EXPECT_EQ(ProjectOntoPlane(float3(0, 0, 1), -1, float3(3, 4, 5)), float3(3, 4, 1));
    float3 pr = ProjectOntoPlane(n, -1, float3(7, -2, 3));
    EXPECT_EQ(PlaneTest(n, -1, pr), COPLANAR);
}

TEST_F(Planes, TriangleNormal) {
    // Capturing starts before the loop so that it covers all the cases: a degenerate triangle
    // passed on to normalize would print the zero vector message and fail the comparison at the
    // end.
    testing::internal::CaptureStderr();
    struct Case {
        float3 v0, v1, v2, want;
    };
    // The winding decides the sign: counter-clockwise seen from +z gives +z. Triangles without
    // area get the fixed answer (1, 0, 0), so the result has unit length even then.
    const Case cases[] = {
        {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0), float3(0, 0, 1)},
        {float3(0, 0, 0), float3(0, 1, 0), float3(1, 0, 0), float3(0, 0, -1)},  // clockwise
        {float3(0, 0, 5), float3(10, 0, 5), float3(0, 30, 5), float3(0, 0, 1)}, // any size
        {float3(1, 1, 1), float3(1, 1, 1), float3(1, 1, 1), float3(1, 0, 0)},   // degenerate
        {float3(0, 0, 0), float3(1, 1, 1), float3(2, 2, 2), float3(1, 0, 0)},   // collinear
    };
    for (const Case& c : cases)
        EXPECT_VEC_NEAR(TriangleNormal(c.v0, c.v1, c.v2), c.want, 1e-6f);
    // The degenerate cases answer silently.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Planes, SegmentPolygonHitEntersFromTheFrontOnly) {
    // The unit square in z = 0, counter-clockwise seen from +z.
    const float3 square[4] = {float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0)};
    struct Case {
        const char* what;
        float3 v0, v1;
        int want;
        float3 impact;
    };
    // A hit needs a start on or in front of the plane and an end on or behind it, with both ends
    // on the plane ruled out; edges and corners count as inside. The slanted segment crosses
    // halfway between x = -1 and x = 1, so it meets the edge at x = 0. In rows that want 0 the
    // impact is not read.
    const Case cases[] = {
        {"through the middle", float3(0.5f, 0.5f, 1), float3(0.5f, 0.5f, -1), 1,
         float3(0.5f, 0.5f, 0)},
        {"from behind", float3(0.5f, 0.5f, -1), float3(0.5f, 0.5f, 1), 0, float3()},
        {"beside it", float3(2, 2, 1), float3(2, 2, -1), 0, float3()},
        {"ending on the plane", float3(0.5f, 0.5f, 1), float3(0.5f, 0.5f, 0), 1,
         float3(0.5f, 0.5f, 0)},
        {"starting on the plane", float3(0.5f, 0.5f, 0), float3(0.5f, 0.5f, -1), 1,
         float3(0.5f, 0.5f, 0)},
        {"short of the plane", float3(0.5f, 0.5f, 2), float3(0.5f, 0.5f, 1), 0, float3()},
        {"on an edge", float3(1, 0.5f, 1), float3(1, 0.5f, -1), 1, float3(1, 0.5f, 0)},
        {"on a corner", float3(0, 0, 1), float3(0, 0, -1), 1, float3(0, 0, 0)},
        {"slanted", float3(-1, 0.5f, 1), float3(1, 0.5f, -1), 1, float3(0, 0.5f, 0)},
        {"just outside", float3(1.001f, 0.5f, 1), float3(1.001f, 0.5f, -1), 0, float3()},
        {"lying in the plane", float3(0.2f, 0.5f, 0), float3(0.8f, 0.5f, 0), 0, float3()},
    };
    for (const Case& c : cases) {
        // Filled with a value that no case produces, so a write on a miss would show.
        float3 impact(9, 9, 9), normal(9, 9, 9);
        EXPECT_EQ(SegmentPolygonHit(square, 4, c.v0, c.v1, &impact, &normal), c.want) << c.what;
        if (c.want) {
            EXPECT_VEC_NEAR(impact, c.impact, 1e-6f);
            EXPECT_EQ(normal, float3(0, 0, 1)) << c.what;
        } else {
            EXPECT_EQ(impact, float3(9, 9, 9)) << c.what << ": a miss stores nothing";
            EXPECT_EQ(normal, float3(9, 9, 9)) << c.what;
        }
        // The outputs are optional.
        EXPECT_EQ(SegmentPolygonHit(square, 4, c.v0, c.v1, nullptr, nullptr), c.want) << c.what;
    }
    // A collinear corner does not spoil the normal; a degenerate polygon never hits.
    const float3 pentagon[5] = {float3(0, 0, 0), float3(0.5f, 0, 0), float3(1, 0, 0),
                                float3(1, 1, 0), float3(0, 1, 0)};
    float3 normal;
    // The first three corners lie on one line and span no area, so a normal taken from them alone
    // would be useless; the other corners have to contribute.
    EXPECT_EQ(SegmentPolygonHit(pentagon, 5, float3(0.5f, 0.5f, 1), float3(0.5f, 0.5f, -1), nullptr,
                                &normal),
              1);
    EXPECT_VEC_NEAR(normal, float3(0, 0, 1), 1e-6f);
    const float3 point[3] = {float3(1, 1, 1), float3(1, 1, 1), float3(1, 1, 1)};
    EXPECT_EQ(SegmentPolygonHit(point, 3, float3(1, 1, 2), float3(1, 1, 0), nullptr, nullptr), 0);
    // A tilted triangle: the normal comes out unit length.
    const float3 tri[3] = {float3(0, 0, 0), float3(2, 0, 2), float3(0, 2, 0)};
    // The edges (2, 0, 2) and (0, 2, 0) have the cross product (-4, 0, 4), whose length is about
    // 5.7, so a normal that was not scaled down would fail below. The segment starts on that
    // normal's side and crosses at (0.25, 0.5, 0.25).
    EXPECT_EQ(
        SegmentPolygonHit(tri, 3, float3(-1, 0.5f, 1.5f), float3(1, 0.5f, -0.5f), nullptr, &normal),
        1);
    EXPECT_VEC_NEAR(normal, normalize(float3(-1, 0, 1)), 1e-6f);
}

TEST_F(Planes, LineLineClosest) {
    struct Case {
        float3 p0, dir0, p1, dir1;
        float distance;
        float3 out0, out1;
    };
    // In the second case the closest points are one step of dir0 from p0 and 2.5 steps of dir1
    // from p1. In the third they are two steps and one step, both ending at (1, 1, 0).
    const Case cases[] = {
        // The x axis and the line through (0,0,1) along y.
        {float3(0, 0, 0), float3(1, 0, 0), float3(0, 0, 1), float3(0, 1, 0), 1, float3(0, 0, 0),
         float3(0, 0, 1)},
        // Directions need not be unit length; the closest points lie off the given ones.
        {float3(0, 0, 0), float3(3, 0, 0), float3(3, 5, 2), float3(0, -2, 0), 2, float3(3, 0, 0),
         float3(3, 0, 2)},
        // Intersecting lines: distance 0, both points the crossing.
        {float3(-1, -1, 0), float3(1, 1, 0), float3(2, 0, 0), float3(-1, 1, 0), 0, float3(1, 1, 0),
         float3(1, 1, 0)},
    };
    for (const Case& c : cases) {
        float3 out0, out1;
        EXPECT_NEAR(LineLineClosest(c.p0, c.dir0, c.p1, c.dir1, &out0, &out1), c.distance, 1e-5f);
        EXPECT_VEC_NEAR(out0, c.out0, 1e-5f);
        EXPECT_VEC_NEAR(out1, c.out1, 1e-5f);
        // The returned distance and the two points must agree with each other, not only with the
        // table.
        EXPECT_NEAR(magnitude(out1 - out0), c.distance, 1e-5f);
        EXPECT_NEAR(LineLineClosest(c.p0, c.dir0, c.p1, c.dir1, nullptr, nullptr), c.distance,
                    1e-5f);
    }
}

TEST_F(Planes, BoundsAndSupportOfPointLists) {
    List<float3> pts;
    for (float3 p : {float3(1, 0, 0), float3(1, 0, 0), float3(0, 1, 0), float3(-2, 0.5f, 3)})
        pts.Add(p);
    // Each axis is taken separately, so the corner (-2, 0, 0) need not be a point of the list: its
    // x comes from the last point and its y and z from others.
    EXPECT_EQ(BoundsMin(pts), float3(-2, 0, 0));
    EXPECT_EQ(BoundsMax(pts), float3(1, 1, 3));
    struct Case {
        float3 d;
        int want;
    };
    // The winner has the largest dot product with d, and a later point has to be strictly larger
    // to replace it. For (0, 1, 0) the products are 0, 0, 1 and 0.5, so index 2 wins; for the zero
    // direction all are 0 and index 0 stays.
    const Case cases[] = {
        {float3(1, 0, 0), 0}, // the earliest of equal candidates
        {float3(0, 1, 0), 2}, {float3(-1, 0, 0), 3},
        {float3(0, 0, 1), 3}, {float3(0, 0, 0), 0}, // all equal
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportIndex(pts, c.d), c.want);
    // One point is its own bounds.
    List<float3> one;
    one.Add(float3(4, -5, 6));
    EXPECT_EQ(BoundsMin(one), float3(4, -5, 6));
    EXPECT_EQ(BoundsMax(one), float3(4, -5, 6));
    // The array forms are the same functions.
    EXPECT_EQ(SupportIndex(pts.element, pts.num, float3(0, 1, 0)), 2);
}

// ------------------------------------------------------------ checks

TEST_F(Planes, EmptyPointListsFailTheirCheckAndAnswerSafely) {
    CheckRecorder checks;
    List<float3> none;
    EXPECT_EQ(BoundsMin(none), float3());
    EXPECT_EQ(BoundsMax(none), float3());
    // The 0 is only a fallback, not a valid index into an empty list, so a caller has to test num
    // before using it.
    EXPECT_EQ(SupportIndex(none, float3(1, 0, 0)), 0);
    EXPECT_EQ(CheckRecorder::Failed(),
              WhenChecked({"vertices.num", "vertices.num", "vertices.num"}));
}

TEST_F(Planes, ParallelLinesPrintTheZeroVectorMessage) {
    CheckRecorder checks;
    testing::internal::CaptureStderr();
    // Parallel directions have a zero cross product, so there is no common perpendicular to
    // measure along. The 0 expected below is the answer for that case, not the spacing of these
    // lines, which is 1.
    float d = LineLineClosest(float3(0, 0, 0), float3(1, 0, 0), float3(0, 0, 1), float3(2, 0, 0),
                              nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cant normalize ZERO vector\n");
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(CheckRecorder::Failed(), WhenChecked({"0"}));
}

} // namespace
