// The BSP polygon: cloning, area, classification and clipping.
#include "geometry/brepface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a face on the heap, which the caller must delete or hand to BrepFaceClip. A point p lies
// on its plane when dot(normal, p) + dist is 0. The corners are taken in the given order, and
// nothing here checks that they lie on that plane.
BrepFace* Polygon(const std::vector<float3>& corners, const float3& normal = float3(0, 0, 1),
                  float dist = 0.0f) {
    BrepFace* f = new BrepFace(normal, dist);
    for (const float3& c : corners)
        f->vertex.Add(c);
    return f;
}

// The unit square in z = 0, counter-clockwise seen from +z.
BrepFace* UnitSquare() {
    return Polygon({float3(0, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0)});
}

// A copy of the corners, which stays valid after the face is clipped or deleted.
std::vector<float3> Corners(const BrepFace* f) {
    return std::vector<float3>(f->vertex.element, f->vertex.element + f->vertex.num);
}

void ExpectCorners(const BrepFace* f, const std::vector<float3>& expected) {
    // Fatal, because the loop indexes both lists with the count of the face.
    ASSERT_EQ(f->vertex.num, (int)expected.size());
    for (int i = 0; i < f->vertex.num; i++) {
        EXPECT_NEAR(f->vertex[i].x, expected[i].x, 1e-6f) << "corner " << i;
        EXPECT_NEAR(f->vertex[i].y, expected[i].y, 1e-6f) << "corner " << i;
        EXPECT_NEAR(f->vertex[i].z, expected[i].z, 1e-6f) << "corner " << i;
    }
}

TEST(BrepFace, CloneCopiesEveryFieldAndOwnsItsCorners) {
    BrepFace* f = UnitSquare();
    f->dist = 0.25f;
    f->SetMaterial(3);
    BrepSurface surface = f->Surface();
    surface.ugradient = float3(1, 2, 3);
    surface.vgradient = float3(4, 5, 6);
    surface.uvoffset = float3(0.5f, 0.75f, 0);
    f->SetSurface(surface);
    BrepFace* g = BrepFaceClone(f);
    EXPECT_TRUE(g->normal == f->normal);
    EXPECT_EQ(g->dist, 0.25f);
    EXPECT_EQ(g->Material(), 3);
    EXPECT_TRUE(g->Surface().ugradient == f->Surface().ugradient);
    EXPECT_TRUE(g->Surface().vgradient == f->Surface().vgradient);
    EXPECT_TRUE(g->Surface().uvoffset == f->Surface().uvoffset);
    ExpectCorners(g, Corners(f));
    EXPECT_NE(g->vertex.element, f->vertex.element);
    delete f;
    EXPECT_EQ(g->vertex.num, 4); // still intact after the original is gone
    delete g;

    BrepFace empty;
    BrepFace* e = BrepFaceClone(&empty);
    EXPECT_EQ(e->vertex.num, 0);
    delete e;
}

// Polygons with equal textures share one surface; a surface keeps its bits,
// so a level saved again writes what it read (-0 stays -0).
TEST(BrepFace, EqualSurfacesShareOneEntryAndKeepTheirBits) {
    BrepSurface s;
    s.material = 4;
    s.ugradient = float3(0.5f, 0, 0);
    s.uvoffset = float3(0.25f, 0, 0);
    BrepSurface negzero = s;
    negzero.uvoffset.y = -0.0f;
    BrepFace* a = UnitSquare();
    BrepFace* b = UnitSquare();
    BrepFace* c = UnitSquare();
    a->SetSurface(s);
    b->SetSurface(s);
    c->SetSurface(negzero);
    EXPECT_EQ(a->surface, b->surface);
    EXPECT_NE(a->surface, c->surface);
    EXPECT_TRUE(std::signbit(c->Surface().uvoffset.y));
    BrepFace* d = UnitSquare();
    EXPECT_EQ(d->surface, 0) << "a new polygon has the default surface";
    delete d;
    b->SetMaterial(5);
    EXPECT_EQ(a->Material(), 4) << "changing one polygon's surface leaves the others";
    EXPECT_EQ(b->Material(), 5);
    EXPECT_TRUE(b->Surface().ugradient == s.ugradient);
    delete a;
    delete b;
    delete c;
}

