// Cells and boundary polygons of trees, and the whole-tree transforms.
#include "tests/bsp/bsp_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bspfixture;

namespace {

// Owns the faces in the list and frees them when the scope ends, including when a failed ASSERT
// returns early. Trees are built from the list but do not take it over, so tests can still read
// the source faces after building.
struct Faces {
    List<BrepFace*> list;
    ~Faces() { FreeFaces(list); }
};

// The loops of the box faces, as vertex indices of the box numbering.
const int kBoxLoops[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                             {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};

// A node on z = 0 with two solid leaves, to see where polygons go.
BSPNode* ZSplit() {
    // A point p is under the plane when dot(normal, p) + dist is negative, so under is z < 0 here
    // and over is z > 0.
    BSPNode* n = new BSPNode(float3(0, 0, 1), 0);
    // Both sides are solid so that both keep the polygons they receive. An OVER leaf would drop
    // its share and the counts could not show where it went.
    n->under = Leaf(UNDER);
    n->over = Leaf(UNDER);
    return n;
}

// Makes a square of half side s, so its area is 4 * s * s. The caller must pass a centre on the
// plane, with dot(n, centre) + d equal to 0, because the corners are built from the centre and d
// is stored unchecked.
BrepFace* Square(const float3& n, float d, const float3& centre, float s) {
    // Two in-plane axes that make the corners counter-clockwise about n.
    float3 a = std::fabs(n.x) > 0.5f ? float3(0, 1, 0) : float3(1, 0, 0);
    // The helper axis a must not be parallel to n, or the cross product would be zero and could
    // not be normalized; hence the switch to y when n leans towards x. For n = (0, 0, 1), a is x,
    // u becomes (0, -1, 0) and v becomes (1, 0, 0), and cross(u, v) gives n again. That is what
    // makes the corner order below counter-clockwise.
    float3 u = normalize(cross(a, n)), v = cross(n, u);
    BrepFace* f = new BrepFace(n, d, 0);
    f->vertex.Add(centre - u * s - v * s);
    f->vertex.Add(centre + u * s - v * s);
    f->vertex.Add(centre + u * s + v * s);
    f->vertex.Add(centre - u * s + v * s);
    return f;
}

} // namespace

// Compares both face lists of one box side by side. The half extents 1, 2 and 3 differ, so a
// mix-up of axes shows up in the corner positions.
TEST(ConvexFaces, BoxOutwardAndInward) {
    Box b{float3(-1, -2, -3), float3(1, 2, 3)};
    Convex* c = ConvexBox(b.lo, b.hi);
    List<BrepFace*> out, in;
    ConvexFaces(c, out);
    ConvexFacesInward(c, in);
    ASSERT_EQ(out.num, 6);
    ASSERT_EQ(in.num, 6);
    for (int f = 0; f < 6; f++) {
        // Outward: face order, the face's plane, its loop in order.
        EXPECT_EQ(out[f]->normal, c->Planes()[f].normal);
        EXPECT_EQ(out[f]->dist, c->Planes()[f].dist);
        ASSERT_EQ(out[f]->vertex.num, 4);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(out[f]->vertex[k], BoxCorner(b, kBoxLoops[f][k]));
        EXPECT_EQ(out[f]->Material(), 0);
        EXPECT_EQ(out[f]->Surface().ugradient, float3());
        EXPECT_GT(BrepFaceArea(out[f]), 0);
        // Inward: last face first, flipped plane, loop reversed.
        const BrepFace* g = in[5 - f];
        // Negating normal and dist together keeps the same set of points and only swaps the sides.
        // Negating one alone would move the plane to the other side of the origin.
        EXPECT_EQ(g->normal, -c->Planes()[f].normal);
        EXPECT_EQ(g->dist, -c->Planes()[f].dist);
        ASSERT_EQ(g->vertex.num, 4);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(g->vertex[k], BoxCorner(b, kBoxLoops[f][3 - k]));
        EXPECT_FLOAT_EQ(BrepFaceArea(g), BrepFaceArea(out[f]));
    }
    // The faces belong to the caller, separately from the convex, so both lists are freed here as
    // well as c.
    FreeFaces(out);
    FreeFaces(in);
    delete c;
}

TEST(BSPFacePush, WhereAPolygonGoes) {
    struct Case {
        const char* what;
        float3 normal;
        // Offset in dot(normal, p) + dist = 0, so dist 1 with normal +z means the plane z = -1. It
        // has to agree with centre, which Square does not check.
        float dist;
        float3 centre;
        int under, over; // polygons expected on each side
    } cases[] = {
        {"coplanar, facing with the plane", float3(0, 0, 1), 0, float3(), 1, 0},
        {"coplanar, facing against it", float3(0, 0, -1), 0, float3(), 0, 1},
        {"below", float3(0, 0, 1), 1, float3(0, 0, -1), 1, 0},
        {"above", float3(0, 0, 1), -1, float3(0, 0, 1), 0, 1},
        {"across", float3(1, 0, 0), 0, float3(), 1, 1},
    };
    for (const Case& c : cases) {
        BSPNode* n = ZSplit();
        BrepFace* f = Square(c.normal, c.dist, c.centre, 1);
        // Measured before the push, because the tree takes the polygon over. The test does not
        // touch f afterwards: in the "across" case it ends up as two polygons.
        float area = BrepFaceArea(f);
        BSPFacePush(n, f);
        EXPECT_EQ(n->under->brep.Num(), c.under) << c.what;
        EXPECT_EQ(n->over->brep.Num(), c.over) << c.what;
        float total = 0;
        // Counts alone would miss a badly cut piece, so the areas are summed too. The "across"
        // square has area 4 and z = 0 halves it, so the two leaves must hold 2 + 2.
        for (BSPNode* leaf : {n->under, n->over})
            for (int i = 0; i < leaf->brep.Num(); i++)
                total += BrepFaceArea(leaf->brep[i]);
        EXPECT_FLOAT_EQ(total, area) << c.what;
        delete n;
    }
    // An empty leaf swallows what reaches it.
    BSPNode* n = ZSplit();
    // The node owns its children, so the old leaf is deleted before the pointer is overwritten.
    delete n->over;
    n->over = Leaf(OVER);
    // The upright square straddles z = 0. Its lower half stays in the solid leaf and its upper
    // half disappears in the empty one.
    BSPFacePush(n, Square(float3(1, 0, 0), 0, float3(), 1));
    EXPECT_EQ(n->under->brep.Num(), 1);
    EXPECT_EQ(n->over->brep.Num(), 0);
    delete n;
}

// Gives each side its own material and texture mapping, then checks that the boundary polygons
// found in the leaves carry those of the side they lie on.
TEST(BSPExtractBrep, BoxInsideACubeHasExactlyItsSixSides) {
    Faces f;
    // The extents are 3, 2.5 and 2, which gives a volume of 15 and a surface of 2 * (7.5 + 6 + 5)
    // = 37.
    Box b{float3(-1, -1.5f, -0.5f), float3(2, 1, 1.5f)};
    BoxFaces(f.list, b);
    for (int i = 0; i < 6; i++) {
        f.list[i]->SetMaterial(10 + i);
        BrepSurface surface = f.list[i]->Surface();
        surface.ugradient = float3(0.5f, 0, (float)i);
        surface.vgradient = float3(0, 0.25f, 1);
        surface.uvoffset = float3((float)i, 2, 0);
        f.list[i]->SetSurface(surface);
    }
    BSPNode* t = BuildTree(f.list, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -10, 10);
    TreeStats s = Stats(t);
    // Compares total area rather than a polygon count, so a side may be split among several leaves
    // as long as nothing is lost or doubled.
    EXPECT_NEAR(s.polygonarea, b.Area(), 1e-4);
    EXPECT_NEAR(s.solidvolume, b.Volume(), 1e-4);
    EXPECT_EQ(CheckBoundary(t, 0.01f), "");
    ForEachLeaf(t, [&](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++) {
            const BrepFace* p = leaf->brep[i];
            int side = -1;
            for (int k = 0; k < 6; k++)
                if (f.list[k]->normal == p->normal && f.list[k]->dist == p->dist) side = k;
            // A failed ASSERT leaves only the lambda, for this leaf. That is enough to keep side =
            // -1 from being used as an index below.
            ASSERT_GE(side, 0) << "polygon off the box";
            EXPECT_EQ(p->Material(), 10 + side);
            EXPECT_EQ(p->Surface().ugradient, f.list[side]->Surface().ugradient);
            EXPECT_EQ(p->Surface().vgradient, f.list[side]->Surface().vgradient);
            EXPECT_EQ(p->Surface().uvoffset, f.list[side]->Surface().uvoffset);
        }
    });
    delete t;
}

