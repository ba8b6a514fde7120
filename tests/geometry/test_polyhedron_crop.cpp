// Slicing faces and cropping polyhedra by planes: shapes, links, shared
// corners and texture coordinates.
#include "tests/geometry/test_polyhedron_fixture.h"

#include <string>

namespace {

const float R2 = 0.70710678f;

struct CubeCrop {
    const char* name;
    Plane plane;
    bool closingface; // a new face is returned
    int faces;
    int vertices;
    double volume;
    float croparea;
    int cropcorners;
};

TEST(PolyhedronCrop, UnitCubeByPlanes) {
    NoFailedChecks checks;
    const CubeCrop cases[] = {
        {"z = 0.5 halves it", {{0, 0, 1}, -0.5f}, true, 6, 8, 0.5, 1.0f, 4},
        {"z = 2 misses it", {{0, 0, 1}, -2.0f}, false, 6, 8, 1.0, 0, 0},
        {"z = -1 takes it all", {{0, 0, 1}, 1.0f}, false, 0, 8, 0.0, 0, 0},
        {"z = 1 replaces the top", {{0, 0, 1}, -1.0f}, true, 6, 8, 1.0, 1.0f, 4},
        {"x + z = 1 leaves a prism", {{R2, 0, R2}, -R2}, true, 5, 6, 0.5, 1.41421356f, 4},
        // Touching only along the top edge at x = 1: the two faces there are
        // linked to each other again and no face is added.
        {"x + z = 2 touches an edge", {{R2, 0, R2}, -2 * R2}, false, 6, 8, 1.0, 0, 0},
        // Through the corner (1,1,1) only.
        {"x + y + z = 3 touches a corner", PlaneThrough({1, 1, 1}, {1, 1, 1}), false, 6, 8, 1.0, 0,
         0},
        {"corner (1,1,1) cut off", PlaneThrough({1, 1, 1}, {1, 1, 0.5f}), true, 7, 10,
         1.0 - 0.125 / 6, 0.21650635f, 3},
    };
    for (const CubeCrop& c : cases) {
        SCOPED_TRACE(c.name);
        PolyPtr cube = UnitCube();
        Face* crop = cube->Crop(c.plane);
        EXPECT_EQ(crop != nullptr, c.closingface);
        EXPECT_EQ(cube->face.num, c.faces);
        EXPECT_EQ(cube->vertices.num, c.vertices);
        EXPECT_TRUE(Closed(cube.get()));
        EXPECT_NEAR(Volume(cube.get()), c.volume, 1e-5);
        for (int i = 0; i < cube->face.num; i++) {
            EXPECT_EQ(cube->face[i]->OffPlaneCheck(), 0) << "face " << i;
            EXPECT_GT(cube->face[i]->area, 0.0f) << "face " << i;
        }
        if (!crop) continue;
        EXPECT_EQ(cube->face[cube->face.num - 1], crop);
        EXPECT_VEC_NEAR(crop->normal, c.plane.normal, 1e-6f);
        EXPECT_EQ(crop->dist, c.plane.dist);
        EXPECT_NEAR(crop->area, c.croparea, 1e-5f);
        EXPECT_EQ(crop->vertex.num, c.cropcorners);
        EXPECT_EQ(crop->neighbor.num, c.cropcorners);
        EXPECT_EQ(crop->material, 0);
        EXPECT_EQ(crop->tverts.num, 0);
    }
}

TEST(PolyhedronCrop, HalvedCubeKeepsItsSidesAsRectangles) {
    NoFailedChecks checks;
    PolyPtr cube = UnitCube();
    Face* crop = cube->Crop(Plane(float3(0, 0, 1), -0.5f));
    ASSERT_NE(crop, nullptr);
    for (float3 side : {float3(1, 0, 0), float3(-1, 0, 0), float3(0, 1, 0), float3(0, -1, 0)}) {
        Face* f = FaceFacing(cube.get(), side);
        EXPECT_VEC_NEAR(f->normal, side, 1e-6f);
        EXPECT_EQ(f->vertex.num, 4);
        EXPECT_NEAR(f->area, 0.5f, 1e-6f);
        EXPECT_EQ(f->neighbor.Contains(crop), 1);
    }
    EXPECT_EQ(FaceFacing(cube.get(), float3(0, 0, 1)), crop);
    for (int i = 0; i < crop->vertex.num; i++)
        EXPECT_NEAR(crop->Vertex(i).z, 0.5f, 1e-6f);
}

TEST(PolyhedronCrop, DiagonalPrismFaces) {
    NoFailedChecks checks;
    PolyPtr cube = UnitCube();
    ASSERT_NE(cube->Crop(Plane(float3(R2, 0, R2), -R2)), nullptr);
    // Bottom and x = 0 sides keep their squares, the y sides become
    // triangles; top and x = 1 are gone.
    struct Expect {
        float3 normal;
        int corners;
        float area;
    } const faces[] = {{{0, 0, -1}, 4, 1.0f},
                       {{-1, 0, 0}, 4, 1.0f},
                       {{0, -1, 0}, 3, 0.5f},
                       {{0, 1, 0}, 3, 0.5f},
                       {{R2, 0, R2}, 4, 1.41421356f}};
    for (const Expect& e : faces) {
        Face* f = FaceFacing(cube.get(), e.normal);
        EXPECT_VEC_NEAR(f->normal, e.normal, 1e-6f);
        EXPECT_EQ(f->vertex.num, e.corners);
        EXPECT_NEAR(f->area, e.area, 1e-5f);
    }
}

TEST(PolyhedronCrop, FaceCropResults) {
    NoFailedChecks checks;
    // Face 2 of the box is the side y = 0 with corners 0, 1, 5, 4.
    struct Case {
        const char* name;
        Plane plane;
        int result;
        int corners;
    } const cases[] = {
        {"wholly under", {{1, 0, 0}, -2.0f}, 0, 4},
        {"touching at a corner", PlaneThrough({1, 0, 1}, {1, 0, 1}), 0, 4},
        {"on the plane", {{1, 0, 0}, -1.0f}, 1, 4}, // edge 1 -> 5 in the plane: re-linked
        {"cut in half", {{1, 0, 0}, -0.5f}, 1, 4},
        {"corner cut off", PlaneThrough({1, 0, 1}, {1, 0, 0.5f}), 1, 5},
        {"wholly over", {{1, 0, 0}, 2.0f}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyPtr cube = UnitCube();
        Face* f = cube->face[2];
        int r = f->Crop(c.plane.normal, c.plane.dist);
        EXPECT_EQ(r, c.result);
        if (r < 0) {
            EXPECT_EQ(cube->face.num, 5);
            continue;
        }
        EXPECT_EQ(f->vertex.num, c.corners);
        EXPECT_EQ(f->neighbor.num, f->vertex.num);
        if (r == 1) {
            // The new edge is the last one and open.
            EXPECT_EQ(f->neighbor[f->neighbor.num - 1], nullptr);
            EXPECT_EQ(PlaneTest(c.plane, f->Vertex(0)), COPLANAR);
            EXPECT_EQ(PlaneTest(c.plane, f->Vertex(f->vertex.num - 1)), COPLANAR);
        }
        EXPECT_TRUE(f->Intact(1));
    }
}

TEST(PolyhedronCrop, SliceEdgesSharesEachNewCorner) {
    NoFailedChecks checks;
    PolyPtr cube = UnitCube();
    const float3 n(1, 0, 0);
    const float d = -0.5f;
    Face* side = cube->face[2]; // y = 0: 0, 1, 5, 4
    EXPECT_EQ(side->SliceEdges(n, d), SPLIT);
    EXPECT_EQ(count_edgessliced, 2);
    EXPECT_EQ(side->vertex.num, 6);
    EXPECT_EQ(side->neighbor.num, 6);
    ASSERT_EQ(cube->vertices.num, 10);
    // Corner 8 lies on the bottom edge, 9 on the top edge; the faces across
    // hold them in the same place of their own edge.
    Face* bottom = cube->face[0];
    Face* top = cube->face[1];
    EXPECT_TRUE(side->HasEdge(0, 8) && side->HasEdge(8, 1));
    EXPECT_TRUE(bottom->HasEdge(1, 8) && bottom->HasEdge(8, 0));
    EXPECT_TRUE(top->HasEdge(4, 9) && top->HasEdge(9, 5));
    EXPECT_EQ(bottom->neighbor.num, bottom->vertex.num);
    EXPECT_VEC_NEAR(cube->vertices[8], float3(0.5f, 0, 0), 1e-7f);
    EXPECT_VEC_NEAR(cube->vertices[9], float3(0.5f, 0, 1), 1e-7f);

    // The bottom now has one crossing edge left (at y = 1): one new corner.
    EXPECT_EQ(bottom->SliceEdges(n, d), SPLIT);
    EXPECT_EQ(count_edgessliced, 1);
    EXPECT_EQ(cube->vertices.num, 11);
    EXPECT_EQ(bottom->vertex.num, 6);
    // Slicing again inserts nothing.
    EXPECT_EQ(side->SliceEdges(n, d), SPLIT);
    EXPECT_EQ(count_edgessliced, 0);
    EXPECT_EQ(cube->vertices.num, 11);
}

// Texture coordinates on the side y = 0 (corners 0, 1, 5, 4) and the bottom
// (0, 2, 3, 1): u along x, v along z or y.
void Texture(Polyhedron* cube) {
    const float3 uv[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                          {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
    for (const float3& t : uv)
        cube->tverts.Add(t);
    for (Face* f : {cube->face[0], cube->face[2]})
        for (int i = 0; i < f->vertex.num; i++)
            f->tverts.Add(f->vertex[i]);
}

TEST(PolyhedronCrop, TextureCoordinatesFollowTheCut) {
    NoFailedChecks checks;
    PolyPtr cube = UnitCube();
    Texture(cube.get());
    Face* side = cube->face[2];
    Face* bottom = cube->face[0];
    ASSERT_NE(cube->Crop(Plane(float3(1, 0, 0), -0.25f)), nullptr);
    EXPECT_TRUE(Closed(cube.get()));
    for (Face* f : {side, bottom}) {
        EXPECT_EQ(f->tverts.num, f->vertex.num);
        // Every corner's coordinate is what the texture of that face gives
        // at that place.
        for (int i = 0; i < f->vertex.num; i++) {
            float3 p = f->Vertex(i);
            float3 t = cube->tverts[f->tverts[i]];
            float3 want = f == side ? float3(p.x, p.z, 0) : float3(p.x, p.y, 0);
            SCOPED_TRACE(::testing::Message()
                         << (f == side ? "side" : "bottom") << " corner " << i);
            EXPECT_VEC_NEAR(t, want, 1e-6f);
        }
    }
    EXPECT_NEAR(side->area, 0.25f, 1e-6f);
    // The corner shared by side and bottom got one coordinate for both:
    // (0.25, 0) is appended once.
    int shared = 0;
    for (int i = 8; i < cube->tverts.num; i++)
        shared += cube->tverts[i] == float3(0.25f, 0, 0);
    EXPECT_EQ(shared, 1);
}

TEST(PolyhedronCrop, RepeatedCropsStayClosed) {
    NoFailedChecks checks;
    // Corner by corner, a cube becomes a cuboctahedron: each cut takes a
    // tetrahedron with legs 0.5, and neighbouring cuts meet exactly at the
    // middles of the cube's edges.
    PolyPtr cube = UnitCube();
    double volume = 1.0;
    for (int k = 0; k < 8; k++) {
        float3 corner((float)(k & 1), (float)((k >> 1) & 1), (float)((k >> 2) & 1));
        float3 out = corner - float3(0.5f, 0.5f, 0.5f);
        ASSERT_NE(cube->Crop(PlaneThrough(out, corner - out * (1.0f / 3.0f))), nullptr)
            << "corner " << k;
        volume -= 1.0 / 48.0; // a corner tetrahedron with legs 0.5
        EXPECT_TRUE(Closed(cube.get())) << "corner " << k;
        EXPECT_NEAR(Volume(cube.get()), volume, 1e-5) << "corner " << k;
    }
    EXPECT_EQ(cube->face.num, 14);
    EXPECT_EQ(cube->vertices.num, 12);
}

} // namespace
