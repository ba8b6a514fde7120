// Integration: Runge-Kutta against Euler and against the exact motion under
// a steady force, the resting and frozen states, and the spring forces.
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace physicsfixture;

namespace {

const float3 HALF(0.5f, 0.3f, 0.1f);

// 1 or -1 for the same rotation.
float QuaternionDot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

void UseRK(int on) {
#if TESSEL_CSG
    rungekutta = on;
#else
    precise = on;
#endif
}

// One step from rest: both schemes gain the same momentum; Runge-Kutta moves
// the body as the steady force does exactly, Euler uses the momentum at the
// start of the step and does not move it at all.
TEST(Integrate, RungeKuttaAgainstEulerForOneStep) {
    for (int rk = 0; rk <= 1; rk++) {
        Scene scene;
        UseRK(rk);
        RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
        DeltaT = 0.1f;
        Integrate(b);
        EXPECT_NEAR(b->momentum.z, -0.5f, 1e-6f) << rk;
        EXPECT_NEAR(b->position.z, rk ? 5.0f - 0.025f : 5.0f, 1e-6f) << rk;
        EXPECT_EQ(b->oldposition, float3(0, 0, 5));
    }
}

// Free fall over many steps at several step sizes: Runge-Kutta follows
// z0 - g t^2 / 2 to rounding, Euler lags by g t dt / 2.
TEST(Integrate, FreeFallAgainstTheExactMotion) {
    const float steps[] = {0.005f, 0.01f, 0.02f, 0.04f};
    for (float dt : steps) {
        for (int rk = 0; rk <= 1; rk++) {
            Scene scene;
            UseRK(rk);
            RigidBody* b = scene.Box("box", HALF, float3(0, 0, 100));
            int n = (int)(1.0f / dt + 0.5f);
            DeltaT = dt;
            for (int i = 0; i < n; i++)
                Integrate(b);
            float t = n * dt;
            float exact = 100.0f - 2.5f * t * t;
            float lag = rk ? 0.0f : 2.5f * t * dt;
            EXPECT_NEAR(b->position.z, exact + lag, 2e-4f) << "dt " << dt << " rk " << rk;
            EXPECT_NEAR(Velocity(b).z, -5.0f * t, 1e-4f);
        }
    }
}

// The time step by rest count: full while moving, begindeath/rest of it
// while slowing, none when frozen (the start pose is still recorded).
TEST(Integrate, RestCountShortensAndFreezesTheStep) {
    struct Case {
        int rest, usetimeloss;
        float fraction;
    } cases[] = {
        {0, 1, 1.0f},  {10, 1, 1.0f}, {20, 1, 0.5f},
        {50, 1, 0.2f}, {50, 0, 1.0f}, {99, 1, 10.0f / 99},
    };
    for (const Case& c : cases) {
        Scene scene;
#if TESSEL_CSG
        usetimeloss = c.usetimeloss;
#else
        filterslow = c.usetimeloss;
#endif
        RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
        b->rest = c.rest;
        // Its last impact lies further back than timeToGoBallistic.
        GlobalTime = 5.0f;
        DeltaT = 0.1f;
        Integrate(b);
        float dt = 0.1f * c.fraction;
        EXPECT_NEAR(b->momentum.z, -5.0f * dt, 1e-6f) << c.rest;
        EXPECT_NEAR(b->position.z, 5.0f - 2.5f * dt * dt, 1e-6f) << c.rest;
        EXPECT_EQ(b->rest, c.rest);
    }

    // Past begindeath, a body that touched something within
    // timeToGoBallistic counts each step as well, after the step's length
    // is taken from the count.
    for (int rest : {10, 20, 99}) {
        Scene scene;
        RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
        b->rest = rest;
        GlobalTime = 5.0f;
        b->lastimpact = 4.5f;
        DeltaT = 0.1f;
        Integrate(b);
        float dt = rest > 10 ? 0.1f * 10.0f / rest : 0.1f;
        EXPECT_NEAR(b->momentum.z, -5.0f * dt, 1e-6f) << rest;
        EXPECT_EQ(b->rest, rest > 10 ? rest + 1 : rest) << rest;
    }

    // A body that never touched anything does not count, even while the
    // clock is still within timeToGoBallistic of its start.
    for (float now : {0.0f, 0.1f, 0.9f}) {
        Scene scene;
        RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
        b->rest = 50;
        GlobalTime = now;
        DeltaT = 0.1f;
        Integrate(b);
        EXPECT_EQ(b->rest, 50) << now;
    }

    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
    b->rest = 100;
    b->position = float3(1, 1, 1); // moved since its last step
    DeltaT = 0.1f;
    Integrate(b);
    EXPECT_EQ(b->position, float3(1, 1, 1));
    EXPECT_EQ(b->momentum, float3());
    EXPECT_EQ(b->oldposition, float3(1, 1, 1));
    EXPECT_EQ(b->rest, 100);
}

// A begindeath below 0 from the console stops moving bodies rather than
// dividing by their count of 0 or running time backwards.
TEST(Integrate, NegativeBegindeathStaysFinite) {
    Scene scene;
    begindeath = -1;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
    DeltaT = 0.1f;
    Integrate(b);
    EXPECT_EQ(b->position, float3(0, 0, 5));
    EXPECT_EQ(b->momentum, float3());
}

TEST(Integrate, FastBodiesWakeUp) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
    struct Case {
        float speed;
        int rest, after;
    } cases[] = {{1.0f, 5, 0}, {0.2f, 5, 5}, {1.0f, 150, 0}, {0.2f, 150, 150}};
    for (const Case& c : cases) {
        SetVelocity(b, float3(0, 0, c.speed));
        b->rest = c.rest;
        Integrate(b);
        EXPECT_EQ(b->rest, c.after) << c.speed << " " << c.rest;
    }
}