TEST(BSPExtractBrep, WhichSourcesGiveTheirMaterial) {
    // One solid box; its top is the boundary polygon under test.
    Faces f;
    Box b{float3(-1, -1, -1), float3(1, 1, 1)};
    BoxFaces(f.list, b, 0);
    BSPNode* t = BuildTree(f.list, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -10, 10);
    struct Case {
        const char* what;
        float3 normal;
        float3 centre;
        // Half the side length, as Square takes it. The third case spans 0.7 to 0.9 in x and y, so
        // it lies on the box top but misses the top's centre at (0, 0, 1).
        float size;
        int material; // expected on the top polygon
    } cases[] = {
        {"in the plane, covering the centre", float3(0, 0, 1), float3(0, 0, 1), 0.5f, 7},
        {"in the plane, facing the other way", float3(0, 0, -1), float3(0, 0, 1), 0.5f, 0},
        {"in the plane, beside the centre", float3(0, 0, 1), float3(0.8f, 0.8f, 1), 0.1f, 0},
        {"parallel, a millimetre off", float3(0, 0, 1), float3(0, 0, 1.001f), 2, 0},
        {"tilted by 20 degrees", normalize(float3(0, std::sin(0.35f), std::cos(0.35f))),
         float3(0, 0, 1), 2, 0},
    };
    for (const Case& c : cases) {
        Faces sources;
        // Deriving dist from the centre puts the centre on the plane for the tilted normal as
        // well. That source does cover the top's centre, so only its angle can rule it out.
        sources.list.Add(Square(c.normal, -dot(c.normal, c.centre), c.centre, c.size));
        sources.list[0]->SetMaterial(7);
        // Rebuild the boundary so that every case starts from material 0.
        ForEachLeaf(t, [](BSPNode* leaf) {
            for (int i = 0; i < leaf->brep.Num(); i++)
                delete leaf->brep[i];
            // The count is reset after the deletes so that the leaf keeps no dangling pointers.
            // Extraction adds to what a leaf already holds.
            leaf->brep.SetNum(0);
        });
        BSPExtractBrep(t, sources.list);
        // The starting value -1 is not an expected material, so it cannot pass for a match if no
        // top polygon is found.
        int top = 0, material = -1;
        ForEachLeaf(t, [&](BSPNode* leaf) {
            for (int i = 0; i < leaf->brep.Num(); i++)
                if (leaf->brep[i]->normal == float3(0, 0, 1)) {
                    top++;
                    material = leaf->brep[i]->Material();
                }
        });
        ASSERT_EQ(top, 1) << c.what;
        EXPECT_EQ(material, c.material) << c.what;
    }
    // Of two qualifying sources the later one wins.
    Faces two;
    // Both squares lie in the plane z = 1, face up and cover the top's centre, so only their order
    // in the list can decide between them.
    two.list.Add(Square(float3(0, 0, 1), -1, float3(0, 0, 1), 0.5f));
    two.list.Add(Square(float3(0, 0, 1), -1, float3(0, 0, 1), 0.7f));
    two.list[0]->SetMaterial(3);
    two.list[1]->SetMaterial(4);
    // This time the polygons of the last case stay in the leaves. With their material at 0, a 4 on
    // them can only come from the next extraction.
    ForEachLeaf(t, [](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++)
            leaf->brep[i]->SetMaterial(0);
    });
    BSPExtractBrep(t, two.list); // adds a second set of polygons; all get 4 on top
    ForEachLeaf(t, [&](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++)
            if (leaf->brep[i]->normal == float3(0, 0, 1)) {
                EXPECT_EQ(leaf->brep[i]->Material(), 4);
            }
    });
    delete t;
}

