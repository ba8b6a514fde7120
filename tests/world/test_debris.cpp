// The solid search and isolation in-process, on trees built the way a level
// load builds them.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/convex.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "tests/scenes/carving_scene.h"
#include "world/debris.h"
#include "world/zrcamera.h"
#include "world/worldshutdown.h"
#include "world/zrobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

namespace {

BSPNode* SolidBox(const float3& lo, const float3& hi) {
    List<BrepFace*> faces;
    carving::BoxSides(faces, {lo, hi}, 1, false);
    BSPNode* t = carving::CompileSolid(faces);
    carving::FreeFaces(faces);
    return t;
}

void CollectSolidLeaves(BSPNode* n, std::set<BSPNode*>& out) {
    if (!n) return;
    if (n->isleaf == UNDER) out.insert(n);
    CollectSolidLeaves(n->under, out);
    CollectSolidLeaves(n->over, out);
}

class DebrisScene : public ::testing::Test {
  protected:
    // Three boxes floating in empty space, each touching the other two: A
    // and B side by side, C along both of them.
    void SetUp() override {
        BSPNode* t = SolidBox(float3(0, 0, 0), float3(1, 1, 1));
        t = BSPUnion(SolidBox(float3(1, 0, 0), float3(2, 1, 1)), t);
        t = BSPUnion(SolidBox(float3(0, 1, 0), float3(2, 2, 1)), t);
        area.bsp = t;
        maincamera = new Camera("camera");
        // Looking at A's face x = 0 from x = -5, horizontally along +X.
        maincamera->position = float3(-5, 0.5f, 0.5f);
        maincamera->orientation = YawPitchRoll(-90, 90, 0);
    }
    void TearDown() override {
        delete maincamera;
        maincamera = nullptr;
        FreeWorldBodies();
        area.Clear();
    }
};

// A leaf reached from two cells before its own turn is listed twice by the
// search; isolation still makes exactly one body per solid cell, and the
// bodies' volumes add up to the piece's.
TEST_F(DebrisScene, EveryCellBecomesOneBodyEvenWhenListedTwice) {
    std::set<BSPNode*> solid;
    CollectSolidLeaves(area.bsp, solid);
    ASSERT_GE(solid.size(), 3u);
    double volume = carving::SolidVolume(area.bsp);
    EXPECT_NEAR(volume, 4.0, 1e-3);

    float3 e = maincamera->position;
    ASSERT_TRUE(HitCheck(area.bsp, e, e - maincamera->orientation.ZAxis() * 100.0f, nullptr));
    List<BSPNode*> found;
    SolidSearch(area.bsp, hitleaf, found);
    std::set<BSPNode*> distinct(found.element, found.element + found.num);
    EXPECT_EQ(distinct, solid);
    EXPECT_GT(found.num, (int)distinct.size()) << "the scene lists a leaf twice";

    EXPECT_STREQ(Isolation(""), "OK");
    int debris = 0;
    double bodyvolume = 0;
    std::set<std::pair<float, std::pair<float, float>>> centres;
    for (int i = 0; i < bodies.num; i++) {
        if (std::string(bodies[i]->name).rfind("debris", 0) != 0) continue;
        debris++;
        bodyvolume += ConvexVolume(bodies[i]->convex);
        const float3& p = bodies[i]->position;
        centres.insert({p.x, {p.y, p.z}});
        EXPECT_FLOAT_EQ(bodies[i]->momentum.z, 0.1f);
    }
    EXPECT_EQ(debris, (int)solid.size());
    EXPECT_EQ(centres.size(), solid.size()) << "no two bodies of one cell";
    EXPECT_NEAR(bodyvolume, volume, 1e-3);
    EXPECT_NEAR(carving::SolidVolume(area.bsp), 0.0, 1e-6) << "the piece left the level";
    EXPECT_GT(countnodescleaned, 0);
    // Everything is empty: the clean-up merged the tree into one leaf.
    EXPECT_EQ(area.bsp->isleaf, OVER);
    EXPECT_STREQ(Isolation(""), "nothing hit");
}

TEST_F(DebrisScene, ALimitAtOrBelowTheCountChangesNothing) {
    int keep = solidsearchlimit;
    solidsearchlimit = 1;
    double volume = carving::SolidVolume(area.bsp);
    EXPECT_STREQ(Isolation(""), "too many solid cells - perhaps still attached");
    EXPECT_EQ(carving::SolidVolume(area.bsp), volume);
    EXPECT_EQ(bodies.num, 0);
    solidsearchlimit = keep;
}

RigidBody* FrozenCube(const char* name, const float3& at, float half) {
    Polyhedron* shape = BoxPolyhedron(float3(-half, -half, -half), float3(half, half, half));
    KeepShape(shape);
    RigidBody* b = new RigidBody(name, shape);
    b->position = at;
    PutToRest(b);
    return b;
}

// A body lying on the released piece wakes with it; one out of reach of
// every released cell sleeps on.
TEST_F(DebrisScene, IsolationWakesTheBodiesOnThePiece) {
    RigidBody* on = FrozenCube("on", float3(0.5f, 0.5f, 1.2f), 0.2f);
    RigidBody* away = FrozenCube("away", float3(0.5f, 0.5f, 4.0f), 0.2f);
    ASSERT_GT(on->rest, dead);
    EXPECT_STREQ(Isolation(""), "OK");
    EXPECT_EQ(on->rest, 0);
    EXPECT_GT(away->rest, dead);
}

// The wake rule: the body's bounding sphere, widened by WAKE_MARGIN, reaches
// the changed box.
TEST_F(DebrisScene, WakingReachesTheSphereAndItsMargin) {
    const float half = 0.2f, radius = std::sqrt(3.0f) * half;
    struct Case {
        float gap; // from the box's top face to the body's centre
        bool wakes;
    } cases[] = {
        {0.0f, true},
        {radius + WAKE_MARGIN * 0.5f, true},
        {radius + WAKE_MARGIN * 1.5f, false},
    };
    for (const Case& c : cases) {
        RigidBody* b = FrozenCube("b", float3(0.5f, 0.5f, 1.0f + c.gap), half);
        WakeBodiesNear(float3(0, 0, 0), float3(1, 1, 1));
        EXPECT_EQ(b->rest == 0, c.wakes) << "gap " << c.gap;
        delete b;
    }
}

TEST_F(DebrisScene, LookingAwayHitsNothing) {
    maincamera->orientation = YawPitchRoll(90, 90, 0); // along -X, away from the boxes
    EXPECT_STREQ(Isolation(""), "nothing hit");
    EXPECT_EQ(bodies.num, 0);
}

} // namespace

// The hit query after an isolation meets the level without the piece: the
// camera's line runs on to a box standing apart behind it.
TEST_F(DebrisScene, TheNextHitMeetsTheLevelWithoutThePiece) {
    area.bsp = BSPUnion(SolidBox(float3(4, 0, 0), float3(5, 1, 1)), area.bsp);
    float3 e = maincamera->position, end = e - maincamera->orientation.ZAxis() * 100.0f;
    float3 impact;
    ASSERT_TRUE(HitCheck(area.bsp, e, end, &impact));
    EXPECT_NEAR(impact.x, 0, 1e-5f);
    EXPECT_STREQ(Isolation(""), "OK");
    ASSERT_FALSE(area.bsp->isleaf) << "the box behind keeps the tree";
    ASSERT_TRUE(HitCheck(area.bsp, e, end, &impact));
    EXPECT_NEAR(impact.x, 4, 1e-5f);
}