TEST(BrepFace, AreaIsSignedAlongTheNormal) {
    BrepFace* square = UnitSquare();
    EXPECT_FLOAT_EQ(BrepFaceArea(square), 1.0f);
    // The same corners in the opposite order under the same normal: only the turning direction
    // differs, and with it the sign.
    BrepFace* reversed =
        Polygon({float3(0, 1, 0), float3(1, 1, 0), float3(1, 0, 0), float3(0, 0, 0)});
    EXPECT_FLOAT_EQ(BrepFaceArea(reversed), -1.0f);
    // A hexagon in a tilted plane: area of the regular hexagon of side 2.
    float3 n = normalize(float3(1, 1, 1));
    float3 u = normalize(float3(1, -1, 0));
    // With this order of the cross product, u, v and n are right-handed. Growing angles then turn
    // counter-clockwise as seen from n, and the area comes out positive.
    float3 v = cross(n, u);
    std::vector<float3> hex;
    for (int i = 0; i < 6; i++) {
        float a = i * PI / 3;
        // The centre lies away from the origin, so an area that depended on the position would be
        // found out.
        hex.push_back(float3(5, 0, 0) + u * (2 * std::cos(a)) + v * (2 * std::sin(a)));
    }
    BrepFace* h = Polygon(hex, n, -dot(n, hex[0]));
    // Six equilateral triangles of side 2, each of area sqrt(3), about 10.39 together.
    EXPECT_NEAR(BrepFaceArea(h), 6 * std::sqrt(3.0f), 1e-4f);
    BrepFace empty;
    EXPECT_EQ(BrepFaceArea(&empty), 0.0f);
    // Fewer than three corners enclose nothing, which must give zero and not a fault.
    BrepFace* one = Polygon({float3(1, 2, 3)});
    EXPECT_EQ(BrepFaceArea(one), 0.0f);
    delete square;
    delete reversed;
    delete h;
    delete one;
}

TEST(BrepFace, TestIsTheOrOfTheCorners) {
    // Each corner is sorted by dot(normal, p) + dist: above the tolerance it is OVER, below its
    // negative UNDER, otherwise COPLANAR. COPLANAR adds nothing to the OR, so the plane along an
    // edge, with corners at -1 and 0, gives UNDER. With dist -0.9995 the far corners are 0.0005
    // over: that splits at PAPERWIDTH, but not at the wider tolerance.
    struct Case {
        const char* name;
        Plane plane;
        float tolerance;
        int expected;
    } cases[] = {
        {"own plane", Plane(float3(0, 0, 1), 0), PAPERWIDTH, COPLANAR},
        {"flipped own plane", Plane(float3(0, 0, -1), 0), PAPERWIDTH, COPLANAR},
        {"plane above", Plane(float3(0, 0, 1), -1), PAPERWIDTH, UNDER},
        {"plane below", Plane(float3(0, 0, 1), 1), PAPERWIDTH, OVER},
        {"through the middle", Plane(float3(1, 0, 0), -0.5f), PAPERWIDTH, SPLIT},
        {"along an edge", Plane(float3(1, 0, 0), -1), PAPERWIDTH, UNDER},
        {"just inside paper", Plane(float3(1, 0, 0), -1 + 0.5f * PAPERWIDTH), PAPERWIDTH, UNDER},
        {"past paper, within fuzz", Plane(float3(1, 0, 0), -0.9995f), PAPERWIDTH, SPLIT},
        {"within fuzz", Plane(float3(1, 0, 0), -0.9995f), 0.0009999999f, UNDER},
    };
    BrepFace* square = UnitSquare();
    for (const Case& c : cases)
        EXPECT_EQ(BrepFaceTest(square, c.plane, c.tolerance), c.expected) << c.name;
    BrepFace empty;
    // The OR over no corners is COPLANAR, however far away the plane is.
    EXPECT_EQ(BrepFaceTest(&empty, Plane(float3(0, 0, 1), 5)), COPLANAR);
    delete square;
}