TEST(Integrate, RunawaySpin) {
    Scene scene;
    RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
    gravity_multiplier = 0;
    b->rotation = float3(0, 0, 5000); // spin = rotation / Izz, well above 9999.9
    DeltaT = 0.001f;
    Integrate(b);
    EXPECT_GT(magnitude(b->spin), 9999.9f);
#if TESSEL_CSG
    EXPECT_EQ(b->rotation, float3(0, 0, 0));
#else
    EXPECT_EQ(b->rotation, float3(0, 0, 5000)); // no guard in the technical test
#endif
}

// Without torque the angular momentum stays, the orientation stays unit and
// the energy of the turn stays what it was; about a principal axis the body
// turns at the constant rate the momentum gives, as the exact motion does.
TEST(Integrate, FreeSpinKeepsAngularMomentum) {
    const float steps[] = {0.01f, 0.04f};
    for (float dt : steps) {
        Scene scene;
        gravity_multiplier = 0;
        RigidBody* b = scene.Box("box", HALF, float3(0, 0, 5));
        b->rotation = float3(0.02f, 0.01f, 0.03f);
        DeltaT = dt;
        Integrate(b);
        float energy = dot(b->rotation, b->spin);
        ASSERT_GT(energy, 0.0f);
        Quaternion first = b->orientation;
        for (int i = 1; i < (int)(2.0f / dt); i++)
            Integrate(b);
        EXPECT_NEAR(magnitude(b->rotation - float3(0.02f, 0.01f, 0.03f)), 0.0f, 1e-7f);
        const Quaternion& q = b->orientation;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        EXPECT_NEAR(magnitude(b->spin - b->worldtensorinv * b->rotation), 0.0f, 1e-6f);
        EXPECT_NEAR(dot(b->rotation, b->spin), energy, 1e-3f * energy) << dt;
        EXPECT_GT(1.0f - std::fabs(QuaternionDot(q, first)), 1e-4f) << "it turned";

        // About z alone: the angle after t is t * Lz / Izz.
        Scene axis;
        gravity_multiplier = 0;
        RigidBody* c = axis.Box("box", HALF, float3(0, 0, 5));
        c->rotation = float3(0, 0, 0.05f);
        DeltaT = dt; // the new scene started the clock afresh
        int n = (int)(2.0f / dt + 0.5f);
        for (int i = 0; i < n; i++)
            Integrate(c);
        float angle = n * dt * 0.05f / c->tensor.z.z;
        Quaternion exact(float3(0, 0, 1), angle);
        EXPECT_NEAR(std::fabs(QuaternionDot(c->orientation, exact)), 1.0f, 1e-5f) << dt;
    }
}

