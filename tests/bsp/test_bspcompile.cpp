// The compiler: the shape of small trees, the choice of planes, the cost,
// determinism, and, on random scenes, that the tree classifies space like
// the solid it was made from and has a sound boundary.
#include "tests/bsp/bsp_fixture.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace bspfixture;

namespace {

struct Faces {
    List<BrepFace*> list;
    ~Faces() { FreeFaces(list); }
};

BrepFace* Quad(const float3& n, float d, float3 a, float3 b, float3 c, float3 e) {
    BrepFace* f = new BrepFace(n, d, 1);
    f->vertex.Add(a);
    f->vertex.Add(b);
    f->vertex.Add(c);
    f->vertex.Add(e);
    return f;
}

// Square of side 2s in the plane z = h, facing +z.
BrepFace* SquareAt(float h, float s) {
    return Quad(float3(0, 0, 1), -h, float3(-s, -s, h), float3(s, -s, h), float3(s, s, h),
                float3(-s, s, h));
}

// Square of side 2s about centre in the plane (n, d), counter-clockwise.
BrepFace* Square(const float3& n, float d, const float3& centre, float s) {
    float3 a = std::fabs(n.x) > 0.5f ? float3(0, 1, 0) : float3(1, 0, 0);
    float3 u = normalize(cross(a, n)), v = cross(n, u);
    return Quad(n, d, centre - u * s - v * s, centre + u * s - v * s, centre + u * s + v * s,
                centre - u * s + v * s);
}

// Tetrahedron around c, outward faces (triangles).
void Tetrahedron(List<BrepFace*>& out, const float3& c, float r) {
    float3 v[4] = {c + float3(r, r, r), c + float3(r, -r, -r), c + float3(-r, r, -r),
                   c + float3(-r, -r, r)};
    const int tri[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    for (auto& t : tri) {
        float3 n = normalize(cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[1]]));
        if (dot(n, v[t[0]] - c) < 0) n = -n; // keep it outward whatever the order
        BrepFace* f = new BrepFace(n, -dot(n, v[t[0]]), 1);
        float3 a = v[t[0]], b = v[t[1]], e = v[t[2]];
        if (dot(cross(b - a, e - b), n) < 0) std::swap(b, e);
        f->vertex.Add(a);
        f->vertex.Add(b);
        f->vertex.Add(e);
        out.Add(f);
    }
}

bool IsFacePlane(const List<BrepFace*>& faces, const BSPNode* n) {
    for (int i = 0; i < faces.num; i++)
        if (faces[i]->normal == n->normal && faces[i]->dist == n->dist) return true;
    return false;
}

void ForEachInternal(const BSPNode* n, const std::function<void(const BSPNode*)>& f) {
    if (!n || n->isleaf) return;
    f(n);
    ForEachInternal(n->under, f);
    ForEachInternal(n->over, f);
}

bool SameTree(const BSPNode* a, const BSPNode* b) {
    if (!a || !b) return a == b;
    return a->isleaf == b->isleaf && a->normal == b->normal && a->dist == b->dist &&
           SameTree(a->under, b->under) && SameTree(a->over, b->over);
}

} // namespace

TEST(BSPCompile, FuzzyWidthIsOneStepBelowTheMillimetre) {
    EXPECT_EQ(FUZZYWIDTH, std::nextafter(0.001f, 0.0f));
}

