// Tree merging: partition, union and intersection, checked against the
// boolean of the box solids they were made from, with the boundary polygons
// that travel with the leaves.
#include "tests/bsp/bsp_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

using namespace bspfixture;

namespace {

const float kCube = 20; // every tree here has its cells from [-20,20]^3

BSPNode* TreeOf(const std::vector<Box>& boxes, bool hole = false, int material = 1) {
    List<BrepFace*> faces;
    for (const Box& b : boxes)
        BoxFaces(faces, b, material, hole);
    BSPNode* t = BuildTree(faces, Box{float3(-15, -15, -15), float3(15, 15, 15)}, -kCube, kCube);
    FreeFaces(faces);
    return t;
}

// Area of the sides of box `of` that lie strictly inside box `in`.
double SidesInside(const Box& of, const Box& in) {
    double area = 0;
    for (int a = 0; a < 3; a++) {
        int b = (a + 1) % 3, c = (a + 2) % 3;
        for (float side : {of.lo[a], of.hi[a]}) {
            if (!(side > in.lo[a] && side < in.hi[a])) continue;
            double wb = std::min(of.hi[b], in.hi[b]) - std::max(of.lo[b], in.lo[b]);
            double wc = std::min(of.hi[c], in.hi[c]) - std::max(of.lo[c], in.lo[c]);
            if (wb > 0 && wc > 0) area += wb * wc;
        }
    }
    return area;
}

// Boxes on the quarter grid offset by an eighth, so that none of their
// sides is coplanar with those of RandomBoxes.
std::vector<Box> OffsetBoxes(std::mt19937& rng, int count, float lo, float hi) {
    std::vector<Box> boxes = RandomBoxes(rng, count, lo, hi);
    for (Box& b : boxes) {
        b.lo += float3(0.125f, 0.125f, 0.125f);
        b.hi += float3(0.125f, 0.125f, 0.125f);
    }
    return boxes;
}

// The area of the solid leaves' polygons by material.
void AreaByMaterial(const BSPNode* n, std::map<int, double>& out) {
    if (!n) return;
    for (int i = 0; i < n->brep.Num(); i++)
        out[n->brep[i]->Material()] += BrepFaceArea(n->brep[i]);
    AreaByMaterial(n->under, out);
    AreaByMaterial(n->over, out);
}

// A carve rebuilds only the sides of the leaves that reach into what it
// changed: the boundary is the one that rebuilding every side of every
// leaf gives, to the area of each material.
std::string SameAsFullRebuild(const BSPNode* t) {
    BSPNode* full = BSPCopy(t);
    BSPRebuildBrep(full, float3(-kCube, -kCube, -kCube), float3(kCube, kCube, kCube));
    std::map<int, double> area, fullarea;
    AreaByMaterial(t, area);
    AreaByMaterial(full, fullarea);
    delete full;
    std::ostringstream out;
    for (auto& m : fullarea)
        if (std::fabs(area[m.first] - m.second) > 1e-3 * (1 + m.second))
            out << "material " << m.first << ": " << area[m.first] << " against " << m.second
                << "\n";
    return out.str();
}

bool Contains(const BSPNode* tree, const BSPNode* node) {
    if (!tree) return false;
    return tree == node || Contains(tree->under, node) || Contains(tree->over, node);
}

} // namespace

