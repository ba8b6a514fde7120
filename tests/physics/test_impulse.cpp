// Impulses: the level impulse that gives the contact point the wanted
// velocity, the sound of hard impacts, the impulse between bodies with its
// conservation laws and nudge, the rest counting, and the level sweep.
#include "platform/sound.h"
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

using namespace physicsfixture;

namespace {

const float3 UNIT_HALF(0.5f, 0.5f, 0.5f);

float3 PointVelocity(const RigidBody* b, const float3& p) {
    return Velocity(b) + cross(b->spin, p - b->position);
}

// A unit-mass cube coming down at speed 1 onto the level: the touching
// point's velocity along the normal goes from -1 to +0.4 exactly, wherever
// the point is and however the cube is turned (off the centre the turn it
// starts gives the point a sideways velocity too); from begindeath on there
// is no rebound.
TEST(LevelImpulse, TurnsMinusOneIntoRestitution) {
    struct Case {
        float3 point; // in body space
        Quaternion orientation;
        int rest;
        float after;
    } cases[] = {
        {float3(0, 0, -0.5f), Quaternion(), 0, 0.4f},
        {float3(0.5f, 0.5f, -0.5f), Quaternion(), 0, 0.4f},
        {float3(-0.5f, 0.5f, -0.5f), Quaternion(float3(1, 2, 3), 0.4f), 0, 0.4f},
        {float3(0.5f, 0.5f, -0.5f), Quaternion(), 9, 0.4f},
        {float3(0.5f, 0.5f, -0.5f), Quaternion(), 10, 0.0f},
        {float3(0.5f, -0.5f, -0.5f), Quaternion(float3(0, 1, 0), 0.2f), 30, 0.0f},
    };
    for (const Case& c : cases) {
        Scene scene;
        RigidBody* b = scene.Box("box", UNIT_HALF, float3(0, 0, 3), c.orientation);
        SetVelocity(b, float3(0, 0, -1));
        b->rest = c.rest;
        float3 p = b->position + b->orientation * c.point;
        GlobalTime = 5.0f;
        LevelImpulse(b, float3(0, 0, 1), p);
        float3 v = PointVelocity(b, p);
        EXPECT_NEAR(v.z, c.after, 1e-5f) << c.rest;
        EXPECT_GT(hack_impulse, 0.0f);
        EXPECT_EQ(b->rest, c.rest + 1);
        EXPECT_NEAR(magnitude(b->spin - b->worldtensorinv * b->rotation), 0.0f, 1e-6f);
        // The impact counts as a touch at its time: a resting body's steps
        // count on for timeToGoBallistic after it, and no longer.
        for (float later : {5.5f, 6.5f}) {
            SetVelocity(b, float3(0, 0, 0));
            b->rotation = float3(0, 0, 0);
            b->rest = 20;
            GlobalTime = later;
            Integrate(b);
            EXPECT_EQ(b->rest, later - 5.0f <= timeToGoBallistic ? 21 : 20) << later;
        }
    }
}

// At the centre of the bottom face the impulse goes through the body's
// position: j is the whole change of velocity of a unit mass.
TEST(LevelImpulse, ThroughTheCentreIsTheMomentumChange) {
    Scene scene;
    RigidBody* b = scene.Box("box", UNIT_HALF, float3(0, 0, 3));
    SetVelocity(b, float3(0, 0, -1));
    LevelImpulse(b, float3(0, 0, 1), float3(0, 0, 2.5f));
    EXPECT_NEAR(hack_impulse, 1.4f, 1e-6f);
    EXPECT_NEAR(Velocity(b).z, 0.4f, 1e-6f);
    EXPECT_EQ(b->rotation, float3());
}

// The tangential part is scaled by -coloumb.
TEST(LevelImpulse, FrictionScalesTheSlidingVelocity) {
    Scene scene;
#if TESSEL_CSG
    coloumb = 0.3f;
#else
    lateral = 0.3f;
#endif
    RigidBody* b = scene.Box("box", UNIT_HALF, float3(0, 0, 3));
    b->tensorinv = float3x3(0, 0, 0, 0, 0, 0, 0, 0, 0); // no turning: the point moves as the body
    Scene::Place(b, b->position);
    SetVelocity(b, float3(2, 0, -1));
    LevelImpulse(b, float3(0, 0, 1), float3(0.5f, 0.5f, 2.5f));
    EXPECT_NEAR(Velocity(b).z, 0.4f, 1e-5f);
    EXPECT_NEAR(Velocity(b).x, 2.0f * (1 - 0.3f), 1e-5f);
}

TEST(LevelImpulse, HardImpactsPlayTheImpactSound) {
    struct Case {
        float j;
        int debris;
        bool sound;
    } cases[] = {{0.6f, 0, false}, {1.0f, 0, true}, {1.0f, 1, TESSEL_BSP != 0}};
    for (const Case& c : cases) {
        Scene scene;
        RigidBody* b = scene.Box("box", UNIT_HALF, float3(0, 0, 3));
#if TESSEL_CSG
        b->impactsound = c.debris ? 0 : 1;
#endif
        b->tensorinv = float3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
        Scene::Place(b, b->position);
        SetVelocity(b, float3(0, 0, -c.j / 1.4f)); // j = (1 + 0.4) v for a body that cannot turn
        LastSoundPlayed = -1;
        LevelImpulse(b, float3(0, 0, 1), float3(0, 0, 2.5f));
        EXPECT_NEAR(hack_impulse, c.j, 1e-5f);
        EXPECT_EQ(LastSoundPlayed != -1, c.sound) << c.j << " " << c.debris;
    }
}

// An impulse between two bodies conserves linear and angular momentum,
// whatever the point and the normal.
TEST(BodyImpulse, ConservesMomentum) {
    Scene scene;
    nudge = 0;
    RigidBody* a = scene.Box("a", float3(0.5f, 0.3f, 0.1f), float3(0, 0, 1.2f),
                             Quaternion(float3(1, 1, 0), 0.3f));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0.2f, 0.1f, 0.5f));
    SetVelocity(a, float3(0.3f, 0, -1));
    a->rotation = float3(0.01f, 0.02f, 0);
    Scene::Place(a, a->position, a->orientation);
    float3 p(0.3f, 0.2f, 1.0f), n(0, 0, 1);
    auto linear = [&] { return a->momentum + b->momentum; };
    auto angular = [&] {
        return a->rotation + cross(a->position, a->momentum) + b->rotation +
               cross(b->position, b->momentum);
    };
    float3 l0 = linear(), h0 = angular();
    BodyImpulse(a, b, p, n);
    EXPECT_NEAR(magnitude(linear() - l0), 0.0f, 1e-5f);
    EXPECT_NEAR(magnitude(angular() - h0), 0.0f, 1e-5f);
    // The impulse pushes a (the upper one) up and, with a tangential
    // factor, holds back its sliding along b without turning it round.
    EXPECT_GT(a->momentum.z, -1.0f);
    if (Coloumb() > 0.0f) {
        EXPECT_LT(a->momentum.x, 0.3f);
        EXPECT_GT(a->momentum.x, 0.0f);
    } else {
        EXPECT_NEAR(a->momentum.x, 0.3f, 1e-6f);
    }
}