// A frame's bodies stepped together, four at a time, end bit for bit where
// each stepped alone in creation order ends: moving, spinning, slowed by
// their rest count, frozen, not simulated, joined by a spring, spinning
// past the guard, in both schemes, over frames that fill the lanes unevenly.
struct LaneScene {
    Scene scene;
    RigidBody* made[11];
    LaneScene() {
        for (int i = 0; i < 11; i++) {
            float3 half = i % 3 ? HALF : float3(0.4f, 0.4f, 0.4f);
            RigidBody* b = scene.Box("body", half, float3(0.1f * i, -0.2f * i, 3 + i),
                                     Quaternion(float3(1, 2, 3 + i), 0.3f * i));
            SetVelocity(b, float3(0.3f * i, 0.1f, -0.2f * i));
            b->rotation = float3(0.05f * i, -0.1f, 0.02f * i * i);
            made[i] = b;
        }
        made[2]->rest = 30; // a shortened step
        made[2]->lastimpact = 0.0f;
        made[4]->rest = 150; // frozen
        made[5]->dynamic = 0;
        made[6]->rotation = float3(0, 0, 5000); // past the guard
        CreateSpring(made[3], float3(0.5f, 0, 0), made[8], float3(0, 0.3f, 0), 2.0f);
        made[9]->massinv = 0.5f;
    }
};

TEST(Integrate, BodiesInLanesStepAsEachAlone) {
    for (int rk = 0; rk <= 1; rk++) {
        LaneScene together, alone;
        UseRK(rk);
        for (int frame = 0; frame < 20; frame++) {
            DeltaT = 0.02f;
            GlobalTime += 0.02f;
            // IntegrateBodies steps the registry: the other scene's bodies,
            // made after these, are left out of it meanwhile.
            bodies.num = 11;
            IntegrateBodies();
            for (RigidBody* b : alone.made)
                bodies.Add(b);
            for (RigidBody* b : alone.made)
                if (b->dynamic) Integrate(b);
            if (frame == 10) together.made[4]->rest = alone.made[4]->rest = 0; // wakes
            for (int i = 0; i < 11; i++) {
                const RigidBody* a = together.made[i];
                const RigidBody* b = alone.made[i];
                std::string where = "rk " + std::to_string(rk) + " frame " + std::to_string(frame) +
                                    " body " + std::to_string(i);
                EXPECT_EQ(a->position, b->position) << where;
                EXPECT_EQ(a->orientation, b->orientation) << where;
                EXPECT_EQ(a->momentum, b->momentum) << where;
                EXPECT_EQ(a->rotation, b->rotation) << where;
                EXPECT_EQ(a->spin, b->spin) << where;
                EXPECT_EQ(a->worldtensorinv.x, b->worldtensorinv.x) << where;
                EXPECT_EQ(a->worldtensorinv.y, b->worldtensorinv.y) << where;
                EXPECT_EQ(a->worldtensorinv.z, b->worldtensorinv.z) << where;
                EXPECT_EQ(a->rest, b->rest) << where;
                ASSERT_EQ(a->worldverts.num, b->worldverts.num) << where;
                for (int v = 0; v < a->worldverts.num; v++)
                    EXPECT_EQ(a->worldverts[v], b->worldverts[v]) << where;
            }
        }
    }
}

