// Faces and polyhedra: planes and areas, edge and neighbour queries, linking,
// deleting faces, compacting vertices and segment hits.
#include "tests/core/check_recorder.h"
#include "tests/geometry/test_polyhedron_fixture.h"

#include <string>

namespace {

// A polyhedron holding just the given corners, with one face over them.
struct LoneFace {
    // Declared before f, whose initialiser passes &p to the Face constructor: members are built in
    // declaration order, so p has to exist first.
    Polyhedron p;
    Face* f;
    explicit LoneFace(const std::vector<float3>& corners) : f(new Face(&p)) {
        for (const float3& c : corners) {
            // The count is read before the Add below, so it is the index the new corner is about
            // to get: 0, 1, 2 and so on.
            f->vertex.Add(p.vertices.num);
            p.vertices.Add(c);
        }
    }
};

struct PlaneCase {
    const char* name;
    std::vector<float3> corners;
    float3 normal;
    // A point x lies on the plane when dot(normal, x) + dist is 0, so the raised square at z = 2
    // has dist -2.
    float dist;
    float area;
};

// In the pentagon the fan from corner 0 starts with three corners on a line, area 0; the other two
// triangles have area 1 each, which gives 2.
TEST(Face, PlaneAndAreaFromCorners) {
    const PlaneCase cases[] = {
        {"triangle ccw", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, 0.0f, 0.5f},
        {"triangle cw", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 0, -1}, 0.0f, 0.5f},
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, 0.0f, 1.0f},
        {"raised square", {{0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}}, {0, 0, 1}, -2.0f, 4.0f},
        // A corner in the middle of an edge does not disturb the fan's sum.
        {"pentagon with a straight corner",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}},
         {0, 0, 1},
         0.0f,
         2.0f},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoneFace lf(c.corners);
        // The corners went in after the face was constructed, so its plane has to be asked for
        // here.
        lf.f->ComputePlane();
        EXPECT_VEC_NEAR(lf.f->normal, c.normal, 1e-6f);
        EXPECT_NEAR(lf.f->dist, c.dist, 1e-6f);
        EXPECT_NEAR(lf.f->ComputeArea(), c.area, 1e-6f);
        EXPECT_EQ(lf.f->area, lf.f->ComputeArea());
        EXPECT_EQ(lf.f->OffPlaneCheck(), 0);
    }
}

TEST(Face, ConstructorsAppendToTheGroup) {
    Polyhedron p;
    p.vertices.Add(float3(0, 0, 0));
    p.vertices.Add(float3(1, 0, 0));
    p.vertices.Add(float3(0, 1, 0));
    Face* a = new Face(&p);
    // Corners 0, 1 and 2 are stored beforehand because this constructor also sets the plane and
    // the area, as the checks below show without a ComputePlane call.
    Face* t = new Face(&p, 0, 1, 2);
    ASSERT_EQ(p.face.num, 2);
    EXPECT_EQ(p.face[0], a);
    EXPECT_EQ(p.face[1], t);
    EXPECT_EQ(a->material, 0);
    EXPECT_EQ(a->flag, 0);
    EXPECT_EQ(a->vertex.num, 0);
    EXPECT_VEC_NEAR(t->normal, float3(0, 0, 1), 1e-6f);
    EXPECT_NEAR(t->area, 0.5f, 1e-6f);
    // A face is usable as a plane.
    const Plane& plane = *t;
    // The plane is z = 0 with its normal up; 1 * 1 + 0 is positive, which is the OVER side.
    EXPECT_EQ(PlaneTest(plane, float3(0, 0, 1)), OVER);

    Face loose; // no group: deleting it touches nothing
    EXPECT_EQ(loose.group, nullptr);
    EXPECT_EQ(loose.normal, float3(0, 0, 0));
}

