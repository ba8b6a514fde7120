// Boxes, convex hulls, hull simplification and silhouettes.
#include "tests/core/check_recorder.h"
#include "tests/geometry/test_polyhedron_fixture.h"

#include <algorithm>
#include <string>

namespace {

// Makes a polyhedron with vertices and no faces, as input for ConvexHull. Callers often pass the
// pointer of a temporary that dies with the statement, so they count on the hull keeping no
// reference to it.
PolyPtr Points(const std::vector<float3>& pts) {
    PolyPtr p(new Polyhedron());
    for (const float3& v : pts)
        p->vertices.Add(v);
    return p;
}

// The bits of k are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so corner 5 is (1, 0, 1).
// BoxPolyhedron numbers its corners the same way.
std::vector<float3> CubeCorners() {
    std::vector<float3> c;
    for (int k = 0; k < 8; k++)
        c.push_back(float3((float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1)));
    return c;
}

TEST(BoxPolyhedron, CornersFacesAndLinks) {
    PolyPtr box(BoxPolyhedron(float3(-1, -2, -3), float3(4, 5, 6)));
    ASSERT_EQ(box->vertices.num, 8);
    EXPECT_EQ(box->vertices[0], float3(-1, -2, -3));
    EXPECT_EQ(box->vertices[1], float3(4, -2, -3));
    EXPECT_EQ(box->vertices[2], float3(-1, 5, -3));
    EXPECT_EQ(box->vertices[4], float3(-1, -2, 6));
    EXPECT_EQ(box->vertices[7], float3(4, 5, 6));
    const float3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    // The box measures 5 by 7 by 9, all different, so a mix-up of axes shows in the areas: 5 * 7,
    // 5 * 9 and 7 * 9 for the pairs across z, y and x.
    const float areas[6] = {35, 35, 45, 45, 63, 63};
    ASSERT_EQ(box->face.num, 6);
    for (int i = 0; i < 6; i++) {
        Face* f = box->face[i];
        EXPECT_EQ(f->normal, normals[i]) << "face " << i;
        EXPECT_NEAR(f->area, areas[i], 1e-4f) << "face " << i;
        EXPECT_EQ(f->material, 0);
        EXPECT_EQ(f->tverts.num, 0);
        EXPECT_EQ(f->OffPlaneCheck(), 0);
    }
    EXPECT_TRUE(Closed(box.get()));
    EXPECT_NEAR(Volume(box.get()), 5.0 * 7 * 9, 1e-3);
}

TEST(ConvexHull, CubeCorners) {
    std::vector<float3> pts = CubeCorners();
    PolyPtr hull(ConvexHull(Points(pts).get()));
    EXPECT_EQ(hull->vertices.num, 8);
    // The hull is made of triangles, two for each of the six sides.
    EXPECT_EQ(hull->face.num, 12);
    EXPECT_TRUE(Closed(hull.get()));
    EXPECT_NEAR(Volume(hull.get()), 1.0, 1e-6);
    for (int i = 0; i < hull->face.num; i++) {
        // The absolute values of a unit normal add up to 1 only along an axis; (0.6, 0.8, 0) would
        // give 1.4.
        const float3 n = hull->face[i]->normal;
        // Each triangle lies in a side of the cube and faces out of it.
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-6f) << "face " << i;
        EXPECT_NEAR(hull->face[i]->area, 0.5f, 1e-6f);
    }

    // A point inside, listed last, is kept but used by no face.
    pts.push_back(float3(0.5f, 0.5f, 0.5f));
    PolyPtr hull9(ConvexHull(Points(pts).get()));
    EXPECT_EQ(hull9->vertices.num, 9);
    EXPECT_EQ(hull9->face.num, 12);
    EXPECT_TRUE(Closed(hull9.get()));
    for (int i = 0; i < hull9->face.num; i++)
        EXPECT_EQ(hull9->face[i]->vertex.Contains(8), 0);

    // Every corner twice, as a mesh with split texture seams has them.
    std::vector<float3> twice = CubeCorners();
    for (const float3& c : CubeCorners())
        twice.push_back(c);
    PolyPtr hull16(ConvexHull(Points(twice).get()));
    EXPECT_EQ(hull16->face.num, 12);
    // Closed counts the vertices the faces use: 12 triangles have 18 edges, and 8 - 18 + 12 = 2
    // holds only when 8 of the 16 points are in use.
    EXPECT_TRUE(Closed(hull16.get()));
    EXPECT_NEAR(Volume(hull16.get()), 1.0, 1e-6);
}