TEST(BSPCompile, SmallTrees) {
    // An empty list: one leaf of the requested kind holding the cell.
    for (int kind : {UNDER, OVER}) {
        List<BrepFace*> none;
        Convex* cell = ConvexCube(-1, 1);
        BSPNode* t = BSPCompile(none, cell, kind);
        EXPECT_EQ(t->isleaf, kind);
        EXPECT_EQ(t->cell, cell);
        EXPECT_EQ(t->under, nullptr);
        EXPECT_EQ(t->over, nullptr);
        delete t;
    }
    // One polygon: its plane, a solid leaf below, an empty leaf above, and
    // the two halves of the root cell.
    {
        Faces f;
        f.list.Add(SquareAt(0.5f, 1));
        BSPNode* t = BSPCompile(f.list, ConvexCube(-2, 2), OVER);
        ASSERT_EQ(t->isleaf, 0);
        EXPECT_EQ(t->normal, float3(0, 0, 1));
        EXPECT_EQ(t->dist, -0.5f);
        EXPECT_EQ(t->under->isleaf, UNDER);
        EXPECT_EQ(t->over->isleaf, OVER);
        EXPECT_FLOAT_EQ(ConvexVolume(t->under->cell), 4 * 4 * 2.5f);
        EXPECT_FLOAT_EQ(ConvexVolume(t->over->cell), 4 * 4 * 1.5f);
        EXPECT_EQ(t->under->brep.Num() + t->over->brep.Num(), 0);
        delete t;
    }
    // A box: a chain of six nodes, each over child empty, ending in a solid
    // leaf whose cell is the box.
    {
        Faces f;
        Box b{float3(-1, -0.5f, 0), float3(2, 1, 1.5f)};
        BoxFaces(f.list, b);
        BSPNode* t = BSPCompile(f.list, ConvexCube(-4, 4), UNDER);
        const BSPNode* n = t;
        for (int i = 0; i < 6; i++) {
            ASSERT_EQ(n->isleaf, 0) << i;
            EXPECT_TRUE(IsFacePlane(f.list, n));
            EXPECT_EQ(n->over->isleaf, OVER);
            n = n->under;
        }
        ASSERT_EQ(n->isleaf, UNDER);
        EXPECT_NEAR(ConvexVolume(n->cell), b.Volume(), 1e-5);
        EXPECT_EQ(BoundsMin(n->cell->vertices), b.lo);
        EXPECT_EQ(BoundsMax(n->cell->vertices), b.hi);
        delete t;
    }
}

TEST(BSPCompile, PolygonsWithinFuzzyWidthOfThePlaneStopThere) {
    // The small square is tried first; the large one lies within FUZZYWIDTH
    // of its plane and goes no further: one node. 0.002 apart they do not.
    for (float gap : {0.0005f, 0.002f}) {
        Faces f;
        f.list.Add(SquareAt(0, 2));
        f.list.Add(SquareAt(gap, 1));
        BSPNode* t = BSPCompile(f.list, ConvexCube(-4, 4), UNDER);
        if (gap < FUZZYWIDTH) {
            EXPECT_EQ(t->dist, -gap);
            EXPECT_EQ(Stats(t).internal, 1);
        } else {
            EXPECT_EQ(Stats(t).internal, 2);
        }
        delete t;
    }
}

TEST(BSPCompile, PolygonsOffTheirOwnPlaneDoNotRecurseForever) {
    // Corners at z = 0 with a plane at z = 1, and a sliver whose corners
    // stray from its plane: each would come back whole below its plane.
    Faces f;
    f.list.Add(Quad(float3(0, 0, 1), -1, float3(-1, -1, 0), float3(1, -1, 0), float3(1, 1, 0),
                    float3(-1, 1, 0)));
    f.list.Add(Quad(float3(1, 0, 0), 2, float3(-3, 0, 0), float3(-3, 1, 0), float3(-2.5f, 1, 1),
                    float3(-3, 0, 1)));
    BSPNode* t = BSPCompile(f.list, ConvexCube(-4, 4), UNDER);
    EXPECT_LE(Stats(t).internal, 4);
    delete t;
}

TEST(BSPCompile, SortsTheCallersListByArea) {
    Faces f;
    f.list.Add(SquareAt(0, 3));
    f.list.Add(SquareAt(1, 1));
    f.list.Add(SquareAt(2, 2));
    BrepFace* const smallest = f.list[1];
    delete BSPCompile(f.list, ConvexCube(-4, 4), UNDER);
    ASSERT_EQ(f.list.num, 3);
    EXPECT_EQ(f.list[0], smallest);
    EXPECT_LT(BrepFaceArea(f.list[0]), BrepFaceArea(f.list[1]));
    EXPECT_LT(BrepFaceArea(f.list[1]), BrepFaceArea(f.list[2]));
    // The polygons themselves are not changed.
    EXPECT_EQ(smallest->vertex.num, 4);
    EXPECT_EQ(smallest->dist, -1.0f);
}

TEST(BSPCompile, EqualCostsKeepTheEarlierCandidate) {
    // The four sides of a cube centred in a cube cell cost the same, and
    // equal areas keep the list order, so the first side wins.
    for (int first = 0; first < 4; first++) {
        Faces f;
        List<BrepFace*> box;
        BoxFaces(box, Box{float3(-1, -1, -1), float3(1, 1, 1)});
        for (int i = 0; i < 4; i++)
            f.list.Add(box[(first + i) % 4]);
        delete box[4];
        delete box[5];
        box.num = 0;
        Convex* cell = ConvexCube(-2, 2);
        float cost = PlaneCost(f.list, f.list[0]->normal, f.list[0]->dist, cell);
        for (int i = 1; i < 4; i++)
            ASSERT_EQ(PlaneCost(f.list, f.list[i]->normal, f.list[i]->dist, cell), cost);
        BrepFace* expected = f.list[0];
        BSPNode* t = BSPCompile(f.list, cell, UNDER);
        EXPECT_EQ(t->normal, expected->normal) << first;
        EXPECT_EQ(t->dist, expected->dist) << first;
        delete t;
    }
}