// The normal closing speed of the points turns into restitution times it,
// as for the level, when the tangential velocity is zero.
// Either body still below begindeath keeps the bounce; only a pair that
// has both come to rest loses it. The bodies meet side by side, where
// neither holds the other up.
TEST(BodyImpulse, RestitutionAlongTheNormal) {
    struct Case {
        int a, b;
        float after;
    } cases[] = {{0, 0, 0.4f}, {20, 0, 0.4f}, {0, 20, 0.4f}, {9, 10, 0.4f}, {10, 10, 0.0f}};
    for (const Case& c : cases) {
        Scene scene;
        nudge = 0;
        RigidBody* a = scene.Box("a", UNIT_HALF, float3(1.5f, 0.1f, 0.3f));
        RigidBody* b = scene.Box("b", UNIT_HALF, float3(0.5f, 0, 0));
        SetVelocity(a, float3(-1, 0, 0));
        a->rest = c.a;
        b->rest = c.b;
        float3 p(1.0f, 0.05f, 0.1f), n(1, 0, 0);
        BodyImpulse(a, b, p, n);
        float3 w = PointVelocity(a, p) - PointVelocity(b, p);
        EXPECT_NEAR(dot(w, n), c.after, 1e-5f) << c.a << " " << c.b;
    }
}