TEST(ConvexHull, TetrahedronInEveryOrder) {
    std::vector<float3> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<int> order = {0, 1, 2, 3};
    // next_permutation runs through all 24 orders because the list starts out sorted. The seed
    // points and their winding differ from order to order, and the normals must still come out
    // right.
    do {
        std::vector<float3> p;
        for (int i : order)
            p.push_back(pts[i]);
        PolyPtr hull(ConvexHull(Points(p).get()));
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3]);
        EXPECT_EQ(hull->face.num, 4);
        EXPECT_TRUE(Closed(hull.get()));
        EXPECT_NEAR(Volume(hull.get()), 1.0 / 6.0, 1e-6);
        // The mean of the four corners lies inside, so it must be under each face. For the side z
        // = 0 with normal (0, 0, -1) and dist 0 the sum is -0.25.
        const float3 centre(0.25f, 0.25f, 0.25f);
        for (int i = 0; i < hull->face.num; i++)
            EXPECT_LT(dot(hull->face[i]->normal, centre) + hull->face[i]->dist, 0.0f)
                << "face " << i;
    } while (std::next_permutation(order.begin(), order.end()));
}

// The five points are multiples of (1, 2, 3) rounded to float, so they are on one line only
// nearly, and the hull must not take the rounding for an area.
TEST(ConvexHull, TooFewOrCollinearPointsGiveNoFaces) {
    struct Case {
        const char* name;
        std::vector<float3> points;
    } const cases[] = {
        {"none", {}},
        {"one", {{1, 2, 3}}},
        {"two", {{0, 0, 0}, {1, 1, 1}}},
        {"three on a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
        {"five on a line",
         {{0.1f, 0.2f, 0.3f}, {0.3f, 0.6f, 0.9f}, {0.2f, 0.4f, 0.6f}, {-1, -2, -3}, {1, 2, 3}}},
        {"one point repeated", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyPtr in = Points(c.points);
        PolyPtr hull(ConvexHull(in.get()));
        EXPECT_EQ(hull->face.num, 0);
        // The points are kept even though no face uses them.
        EXPECT_EQ(hull->vertices.num, (int)c.points.size());
    }
    // Null input gives an empty polyhedron, not a null result, so the caller can use it without a
    // test.
    PolyPtr none(ConvexHull(nullptr));
    EXPECT_EQ(none->face.num, 0);
}

TEST(ConvexHull, FirstThreePointsOnALine) {
    // The seed triangle is taken elsewhere; the point on the edge stays unused.
    PolyPtr hull(ConvexHull(Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}}).get()));
    EXPECT_EQ(hull->face.num, 4);
    EXPECT_TRUE(Closed(hull.get()));
    // A tetrahedron with legs 2, 1 and 1 has the volume 2 * 1 * 1 / 6.
    EXPECT_NEAR(Volume(hull.get()), 2.0 / 6.0, 1e-6);
}

TEST(ConvexHull, FlatPointsGiveTwoFacesBackToBack) {
    PolyPtr hull(ConvexHull(Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 0}}).get()));
    EXPECT_EQ(hull->face.num, 2);
    // One triangle and its reverse are neighbours across all three edges: 3 - 3 + 2 = 2, so the
    // flat hull counts as closed. The fourth point lies inside the triangle and is not used.
    EXPECT_TRUE(Closed(hull.get()));
    EXPECT_NEAR(Volume(hull.get()), 0.0, 1e-9);
}

TEST(ConvexHull, CancelOppositePairs) {
    PolyPtr p = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    new Face(p.get(), 0, 1, 2);
    new Face(p.get(), 0, 1, 3);
    new Face(p.get(), 2, 1, 0); // face 0 reversed, starting elsewhere
    new Face(p.get(), 1, 0, 3); // face 1 reversed
    new Face(p.get(), 1, 2, 3);
    // The result counts faces, not pairs: two pairs make 4. Face 1, 2, 3 has no reversed partner
    // and is the one left over.
    EXPECT_EQ(CancelOppositePairs(p.get()), 4);
    ASSERT_EQ(p->face.num, 1);
    EXPECT_TRUE(p->face[0]->HasEdge(1, 2));
}

TEST(SimplifyHull, ThreePlanePoint) {
    EXPECT_VEC_NEAR(
        ThreePlanePoint(Plane({1, 0, 0}, -1), Plane({0, 1, 0}, -2), Plane({0, 0, 1}, -3)),
        float3(1, 2, 3), 1e-6f);
    // The three normals are independent, so planes drawn through p have no other point in common.
    const float3 p(0.3f, -0.7f, 2.0f);
    EXPECT_VEC_NEAR(ThreePlanePoint(PlaneThrough({1, 1, 0}, p), PlaneThrough({0, 1, 1}, p),
                                    PlaneThrough({1, -2, 3}, p)),
                    p, 1e-5f);
}