TEST(BSPAssignCells, CellsFollowThePlanes) {
    Faces f;
    std::mt19937 rng(5);
    for (const Box& b : RandomBoxes(rng, 6, -4, 4))
        BoxFaces(f.list, b);
    BSPNode* t = BSPCompile(f.list, ConvexCube(-5, 5), UNDER);
    Convex* first = t->cell;
    // The tree already has cells from the cube of -5 to 5. The larger cube makes the replacement
    // visible in the volumes as well as in the root's pointer.
    BSPAssignCells(t, ConvexCube(-30, 30)); // replaces every cell
    EXPECT_NE(t->cell, first);
    TreeStats s = Stats(t);
    EXPECT_EQ(s.cellless, 0);
    // The leaf cells must fill the root cube without gaps or overlaps, and 60 * 60 * 60 is 216000,
    // so a tolerance of 1 is tight.
    EXPECT_NEAR(s.leafvolume, 60.0 * 60 * 60, 1);
    // A child's cell is the parent's cropped by the parent's plane: every
    // vertex of the under cell is under or on the plane.
    std::function<void(const BSPNode*)> check = [&](const BSPNode* n) {
        if (n->isleaf) return;
        for (int i = 0; i < n->under->cell->vertices.num; i++)
            EXPECT_LE(dot(n->normal, n->under->cell->vertices[i]) + n->dist, 1e-4f);
        for (int i = 0; i < n->over->cell->vertices.num; i++)
            EXPECT_GE(dot(n->normal, n->over->cell->vertices[i]) + n->dist, -1e-4f);
        // The side checks above would also pass for cells that are too small. Requiring the
        // children's volumes to add up to the parent's rules that out; the tolerance is relative
        // because cells shrink with depth.
        EXPECT_NEAR(ConvexVolume(n->cell),
                    ConvexVolume(n->under->cell) + ConvexVolume(n->over->cell),
                    1e-3 * ConvexVolume(n->cell));
        check(n->under);
        check(n->over);
    };
    check(t);
    delete t;
}