TEST(BSPPartition, SplitsCellsAndPolygons) {
    std::mt19937 rng(11);
    std::vector<Box> boxes = RandomBoxes(rng, 6, -6, 6);
    std::vector<BoxOp> ops;
    for (const Box& b : boxes)
        ops.push_back({b, true});
    // A plane that misses the root cell gives the whole tree on one side.
    for (float dist : {-30.0f, 30.0f}) {
        BSPNode* t = TreeOf(boxes);
        BSPNode *u, *o;
        BSPPartition(t, float3(0, 0, 1), dist, &u, &o);
        EXPECT_EQ(dist > 0 ? o : u, t);
        EXPECT_EQ(dist > 0 ? u : o, nullptr);
        delete t;
    }
    // A plane through it: the halves tile the cell, keep the solid on their
    // side and share the boundary between them.
    BSPNode* t = TreeOf(boxes);
    TreeStats whole = Stats(t);
    BSPNode *u, *o;
    const float3 n = normalize(float3(1, 2, 0.5f));
    BSPPartition(t, n, -0.3f, &u, &o);
    ASSERT_TRUE(u && o);
    TreeStats su = Stats(u), so = Stats(o);
    EXPECT_NEAR(su.leafvolume + so.leafvolume, whole.leafvolume, 1e-3 * whole.leafvolume);
    EXPECT_NEAR(su.solidvolume + so.solidvolume, whole.solidvolume, 1e-3 * whole.solidvolume);
    EXPECT_NEAR(su.polygonarea + so.polygonarea, whole.polygonarea, 1e-3 * whole.polygonarea);
    EXPECT_EQ(CheckBoundary(u, 0), "");
    EXPECT_EQ(CheckBoundary(o, 0), "");
    std::uniform_real_distribution<float> r(-8, 8);
    int bad = 0;
    for (int i = 0; i < 3000; i++) {
        float3 p(r(rng), r(rng), r(rng));
        if (NearBoxSide(ops, p, 1e-3f) || std::fabs(dot(n, p) - 0.3f) < 1e-3f) continue;
        const BSPNode* half = dot(n, p) - 0.3f > 0 ? o : u;
        if (TreeSolidAt(half, p) != SolidAt(ops, p)) bad++;
    }
    EXPECT_EQ(bad, 0);
    delete u;
    delete o;
}

TEST(BSPMerge, LeavesAndNullTrees) {
    std::vector<Box> boxes{{float3(-2, -2, -2), float3(2, 2, 2)}};
    // Union with an empty leaf and intersection with a solid leaf give the
    // tree itself; null stands for no tree.
    BSPNode* t = TreeOf(boxes);
    EXPECT_EQ(BSPUnion(Leaf(OVER, ConvexCube(-kCube, kCube)), t), t);
    EXPECT_EQ(BSPUnion(nullptr, t), t);
    EXPECT_EQ(BSPUnion(t, nullptr), t);
    EXPECT_EQ(BSPIntersect(nullptr, t), t);
    EXPECT_EQ(BSPIntersect(t, nullptr), t);
    const double area = Stats(t).polygonarea;
    // The solid leaf's polygons survive only where they lie in the solid.
    BSPNode* leaf = Leaf(UNDER, ConvexCube(-kCube, kCube));
    BrepFace* inside = new BrepFace(float3(0, 0, 1), 0, 5);
    BrepFace* outside = new BrepFace(float3(0, 0, 1), -5, 6);
    for (float3 c : {float3(-1, -1, 0), float3(1, -1, 0), float3(1, 1, 0), float3(-1, 1, 0)}) {
        inside->vertex.Add(c);
        outside->vertex.Add(c + float3(0, 0, 5));
    }
    leaf->brep.Add(inside);
    leaf->brep.Add(outside);
    EXPECT_EQ(BSPIntersect(leaf, t), t);
    TreeStats s = Stats(t);
    EXPECT_NEAR(s.polygonarea, area + 4, 1e-4);
    int found = 0;
    ForEachLeaf(t, [&](BSPNode* l) {
        for (int i = 0; i < l->brep.Num(); i++)
            found += l->brep[i]->Material() == 5;
    });
    EXPECT_GE(found, 1);
    // The other way round: the tree's polygons are filed into the leaf.
    BSPNode* solid = Leaf(UNDER, ConvexCube(-kCube, kCube));
    BSPNode* r = BSPIntersect(t, solid);
    EXPECT_EQ(r, t);
    EXPECT_NEAR(Stats(r).polygonarea, area + 4, 1e-4);
    // Union with a solid leaf is the leaf; intersection with an empty one too.
    BSPNode* all = Leaf(UNDER, ConvexCube(-kCube, kCube));
    EXPECT_EQ(BSPUnion(r, all), all);
    BSPNode* none = Leaf(OVER, ConvexCube(-kCube, kCube));
    EXPECT_EQ(BSPIntersect(all, none), none);
    delete none;
}

