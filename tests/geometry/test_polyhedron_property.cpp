// Random convex solids cut by random planes (fixed seeds): after every crop
// the solid is closed, every face intact and flat, and the two sides of a
// plane add up to the whole.
#include "tests/geometry/test_polyhedron_fixture.h"

#include <random>
#include <string>

namespace {

// A recipe for one random solid. The same recipe and the same seed give the same hull, which the
// tests rely on to repeat a failing case.
struct Cloud {
    const char* name;
    int points;
    bool onsphere;   // all points on the hull, or spread through a cube
    float thickness; // z is scaled by this: 1e-3 makes a thin slab
};

class Random {
  public:
    explicit Random(unsigned seed) : rng(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    float3 InCube() { return float3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)); }
    // Keeps only draws inside the unit ball, since normalising whole-cube draws would crowd
    // directions towards the cube's corners. Lengths of 0.1 or less are drawn again so that the
    // division stays well conditioned.
    float3 Direction() {
        for (;;) {
            float3 v = InCube();
            float m = magnitude(v);
            if (m > 0.1f && m <= 1.0f) return v / m;
        }
    }

  private:
    std::mt19937 rng;
};

// Takes its points from r in sequence, so r is left ready for further draws such as the cutting
// plane.
PolyPtr RandomHull(Random& r, const Cloud& c) {
    Polyhedron points;
    for (int i = 0; i < c.points; i++) {
        float3 v = c.onsphere ? r.Direction() : r.InCube();
        v.z *= c.thickness;
        points.vertices.Add(v);
    }
    return PolyPtr(ConvexHull(&points));
}

// A plane through the solid: through a point near the middle, through a
// corner of the solid, or through two of its corners.
Plane RandomPlane(Random& r, const Polyhedron* p, int kind) {
    const List<float3>& v = p->vertices;
    float3 n = r.Direction();
    // The 0.01 keeps the index in range: with 8 vertices the draw stays within 0 to 7.99 and
    // truncates to 0..7. The solid must have at least one vertex.
    float3 a = v[(int)r.Uniform(0, (float)v.num - 0.01f)];
    if (kind == 0) return PlaneThrough(n, r.InCube() * 0.5f);
    if (kind == 1) return PlaneThrough(n, a);
    float3 b = v[(int)r.Uniform(0, (float)v.num - 0.01f)];
    // The same corner drawn twice gives no direction for an edge, and the cross products below
    // would be zero.
    if (a == b) return PlaneThrough(n, a);
    float3 e = b - a;
    // The double cross product is n without its part along e, times |e|². For e = (2,0,0) and n =
    // (0.6,0.8,0) it gives (0,3.2,0), which is perpendicular to e, so b lies on the plane as well
    // as a.
    return PlaneThrough(cross(e, cross(n, e)), a); // contains the segment a..b
}

::testing::AssertionResult Sound(const Polyhedron* p) {
    ::testing::AssertionResult closed = Closed(p);
    if (!closed) return closed;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        if (f->OffPlaneCheck()) return ::testing::AssertionFailure() << "face " << i << " not flat";
        // Written as a negated comparison so that a NaN area fails too; a zero area passes.
        if (!(f->area >= 0.0f))
            return ::testing::AssertionFailure() << "face " << i << " area " << f->area;
        // Convexity: no corner of a face may lie more than the tolerance outside the plane of
        // another face.
        for (int j = 0; j < f->vertex.num; j++)
            for (int k = 0; k < p->face.num; k++)
                if (PlaneTest(*p->face[k], f->Vertex(j), 1e-4f) == OVER)
                    return ::testing::AssertionFailure() << "not convex at face " << i;
    }
    return ::testing::AssertionSuccess();
}

// The silhouette test picks the sphere as clouds[2], so the order matters.
const Cloud clouds[] = {
    {"tetra-ish cloud", 6, false, 1.0f},
    {"cube cloud", 40, false, 1.0f},
    {"sphere", 60, true, 1.0f},
    {"thin slab", 50, false, 1e-3f},
};

TEST(PolyhedronProperty, HullsAreClosedAndConvex) {
    NoFailedChecks checks;
    for (const Cloud& c : clouds) {
        for (unsigned seed = 1; seed <= 20; seed++) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            Random r(seed);
            PolyPtr hull = RandomHull(r, c);
            EXPECT_TRUE(Sound(hull.get()));
            EXPECT_GT(FanVolume(hull.get()), 0.0);
            // Sound() visits only corners that faces use; this goes through the whole vertex list.
            for (int i = 0; i < hull->vertices.num; i++)
                for (int k = 0; k < hull->face.num; k++)
                    ASSERT_NE(PlaneTest(*hull->face[k], hull->vertices[i], 1e-4f), OVER)
                        << "point " << i << " outside";
        }
    }
}