TEST(Face, EdgeAndNeighbourQueries) {
    LoneFace lf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Face* f = lf.f;
    // The closing edge runs from the last corner to the first.
    EXPECT_TRUE(f->HasEdge(3, 0));
    // Edges have a direction: 0 -> 3 is how a face across this edge would run through it.
    EXPECT_FALSE(f->HasEdge(0, 3));
    // Edge i starts at corner i, so the closing edge has the index of the last corner.
    EXPECT_EQ(f->IndexOfEdge(3, 0), 3);
    EXPECT_EQ(f->IndexOfEdge(1, 2), 1);

    // Faces without group or corners will do, since the queries below only compare their
    // addresses.
    Face a, b, c, d;
    f->neighbor.Add(&a);
    f->neighbor.Add(&b);
    f->neighbor.Add(&c);
    f->neighbor.Add(&d);
    EXPECT_EQ(f->IndexOfNeighbor(&c), 2);
    // The list is a ring: before entry 0 comes the last entry, d.
    EXPECT_EQ(f->NeighborBefore(&a), &d);
    EXPECT_EQ(f->NeighborBefore(&c), &b);

    // Missing entries answer -1 (and are reported where checks are on).
    CheckRecorder rec;
    EXPECT_EQ(f->IndexOfEdge(0, 2), -1);
    Face stranger;
    EXPECT_EQ(f->IndexOfNeighbor(&stranger), -1);
    EXPECT_EQ(f->NeighborBefore(&stranger), &d); // as if found past the end
    EXPECT_EQ(CheckRecorder::Failed(), WhenChecked({"0", "0", "i<neighbor.num"}));
    // Locals are destroyed in reverse order, so a to d are gone before lf; entries left here would
    // point at dead faces by then.
    f->neighbor.SetSize(0); // the stack faces must not be unlinked from
}

TEST(Polyhedron, LinkNeighborsClosesABox) {
    PolyPtr cube = UnitCube();
    for (int i = 0; i < cube->face.num; i++)
        cube->face[i]->neighbor.SetSize(0);
    for (int i = 0; i < cube->face.num; i++) {
        // All lists were emptied before the first link was made, and linking the faces before this
        // one must not have completed its list.
        EXPECT_FALSE(cube->face[i]->Intact(0)) << "unlinked face " << i;
        LinkNeighbors(cube->face, cube->face[i]);
    }
    EXPECT_TRUE(Closed(cube.get()));
    // The bottom face (0, 2, 3, 1): its first edge 0 -> 2 lies on x = 0.
    EXPECT_EQ(cube->face[0]->neighbor[0], cube->face[4]);
}

TEST(Polyhedron, FaceWithEdgeFindsTheHolder) {
    PolyPtr cube = UnitCube();
    EXPECT_EQ(FaceWithEdge(cube->face, 4, 5), cube->face[1]);
    // Corners 0 and 7 are opposite each other across the solid, so no face has this edge.
    EXPECT_EQ(FaceWithEdge(cube->face, 0, 7), nullptr);
    // Two holders of one edge break the invariants: the last is returned.
    Face* twin = new Face(cube.get());
    // The constructor has put the twin at the end of the face list, which makes it the later
    // holder of 4 -> 5.
    twin->vertex.Add(4), twin->vertex.Add(5), twin->vertex.Add(6);
    CheckRecorder rec;
    EXPECT_EQ(FaceWithEdge(cube->face, 4, 5), twin);
    EXPECT_EQ(CheckRecorder::Failed(), WhenChecked({"!f"}));
}

TEST(Polyhedron, DeletingAFaceOpensItsNeighbours) {
    PolyPtr cube = UnitCube();
    Face* top = cube->face[1];
    // Copied before the delete, because the list of the top face goes away with it.
    List<Face*> around;
    for (int i = 0; i < top->neighbor.num; i++)
        around.Add(top->neighbor[i]);
    delete top;
    EXPECT_EQ(cube->face.num, 5);
    EXPECT_EQ(cube->face.Contains(top), 0);
    for (int i = 0; i < around.num; i++) {
        Face* f = around[i];
        int open = 0;
        for (int j = 0; j < f->neighbor.num; j++)
            open += f->neighbor[j] == nullptr;
        // The deleted face leaves a null entry in each neighbour's list instead of shortening it,
        // so entries still match edges.
        EXPECT_EQ(open, 1) << "side " << i;
        // Intact(0) refuses an open edge, while Intact(1) lets it pass.
        EXPECT_FALSE(f->Intact(0));
        EXPECT_TRUE(f->Intact(1));
    }
    EXPECT_TRUE(cube->face[0]->Intact(0)); // the bottom never touched the top
}