TEST(BSPMerge, HolesInEmptySpaceAndInsideSolid) {
    std::vector<Box> level{{float3(-6, -6, -6), float3(0, 6, 6)}};
    // A hole wholly in empty space changes nothing.
    {
        BSPNode* t = TreeOf(level);
        TreeStats before = Stats(t);
        BSPNode* hole = TreeOf({{float3(3, 3, 3), float3(5, 5, 5)}}, true, 2);
        t = BSPIntersect(hole, t);
        TreeStats after = Stats(t);
        EXPECT_NEAR(after.solidvolume, before.solidvolume, 1e-2);
        EXPECT_NEAR(after.polygonarea, before.polygonarea, 1e-3);
        EXPECT_EQ(CheckBoundary(t, 0.01f), "");
        delete t;
    }
    // A hole wholly inside solid makes a closed cavity walled by the hole's
    // own polygons, facing into it.
    {
        BSPNode* t = TreeOf(level);
        TreeStats before = Stats(t);
        Box cavity{float3(-4, -1, -2), float3(-1, 2, 1)};
        BSPNode* hole = TreeOf({cavity}, true, 2);
        t = BSPIntersect(hole, t);
        TreeStats after = Stats(t);
        EXPECT_NEAR(after.solidvolume, before.solidvolume - cavity.Volume(), 1e-2);
        EXPECT_NEAR(after.polygonarea, before.polygonarea + cavity.Area(), 1e-3);
        EXPECT_EQ(CheckBoundary(t, 0.01f), "");
        double walls = 0;
        ForEachLeaf(t, [&](BSPNode* l) {
            for (int i = 0; i < l->brep.Num(); i++)
                if (l->brep[i]->Material() == 2) {
                    walls += BrepFaceArea(l->brep[i]);
                    EXPECT_TRUE(cavity.Contains(Centroid(l->brep[i]) + l->brep[i]->normal * 0.01f));
                }
        });
        EXPECT_NEAR(walls, cavity.Area(), 1e-3);
        delete t;
    }
}

TEST(BSPMerge, RandomIntersectionsClassifyAndKeepTheirBoundary) {
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<Box> boxes = RandomBoxes(rng, 3 + seed % 6, -7, 7);
        std::vector<BoxOp> ops;
        double area = 0;
        for (const Box& b : boxes) {
            ops.push_back({b, true});
            area += b.Area();
        }
        BSPNode* t = TreeOf(boxes);
        std::vector<Box> holes = OffsetBoxes(rng, 4, -7, 7);
        for (size_t k = 0; k < holes.size(); k++) {
            // The first carve's boundary is known exactly: the solid's sides
            // outside the hole and the hole's sides inside the solid.
            if (k == 0) {
                for (const Box& b : boxes)
                    area += SidesInside(holes[0], b) - SidesInside(b, holes[0]);
            }
            t = BSPIntersect(TreeOf({holes[k]}, true, 2), t);
            ops.push_back({holes[k], false});
            EXPECT_EQ(Disagreements(t, ops, -9, 9, 2000, seed * 10 + k), 0) << "carve " << k;
            EXPECT_EQ(CheckBoundary(t, 0.01f), "") << "carve " << k;
            if (k == 0) {
                EXPECT_NEAR(Stats(t).polygonarea, area, 1e-3 * area);
            }
        }
        delete t;
    }
}

