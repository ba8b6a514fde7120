// Splitting crowded solid leaves: the solid, its surface and every hit
// answer but the leaf stay as they were, and no leaf keeps more polygons
// than the limit.
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "tests/bsp/bsp_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace bspfixture;

namespace {

// The polygons of the box's solid leaf cut into a grid of pieces per side,
// each keeping its side's material.
void CutIntoGrid(BSPNode* leaf, const Box& b, int cuts) {
    // Takes the polygon pointers out of the leaf and empties its list first, since every one of
    // them is about to be clipped and the leaf must end up holding only the final pieces.
    List<BrepFace*> pieces;
    for (int i = 0; i < leaf->brep.Num(); i++)
        pieces.Add(leaf->brep[i]);
    leaf->brep.SetNum(0);
    for (int axis = 0; axis < 3; axis++) {
        // k runs from 1 to cuts - 1, so each plane lies strictly inside the box and none coincides
        // with a side. With cuts = 6 and x from -2 to 2, the first plane is at -2 + 4 * 1 / 6,
        // about -1.33. Five planes per axis make 6 x 6 = 36 pieces of a whole side.
        for (int k = 1; k < cuts; k++) {
            float3 normal;
            normal[axis] = 1;
            const float at = b.lo[axis] + (b.hi[axis] - b.lo[axis]) * (float)k / (float)cuts;
            List<BrepFace*> next;
            for (int i = 0; i < pieces.num; i++) {
                // The clone goes to the first clip and the original to the second, so each half
                // has a polygon of its own. A piece wholly on one side of the plane leaves null
                // for the other half, hence the checks below.
                BrepFace* over = BrepFaceClip(BrepFaceClone(pieces[i]), -normal, at);
                BrepFace* under = BrepFaceClip(pieces[i], normal, -at);
                if (under) next.Add(under);
                if (over) next.Add(over);
            }
            pieces.num = 0;
            for (int i = 0; i < next.num; i++)
                pieces.Add(next[i]);
        }
    }
    for (int i = 0; i < pieces.num; i++)
        leaf->brep.Add(pieces[i]);
}

struct Answer {
    int hit;
    float3 impact, normal;
};

// The fixed seed gives the same 3000 segments on each call, so answers from before and after the
// split can be compared index by index. Coordinates reach 4, past the box but within the tree's
// bounds of 5.
std::vector<Answer> Answers(BSPNode* tree) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-4, 4);
    std::vector<Answer> out;
    for (int i = 0; i < 3000; i++) {
        const float3 v0(u(rng), u(rng), u(rng)), v1(u(rng), u(rng), u(rng));
        Answer a = {0, float3(), float3()};
        // hitnormal is a global, so it is cleared to keep a miss from recording the previous
        // segment's normal.
        hitnormal = float3();
        a.hit = HitCheck(tree, v0, v1, &a.impact);
        a.normal = hitnormal;
        out.push_back(a);
    }
    return out;
}

} // namespace

TEST(BSPSplitCrowdedLeaves, TheSameSolidSurfaceAndAnswersInLeavesOfFewPolygons) {
    List<BrepFace*> faces;
    const Box b{float3(-2, -1.5f, -1), float3(2, 1.5f, 1)};
    BoxFaces(faces, b);
    for (int i = 0; i < 6; i++)
        faces[i]->SetMaterial(10 + i);
    BSPNode* t = BuildTree(faces, Box{float3(-5, -5, -5), float3(5, 5, 5)}, -10, 10);
    BSPNode* crowded = nullptr;
    ForEachLeaf(t, [&](BSPNode* leaf) {
        if (leaf->isleaf == UNDER && leaf->brep.Num()) crowded = leaf;
    });
    ASSERT_NE(crowded, nullptr);
    CutIntoGrid(crowded, b, 6);
    ASSERT_GT(crowded->brep.Num(), 4 * BSP_LEAF_MOST_POLYGONS);
    // Measured after the grid cut, so any difference later comes from the split alone.
    const TreeStats before = Stats(t);
    const std::vector<Answer> answers = Answers(t);

    EXPECT_TRUE(BSPSplitCrowdedLeaves(t, b.lo, b.hi));
    const TreeStats after = Stats(t);
    EXPECT_GT(after.solid, before.solid);
    EXPECT_NEAR(after.solidvolume, before.solidvolume, 1e-4);
    EXPECT_NEAR(after.polygonarea, before.polygonarea, 1e-4);
    EXPECT_EQ(after.cellless, before.cellless);
    EXPECT_EQ(CheckBoundary(t, 0.01f), "");
    ForEachLeaf(t, [&](BSPNode* leaf) {
        EXPECT_LE(leaf->brep.Num(), BSP_LEAF_MOST_POLYGONS);
        for (int i = 0; i < leaf->brep.Num(); i++) {
            const BrepFace* p = leaf->brep[i];
            for (int k = 0; k < 6; k++) {
                // The side is found by exact plane equality, so a piece lying on faces[3] must
                // still carry material 13.
                if (faces[k]->normal == p->normal && faces[k]->dist == p->dist) {
                    EXPECT_EQ(p->Material(), 10 + k);
                }
            }
        }
    });
    const std::vector<Answer> split = Answers(t);
    for (size_t i = 0; i < answers.size(); i++) {
        ASSERT_EQ(split[i].hit, answers[i].hit) << "segment " << i;
        ASSERT_EQ(split[i].impact, answers[i].impact) << "segment " << i;
        ASSERT_EQ(split[i].normal, answers[i].normal) << "segment " << i;
    }
    // Nothing crowded is left: a second pass splits nothing.
    EXPECT_FALSE(BSPSplitCrowdedLeaves(t, b.lo, b.hi));
    // The material check above still reads faces, so they are freed only here.
    FreeFaces(faces);
    delete t;
}