TEST(BSPCompile, PlaneCostWeighsCountsByVolumes) {
    Faces f;
    BoxFaces(f.list, Box{float3(-1, -1, -1), float3(1, 1, 1)});
    // The plane x = 1 in the cell [-2,2]^3: one face coplanar, five under
    // (four of them touching the plane), none over; halves of 48 and 16.
    Convex* cell = ConvexCube(-2, 2);
    EXPECT_FLOAT_EQ(PlaneCost(f.list, float3(1, 0, 0), -1, cell), (float)(std::pow(5.0, 0.9) * 48));
    // x = 0 splits four faces: (1 + 6)^0.9 * 32 on both sides.
    EXPECT_FLOAT_EQ(PlaneCost(f.list, float3(1, 0, 0), 0, cell),
                    (float)(2 * std::pow(7.0, 0.9) * 32));
    delete cell;
    // A cell without vertices switches to |O - U| + S - C.
    Convex* cube = ConvexCube(-1, 1);
    Convex* empty = ConvexCrop(cube, Plane(float3(0, 0, 1), 5));
    delete cube;
    ASSERT_EQ(empty->vertices.num, 0);
    EXPECT_EQ(PlaneCost(f.list, float3(1, 0, 0), -1, empty), 5 - 1);
    EXPECT_EQ(PlaneCost(f.list, float3(1, 0, 0), 0, empty), 4 - 0);
    EXPECT_EQ(PlaneCost(f.list, float3(0, 0, 1), -3, empty), 6);
    delete empty;
}

namespace {

// Scenes for the random tests: disjoint boxes, either standing free or
// inside a room cut out of a larger solid cube.
struct Scene {
    std::vector<BoxOp> ops;
    Faces faces;
    std::vector<int> materials; // of each box's sides
    float lo, hi;               // where points are sampled
    double area = 0;            // exposed surface of the solid
};

void MakeScene(Scene& s, unsigned seed, bool room, bool triangles) {
    std::mt19937 rng(seed);
    int count = 2 + seed % 9;
    if (room) {
        Box cube{float3(-12, -12, -12), float3(12, 12, 12)};
        Box hollow{float3(-8, -8, -8), float3(8, 8, 8)};
        s.ops.push_back({cube, true});
        s.ops.push_back({hollow, false});
        s.materials = {1, 2};
        BoxFaces(s.faces.list, cube, 1, false, triangles);
        BoxFaces(s.faces.list, hollow, 2, true, triangles);
        s.area += cube.Area() + hollow.Area();
        s.lo = -14, s.hi = 14;
    } else {
        s.lo = -9, s.hi = 9;
    }
    std::vector<Box> boxes = RandomBoxes(rng, count, -7.5f, 7.5f);
    for (size_t i = 0; i < boxes.size(); i++) {
        s.ops.push_back({boxes[i], true});
        s.materials.push_back(3 + (int)i);
        BoxFaces(s.faces.list, boxes[i], 3 + (int)i, false, triangles);
        s.area += boxes[i].Area();
    }
}

// Material a boundary polygon should have: the one of the box side it lies
// on (found as the box just behind its centre).
int ExpectedMaterial(const Scene& s, const BrepFace* f) {
    float3 behind = Centroid(f) - f->normal * 0.01f;
    float3 front = Centroid(f) + f->normal * 0.01f;
    int material = 0;
    for (size_t i = 0; i < s.ops.size(); i++) {
        const Box& b = s.ops[i].box;
        bool side = s.ops[i].add ? b.Contains(behind) && !b.Contains(front)
                                 : b.Contains(front) && !b.Contains(behind);
        if (side) material = s.materials[i];
    }
    return material;
}

} // namespace