// One tree with several holes carves them all, each wall once; one with
// planes but no hole changes nothing.
TEST(BSPMerge, IntersectionWithManyHolesOrNone) {
    for (unsigned seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(50 + seed);
        std::vector<Box> boxes = RandomBoxes(rng, 4, -7, 7);
        std::vector<BoxOp> ops;
        for (const Box& b : boxes)
            ops.push_back({b, true});
        BSPNode* t = TreeOf(boxes);
        const double solid = Stats(t).solidvolume;
        const int polygons = Stats(t).polygons;
        std::vector<Box> holes = OffsetBoxes(rng, 1 + seed % 4, -7, 7);
        BSPNode* a = TreeOf(holes, true, 2);
        if (seed % 4 == 0) {
            // Every leaf solid and no polygons: nothing changes.
            ForEachLeaf(a, [](BSPNode* l) {
                l->isleaf = UNDER;
                for (int i = 0; i < l->brep.Num(); i++)
                    delete l->brep[i];
                l->brep.SetNum(0);
            });
            holes.clear();
        }
        for (const Box& h : holes)
            ops.push_back({h, false});
        t = BSPIntersect(a, t);
        EXPECT_EQ(Disagreements(t, ops, -9, 9, 4000, seed), 0);
        EXPECT_EQ(CheckBoundary(t, 0.01f), "");
        EXPECT_NEAR(Stats(t).leafvolume, 8.0 * kCube * kCube * kCube, 0.05);
        if (holes.empty()) {
            EXPECT_NEAR(Stats(t).solidvolume, solid, 1e-2);
            EXPECT_EQ(Stats(t).polygons, polygons);
        }
        delete t;
    }
}

TEST(BSPMerge, RandomUnionsClassifyAndKeepPolygonsOnTheirCells) {
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(100 + seed);
        std::vector<BoxOp> ops;
        BSPNode* t = nullptr;
        for (int k = 0; k < 3; k++) {
            std::vector<Box> boxes =
                k == 1 ? OffsetBoxes(rng, 3, -7, 7) : RandomBoxes(rng, 3, -7, 7);
            for (const Box& b : boxes)
                ops.push_back({b, true});
            // As the level loader adds brushes: the new tree goes first.
            t = BSPUnion(TreeOf(boxes), t);
            EXPECT_EQ(Disagreements(t, ops, -9, 9, 2000, seed * 10 + k), 0) << "union " << k;
            EXPECT_EQ(CheckBoundary(t, 0), "") << "union " << k;
        }
        delete t;
    }
}