TEST(Integrate, SpringForcesAreEqualAndOpposite) {
    Scene scene;
    gravity_multiplier = 0;
    RigidBody* a = scene.Box("a", HALF, float3(0, 0, 5));
    RigidBody* b = scene.Box("b", HALF, float3(2, 0, 5));
    CreateSpring(a, float3(0.5f, 0, 0), b, float3(-0.5f, 0, 0), 1.0f); // points 1 apart
    CreateSpring(a, float3(0, 0, 0), b, float3(0, 0, 0), 1.0f);        // points 2 apart
    float3 fa, ta, fb, tb;
    Forces(a, GetBodyState(a), &fa, &ta);
    Forces(b, GetBodyState(b), &fb, &tb);
    EXPECT_NEAR(fa.x, 3.0f, 1e-6f);
    EXPECT_NEAR(magnitude(fa + fb), 0.0f, 1e-6f);
    EXPECT_NEAR(magnitude(ta), 0.0f, 1e-6f); // both along the line through the origins
    EXPECT_NEAR(magnitude(tb), 0.0f, 1e-6f);

    // A point off the line gives a torque about the body's position.
    Scene other;
    gravity_multiplier = 0;
    RigidBody* c = other.Box("c", HALF, float3(0, 0, 0));
    RigidBody* d = other.Box("d", HALF, float3(2, 0, 0));
    CreateSpring(c, float3(0, 1, 0), d, float3(0, 1, 0), 1.0f);
    float3 f, t;
    Forces(c, GetBodyState(c), &f, &t);
    EXPECT_NEAR(magnitude(f - float3(2, 0, 0)), 0.0f, 1e-6f);
    EXPECT_NEAR(magnitude(t - float3(0, 0, -2)), 0.0f, 1e-6f);
}

// Two bodies joined by a spring and free of gravity oscillate about their
// common centre. The second body's step sees the first one's new pose, so
// the centre drifts, by an amount that halves with the step.
TEST(Integrate, SpringPairKeepsItsCentre) {
    float drift[2];
    const float steps[] = {0.01f, 0.02f};
    for (int k = 0; k < 2; k++) {
        float dt = steps[k];
        Scene scene;
        gravity_multiplier = 0;
        // The line between them slanted, so that they swing in all three
        // directions.
        RigidBody* a = scene.Box("a", HALF, float3(-1, 0.4f, 5.2f));
        RigidBody* b = scene.Box("b", HALF, float3(1, -0.4f, 4.8f));
        const float apart = magnitude(a->position - b->position);
        CreateSpring(a, float3(), b, float3(), 2.0f);
        DeltaT = dt;
        float closest = apart;
        for (int i = 0; i < (int)(3.0f / dt + 0.5f); i++) {
            Integrate(a);
            Integrate(b);
            float d = magnitude(a->position - b->position);
            EXPECT_LT(d, apart + 1e-3f);
            closest = std::min(closest, d);
        }
        EXPECT_LT(closest, 0.1f * apart) << "they swing through each other";
        float3 centre = (a->position + b->position) * 0.5f;
        drift[k] = magnitude(centre - float3(0, 0, 5));
    }
    EXPECT_LT(drift[0], 0.05f);
    EXPECT_NEAR(drift[0] / drift[1], 0.5f, 0.1f);
}

#if TESSEL_BSP
// A body that leaves the debugging bounds (one that fell out of the level)
// is reported when it leaves them and goes on falling.
TEST(Integrate, LeavingTheDebuggingBoundsIsReported) {
    Scene scene;
    RigidBody* b = scene.Box("faller", HALF, float3(0, 0, -999.9f));
    SetVelocity(b, float3(0, 0, -10));
    DeltaT = 0.1f;
    testing::internal::CaptureStderr();
    Integrate(b);
    Integrate(b);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "physics: body faller left the debugging bounds\n");
    EXPECT_LT(b->position.z, -1001.0f);
}
#endif

} // namespace