TEST(BrepFace, ClipKeepsTheUnderPartInOrder) {
    struct Case {
        const char* name;
        Plane plane;
        std::vector<float3> expected;
    } cases[] = {
        {"half",
         Plane(float3(1, 0, 0), -0.5f),
         {float3(0, 0, 0), float3(0.5f, 0, 0), float3(0.5f, 1, 0), float3(0, 1, 0)}},
        {"other half",
         Plane(float3(-1, 0, 0), 0.5f),
         {float3(0.5f, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0.5f, 1, 0)}},
        // Through two corners: no crossing is inserted, the far corner goes.
        {"diagonal",
         Plane(normalize(float3(1, 1, 0)), -std::sqrt(0.5f)),
         {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0)}},
        // Through one corner and an edge: the corner stays, one crossing.
        {"corner and edge",
         Plane(normalize(float3(2, 1, 0)), -2 / std::sqrt(5.0f)),
         {float3(0, 0, 0), float3(1, 0, 0), float3(0.5f, 1, 0), float3(0, 1, 0)}},
        // Cutting off corner 0: the crossings wrap around the loop's end.
        {"first corner off",
         Plane(normalize(float3(-1, -1, 0)), 0.5f * std::sqrt(0.5f)),
         {float3(0.5f, 0, 0), float3(1, 0, 0), float3(1, 1, 0), float3(0, 1, 0),
          float3(0, 0.5f, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrepFace* f = UnitSquare();
        f->SetMaterial(7);
        BrepSurface surface = f->Surface();
        surface.ugradient = float3(1, 0, 0);
        f->SetSurface(surface);
        BrepFace* r = BrepFaceClip(f, c.plane);
        ASSERT_EQ(r, f);
        ExpectCorners(r, c.expected);
        EXPECT_EQ(r->Material(), 7);
        EXPECT_TRUE(r->Surface().ugradient == float3(1, 0, 0));
        EXPECT_TRUE(r->normal == float3(0, 0, 1));
        delete r;
    }
}

TEST(BrepFace, ClipLeavesWholeOrDeletes) {
    // Missing the polygon, or holding it: the same polygon, unchanged.
    for (Plane p : {Plane(float3(1, 0, 0), -2), Plane(float3(0, 0, 1), 0),
                    Plane(float3(0, 0, -1), 0), Plane(float3(1, 0, 0), -1)}) {
        // None of these planes has a corner over it: two leave the square wholly under, one of
        // them along an edge, and two are its own plane seen from either side.
        BrepFace* f = UnitSquare();
        std::vector<float3> before = Corners(f);
        EXPECT_EQ(BrepFaceClip(f, p), f);
        ExpectCorners(f, before);
        delete f;
    }
    // Wholly over: deleted (the sanitizer checks it is freed exactly once).
    BrepFace* f = UnitSquare();
    // A null result means that the face is already gone, so the test must not delete it again.
    EXPECT_EQ(BrepFaceClip(f, Plane(float3(1, 0, 0), 1)), nullptr);
    // Touching the plane along an edge from over it.
    f = UnitSquare();
    // Two corners lie on the plane and two over it. With nothing under it, the remaining edge is
    // no polygon and the face is deleted.
    EXPECT_EQ(BrepFaceClip(f, Plane(float3(1, 0, 0), 0)), nullptr);
}

TEST(BrepFace, ClipAndFlippedClipShareTheArea) {
    // A regular 12-gon clipped by a fan of planes through its inside: the two
    // pieces of each split tile the polygon.
    std::vector<float3> ring;
    for (int i = 0; i < 12; i++) {
        float a = i * PI / 6;
        ring.push_back(float3(std::cos(a), std::sin(a), 2));
    }
    // At k = 0 the plane is x = 0 and runs through corners 3 and 9 of the ring, so the fan also
    // covers a split at existing corners.
    for (int k = 0; k < 16; k++) {
        float a = k * 0.37f;
        float3 n(std::cos(a), std::sin(a), 0);
        // At most 0.3 from the centre, while the sides of the ring are about 0.97 away. Each plane
        // therefore really cuts, and neither piece can be null.
        float d = 0.3f * std::sin(k * 1.3f);
        BrepFace* whole = Polygon(ring, float3(0, 0, 1), -2);
        // Clipping changes or deletes its argument, so each side gets a clone and the whole face
        // stays for comparison.
        BrepFace* under = BrepFaceClip(BrepFaceClone(whole), n, d);
        // Negating both n and d gives the same plane with its sides exchanged, so this keeps the
        // part that the first clip dropped.
        BrepFace* over = BrepFaceClip(BrepFaceClone(whole), -n, -d);
        ASSERT_TRUE(under && over);
        EXPECT_NEAR(BrepFaceArea(under) + BrepFaceArea(over), BrepFaceArea(whole), 1e-5f);
        // Equal areas alone could hide a wrong cut, so each corner must also be on its own side,
        // within the thickness that counts as lying on the plane.
        for (int i = 0; i < under->vertex.num; i++)
            EXPECT_LE(dot(n, under->vertex[i]) + d, PAPERWIDTH);
        for (int i = 0; i < over->vertex.num; i++)
            EXPECT_GE(dot(n, over->vertex[i]) + d, -PAPERWIDTH);
        delete whole;
        delete under;
        delete over;
    }
}

TEST(BrepFace, ClipCornersStayOnTheirEdgesFarFromTheOrigin) {
    // A wall of a loaded map, a hundred units out, and planes through (or a
    // rounding from) its vertical edge: that edge's ends lie within a
    // rounding of each plane, on either side of the paper. Every crossing
    // point stays on its edge, finite, inside the wall's box.
    const float3 n(0.928477f, 0.371391f, 0), a(99.5f, 90.59375f, 0), b(99.3125f, 91.0625f, 0);
    const float d = -dot(n, b);
    int crossings = 0;
    for (int k = 0; k < 400; k++) {
        const float turn = 0.3f + 0.004f * k;
        const float3 m(std::cos(PI + turn), std::sin(PI + turn), 0);
        for (int shift = -4; shift <= 4; shift++) {
            const float3 lean(1e-5f * (k % 7 - 3), 1e-5f * (k % 5 - 2), 0);
            BrepFace* wall = Polygon({float3(a.x, a.y, 4.5f), float3(b.x, b.y, 4.5f),
                                      float3(b.x, b.y, 10) + lean, float3(a.x, a.y, 10)},
                                     n, d);
            const float md = -dot(m, b) + 4e-6f * shift;
            const bool split = BrepFaceTest(wall, m, md) == SPLIT;
            wall = BrepFaceClip(wall, m, md);
            if (!wall) continue;
            crossings += split;
            for (int i = 0; i < wall->vertex.num; i++) {
                const float3& v = wall->vertex[i];
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                EXPECT_GE(v.z, 4.5f - 1e-4f) << "case " << k << " " << shift;
                EXPECT_LE(v.z, 10 + 1e-4f) << "case " << k << " " << shift;
            }
            delete wall;
        }
    }
    EXPECT_GT(crossings, 0);
}

} // namespace
