// Bevel planes of the technical-test program, and that its console names
// exist in that program's state only.
#include "tests/bsp/bsp_fixture.h"

#include "bsp/area.h"
#include "console/zrconsole.h"

#include <gtest/gtest.h>

using namespace bspfixture;

#if TESSEL_BSP

namespace {

// Tetrahedron around c: no face looks along an axis.
void Tetrahedron(List<BrepFace*>& out, const float3& c, float r) {
    float3 v[4] = {c + float3(r, r, r), c + float3(r, -r, -r), c + float3(-r, r, -r),
                   c + float3(-r, -r, r)};
    const int tri[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    for (auto& t : tri) {
        float3 a = v[t[0]], b = v[t[1]], e = v[t[2]];
        float3 n = normalize(cross(b - a, e - b));
        if (dot(n, a - c) < 0) {
            n = -n;
            std::swap(b, e);
        }
        BrepFace* f = new BrepFace(n, -dot(n, a), 1);
        f->vertex.Add(a);
        f->vertex.Add(b);
        f->vertex.Add(e);
        out.Add(f);
    }
}

const float3 kDirections[6] = {float3(1, 0, 0),  float3(-1, 0, 0), float3(0, 1, 0),
                               float3(0, -1, 0), float3(0, 0, 1),  float3(0, 0, -1)};

} // namespace

TEST(BSPBevel, TetrahedronGetsAChainOfSixSupportPlanes) {
    List<BrepFace*> faces;
    Tetrahedron(faces, float3(1, 2, 3), 1);
    BSPNode* t = BuildTree(faces, Box{float3(-5, -5, -5), float3(8, 8, 8)}, -10, 10);
    // Find the one solid leaf.
    BSPNode* leaf = nullptr;
    ForEachLeaf(t, [&](BSPNode* l) {
        if (l->isleaf == UNDER) leaf = l;
    });
    ASSERT_TRUE(leaf);
    Convex* cell = leaf->cell;
    const int polygons = leaf->brep.Num();
    EXPECT_EQ(polygons, 4);
    BSPBevel(t);
    // The leaf became the first link of the chain and kept its cell.
    EXPECT_EQ(leaf->isleaf, 0);
    EXPECT_EQ(leaf->cell, cell);
    const BSPNode* n = leaf;
    for (int k = 0; k < 6; k++) {
        ASSERT_EQ(n->isleaf, 0) << k;
        EXPECT_EQ(n->normal, kDirections[k]);
        // The plane touches the cell from outside.
        float most = -1e30f;
        for (int i = 0; i < cell->vertices.num; i++)
            most = std::max(most, dot(n->normal, cell->vertices[i]) + n->dist);
        EXPECT_EQ(most, 0) << k;
        ASSERT_TRUE(n->over);
        EXPECT_EQ(n->over->isleaf, OVER);
        EXPECT_EQ(n->over->cell, nullptr);
        if (k) {
            EXPECT_EQ(n->cell, nullptr);
        }
        n = n->under;
    }
    ASSERT_EQ(n->isleaf, UNDER);
    EXPECT_EQ(n->brep.Num(), polygons); // the boundary moved to the chain's end
    EXPECT_EQ(leaf->brep.Num(), 0);
    // Bevelling again changes nothing: the chain's leaves have no cells.
    int internal = Stats(t).internal;
    BSPBevel(t);
    EXPECT_EQ(Stats(t).internal, internal);
    delete t;
    FreeFaces(faces);
}

TEST(BSPBevel, BoxCellsStayAndSpaceIsClassifiedAsBefore) {
    // Boxes already face all six axis directions.
    {
        List<BrepFace*> faces;
        BoxFaces(faces, Box{float3(-1, -1, -1), float3(1, 2, 3)});
        BSPNode* t = BuildTree(faces, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -10, 10);
        int internal = Stats(t).internal;
        BSPBevel(t);
        EXPECT_EQ(Stats(t).internal, internal);
        delete t;
        FreeFaces(faces);
    }
    // Boxes and tetrahedra together: bevels only add planes around solid
    // cells, so every point keeps its side.
    std::mt19937 rng(4);
    List<BrepFace*> faces;
    std::vector<BoxOp> ops;
    for (const Box& b : RandomBoxes(rng, 5, -6, 0)) {
        BoxFaces(faces, b);
        ops.push_back({b, true});
    }
    for (int k = 0; k < 3; k++)
        Tetrahedron(faces, float3(2 + 2.5f * k, 2, 3), 1);
    BSPNode* t = BuildTree(faces, Box{float3(-8, -8, -8), float3(10, 10, 10)}, -12, 12);
    BSPNode* before = BSPCopy(t);
    BSPBevel(t);
    EXPECT_GT(Stats(t).internal, Stats(before).internal);
    std::uniform_real_distribution<float> u(-9, 9);
    int bad = 0;
    for (int i = 0; i < 5000; i++) {
        float3 p(u(rng), u(rng), u(rng));
        if (LeafAt(t, p) != LeafAt(before, p)) bad++;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(Stats(t).polygons, Stats(before).polygons);
    delete before;
    delete t;
    FreeFaces(faces);
}

#endif

TEST(BSPBevel, ConsoleNamesOnlyInTheTechnicalTest) {
    const bool bsp = TESSEL_BSP;
    EXPECT_EQ(FindConsoleFunc("bevelbsptree") != nullptr, bsp);
    EXPECT_EQ(FindConsoleFunc("bevelitnow") != nullptr, bsp);
#if TESSEL_BSP
    EXPECT_STREQ(EvaluateCommand("bevelbsptree"), "1");
    // bevelitnow bevels the current level's tree, and does nothing without.
    area.Clear();
    EvaluateCommand("bevelitnow");
    List<BrepFace*> faces;
    Tetrahedron(faces, float3(0, 0, 0), 1);
    area.bsp = BuildTree(faces, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -10, 10);
    FreeFaces(faces);
    int internal = Stats(area.bsp).internal;
    EvaluateCommand("bevelitnow");
    EXPECT_EQ(Stats(area.bsp).internal, internal + 6); // a chain of six planes
    area.Clear();
#endif
}
