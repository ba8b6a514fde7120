// One time step of one body: fourth-order Runge-Kutta (or one Euler step)
// of position, orientation, momentum and angular momentum under gravity and
// springs. Resting bodies take shorter steps, frozen ones none. The frame's
// bodies under gravity alone are stepped four at a time, lane by lane the
// same arithmetic (physics/steplanes.h).

#include "core/zrassert.h"
#include "physics/physics.h"
#include "physics/steplanes.h"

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

// ------------------------------------------------------------ one body

using steplanes::Lanes;
using steplanes::LANES;
using steplanes::M3;
using steplanes::Q4;
using steplanes::State;
using steplanes::V3;

static V3<float> In(const float3& v) {
    return {v.x, v.y, v.z};
}
static Q4<float> In(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
static M3<float> In(const float3x3& m) {
    return {In(m.x), In(m.y), In(m.z)};
}
static State<float> In(const BodyState& s) {
    return {In(s.position), In(s.orientation), In(s.momentum), In(s.rotation)};
}
static float3 Out(const V3<float>& v) {
    return float3(v.x, v.y, v.z);
}
static Quaternion Out(const Q4<float>& q) {
    return Quaternion(q.x, q.y, q.z, q.w);
}
static float3x3 Out(const M3<float>& m) {
    return float3x3(Out(m.x), Out(m.y), Out(m.z));
}
static BodyState Out(const State<float>& s) {
    BodyState b;
    b.position = Out(s.position);
    b.orientation = Out(s.orientation);
    b.momentum = Out(s.momentum);
    b.rotation = Out(s.rotation);
    return b;
}

BodyState Derivative(const BodyState& state, float massinv, const float3x3& tensorinv,
                     const float3& force, const float3& torque) {
    return Out(steplanes::Derivative(In(state), massinv, In(tensorinv), In(force), In(torque)));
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

// The start of a body's step: its pose kept as the old one, its rest count
// brought up to date and its time step (*dt) chosen; false for a frozen
// body, which takes no step.
static bool BeginStep(RigidBody* body, float* dtout) {
    body->oldposition = body->position;
    body->oldorientation = body->orientation;
    float dt = PhysicsDeltaT();
    if (body->rest != 0 && LinearSpeed(body) > RESTING_SPEED) body->rest = 0;
    if (body->rest > dead) return false;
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
    *dtout = dt;
    return true;
}

// The end of a body's step: the new state with the world inertia and spin
// that go with it, then the world geometry.
static void EndStep(RigidBody* body, const BodyState& s, const float3x3& worldtensorinv,
                    const float3& spin, bool within) {
    SetBodyState(body, s);
    body->worldtensorinv = worldtensorinv;
    body->spin = spin;
#if TESSEL_CSG
    if (magnitude(body->spin) > 9999.9f) body->rotation = float3(0, 0, 0);
#endif
    UpdateWorldGeometry(body);
#if TESSEL_BSP
    // A body that leaves the debugging bounds (one that fell out of the
    // level, say) is reported when it leaves them and keeps going.
    if (within && !BodyWithinBounds(body))
        std::fprintf(stderr, "physics: body %s left the debugging bounds\n", body->name);
#else
    (void)within;
#endif
}

static bool Within(const RigidBody* body) {
#if TESSEL_BSP
    return BodyWithinBounds(body);
#else
    (void)body;
    return true;
#endif
}

// The step of a body begun, with its forces from Forces (springs too).
static void StepAlone(RigidBody* body, float dt, bool within) {
    State<float> s = steplanes::Step(In(GetBodyState(body)), dt, body->massinv, In(body->tensorinv),
                                     UseRungeKutta() != 0,
                                     [&](const State<float>& trial, V3<float>* f, V3<float>* t) {
                                         float3 force, torque;
                                         Forces(body, Out(trial), &force, &torque);
                                         *f = In(force);
                                         *t = In(torque);
                                     });
    M3<float> w = steplanes::WorldTensorInv(s.orientation, In(body->tensorinv));
    EndStep(body, Out(s), Out(w), Out(steplanes::Mul(w, s.rotation)), within);
}

void Integrate(RigidBody* body) {
    bool within = Within(body);
    float dt;
    if (BeginStep(body, &dt)) StepAlone(body, dt, within);
}

// ------------------------------------------------------- bodies in lanes

namespace {
// Up to LANES bodies begun and waiting for their step, which is taken for
// all of them at once: bodies under gravity alone, whose step reads no
// other body. Lanes without a body repeat the first one's numbers.
struct LaneBatch {
    RigidBody* body[LANES];
    float dt[LANES];
    bool within[LANES];
    int count = 0;
};
} // namespace

static void Put(V3<Lanes>& to, int k, const float3& v) {
    to.x[k] = v.x;
    to.y[k] = v.y;
    to.z[k] = v.z;
}
static float3 Get(const V3<Lanes>& from, int k) {
    return float3(from.x[k], from.y[k], from.z[k]);
}

static void StepLanes(LaneBatch& batch) {
    if (batch.count == 0) return;
    State<Lanes> s0;
    Lanes dt, massinv;
    M3<Lanes> tensorinv;
    for (int k = 0; k < LANES; k++) {
        int from = k < batch.count ? k : 0;
        const RigidBody* b = batch.body[from];
        Put(s0.position, k, b->position);
        s0.orientation.x[k] = b->orientation.x;
        s0.orientation.y[k] = b->orientation.y;
        s0.orientation.z[k] = b->orientation.z;
        s0.orientation.w[k] = b->orientation.w;
        Put(s0.momentum, k, b->momentum);
        Put(s0.rotation, k, b->rotation);
        dt[k] = batch.dt[from];
        massinv[k] = b->massinv;
        Put(tensorinv.x, k, b->tensorinv.x);
        Put(tensorinv.y, k, b->tensorinv.y);
        Put(tensorinv.z, k, b->tensorinv.z);
    }
    // Forces' load without springs: gravity, no torque.
    float3 g = gravity * gravity_multiplier;
    V3<Lanes> force = {steplanes::Splat<Lanes>(g.x), steplanes::Splat<Lanes>(g.y),
                       steplanes::Splat<Lanes>(g.z)};
    V3<Lanes> torque = {steplanes::Splat<Lanes>(0.0f), steplanes::Splat<Lanes>(0.0f),
                        steplanes::Splat<Lanes>(0.0f)};
    State<Lanes> s = steplanes::Step(s0, dt, massinv, tensorinv, UseRungeKutta() != 0,
                                     [&](const State<Lanes>&, V3<Lanes>* f, V3<Lanes>* t) {
                                         *f = force;
                                         *t = torque;
                                     });
    M3<Lanes> w = steplanes::WorldTensorInv(s.orientation, tensorinv);
    V3<Lanes> spin = steplanes::Mul(w, s.rotation);
    for (int k = 0; k < batch.count; k++) {
        BodyState out;
        out.position = Get(s.position, k);
        out.orientation = Quaternion(s.orientation.x[k], s.orientation.y[k], s.orientation.z[k],
                                     s.orientation.w[k]);
        out.momentum = Get(s.momentum, k);
        out.rotation = Get(s.rotation, k);
        EndStep(batch.body[k], out, float3x3(Get(w.x, k), Get(w.y, k), Get(w.z, k)), Get(spin, k),
                batch.within[k]);
    }
    batch.count = 0;
}

// Bodies fetched ahead: a large pile does not stay in the cache from step
// to step.
static const int FETCH_AHEAD = 6;

void IntegrateBodies() {
    LaneBatch batch;
    for (int i = 0; i < bodies.num; i++) {
        if (i + FETCH_AHEAD < bodies.num) PrefetchBody(bodies[i + FETCH_AHEAD]);
        RigidBody* b = bodies[i];
        if (!b->dynamic) continue;
        bool within = Within(b);
        float dt;
        if (!BeginStep(b, &dt)) continue;
        // A body with springs reads the poses of the bodies at their other
        // ends, which take their steps in creation order as it does.
        if (b->springs.num) {
            StepAlone(b, dt, within);
            continue;
        }
        batch.body[batch.count] = b;
        batch.dt[batch.count] = dt;
        batch.within[batch.count] = within;
        if (++batch.count == LANES) StepLanes(batch);
    }
    StepLanes(batch);
}