TEST(BSPCompile, RandomScenesClassifyLikeTheirSolidWithASoundBoundary) {
    for (unsigned seed = 1; seed <= 24; seed++) {
        SCOPED_TRACE(seed);
        Scene s;
        MakeScene(s, seed, seed % 2 == 0, seed % 3 == 0);
        BSPNode* t = BSPCompile(s.faces.list, ConvexCube(-20, 20), UNDER);
        TreeStats before = Stats(t);
        EXPECT_EQ(before.polygons, 0); // the compiler attaches none
        EXPECT_EQ(before.cellless, 0);
        EXPECT_NEAR(before.leafvolume, 40.0 * 40 * 40, 1e-2); // the leaves tile the cell
        BSPExtractBrep(t, s.faces.list);

        EXPECT_EQ(Disagreements(t, s.ops, s.lo, s.hi, 3000, seed), 0);
        EXPECT_EQ(CheckBoundary(t, 0.01f), "");
        TreeStats after = Stats(t);
        EXPECT_NEAR(after.polygonarea, s.area, 1e-3 * s.area);
        int wrong = 0;
        ForEachLeaf(t, [&](BSPNode* leaf) {
            for (int i = 0; i < leaf->brep.Num(); i++)
                if (leaf->brep[i]->Material() != ExpectedMaterial(s, leaf->brep[i])) wrong++;
        });
        EXPECT_EQ(wrong, 0);
        delete t;
    }
}

TEST(BSPCompile, AxisPlanesOnlyForLongListsAndOnlyWhenStrictlyCheaper) {
    // With 8 polygons or fewer every node lies in a polygon's plane, even
    // where an axis plane between two tangles of squares would be cheaper;
    // one polygon more and that axis plane is the root.
    for (unsigned seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int count : {8, 9}) {
            Faces f;
            for (int k = 0; k < count; k++) {
                float3 n = normalize(float3(u(rng), u(rng), u(rng)));
                float3 c(k % 2 ? 4.0f : -4.0f, 0, 0);
                f.list.Add(Square(n, -dot(n, c), c, 1.0f + 0.1f * k));
            }
            Convex* cell = ConvexCube(-10, 10);
            BSPNode* t = BSPCompile(f.list, ConvexCopy(cell), UNDER);
            float between = PlaneCost(f.list, float3(1, 0, 0), 0, cell);
            if (count == 8) {
                ForEachInternal(t, [&](const BSPNode* n) { EXPECT_TRUE(IsFacePlane(f.list, n)); });
                EXPECT_LT(between, PlaneCost(f.list, t->normal, t->dist, cell));
            } else {
                EXPECT_EQ(t->normal, float3(1, 0, 0));
                EXPECT_FALSE(IsFacePlane(f.list, t));
            }
            delete t;
            delete cell;
        }
    }
    // With more, the root may be an axis plane through a corner of one of the
    // candidate polygons, but only one cheaper than every face plane and
    // that separates polygons.
    int axisroots = 0;
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        Faces f;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-6, 6);
        for (int k = 0; k < 3; k++)
            Tetrahedron(f.list, float3(u(rng), u(rng), u(rng)), 1);
        Convex* cell = ConvexCube(-10, 10);
        BSPNode* t = BSPCompile(f.list, ConvexCopy(cell), UNDER);
        if (!IsFacePlane(f.list, t)) {
            axisroots++;
            float cost = PlaneCost(f.list, t->normal, t->dist, cell);
            for (int i = 0; i < f.list.num; i++)
                EXPECT_LT(cost, PlaneCost(f.list, f.list[i]->normal, f.list[i]->dist, cell));
            int axis = t->normal == float3(1, 0, 0) ? 0 : t->normal == float3(0, 1, 0) ? 1 : 2;
            EXPECT_EQ(t->normal[axis], 1.0f);
            bool throughcorner = false;
            for (int i = 0; i < f.list.num; i++)
                for (int j = 0; j < f.list[i]->vertex.num; j++)
                    if (-f.list[i]->vertex[j][axis] == t->dist) throughcorner = true;
            EXPECT_TRUE(throughcorner);
            int under = 0, over = 0, split = 0;
            for (int i = 0; i < f.list.num; i++) {
                int side = BrepFaceTest(f.list[i], t->normal, t->dist, FUZZYWIDTH);
                under += side == UNDER, over += side == OVER, split += side == SPLIT;
            }
            EXPECT_TRUE(under * over > 0 || split > 0);
        }
        delete t;
        delete cell;
    }
    EXPECT_GT(axisroots, 0);
    // Ten parallel fins at the end of a long cell: the plane x = 0 before them
    // is cheapest, but it separates nothing, so a fin's plane is chosen.
    Faces fins;
    for (int k = 0; k < 10; k++)
        fins.list.Add(Quad(float3(0, 1, 0), (float)-k, float3(0, (float)k, 0),
                           float3(0, (float)k, 1), float3(1, (float)k, 1), float3(1, (float)k, 0)));
    Convex* cell = ConvexBox(float3(-50, -1, -1), float3(1.5f, 11, 2));
    BSPNode* t = BSPCompile(fins.list, ConvexCopy(cell), UNDER);
    EXPECT_TRUE(IsFacePlane(fins.list, t));
    EXPECT_LT(PlaneCost(fins.list, float3(1, 0, 0), 0, cell),
              PlaneCost(fins.list, t->normal, t->dist, cell));
    delete t;
    delete cell;
}