TEST(Polyhedron, CheckInvariantsNamesTheBrokenLink) {
    SKIP_UNLESS_CHECKED();
    PolyPtr cube = UnitCube();
    Face* bottom = cube->face[0];
    Face* side = bottom->neighbor[0];
    // Looked up while the link is still whole: afterwards the slot could no longer be found
    // through bottom, and it is needed for the repair.
    int k = side->IndexOfNeighbor(bottom);
    side->neighbor[k] = cube->face[1]; // the side now points at the top
    CheckRecorder rec;
    bottom->CheckInvariants();
    // One bad link gives three reports: the lookup of bottom in the side fails with "0" and
    // returns -1, -1 differs from k, and slot k holds the top.
    EXPECT_EQ(CheckRecorder::Failed(), std::vector<std::string>({"0", "k==n->IndexOfNeighbor(this)",
                                                                 "n->neighbor[k] == this"}));
    // The recorder keeps adding to one list, so it is emptied before the next call is judged.
    CheckRecorder::Failed().clear();
    EXPECT_FALSE(bottom->Intact(0));
    EXPECT_EQ(CheckRecorder::Failed(),
              std::vector<std::string>({"neighbor[i]->neighbor[k] == this"}));
    side->neighbor[k] = bottom;
    CheckRecorder::Failed().clear();
    for (int i = 0; i < cube->face.num; i++)
        cube->face[i]->CheckInvariants();
    EXPECT_TRUE(CheckRecorder::Failed().empty());
}

// Vertices in use keep their order and close up: 0, 2, 5 become 0, 1, 2, so the corners 5, 0, 2
// turn into 2, 0, 1. Point i is (i, i * i, 1), which tells the points apart after the move.
TEST(Polyhedron, RemoveUnusedVerticesRenumbers) {
    Polyhedron p;
    for (int i = 0; i < 6; i++)
        p.vertices.Add(float3((float)i, (float)(i * i), 1.0f));
    Face* f = new Face(&p);
    f->vertex.Add(5), f->vertex.Add(0), f->vertex.Add(2);
    RemoveUnusedVertices(&p);
    ASSERT_EQ(p.vertices.num, 3);
    EXPECT_EQ(p.vertices[0], float3(0, 0, 1));
    EXPECT_EQ(p.vertices[1], float3(2, 4, 1));
    EXPECT_EQ(p.vertices[2], float3(5, 25, 1));
    EXPECT_EQ(f->vertex[0], 2);
    EXPECT_EQ(f->vertex[1], 0);
    EXPECT_EQ(f->vertex[2], 1);
    EXPECT_EQ(f->Vertex(0), float3(5, 25, 1));
}

struct HitCase {
    const char* name;
    float3 start, end;
    bool hit;
    float3 at;
};

TEST(Polyhedron, SegmentHitFindsTheNearestFace) {
    // In the slanted case x falls from 2 to -1 and meets x = 1 after a third of the way, at y =
    // 0.5 - 0.1 and z = 0.5 + 0.0333. A segment that starts inside only leaves the solid, and that
    // is no hit.
    const HitCase cases[] = {
        {"down through the top", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -3}, true, {0.5f, 0.5f, 1}},
        {"up through the bottom", {0.25f, 0.5f, -3}, {0.25f, 0.5f, 3}, true, {0.25f, 0.5f, 0}},
        {"slanted through the side x = 1",
         {2, 0.5f, 0.5f},
         {-1, 0.2f, 0.6f},
         true,
         {1, 0.4f, 0.5333333f}},
        {"stops short", {0.5f, 0.5f, 3}, {0.5f, 0.5f, 2}, false, {}},
        {"misses", {3, 3, 3}, {4, -3, 3}, false, {}},
        {"starts inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 5}, false, {}},
    };
    for (bool reversed : {false, true}) {
        PolyPtr cube = UnitCube();
        if (reversed) // the answer must not depend on the face order
            for (int i = 0, j = cube->face.num - 1; i < j; i++, j--) {
                // Only the order of the list changes; neighbours are linked by pointer, so the
                // links stay valid.
                Face* t = cube->face[i];
                cube->face[i] = cube->face[j];
                cube->face[j] = t;
            }
        for (const HitCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", faces reversed" : ""));
            // A value no case can produce, so that a miss which writes to it is noticed.
            float3 at(-9, -9, -9);
            EXPECT_EQ(SegmentHit(cube.get(), c.start, c.end, &at), c.hit);
            if (c.hit)
                EXPECT_VEC_NEAR(at, c.at, 1e-5f);
            else
                EXPECT_EQ(at, float3(-9, -9, -9));
            // The caller may pass null for the hit point, and the answer stays the same.
            EXPECT_EQ(SegmentHit(cube.get(), c.start, c.end, nullptr), c.hit);
        }
    }
    EXPECT_FALSE(SegmentHit(nullptr, float3(), float3(1, 1, 1), nullptr));
}

} // namespace