// Points that already move apart take no impulse; the rest counting still
// runs.
TEST(BodyImpulse, NothingForPointsMovingApart) {
    Scene scene;
    nudge = 0;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0.3f, 0.1f, 1.5f));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 0.5f));
    SetVelocity(a, float3(0.5f, 0, 0.2f)); // up and sliding: apart at the point
    GlobalTime = 3.0f;
    BodyImpulse(a, b, float3(0.1f, 0.05f, 1.0f), float3(0, 0, 1));
    EXPECT_EQ(Velocity(a), float3(0.5f, 0, 0.2f));
    EXPECT_EQ(a->rotation, float3());
    EXPECT_EQ(Velocity(b), float3());
    EXPECT_EQ(a->rest, 1);
    EXPECT_EQ(b->rest, 1);
}

// A lower body that rests on something holds the one coming down on it, as
// the level would: it takes no impulse, and the upper one's point stops on
// it without a bounce. A lower body still moving, not resting, or one the
// upper one meets from the side, is pushed as before.
TEST(BodyImpulse, ARestingLowerBodyHoldsTheUpperOne) {
    struct Case {
        int lowerrest;
        float3 lowervelocity;
        float3 n; // from the upper body towards the lower one
        bool holds;
    } cases[] = {
        {5, float3(), float3(0, 0, -1), true},
        {5, float3(0, 0, -0.8f), float3(0, 0, -1), true}, // pushed down: still held
        {0, float3(), float3(0, 0, -1), false},
        {5, float3(0, 0, 0.5f), float3(0, 0, -1), false}, // rising fast
        {5, float3(), float3(-1, 0, 0), false},           // side by side
    };
    for (const Case& c : cases) {
        Scene scene;
        nudge = 0;
        RigidBody* lower = scene.Box("lower", UNIT_HALF, float3(0, 0, 0.5f));
        RigidBody* upper = scene.Box("upper", UNIT_HALF, float3(0.1f, 0.05f, 1.5f));
        lower->rest = c.lowerrest;
        SetVelocity(lower, c.lowervelocity);
        SetVelocity(upper, c.lowervelocity + c.n * 1.0f); // closing at speed 1
        float3 p(0.1f, 0.05f, 1.0f);
        BodyImpulse(lower, upper, p, c.n);
        float3 w = PointVelocity(lower, p) - PointVelocity(upper, p);
        if (c.holds) {
            EXPECT_EQ(Velocity(lower), c.lowervelocity) << c.lowerrest;
            EXPECT_NEAR(dot(w, c.n), 0.0f, 1e-5f) << c.lowerrest;
        } else {
            EXPECT_NE(Velocity(lower), c.lowervelocity) << c.lowerrest;
            EXPECT_GT(dot(w, c.n), 0.0f) << c.lowerrest; // bounced apart
        }
    }
}

TEST(BodyImpulse, NudgeLiftsTheUpperBody) {
    for (int on = 0; on <= 1; on++) {
        for (int swapped = 0; swapped <= 1; swapped++) {
            Scene scene;
            nudge = on;
            RigidBody* lower = scene.Box("lower", UNIT_HALF, float3(0, 0, 0.5f));
            RigidBody* upper = scene.Box("upper", UNIT_HALF, float3(0, 0, 1.45f));
            // n points from the second body towards the first.
            RigidBody* a = swapped ? lower : upper;
            RigidBody* b = swapped ? upper : lower;
            float3 n = swapped ? float3(0, 0, -1) : float3(0, 0, 1);
            BodyImpulse(a, b, float3(0, 0, 1.0001f), n);
            EXPECT_EQ(lower->position, float3(0, 0, 0.5f));
            if (on) {
                // Out by the overlap, then 0.0002 more: the push is upwards.
                EXPECT_NEAR(upper->position.z, 1.5002f, 1e-5f);
                EXPECT_NEAR(LowestZ(upper), HighestZ(lower) + 0.0002f, 1e-5f);
            } else {
                EXPECT_EQ(upper->position, float3(0, 0, 1.45f));
            }
        }
    }
}

