// The cutter shapes and boolop, carving into the shared carving scene.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/cutters.h"
#include "bsp/drawncopy.h"
#include "tests/bsp/bsp_fixture.h"
#include "tests/scenes/carving_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace carving;

// The level becomes the current area's tree for the length of a test.
struct CarvedLevel {
    CarvedLevel() {
        if (!CutterShape(0)) MakeCutterShapes();
        area.Clear();
        area.bsp = BuildLevel();
    }
    ~CarvedLevel() { area.Clear(); }
};

void Carve(float size, const float3& at) {
    seepoint = at;
    std::string arg = std::to_string(size);
    ASSERT_STREQ(BoolOp(arg.c_str()), "OK");
}

int CountMaterial(const BSPNode* n, int material) {
    if (!n) return 0;
    int c = 0;
    for (int i = 0; i < n->brep.Num(); i++)
        c += n->brep[i]->Material() == material;
    return c + CountMaterial(n->under, material) + CountMaterial(n->over, material);
}

// Boundary polygons of the material (any material for -1) with solid in
// front of them or empty space behind them: walls left inside a later,
// larger hole, or level surfaces left inside one.
int MisplacedWalls(BSPNode* root, int material) {
    int bad = 0;
    bspfixture::ForEachLeaf(root, [&](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++) {
            const BrepFace* f = leaf->brep[i];
            if (material >= 0 && f->Material() != material) continue;
            float3 c = bspfixture::Centroid(f);
            if (bspfixture::TreeSolidAt(root, c + f->normal * 0.01f) ||
                !bspfixture::TreeSolidAt(root, c - f->normal * 0.01f))
                bad++;
        }
    });
    return bad;
}

TEST(Cutters, ShapesAreTheSameOnEveryRun) {
    // The volumes pin the generator, the crops and the compile together.
    const double volumes[CUTTER_SHAPES] = {0.549732, 0.622997, 0.781006, 0.919961, 0.655389,
                                           0.605377, 0.732671, 0.770640, 0.691223, 0.704261};
    CarvedLevel level;
    for (int i = 0; i < CUTTER_SHAPES; i++) {
        ASSERT_NE(CutterShape(i), nullptr);
        EXPECT_NEAR(EmptyVolume(CutterShape(i)), volumes[i], 1e-4) << "shape " << i;
        // Every wall of a hole is material 2.
        EXPECT_EQ(CountMaterial(CutterShape(i), 2), CountPolygons(CutterShape(i))) << "shape " << i;
    }
}

TEST(Cutters, BoolopAnswersAndRotatesThroughTheSlots) {
    area.Clear();
    EXPECT_STREQ(BoolOp("1"), "no level loaded");
    CarvedLevel level;
    EXPECT_STREQ(BoolOp("0"), "bad size for bool-op");
    EXPECT_STREQ(BoolOp("-2"), "bad size for bool-op");
    EXPECT_STREQ(BoolOp("1e9"), "bad size for bool-op");
    seepoint = float3(0, 0, 2.5f); // in the middle of the room: nothing to carve
    int first = CutterSlot();
    for (int k = 1; k <= 11; k++) {
        ASSERT_STREQ(BoolOp(""), "OK");
        EXPECT_EQ(CutterSlot(), (first + k) % CUTTER_SHAPES);
    }
}

TEST(Cutters, CarvingInEmptySpaceChangesNothing) {
    CarvedLevel level;
    double before = SolidVolume(area.bsp);
    Carve(0.5f, float3(0, 0, 2.5f));
    EXPECT_NEAR(SolidVolume(area.bsp), before, 0.01);
    EXPECT_EQ(CountMaterial(area.bsp, 2), 0);
}