TEST(BSPMerge, CarvingWithScaledMovedCutters) {
    // Cutters made as the carving command makes them: a box cut by random
    // planes, turned inside out, compiled in [-1,1]^3 with cells from a
    // large cube, then copied, scaled and moved into place. The level is a
    // room with boxes in it, so that its walls are solid cells larger than
    // a small cutter's cube.
    std::mt19937 rng(21);
    Box shell{float3(-12, -12, -12), float3(12, 12, 12)}, room{float3(-8, -8, -8), float3(8, 8, 8)};
    std::vector<BoxOp> ops{{shell, true}, {room, false}};
    List<BrepFace*> faces;
    BoxFaces(faces, shell, 1);
    BoxFaces(faces, room, 1, true);
    for (const Box& b : RandomBoxes(rng, 8, -6, 6)) {
        BoxFaces(faces, b, 1);
        ops.push_back({b, true});
    }
    BSPNode* t = BuildTree(faces, Box{float3(-15, -15, -15), float3(15, 15, 15)}, -kCube, kCube);
    FreeFaces(faces);
    struct Cut {
        std::vector<Plane> planes; // in world space
    };
    std::vector<Cut> cuts;
    // Half of the cutters are so small that their cube (half-size 30.51 times
    // the scale) ends well inside the level's cell cube.
    std::uniform_real_distribution<float> u(-1, 1), pos(-5, 5), size(0.3f, 3);
    for (int k = 0; k < 8; k++) {
        Convex* s = ConvexCube(-0.5f, 0.5f);
        for (int i = 0; i < 8; i++) {
            float3 n(u(rng), u(rng), u(rng));
            if (magnitude(n) < 0.1f) continue;
            Convex* c = ConvexCrop(s, Plane(normalize(n), -(0.25f + 0.2f * (u(rng) + 1))));
            delete s;
            s = c;
        }
        for (int i = 0; i < s->vertices.num; i++)
            s->vertices[i] = -s->vertices[i];
        for (int i = 0; i < s->Planes().num; i++)
            s->Planes()[i].dist = -s->Planes()[i].dist;
        List<BrepFace*> polys;
        ConvexFaces(s, polys);
        BSPNode* shape = BSPCompile(polys, ConvexCube(-1, 1), UNDER);
        BSPAssignCells(shape, ConvexCube(-30.51f, 30.51f));
        BSPExtractBrep(shape, polys);
        FreeFaces(polys);
        float scale = k % 2 ? 0.3f + 0.05f * k : size(rng);
        float3 at(pos(rng), pos(rng), pos(rng));
        at[k % 3] = k % 2 ? 8 : -8; // on a wall of the room
        Cut cut;
        for (int i = 0; i < s->Planes().num; i++) {
            // The shape's empty inside is over every one of these planes.
            Plane p = s->Planes()[i];
            cut.planes.push_back(Plane(p.normal, p.dist * scale - dot(p.normal, at)));
        }
        delete s;
        BSPNode* c = BSPCopy(shape);
        delete shape;
        BSPScale(c, scale);
        BSPTranslate(c, at);
        t = BSPIntersect(c, t);
        cuts.push_back(cut);
        int bad = 0;
        std::uniform_real_distribution<float> p(-13, 13);
        for (int i = 0; i < 4000; i++) {
            float3 q(p(rng), p(rng), p(rng));
            if (NearBoxSide(ops, q, 1e-3f)) continue;
            bool solid = SolidAt(ops, q), near = false;
            for (const Cut& cc : cuts) {
                bool inside = true;
                for (const Plane& pl : cc.planes) {
                    float d = dot(pl.normal, q) + pl.dist;
                    if (std::fabs(d) < 1e-3f) near = true;
                    if (d < 0) inside = false;
                }
                if (inside) solid = false;
            }
            if (!near && TreeSolidAt(t, q) != solid) bad++;
        }
        EXPECT_EQ(bad, 0) << "cut " << k;
        EXPECT_EQ(CheckBoundary(t, 0), "") << "cut " << k;
        EXPECT_EQ(SameAsFullRebuild(t), "") << "cut " << k;
        // The cells still tile the level's cube.
        EXPECT_NEAR(Stats(t).leafvolume, 8.0 * kCube * kCube * kCube, 0.05) << "cut " << k;
    }
    delete t;
}

#if TESSEL_CSG
TEST(BSPMerge, AllowSwapDescendsTheFirstTree) {
    std::vector<Box> level{{float3(-6, -6, -6), float3(6, 6, 6)}};
    Box hollow{float3(2, 2, 2), float3(3, 3, 3)};
    for (int swap : {0, 1}) {
        bspmergeallowswap = swap;
        BSPNode* a = TreeOf(level);
        // b's root cell lies wholly on one side of a's root plane.
        List<BrepFace*> faces;
        BoxFaces(faces, hollow, 2, true);
        BSPNode* b =
            BuildTree(faces, Box{float3(1.5f, 1.5f, 1.5f), float3(3.5f, 3.5f, 3.5f)}, 1, 4);
        FreeFaces(faces);
        BSPNode* r = BSPIntersect(a, b);
        EXPECT_EQ(r, swap ? a : b);
        if (swap) {
            EXPECT_TRUE(Contains(r, b));
        }
        std::vector<BoxOp> ops{{level[0], true}, {hollow, false}};
        EXPECT_EQ(Disagreements(r, ops, -9, 9, 2000, 3), 0);
        // Either way the result's cells tile b's cell, the place it fills.
        EXPECT_NEAR(Stats(r).leafvolume, 27, 1e-3);
        delete r;
    }
    bspmergeallowswap = 0;
}
#endif