TEST(BSPCopy, IsIndependentOfTheOriginal) {
    Faces f;
    std::mt19937 rng(9);
    for (const Box& b : RandomBoxes(rng, 5, -4, 4))
        BoxFaces(f.list, b, 2);
    BSPNode* t = BuildTree(f.list, Box{float3(-6, -6, -6), float3(6, 6, 6)}, -8, 8);
    // A mark on the original shows that the copy does not inherit it: the copy's root must read 0.
    t->searchmark = 5;
    BSPNode* c = BSPCopy(t);
    TreeStats st = Stats(t);
    delete t; // the copy must not share anything with it
    TreeStats sc = Stats(c);
    EXPECT_EQ(sc.internal, st.internal);
    EXPECT_EQ(sc.polygons, st.polygons);
    // Areas and volumes are compared exactly, without a tolerance, since the copy should hold the
    // same numbers and add them up in the same order.
    EXPECT_EQ(sc.polygonarea, st.polygonarea);
    EXPECT_EQ(sc.solidvolume, st.solidvolume);
    EXPECT_EQ(c->searchmark, 0);
    EXPECT_EQ(CheckBoundary(c, 0.01f), "");
    ForEachLeaf(c, [](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++)
            EXPECT_EQ(leaf->brep[i]->Material(), 2);
    });
    delete c;
    EXPECT_EQ(BSPCopy(nullptr), nullptr);
}