TEST(Cutters, CarvingInsideSolidMakesAClosedCavity) {
    CarvedLevel level;
    double before = SolidVolume(area.bsp);
    int slot = (CutterSlot() + 1) % CUTTER_SHAPES;
    double hole = EmptyVolume(CutterShape(slot));
    Carve(2.0f, float3(0, 0, 20)); // deep in the ceiling's solid
    EXPECT_NEAR(before - SolidVolume(area.bsp), hole * 8, 0.01);
    EXPECT_GT(CountMaterial(area.bsp, 2), 3);
}

TEST(Cutters, OverlappingCarvesMergeIntoOneHole) {
    CarvedLevel level;
    double before = SolidVolume(area.bsp);
    // The pillars' ends, merged into floor and ceiling, lie in solid from the
    // start; the carves add none.
    const int misplaced = MisplacedWalls(area.bsp, -1);
    Carve(2.0f, float3(0, 0, 20));
    // Every shape holds the ball of a quarter of its size about its centre
    // and lies within the cube of half its size, so a shape eight units
    // across swallows any two units across: only its own hole remains.
    int second = (CutterSlot() + 1) % CUTTER_SHAPES;
    Carve(8.0f, float3(0, 0, 20));
    EXPECT_NEAR(before - SolidVolume(area.bsp), EmptyVolume(CutterShape(second)) * 512, 0.05);
    EXPECT_EQ(bspfixture::CheckBoundary(area.bsp, 0), "");
    EXPECT_EQ(MisplacedWalls(area.bsp, 2), 0);
    EXPECT_EQ(MisplacedWalls(area.bsp, -1), misplaced);
    // Every polygon the carves left has a surface: the level's or a hole's.
    EXPECT_EQ(CountMaterial(area.bsp, 0), 0);
    EXPECT_EQ(CountMaterial(area.bsp, 1) + CountMaterial(area.bsp, 2), CountPolygons(area.bsp));
}

// A hit query right after a carve meets the hole (each shape holds the
// ball of a quarter of its size about its centre), as a fresh copy of the
// carved tree does.
TEST(Cutters, TheNextHitMeetsTheHole) {
    CarvedLevel level;
    const float3 from(0, 0, 2.5f), to(20, 0, 2.5f);
    float3 impact;
    ASSERT_EQ(HitCheck(area.bsp, from, to, &impact), 1);
    EXPECT_FLOAT_EQ(impact.x, 10);
    for (int k = 1; k <= 3; k++) {
        Carve(2.0f, float3(9.5f + k * 0.5f, 0, 2.5f));
        ASSERT_EQ(HitCheck(area.bsp, from, to, &impact), 1);
        EXPECT_GE(impact.x, 10 + k * 0.5f - 1e-4f) << "carve " << k;
        float3 normal = hitnormal;
        BSPNode* copy = BSPCopy(area.bsp);
        float3 fresh;
        ASSERT_EQ(HitCheck(copy, from, to, &fresh), 1);
        EXPECT_EQ(fresh, impact) << "carve " << k;
        EXPECT_EQ(hitnormal, normal) << "carve " << k;
        delete copy;
    }
}

// The level's query copy is patched where a carve changed the tree, not made
// again; every answer (hit, impact, normal, leaf) after one, two or three
// carves is the one a copy made whole from the carved tree gives.
TEST(Cutters, TheQueryCopyFollowsCarvesAsAWholeCopyWould) {
    CarvedLevel level;
    struct Answer {
        int hit;
        float3 impact, normal;
        BSPNode* leaf;
    };
    auto ask = [](const float3& from, const float3& to) {
        Answer a = {0, float3(), float3(), nullptr};
        hitleaf = nullptr;
        a.hit = HitCheck(area.bsp, from, to, &a.impact);
        a.normal = hitnormal;
        a.leaf = hitleaf;
        return a;
    };
    const std::vector<Segment> segments = RoomSegments(400);
    float3 impact;
    HitCheck(area.bsp, float3(), float3(1, 0, 0), &impact); // the copy is made
    int k = 0;
    for (int round = 0; round < 70; round++) {
        for (int n = 0; n <= round % 3; n++)
            ASSERT_STREQ(MakeCarve(++k), "OK");
        std::vector<Answer> patched;
        for (size_t i = 0; i < segments.size(); i++) {
            const float length = i % 2 ? 2.0f : 100.0f;
            patched.push_back(
                ask(segments[i].origin, segments[i].origin + segments[i].direction * length));
        }
        BSPTreeChanged(); // the next query makes the copy whole
        for (size_t i = 0; i < segments.size(); i++) {
            const float length = i % 2 ? 2.0f : 100.0f;
            const Answer whole =
                ask(segments[i].origin, segments[i].origin + segments[i].direction * length);
            ASSERT_EQ(patched[i].hit, whole.hit) << "carve " << k << " segment " << i;
            ASSERT_EQ(patched[i].impact, whole.impact) << "carve " << k << " segment " << i;
            ASSERT_EQ(patched[i].normal, whole.normal) << "carve " << k << " segment " << i;
            ASSERT_EQ(patched[i].leaf, whole.leaf) << "carve " << k << " segment " << i;
        }
    }
}