// The unit cube with its top edge at x = 1 bevelled by a face `width` wide.
PolyPtr BevelledCube(float width) {
    PolyPtr cube = UnitCube();
    float a = width * 0.70710678f; // how far the bevel reaches along each side
    // The plane meets the top and the side x = 1 at distance a from the edge. The cut is a right
    // triangle with legs a and hypotenuse width, hence the factor 1 / sqrt 2 above.
    cube->Crop(PlaneThrough({1, 0, 1}, {1, 0, 1 - a}));
    return cube;
}

// The growth of a face is how far it could move outwards before its neighbours close over it. The
// neighbours of a cube's side stand upright and never meet, which is answered with 1e9f.
TEST(SimplifyHull, FaceGrowth) {
    PolyPtr cube = UnitCube();
    for (int i = 0; i < cube->face.num; i++)
        EXPECT_EQ(FaceGrowth(cube->face[i]), 1e9f);
    int k = -1;
    // 1e9f is above the start value of 1e8f, so no face is picked and the index comes back as 0.
    EXPECT_EQ(ShallowestFace(cube.get(), &k), 1e8f); // nothing below the start value
    EXPECT_EQ(k, 0);
    Polyhedron empty;
    EXPECT_EQ(ShallowestFace(&empty, &k), 1e8f);

    for (float width : {0.01f, 0.1f}) {
        PolyPtr b = BevelledCube(width);
        ASSERT_EQ(b->face.num, 7);
        // The top and the side x = 1 meet above the bevel at the height of a right isosceles
        // triangle over its hypotenuse, half the width: 0.1 gives 0.05.
        EXPECT_NEAR(ShallowestFace(b.get(), &k), width / 2, 1e-5f);
        EXPECT_EQ(k, 6); // the bevel is the crop face
    }
}

// The threshold 0.03 is compared with half the width: 0.005 goes, 0.05 stays. The bevel that stays
// takes off a triangle of area width * width / 4, which is 0.0025 for 0.1.
TEST(SimplifyHull, BevelsBelowTheThresholdGo) {
    struct Case {
        float width;
        int faces;
        double volume;
    } const cases[] = {
        {0.01f, 6, 1.0},
        {0.1f, 7, 1.0 - 0.0025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bevel " << c.width);
        // SimplifyHull works through the address of a raw pointer, so the smart pointer gives up
        // ownership for the call and the result is wrapped again afterwards.
        Polyhedron* p = BevelledCube(c.width).release();
        Polyhedron* r = SimplifyHull(&p, 0.03f);
        PolyPtr hold(r);
        EXPECT_EQ(r, p);
        EXPECT_EQ(r->face.num, c.faces);
        EXPECT_TRUE(Closed(r));
        EXPECT_NEAR(Volume(r), c.volume, 1e-4);
        EXPECT_VEC_NEAR(BoundsMin(r->vertices), float3(0, 0, 0), 1e-5f);
        EXPECT_VEC_NEAR(BoundsMax(r->vertices), float3(1, 1, 1), 1e-5f);
    }

    // A plain cube is left as it is, the same polyhedron.
    Polyhedron* cube = UnitCube().release();
    // A second copy of the pointer, because the call can write to the one it is given.
    Polyhedron* same = cube;
    PolyPtr hold(SimplifyHull(&cube, 0.03f));
    EXPECT_EQ(cube, same);
}

TEST(SimplifyHull, LargeShapesAreCutToTheBox) {
    PolyPtr big(BoxPolyhedron(float3(-150, -150, -150), float3(150, 150, 150)));
    // The facet lies 0.01 / sqrt 3, about 0.006, below the corner. That is under the threshold, so
    // there is a face to remove, and the result is then bounded by 100 along each axis.
    big->Crop(PlaneThrough({1, 1, 1}, {149.99f, 150, 150})); // a tiny corner facet
    Polyhedron* p = big.release();
    PolyPtr r(SimplifyHull(&p, 0.03f));
    EXPECT_EQ(r->face.num, 6);
    EXPECT_TRUE(Closed(r.get()));
    EXPECT_VEC_NEAR(BoundsMax(r->vertices), float3(100, 100, 100), 1e-3f);
}

TEST(SimplifyHull, DegenerateHullsEnd) {
    // Flat: two triangles back to back.
    Polyhedron* flat = ConvexHull(Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).get());
    PolyPtr f(SimplifyHull(&flat, 0.03f));
    EXPECT_EQ(f->face.num, 2);
    // No faces at all.
    Polyhedron* none = ConvexHull(Points({{0, 0, 0}, {1, 1, 1}}).get());
    PolyPtr n(SimplifyHull(&none, 0.03f));
    EXPECT_EQ(n->face.num, 0);
    // A thin sliver of a solid: everything may go, but it ends.
    Polyhedron* thin =
        ConvexHull(Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0.3f, 0.001f}}).get());
    PolyPtr t(SimplifyHull(&thin, 0.03f));
    // Closed skips the Euler count when there are no faces, so this also passes if the whole
    // sliver is gone.
    EXPECT_TRUE(Closed(t.get()));
    // Thinner than the cuts can resolve: left as it is.
    std::vector<float3> slab;
    // The cube is pressed to a height of 1e-4, and the bump below rises only 5e-9 above its top.
    for (const float3& c : CubeCorners())
        slab.push_back(float3(c.x, c.y, c.z * 1e-4f));
    slab.push_back(float3(0.5f, 0.5f, 1.00005e-4f)); // a shallow bump on the top
    Polyhedron* flatbox = ConvexHull(Points(slab).get());
    Polyhedron* before = flatbox;
    // Noted before the call, since the polyhedron may be changed in place.
    int faces = flatbox->face.num;
    PolyPtr fb(SimplifyHull(&flatbox, 0.03f));
    EXPECT_EQ(flatbox, before);
    EXPECT_EQ(flatbox->face.num, faces);
    Polyhedron* null = nullptr;
    // A null polyhedron is handed back as null.
    EXPECT_EQ(SimplifyHull(&null, 0.03f), nullptr);
}