TEST(BSPCompile, TechnicalTestChecksTheHalvesAgainstTheCell) {
    // A cell with a wrong +x plane: its volume and its halves' still add up,
    // but the over half of x = 0 comes out negative.
    Faces f;
    BoxFaces(f.list, Box{float3(-1, -1, -1), float3(1, 1, 1)});
    Convex* cell = ConvexCube(-2, 2);
    cell->Planes()[1].dist = 6;
    std::string failed = FailedCheck([&] { PlaneCost(f.list, float3(1, 0, 0), 0, cell); });
    EXPECT_EQ(failed, TESSEL_BSP ? "volumeover/volumetotal>=-0.01" : "");
    failed = FailedCheck([&] { PlaneCost(f.list, float3(-1, 0, 0), 0, cell); });
    EXPECT_EQ(failed, TESSEL_BSP ? "volumeunder/volumetotal>=-0.01" : "");
    // A sound cell passes.
    cell->Planes()[1].dist = -2;
    EXPECT_EQ(FailedCheck([&] { PlaneCost(f.list, float3(1, 0, 0), 0, cell); }), "");
    delete cell;
}

TEST(BSPCompile, OnlyTheFiftySmallestPolygonsAreCandidates) {
    // 60 squares stacked along z; the ten in the middle, whose planes would
    // divide the stack most evenly, are the largest and so no candidates.
    Faces f;
    for (int i = 0; i < 60; i++) {
        bool middle = i >= 25 && i < 35;
        f.list.Add(SquareAt(-3 + i * 0.1f, (middle ? 2.0f : 0.5f) + i * 0.01f));
    }
    BSPNode* t = BSPCompile(f.list, ConvexCube(-10, 10), UNDER);
    // After the sort the ten largest are last.
    bool candidate = false;
    for (int i = 0; i < 50; i++)
        if (f.list[i]->normal == t->normal && f.list[i]->dist == t->dist) candidate = true;
    EXPECT_TRUE(candidate);
    for (int i = 50; i < 60; i++)
        EXPECT_NE(f.list[i]->dist, t->dist);
    delete t;
    // The cost still counts every polygon, candidate or not.
    Convex* cube = ConvexCube(-1, 1);
    Convex* empty = ConvexCrop(cube, Plane(float3(0, 0, 1), 5));
    delete cube;
    EXPECT_EQ(PlaneCost(f.list, float3(0, 0, 1), 100, empty), 60);
    delete empty;
}

TEST(BSPCompile, SameLevelGivesTheSameTree) {
    // Two compiles of equal inputs agree node for node, and the tree of a
    // fixed level is pinned so that both programs are held to it.
    Scene a, b;
    MakeScene(a, 7, true, true);
    MakeScene(b, 7, true, true);
    BSPNode* ta = BSPCompile(a.faces.list, ConvexCube(-20, 20), UNDER);
    BSPNode* tb = BSPCompile(b.faces.list, ConvexCube(-20, 20), UNDER);
    EXPECT_TRUE(SameTree(ta, tb));
    unsigned long long hash = 1469598103934665603ull;
    std::function<void(const BSPNode*)> mix = [&](const BSPNode* n) {
        float v[4] = {n->normal.x, n->normal.y, n->normal.z, n->dist};
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(v);
        for (size_t i = 0; i < sizeof v; i++)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        hash = (hash ^ (unsigned)n->isleaf) * 1099511628211ull;
        if (n->under) mix(n->under);
        if (n->over) mix(n->over);
    };
    mix(ta);
    EXPECT_EQ(Stats(ta).internal, 102);
    EXPECT_EQ(hash, 0x3009240efdd5c02full);
    delete ta;
    delete tb;
}