namespace {

bool SameBits(const void* a, const void* b, size_t n) {
    return n == 0 || std::memcmp(a, b, n) == 0;
}

bool SameCell(const Convex* a, const Convex* b) {
    return a->vertices.num == b->vertices.num && a->Edges().num == b->Edges().num &&
           a->Planes().num == b->Planes().num &&
           SameBits(a->vertices.element, b->vertices.element, a->vertices.num * sizeof(float3)) &&
           SameBits(a->Edges().element, b->Edges().element, a->Edges().num * sizeof(HalfEdge)) &&
           SameBits(a->Planes().element, b->Planes().element, a->Planes().num * sizeof(Plane));
}

// The same planes, leaf kinds and polygons bit for bit, and the same cells
// on the solid leaves; empty when so, else where they first differ.
std::string Difference(const BSPNode* a, const BSPNode* b, const std::string& at = "root") {
    if (!a || !b) return a == b ? "" : at + ": missing";
    if (a->isleaf != b->isleaf || !SameBits(&a->normal, &b->normal, sizeof(float3)) ||
        !SameBits(&a->dist, &b->dist, sizeof(float)))
        return at + ": node";
    if (a->brep.Num() != b->brep.Num()) return at + ": polygon count";
    for (int i = 0; i < a->brep.Num(); i++) {
        const BrepFace *f = a->brep[i], *g = b->brep[i];
        if (f->vertex.num != g->vertex.num || f->Material() != g->Material() ||
            !SameBits(f->vertex.element, g->vertex.element, f->vertex.num * sizeof(float3)) ||
            !SameBits(&f->Surface().ugradient, &g->Surface().ugradient, sizeof(float3)) ||
            !SameBits(&f->Surface().vgradient, &g->Surface().vgradient, sizeof(float3)) ||
            !SameBits(&f->Surface().uvoffset, &g->Surface().uvoffset, sizeof(float3)))
            return at + ": polygon";
    }
    if (a->isleaf == UNDER && (!a->cell || !b->cell || !SameCell(a->cell, b->cell)))
        return at + ": solid cell";
    const std::string under = Difference(a->under, b->under, at + "u");
    return under.empty() ? Difference(a->over, b->over, at + "o") : under;
}

// Cells on the root and the solid leaves only.
bool Lean(const BSPNode* n, bool root = true) {
    if (!n) return true;
    if (n->isleaf == UNDER) return n->cell != nullptr;
    if (!root && n->cell) return false;
    return Lean(n->under, false) && Lean(n->over, false);
}

void MakeLean(BSPNode* t) {
    BSPDropSpareCells(t->under);
    BSPDropSpareCells(t->over);
}

} // namespace

// A level keeps cells on its root and solid leaves only; carved, merged or
// extracted it becomes the same tree, bit for bit, as one with every cell.
TEST(BSPMerge, LeanTreesMergeAsTreesWithEveryCell) {
    for (unsigned seed = 1; seed <= 6; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(300 + seed);
        std::vector<Box> boxes = RandomBoxes(rng, 3 + seed % 4, -7, 7);
        BSPNode* full = TreeOf(boxes);
        BSPNode* lean = BSPCopy(full);
        MakeLean(lean);
        ASSERT_TRUE(Lean(lean));
        EXPECT_GT(Stats(lean).cellless, Stats(lean).solid);
        EXPECT_NEAR(Stats(lean).leafvolume, 8.0 * kCube * kCube * kCube, 0.05);
        std::vector<Box> holes = OffsetBoxes(rng, 4, -7, 7);
        for (size_t k = 0; k < holes.size(); k++) {
#if TESSEL_CSG
            bspmergeallowswap = k == 3; // the merge that descends both trees
#endif
            full = BSPIntersect(TreeOf({holes[k]}, true, 2), full);
            lean = BSPIntersect(TreeOf({holes[k]}, true, 2), lean);
            EXPECT_EQ(Difference(full, lean), "") << "carve " << k;
            if (k < 3) {
                EXPECT_TRUE(Lean(lean)) << "carve " << k;
            }
            EXPECT_EQ(CheckBoundary(lean, 0.01f), "") << "carve " << k;
        }
#if TESSEL_CSG
        bspmergeallowswap = 0;
#endif
        std::vector<Box> more = OffsetBoxes(rng, 2, -7, 7);
        MakeLean(lean);
        full = BSPUnion(TreeOf(more), full);
        lean = BSPUnion(TreeOf(more), lean);
        EXPECT_EQ(Difference(full, lean), "") << "union";
        EXPECT_NEAR(Stats(lean).leafvolume, 8.0 * kCube * kCube * kCube, 0.05);
        // Extraction from the empty cells of each.
        MakeLean(lean);
        for (BSPNode* t : {full, lean})
            ForEachLeaf(t, [](BSPNode* l) {
                for (int i = l->brep.Num() - 1; i >= 0; i--)
                    delete l->brep[i];
                l->brep.SetNum(0);
            });
        List<BrepFace*> none;
        BSPExtractBrep(full, none);
        BSPExtractBrep(lean, none);
        EXPECT_EQ(Difference(full, lean), "") << "extraction";
        delete full;
        delete lean;
    }
}