struct SilhouetteCase {
    const char* name;
    float3 eye;
    std::vector<float3> loop; // in some rotation and direction
};

TEST(Silhouette, UnitCubeFromOutside) {
    const SilhouetteCase cases[] = {
        {"above", {0.5f, 0.5f, 10}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
        {"off a corner",
         {10, 10, 10},
         {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}}},
        // The vertical edge between the two faces in view is not on the loop.
        {"off an edge",
         {10, 10, 0.5f},
         {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 1, 0}, {1, 1, 0}}},
    };
    PolyPtr cube = UnitCube();
    for (const SilhouetteCase& c : cases) {
        SCOPED_TRACE(c.name);
        List<float3> out;
        out.Add(float3(7, 7, 7)); // emptied first
        // From above, the loop is the rim of the top. Off a corner it has six points: the nearest
        // corner (1, 1, 1) and the farthest (0, 0, 0) are not on it.
        int n = Silhouette(cube.get(), c.eye, out);
        ASSERT_EQ(n, (int)c.loop.size());
        ASSERT_EQ(out.num, n);
        // The same cycle, possibly starting elsewhere or running backwards.
        auto at = std::find(c.loop.begin(), c.loop.end(), out[0]);
        ASSERT_NE(at, c.loop.end());
        int start = (int)(at - c.loop.begin());
        int size = (int)c.loop.size();
        // Both directions start out as possible and each mismatch rules one out. Exact comparison
        // works because the loop consists of the cube's own corners.
        bool forward = true, backward = true;
        for (int i = 0; i < n; i++) {
            forward &= out[i] == c.loop[(start + i) % size];
            // The size is added before the remainder so that the index does not turn negative:
            // start 0, i 3 and size 4 give 1.
            backward &= out[i] == c.loop[(start - i + size) % size];
        }
        EXPECT_TRUE(forward || backward);
    }
}

TEST(Silhouette, NoPointsWithoutAnOutsideView) {
    PolyPtr cube = UnitCube();
    List<float3> out;
    out.Add(float3());
    {
        // Seen from inside, no face is in view and so no edge separates a seen face from a hidden
        // one; that is reported as well as answered with 0. The braces end the recording before
        // the calls below.
        CheckRecorder rec;
        EXPECT_EQ(Silhouette(cube.get(), float3(0.5f, 0.5f, 0.5f), out), 0);
        EXPECT_EQ(CheckRecorder::Failed(),
                  WhenChecked({"ERROR: Math Library - Can't find first sihoulete edge"}));
    }
    EXPECT_EQ(out.num, 0);
    Polyhedron empty;
    // Filled again so that the empty polyhedron, too, has something to clear.
    out.Add(float3());
    EXPECT_EQ(Silhouette(&empty, float3(0, 0, 5), out), 0);
    EXPECT_EQ(out.num, 0);
    EXPECT_EQ(Silhouette(nullptr, float3(0, 0, 5), out), 0);
}

} // namespace