TEST(PolyhedronProperty, TwoSidesOfAPlaneMakeTheWhole) {
    NoFailedChecks checks;
    for (const Cloud& c : clouds) {
        for (unsigned seed = 1; seed <= 30; seed++) {
            for (int kind = 0; kind < 3; kind++) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << " seed " << seed << " plane kind " << kind);
                // kind stays below 7, so each seed and kind pair has its own stream: 7, 8, 9 for
                // seed 1, then 14, 15, 16.
                Random r(seed * 7 + kind);
                PolyPtr under = RandomHull(r, c);
                // Crop changes its solid in place, so each side needs its own copy. Reseeding
                // rebuilds the same hull, while r has moved on and supplies the plane.
                Random again(seed * 7 + kind);
                PolyPtr over = RandomHull(again, c);
                double whole = FanVolume(under.get());
                Plane plane = RandomPlane(r, under.get(), kind);
                under->Crop(plane);
                // The negated plane is the same cut with its sides swapped, so this keeps what the
                // crop above removed.
                over->Crop(-plane);
                ASSERT_TRUE(Sound(under.get()));
                ASSERT_TRUE(Sound(over.get()));
                // The tolerance has a fixed part for solids of almost no volume, such as the thin
                // slab, and a part that grows with the volume.
                EXPECT_NEAR(FanVolume(under.get()) + FanVolume(over.get()), whole,
                            1e-5 * (1 + whole));
                // Corners on the cut itself are allowed; only OVER fails.
                for (int i = 0; i < under->face.num; i++)
                    for (int j = 0; j < under->face[i]->vertex.num; j++)
                        EXPECT_NE(PlaneTest(plane, under->face[i]->Vertex(j)), OVER);
            }
        }
    }
}

TEST(PolyhedronProperty, CropAfterCropStaysSound) {
    NoFailedChecks checks;
    for (const Cloud& c : clouds) {
        for (unsigned seed = 1; seed <= 10; seed++) {
            Random r(1000 + seed);
            PolyPtr p = RandomHull(r, c);
            double volume = FanVolume(p.get());
            // A cut may leave nothing, and RandomPlane needs a vertex to pick, so the run ends
            // once the faces are gone. Twelve steps use each plane kind four times.
            for (int step = 0; step < 12 && p->face.num; step++) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << " seed " << seed << " step " << step);
                p->Crop(RandomPlane(r, p.get(), step % 3));
                ASSERT_TRUE(Sound(p.get()));
                double v = FanVolume(p.get());
                // Compared with the previous step, not the first hull, so a single crop that adds
                // volume is caught. The margin absorbs rounding.
                EXPECT_LE(v, volume + 1e-6);
                volume = v;
            }
        }
    }
}

TEST(PolyhedronProperty, SimplifiedHullsAreSound) {
    NoFailedChecks checks;
    for (const Cloud& c : clouds) {
        for (unsigned seed = 1; seed <= 10; seed++) {
            SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed);
            Random r(5000 + seed);
            // SimplifyHull takes the address of the pointer, so the hull is released from its
            // owner first. Its volume is read before the call, and p is not used afterwards.
            Polyhedron* p = RandomHull(r, c).release();
            double before = FanVolume(p);
            PolyPtr s(SimplifyHull(&p, 0.03f));
            ASSERT_TRUE(Sound(s.get()));
            // Removing faces only ever adds to the solid.
            EXPECT_GE(FanVolume(s.get()), before - 1e-5);
            int k;
            // The limit must match the one given to SimplifyHull. The slab is at most 0.002 thick,
            // far below it, so that cloud puts the most strain on the simplification.
            EXPECT_GE(ShallowestFace(s.get(), &k), 0.03f);
        }
    }
}

TEST(PolyhedronProperty, SilhouettesOfHullsAreClosedLoops) {
    NoFailedChecks checks;
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Random r(9000 + seed);
        PolyPtr hull = RandomHull(r, clouds[2]); // a sphere
        // The hull's points are on the unit sphere, so an eye at least 1.5 from the origin is
        // outside it.
        float3 eye = r.Direction() * r.Uniform(1.5f, 20.0f);
        List<float3> loop;
        int n = Silhouette(hull.get(), eye, loop);
        ASSERT_GE(n, 3);
        // Consecutive points share a hull edge between a face towards the eye
        // and one away from it.
        for (int i = 0; i < n; i++) {
            float3 a = loop[i], b = loop[(i + 1) % n];
            bool found = false;
            for (int k = 0; k < hull->face.num && !found; k++) {
                const Face* f = hull->face[k];
                for (int j = 0; j < f->vertex.num && !found; j++) {
                    const Face* g = f->neighbor[j];
                    // The two faces at an edge list its ends in opposite order, so both orders
                    // count. Equality is exact: the loop must hold the hull's own corners, not
                    // recomputed ones.
                    bool edge = (f->Vertex(j) == a && f->Vertex((j + 1) % f->vertex.num) == b) ||
                                (f->Vertex(j) == b && f->Vertex((j + 1) % f->vertex.num) == a);
                    // Signed distances of the eye from the two face planes. Their product is
                    // negative only when one face looks towards the eye and the other away; an eye
                    // lying in either plane does not count.
                    float sf = dot(eye, f->normal) + f->dist, sg = dot(eye, g->normal) + g->dist;
                    found = edge && sf * sg < 0;
                }
            }
            EXPECT_TRUE(found) << "points " << i << " and " << (i + 1) % n;
        }
    }
}

} // namespace