// A carve whose holes' box reaches a node of two solid leaves but no hole
// does leaves that node one solid leaf; in a lean tree it is given the
// region its way down gives it, the cell a tree with every cell keeps.
TEST(BSPMerge, LeanNodeJoinedIntoASolidLeafGetsItsRegion) {
    // All solid: a nest of planes down to a node of two solid leaves in
    // 1 < x < 3, 0 < y < 5, -5 < z < 5.
    const struct {
        float3 normal;
        float dist;
        bool solidunder; // the solid leaf on the under side, the nest over
    } nest[] = {{float3(1, 0, 0), -1, true},    {float3(1, 0, 0), -3, false},
                {float3(0, 1, 0), 0, true},     {float3(0, 1, 0), -5, false},
                {float3(0, 0, 1), -5, false},   {float3(0, 0, -1), -5, false},
                {float3(0, 1, 0), -2.5f, false}};
    BSPNode* full = nullptr;
    BSPNode** at = &full;
    for (const auto& n : nest) {
        BSPNode* node = *at = new BSPNode(n.normal, n.dist);
        BSPNode* solid = new BSPNode();
        solid->isleaf = UNDER;
        (n.solidunder ? node->under : node->over) = solid;
        at = n.solidunder ? &node->over : &node->under;
    }
    BSPNode* halves = *at = new BSPNode();
    halves->isleaf = UNDER; // the other half
    BSPAssignCells(full, ConvexCube(-kCube, kCube));
    BSPNode* lean = BSPCopy(full);
    MakeLean(lean);
    // Two holes far apart, one on each side of the carving tree's root: the
    // box around them reaches the two halves, which lie out of both.
    const Box hole1{float3(-6, -11, -11), float3(-5, -10, -10)};
    const Box hole2{float3(5, 10, 10), float3(6, 11, 11)};
    auto shape = [&] {
        BSPNode* a = new BSPNode(float3(1, 0, 0), 0);
        a->under = TreeOf({hole1}, true, 2);
        a->over = TreeOf({hole2}, true, 2);
        BSPAssignCells(a, ConvexCube(-kCube, kCube));
        return a;
    };
    full = BSPIntersect(shape(), full);
    lean = BSPIntersect(shape(), lean);
    const BSPNode* joined = lean;
    for (const auto& n : nest)
        if (joined && !joined->isleaf) joined = n.solidunder ? joined->over : joined->under;
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->isleaf, UNDER);
    ASSERT_TRUE(joined->cell);
    // The halves joined, and then the nodes above them in z, whose other
    // sides were solid: 1 < x < 3, 0 < y < 5 through the whole cube.
    EXPECT_NEAR(ConvexVolume(joined->cell), 2 * 5 * 2 * kCube, 1e-3);
    EXPECT_EQ(Difference(full, lean), "");
    EXPECT_TRUE(Lean(lean));
    EXPECT_EQ(CheckBoundary(lean, 0.01f), "");
    delete full;
    delete lean;
}