// Nodes over two solid leaves: only a crowded leaf's split makes them (a
// merge joins two leaves of one kind).
int SplitNodes(const BSPNode* n) {
    if (!n || n->isleaf) return 0;
    const bool split = n->under && n->over && n->under->isleaf == UNDER && n->over->isleaf == UNDER;
    return split + SplitNodes(n->under) + SplitNodes(n->over);
}

// The level's drawn copy is patched where carves changed the tree, a few
// polygons' corners made again, and is after every round of one to three
// carves the copy made whole from the carved tree: the same polygons with
// the same welded corners and the same corners put into their edges. The
// carves split crowded leaves, and a piece knocked loose (its leaf turned
// empty in place, as isolation does) makes the next copy whole, after which
// carves patch it again.
// Carve k of 0.8 on a side of the room, spread over it as the carving soak
// spreads its carves: small holes side by side crowd the leaves behind.
const char* WallCarve(int k) {
    const double a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    const float3 lo(-10, -10, 0), hi(10, 10, 5);
    const float u = (float)Frac(0.5 + a1 * k), v = (float)Frac(0.5 + a2 * k);
    const int side = k % 6, axis = side / 2;
    float3 p;
    p[(axis + 1) % 3] = lo[(axis + 1) % 3] + (hi[(axis + 1) % 3] - lo[(axis + 1) % 3]) * u;
    p[(axis + 2) % 3] = lo[(axis + 2) % 3] + (hi[(axis + 2) % 3] - lo[(axis + 2) % 3]) * v;
    p[axis] = side % 2 ? hi[axis] : lo[axis];
    seepoint = p;
    return BoolOp("0.8");
}

TEST(Cutters, TheDrawnCopyFollowsCarvesAsAWholeCopyWould) {
    CarvedLevel level;
    ASSERT_EQ(DrawnCopyAgainstWhole(), "");
    EXPECT_TRUE(drawn.whole);
    int k = 0, patched = 0;
    for (int round = 0; round < 120; round++) {
        for (int n = 0; n <= round % 3; n++) {
            k++;
            ASSERT_STREQ(round < 10 ? MakeCarve(k) : WallCarve(k), "OK");
        }
        if (round == 45) {
            BSPNode* piece = nullptr;
            bspfixture::ForEachLeaf(area.bsp, [&](BSPNode* leaf) {
                if (leaf->isleaf == UNDER && leaf->brep.Num() > 0) piece = leaf;
            });
            ASSERT_NE(piece, nullptr);
            piece->isleaf = OVER;
            for (int i = piece->brep.Num() - 1; i >= 0; i--)
                delete piece->brep[i];
            piece->brep.SetNum(0);
            BSPTreeChanged();
        }
        UpdateDrawnTree(drawn, area.bsp);
        EXPECT_EQ(drawn.whole, round == 45) << "round " << round;
        if (!drawn.whole) {
            if (round >= 10) {
                EXPECT_LT(drawn.made_polygons, CountPolygons(area.bsp) / 4) << "round " << round;
            }
            patched++;
        }
        ASSERT_EQ(DrawnCopyAgainstWhole(), "") << "round " << round << ", carve " << k;
    }
    EXPECT_EQ(patched, 119);
    EXPECT_GT(SplitNodes(area.bsp), 0);
}