// Walks the original and the transformed copy in step, comparing planes, cells and polygons, and
// then compares solidity at random points.
TEST(BSPTransform, ScaleThenTranslateMapsEveryPoint) {
    Faces f;
    std::mt19937 rng(3);
    std::vector<BoxOp> ops;
    for (const Box& b : RandomBoxes(rng, 6, -4, 4)) {
        BoxFaces(f.list, b, 1);
        ops.push_back({b, true});
    }
    for (int i = 0; i < f.list.num; i++) {
        BrepSurface surface = f.list[i]->Surface();
        surface.ugradient = float3(1, 0, 0);
        surface.uvoffset = float3(0.5f, 0, 0);
        f.list[i]->SetSurface(surface);
    }
    BSPNode* t = BuildTree(f.list, Box{float3(-6, -6, -6), float3(6, 6, 6)}, -8, 8);
    BSPNode* m = BSPCopy(t);
    const float3 move(3, -1, 0.5f);
    // The order matters for the map below: x = 1 goes to 2 and then to 5, while moving first would
    // give (1 + 3) * 2 = 8.
    BSPScale(m, 2);
    BSPTranslate(m, move);
    auto map = [&](const float3& p) { return p * 2 + move; };
    std::function<void(const BSPNode*, const BSPNode*)> same = [&](const BSPNode* a,
                                                                   const BSPNode* b) {
        ASSERT_EQ(a->isleaf, b->isleaf);
        // A point on a's plane maps onto b's plane.
        float3 onplane = a->normal * -a->dist;
        if (!a->isleaf) {
            // onplane is the plane's point nearest the origin, for a unit normal. Take normal x
            // and dist -1: the point x = 1 maps to x = 5, so the copy's dist must be 2 * -1 - 3 =
            // -5.
            EXPECT_NEAR(dot(b->normal, map(onplane)) + b->dist, 0, 1e-4);
        }
        ASSERT_EQ(a->cell->vertices.num, b->cell->vertices.num);
        for (int i = 0; i < a->cell->vertices.num; i++) {
            float3 v = map(a->cell->vertices[i]);
            EXPECT_NEAR(magnitude(v - b->cell->vertices[i]), 0, 1e-4);
        }
        // The cell stores planes as well as vertices, and both must be transformed. If the planes
        // stayed behind, moved vertices would end up outside them.
        for (int k = 0; k < b->cell->Planes().num; k++)
            for (int i = 0; i < b->cell->vertices.num; i++)
                EXPECT_LE(dot(b->cell->Planes()[k].normal, b->cell->vertices[i]) +
                              b->cell->Planes()[k].dist,
                          1e-3f);
        ASSERT_EQ(a->brep.Num(), b->brep.Num());
        for (int i = 0; i < a->brep.Num(); i++) {
            const BrepFace *fa = a->brep[i], *fb = b->brep[i];
            for (int j = 0; j < fa->vertex.num; j++) {
                EXPECT_NEAR(magnitude(map(fa->vertex[j]) - fb->vertex[j]), 0, 1e-4);
                EXPECT_NEAR(dot(fb->normal, fb->vertex[j]) + fb->dist, 0, 1e-4);
            }
            // The texture stays in world space.
            EXPECT_EQ(fa->Surface().ugradient, fb->Surface().ugradient);
            EXPECT_EQ(fa->Surface().uvoffset, fb->Surface().uvoffset);
        }
        if (!a->isleaf) {
            same(a->under, b->under);
            same(a->over, b->over);
        }
    };
    same(t, m);
    std::uniform_real_distribution<float> u(-7, 7);
    int bad = 0;
    for (int i = 0; i < 2000; i++) {
        float3 p(u(rng), u(rng), u(rng));
        // Points within 1e-3 of a box side are skipped, because rounding in the map may put them
        // on the other side of a plane without the transform being wrong.
        if (!NearBoxSide(ops, p, 1e-3f) && TreeSolidAt(t, p) != TreeSolidAt(m, map(p))) bad++;
    }
    EXPECT_EQ(bad, 0);
    delete t;
    delete m;
}