// After each impulse of a pair in repeated contact, a, lying on b, counts
// at most two above b's count before the call; b, the support, counts on.
TEST(BodyImpulse, RestCountingKeepsAPairTogether) {
    struct Case {
        int a, b, aafter, bafter;
    } cases[] = {{0, 0, 1, 1}, {5, 0, 2, 1}, {0, 5, 1, 6}, {20, 20, 21, 21}, {3, 9, 4, 10}};
    for (const Case& c : cases) {
        Scene scene;
        nudge = 0;
        RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 1.5f));
        RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 0.5f));
        a->rest = c.a;
        b->rest = c.b;
        GlobalTime = 2.0f;
        BodyImpulse(a, b, float3(0, 0, 1), float3(0, 0, 1));
        EXPECT_EQ(a->rest, c.aafter) << c.a << " " << c.b;
        EXPECT_EQ(b->rest, c.bafter) << c.a << " " << c.b;
        EXPECT_EQ(a->lastimpact, 2.0f);
        EXPECT_EQ(b->lastimpact, 2.0f);
    }

    // Side by side neither holds the other up: each counts on its own.
    {
        Scene scene;
        nudge = 0;
        RigidBody* a = scene.Box("a", UNIT_HALF, float3(1, 0, 0.5f));
        RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 0.5f));
        a->rest = 50;
        b->rest = 0;
        GlobalTime = 2.0f;
        BodyImpulse(a, b, float3(0.5f, 0, 0.5f), float3(1, 0, 0));
        EXPECT_EQ(a->rest, 51);
        EXPECT_EQ(b->rest, 1);
    }

    // A clock that went back by more than timeToGoBallistic clears both.
    Scene scene;
    RigidBody* a = scene.Box("a", UNIT_HALF, float3(0, 0, 1.5f));
    RigidBody* b = scene.Box("b", UNIT_HALF, float3(0, 0, 0.5f));
    a->rest = b->rest = 7;
    a->lastimpact = 10.0f;
    GlobalTime = 2.0f;
    BodyImpulse(a, b, float3(0, 0, 1), float3(0, 0, 1));
    EXPECT_EQ(a->rest, 0);
    EXPECT_EQ(b->rest, 0);
}

TEST(PushOut, MovesClearOfThePlane) {
    Scene scene;
    RigidBody* b = scene.Box("box", UNIT_HALF, float3(0, 0, 0.3f));
    EXPECT_EQ(PushOut(b, float3(0, 0, 1), 0.0f), 1);
    EXPECT_NEAR(LowestZ(b), 0.0002f, 1e-6f);
    EXPECT_EQ(PushOut(b, float3(0, 0, 1), 0.0f), 0);
    // A downward plane: pushed down and 0.0001 less far.
    EXPECT_EQ(PushOut(b, float3(0, 0, -1), 0.5f), 1);
    EXPECT_NEAR(HighestZ(b), 0.5f + 0.0001f, 1e-5f);
}

// A body whose step ends inside a wall is moved back along the wall normal
// to 0.001 clear of the wall; its motion along the wall stays.
TEST(LevelContacts, StepIntoAWallEndsJustClear) {
    Scene scene;
    scene.Room(float3(-10, -10, 0), float3(10, 10, 20));
    RigidBody* b = scene.Box("box", float3(0.2f, 0.2f, 0.2f), float3(9.5f, 0, 10));
    b->position = float3(10.1f, 1.0f, 10); // the end of a step that ran into x = 10
    LevelContacts(b);
    // The sweep stops at or just before the touching pose.
    EXPECT_LE(b->position.x, 10.0f - 0.2f - 0.001f + 1e-5f);
    EXPECT_GT(b->position.x, 10.0f - 0.2f - 0.002f);
    EXPECT_NEAR(b->position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(b->position.z, 10.0f, 1e-5f);
    EXPECT_EQ(b->rest, 1);

    // A body that starts its step in solid is hit in every pass and stays
    // where the step began.
    Scene::Place(b, float3(10.5f, 0, 10));
    b->position = float3(10.6f, 0, 10);
    LevelContacts(b);
    EXPECT_EQ(b->position, float3(10.5f, 0, 10));
    EXPECT_EQ(b->orientation, b->oldorientation);

    // No level: nothing happens.
    Scene bare;
    RigidBody* c = bare.Box("c", UNIT_HALF, float3(0, 0, 0));
    c->position = float3(0, 0, -5);
    LevelContacts(c);
    EXPECT_EQ(c->position, float3(0, 0, -5));
}

} // namespace