namespace {

// Point sets like those of modelled meshes: many points on each flat side
// and along the edges, seams that repeat a point a hair off, turned so that
// no side lies along an axis and every coordinate is rounded.
struct MeshCase {
    const char* name;
    std::vector<float3> points; // before turning
    double volume;
    int simplefaces; // after SimplifyHull(.., 0.03)
};

// Keeps a grid point when at least one index is 0 or 4, that is, on the surface: 125 points less
// the 27 inner ones leave 98.
std::vector<float3> GridCube() {
    std::vector<float3> pts;
    for (int a = 0; a <= 4; a++)
        for (int b = 0; b <= 4; b++)
            for (int c = 0; c <= 4; c++)
                if (!(a % 4 && b % 4 && c % 4))
                    pts.push_back(float3(a * 0.25f, b * 0.25f, c * 0.25f));
    return pts;
}

// Three rings of 24 points at heights 0, 0.5 and 1, and the centres of both caps. The middle ring
// lies on the upright edges and the centres inside the caps, so neither adds to the shape.
std::vector<float3> Cylinder() {
    std::vector<float3> pts;
    for (int r = 0; r < 3; r++)
        for (int i = 0; i < 24; i++) {
            float a = 6.2831853f * i / 24;
            pts.push_back(float3(std::cos(a), std::sin(a), r * 0.5f));
        }
    pts.push_back(float3(0, 0, 0));
    pts.push_back(float3(0, 0, 1));
    return pts;
}

// Gives each corner three times: as it is, moved by 1e-7 in x, and scaled by a hair. The scaled
// copy of (0, 0, 0) is an exact duplicate, so both equal and nearly equal points occur.
std::vector<float3> SeamedCube() {
    std::vector<float3> pts;
    for (const float3& c : CubeCorners()) {
        pts.push_back(c);
        pts.push_back(c + float3(1e-7f, 0, 0));
        pts.push_back(c * 1.0000001f);
    }
    return pts;
}

TEST(ConvexHull, MeshLikePointSets) {
    // The cylinder's base is 24 triangles of area sin(2 pi / 24) / 2, which makes 12 * sin(2 pi /
    // 24) at height 1. Its 26 simple faces are 24 sides and 2 caps.
    const MeshCase cases[] = {
        {"cube with 5 x 5 points a side", GridCube(), 1.0, 6},
        {"24-sided cylinder with flat caps", Cylinder(), 12 * std::sin(6.2831853 / 24), 26},
        {"cube corners with seams", SeamedCube(), 1.0, 6},
    };
    // The quaternions are normalised so that they only turn the points; volumes and distances stay
    // comparable with the unturned shape.
    const Quaternion turns[] = {Quaternion(), normalize(Quaternion(0.3f, -0.5f, 0.2f, 0.8f)),
                                normalize(Quaternion(-0.7f, 0.1f, 0.6f, 0.35f)),
                                normalize(Quaternion(0.05f, 0.9f, -0.3f, 0.1f))};
    for (const MeshCase& c : cases) {
        for (const Quaternion& q : turns) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << ", turned by " << q.x << " " << q.y << " " << q.z);
            std::vector<float3> pts;
            for (const float3& v : c.points)
                pts.push_back(q * v + float3(2, -1, 0.5f));
            // Created anew for each turn and alive through both the hull and its simplification,
            // so a failed check in either one counts.
            CheckRecorder rec;
            Polyhedron* hull = ConvexHull(Points(pts).get());
            EXPECT_TRUE(Closed(hull));
            EXPECT_NEAR(FanVolume(hull), c.volume, 1e-4);
            // A hull has to contain its input: no point may lie more than 1e-4 above any face, the
            // dropped seam copies included.
            for (int i = 0; i < hull->face.num; i++)
                for (const float3& v : pts)
                    EXPECT_NE(PlaneTest(*hull->face[i], v, 1e-4f), OVER);
            SimplifyHull(&hull, 0.03f);
            // Ownership is taken only after the call, which may have changed the pointer.
            PolyPtr hold(hull);
            EXPECT_TRUE(Closed(hull));
            // The many triangles on one flat side have to end up as a single face, so the count is
            // that of the plain shape.
            EXPECT_EQ(hull->face.num, c.simplefaces);
            EXPECT_NEAR(FanVolume(hull), c.volume, 1e-3);
            // The streamed part is evaluated only when the expectation fails, so the first entry
            // is not read from an empty list.
            EXPECT_TRUE(CheckRecorder::Failed().empty()) << CheckRecorder::Failed()[0];
        }
    }
}

} // namespace