// The boundary rebuilt after a merge: a piece that its own leaf held no
// surface for takes the surface of a neighbour that holds one over its
// centre, not merely the nearest one in its plane.
TEST(BSPRebuildBrep, APieceTakesTheNeighbourSurfaceItLiesIn) {
    // Solid below z = 0, cut at x = 0 and x = 1 into leaves A, B and C.
    BSPNode* a = Leaf(UNDER);
    BSPNode* b = Leaf(UNDER);
    BSPNode* c = Leaf(UNDER);
    // Node takes the under child before the over child. A is therefore x < 0, B is 0 < x < 1 and C
    // is x > 1, all below z = 0, with the empty leaf above.
    BSPNode* t = Node(float3(0, 0, 1), 0,
                      Node(float3(1, 0, 0), 0, a, Node(float3(1, 0, 0), -1, b, c)), Leaf(OVER));
    BSPAssignCells(t, ConvexCube(-5, 5));
    // A holds nothing on its top; B a small surface of its own (the nearest
    // to A's top by centre); C one reaching over the whole top of A, its
    // centre far off.
    BrepFace* small = Square(float3(0, 0, 1), 0, float3(0.5f, 0, 0), 0.5f);
    small->SetMaterial(5);
    b->brep.Add(small);
    // Reaching out to x = 11 puts the centre at x = 3. A's top runs from x = -5 to 0 with its
    // centre at -2.5, so the small surface at 0.5 is 3 away and this one 5.5. If it ended at x =
    // 5, its centre would be 0, only 2.5 away, and a nearest-centre choice would pass the test
    // too.
    BrepFace* wide = new BrepFace(float3(0, 0, 1), 0, 4);
    for (const float3& p :
         {float3(-5, -5, 0), float3(11, -5, 0), float3(11, 5, 0), float3(-5, 5, 0)})
        wide->vertex.Add(p);
    BrepSurface surface = wide->Surface();
    surface.ugradient = float3(0.5f, 0, 0);
    surface.vgradient = float3(0, 0.5f, 0);
    surface.uvoffset = float3(0.25f, 0.75f, 0);
    wide->SetSurface(surface);
    c->brep.Add(wide);
    // Kept apart: the sources are replaced.
    const float3 u = wide->Surface().ugradient, offset = wide->Surface().uvoffset;

    // From here on small and wide must not be used, since the rebuild replaces the polygons in the
    // leaves. The bounds enclose the cell cube of -5 to 5.
    BSPRebuildBrep(t, float3(-6, -6, -6), float3(6, 6, 6));
    struct Expect {
        const char* leaf;
        BSPNode* node;
        // B expects 5 although the wide surface also covers the centre of its top: a leaf's own
        // surface comes before a neighbour's.
        int material;
    } expects[] = {{"A, from its neighbour C", a, 4}, {"B, its own", b, 5}, {"C, its own", c, 4}};
    for (const Expect& e : expects) {
        int tops = 0;
        for (int i = 0; i < e.node->brep.Num(); i++) {
            const BrepFace* f = e.node->brep[i];
            // Only the tops on z = 0 are under test; polygons facing other ways are passed over.
            if (f->normal != float3(0, 0, 1)) continue;
            tops++;
            EXPECT_EQ(f->Material(), e.material) << e.leaf;
            if (e.material == 4) {
                EXPECT_EQ(f->Surface().ugradient, u) << e.leaf;
                EXPECT_EQ(f->Surface().uvoffset, offset) << e.leaf;
            }
        }
        // One top per leaf shows that A gained a polygon and that B and C did not keep their old
        // one beside the new.
        EXPECT_EQ(tops, 1) << e.leaf;
    }
    delete t;
}