// The carving workload's schedule against the volumes that independent
// exact boolean libraries give for it.
TEST(Cutters, CarvingScheduleMatchesExactBooleans) {
    CarvedLevel level;
    while (CutterSlot() != 0)
        BoolOp("1"); // the schedule starts from slot 1
    area.Clear();
    area.bsp = BuildLevel();
    const struct {
        int after;
        double volume;
    } reference[] = {{20, 214002.3905}, {100, 213939.6502}, {200, 213873.7903}};
    int k = 0;
    for (const auto& r : reference) {
        while (k < r.after)
            ASSERT_STREQ(MakeCarve(++k), "OK");
        EXPECT_NEAR(SolidVolume(area.bsp), r.volume, 0.01) << "after " << r.after << " carves";
    }
}

// Polygon count and area of every solid leaf, in walking order.
void LeafBoundaries(const BSPNode* n, std::vector<std::pair<int, double>>& out) {
    if (!n) return;
    if (n->isleaf == UNDER) {
        double a = 0;
        for (int i = 0; i < n->brep.Num(); i++)
            a += BrepFaceArea(n->brep[i]);
        out.push_back({n->brep.Num(), a});
    }
    LeafBoundaries(n->under, out);
    LeafBoundaries(n->over, out);
}

// After carves, and after repeating them where their holes already are,
// every solid leaf holds what extraction makes for the tree as it is: each
// stretch of its sides that borders empty space once, nothing from earlier
// carves.
TEST(Cutters, CarvedLeavesHoldWhatExtractionGivesThem) {
    CarvedLevel level;
    while (CutterSlot() != 0)
        BoolOp("1");
    area.Clear();
    // The shell alone, so that the level starts with extraction's polygons
    // (merged brushes keep the floor under them).
    List<BrepFace*> shell;
    BoxSides(shell, {float3(-30, -30, -30), float3(30, 30, 30)}, 1, false);
    BoxSides(shell, {float3(-10, -10, 0), float3(10, 10, 5)}, 1, true);
    area.bsp = CompileSolid(shell);
    FreeFaces(shell);
    auto carve = [](int k) { ASSERT_STREQ(MakeCarve(k), "OK"); };
    for (int k = 1; k <= 30; k++)
        carve(k);
    const int nodes = CountNodes(area.bsp), polygons = CountPolygons(area.bsp);
    for (int k = 1; k <= 10; k++)
        carve(k); // the same shapes where they were: nothing changes
    EXPECT_EQ(CountNodes(area.bsp), nodes);
    EXPECT_EQ(CountPolygons(area.bsp), polygons);

    BSPNode* fresh = BSPCopy(area.bsp);
    bspfixture::ForEachLeaf(fresh, [](BSPNode* leaf) {
        for (int i = leaf->brep.Num() - 1; i >= 0; i--)
            delete leaf->brep[i];
        leaf->brep.SetNum(0);
    });
    List<BrepFace*> none;
    BSPExtractBrep(fresh, none);
    std::vector<std::pair<int, double>> have, want;
    LeafBoundaries(area.bsp, have);
    LeafBoundaries(fresh, want);
    delete fresh;
    ASSERT_EQ(have.size(), want.size());
    int differ = 0;
    for (size_t i = 0; i < have.size(); i++)
        if (have[i].first != want[i].first || std::fabs(have[i].second - want[i].second) > 1e-3)
            differ++;
    EXPECT_EQ(differ, 0) << "of " << have.size() << " solid leaves";
    EXPECT_EQ(bspfixture::CheckBoundary(area.bsp, 0), "");
}

} // namespace
