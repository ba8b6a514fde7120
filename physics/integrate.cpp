// One time step of one body: fourth-order Runge-Kutta (or one Euler step)
// of position, orientation, momentum and angular momentum under gravity and
// springs. Resting bodies take shorter steps, frozen ones none.

#include "core/zrassert.h"
#include "physics/physics.h"

#include <climits>
#include <cstdio>

BodyState operator+(const BodyState& a, const BodyState& b) {
    BodyState s;
    s.position = a.position + b.position;
    s.orientation = a.orientation + b.orientation;
    s.momentum = a.momentum + b.momentum;
    s.rotation = a.rotation + b.rotation;
    return s;
}

BodyState operator*(const BodyState& a, float f) {
    BodyState s;
    s.position = a.position * f;
    s.orientation = a.orientation * f;
    s.momentum = a.momentum * f;
    s.rotation = a.rotation * f;
    return s;
}

BodyState GetBodyState(const RigidBody* body) {
    BodyState s;
    s.position = body->position;
    s.orientation = body->orientation;
    s.momentum = body->momentum;
    s.rotation = body->rotation;
    return s;
}

void SetBodyState(RigidBody* body, const BodyState& s) {
    body->position = s.position;
    body->orientation = s.orientation;
    body->momentum = s.momentum;
    body->rotation = s.rotation;
}

void Forces(const RigidBody* body, const BodyState& state, float3* force, float3* torque) {
    // Gravity is a force of this size whatever the mass.
    float3 f = gravity * gravity_multiplier;
    float3 t;
    for (int i = 0; i < body->springs.num; i++) {
        const Spring* s = body->springs[i];
        bool first = s->body0 == body;
        const float3& p = first ? s->point0 : s->point1;
        const RigidBody* other = first ? s->body1 : s->body0;
        const float3& q = first ? s->point1 : s->point0;
        float3 a = state.position + state.orientation * p;
        float3 b = other->position + other->orientation * q;
        float3 pull = (b - a) * s->k;
        f += pull;
        t += cross(a - body->position, pull);
    }
    *force = f;
    *torque = t;
}

BodyState Derivative(const BodyState& state, float massinv, const float3x3& tensorinv,
                     const float3& force, const float3& torque) {
    Quaternion q = normalize(state.orientation);
    float3x3 R = q.RotationMatrix();
    // R * tensorinv * R^T applied to the angular momentum, one vector at a
    // time: three products with a vector instead of two of matrices.
    float3 w = R * (tensorinv * (Transpose(R) * state.rotation));
    BodyState d;
#if TESSEL_CSG
    d.position = state.momentum * massinv;
#else
    // The third field is the velocity: unit mass for linear motion.
    (void)massinv;
    d.position = state.momentum;
#endif
    d.orientation = Quaternion(w.x * 0.5f, w.y * 0.5f, w.z * 0.5f, 0.0f) * q;
    d.momentum = force;
    d.rotation = torque;
    return d;
}

static BodyState Rate(const RigidBody* body, const BodyState& s) {
    float3 force, torque;
    Forces(body, s, &force, &torque);
    return Derivative(s, body->massinv, body->tensorinv, force, torque);
}

static float LinearSpeed(const RigidBody* body) {
#if TESSEL_CSG
    return magnitude(body->momentum * body->massinv);
#else
    return magnitude(body->momentum);
#endif
}

bool BodyWithinBounds(const RigidBody* body) {
    const float3& p = body->position;
    const Quaternion& q = body->orientation;
    for (int i = 0; i < 3; i++)
        if (!(p[i] > -1000.0f && p[i] < 1000.0f)) return false;
    const float c[4] = {q.x, q.y, q.z, q.w};
    for (float v : c)
        if (!(v >= -1.1f && v < 1.1f)) return false;
    return magnitude(body->spin) < 1000.0f;
}

void Integrate(RigidBody* body) {
    body->oldposition = body->position;
    body->oldorientation = body->orientation;
#if TESSEL_BSP
    bool within = BodyWithinBounds(body);
#endif
    float dt = PhysicsDeltaT();
    if (body->rest != 0 && LinearSpeed(body) > RESTING_SPEED) body->rest = 0;
    if (body->rest > dead) return;
    if (body->rest > begindeath && UseTimeLoss()) {
        // begindeath is a console variable: a value below 0 would divide by
        // a zero count or run time backwards, so the step only ever shrinks.
        if (begindeath >= 0)
            dt = (float)begindeath * dt / (float)body->rest; // rest > begindeath >= 0
        else
            dt = 0.0f;
    }
    // Past begindeath the steps shrink the longer the body rests, so it
    // meets its support ever more rarely: counted by its impacts alone, the
    // last stretch to dead would take many seconds (and a late comer to a
    // pile would still be counting long after the rest froze). While it has
    // touched something within timeToGoBallistic, each step counts as well.
    if (body->rest > begindeath && body->rest < INT_MAX &&
        PhysicsTime() - body->lastimpact <= timeToGoBallistic)
        body->rest++;

    BodyState s0 = GetBodyState(body);
    BodyState k1 = Rate(body, s0);
    BodyState s;
    if (UseRungeKutta()) {
        BodyState k2 = Rate(body, s0 + k1 * (dt * 0.5f));
        BodyState k3 = Rate(body, s0 + k2 * (dt * 0.5f));
        BodyState k4 = Rate(body, s0 + k3 * dt);
        s = s0 + k1 * (dt * 0.16666667f) + k2 * (dt * 0.33333334f) + k3 * (dt * 0.33333334f) +
            k4 * (dt * 0.16666667f);
    } else {
        s = s0 + k1 * dt;
    }
    s.orientation = normalize(s.orientation);
    SetBodyState(body, s);

    float3x3 R = body->orientation.RotationMatrix();
    body->worldtensorinv = R * body->tensorinv * Transpose(R);
    body->spin = body->worldtensorinv * body->rotation;
#if TESSEL_CSG
    if (magnitude(body->spin) > 9999.9f) body->rotation = float3(0, 0, 0);
#endif
    UpdateWorldGeometry(body);

#if TESSEL_BSP
    // A body that leaves the debugging bounds (one that fell out of the
    // level, say) is reported when it leaves them and keeps going.
    if (within && !BodyWithinBounds(body))
        std::fprintf(stderr, "physics: body %s left the debugging bounds\n", body->name);
#endif
}
