// Single-point impulses with restitution and a tangential factor, between
// two bodies and against the level, and the rest counting that lets bodies
// in repeated contact go to sleep. There is no persistent contact solver:
// resting is a counter that impacts raise (see Integrate for what it does).

#include "physics/physics.h"
// area.h uses float3 without including math3d.h.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

// Rest counts grow by one a contact; a count at the top of the range stays
// there (dead and begindeath come from the console and may be that high).
static int CountUp(int rest) {
    return rest < INT_MAX ? rest + 1 : rest;
}

// The velocity of the body's material at offset r from its position.
static float3 PointVelocity(const RigidBody* body, const float3& r) {
#if TESSEL_CSG
    return body->momentum * body->massinv + cross(body->spin, r);
#else
    return body->momentum + cross(body->spin, r);
#endif
}

void ApplyImpulse(RigidBody* body, const float3& r, const float3& d, float j) {
#if TESSEL_CSG
    body->momentum += d * j;
#else
    body->momentum += d * j * body->massinv;
#endif
    body->rotation += cross(r, d * j);
    body->spin = body->worldtensorinv * body->rotation;
}

void LevelImpulse(RigidBody* body, const float3& n, const float3& p) {
    float3 r = p - body->position;
    float3 v = PointVelocity(body, r);
    float e = body->rest < begindeath ? Restitution() : 0.0f;
    float3 vn = n * dot(v, n);
    float3 vt = v - vn;
    float3 delta = vn * (-e - 1.0f) + vt * (-Coloumb());
    float m = magnitude(delta);
    float3 d = m > 0.0f ? delta / m : float3(1, 0, 0);
    float s = dot(delta, d);
    // The point's velocity along d changes by j * (k + massinv) for an
    // impulse j along d at r: j is sized to give it the change s.
    float k = dot(cross(body->worldtensorinv * cross(r, d), r), d);
    float denominator = k + body->massinv;
    float j = denominator > 0.0f ? s / denominator : 0.0f;
    ApplyImpulse(body, r, d, j);
#if TESSEL_CSG
    if (j > 0.75f && body->impactsound) ReportImpact(j - 0.75f);
#else
    if (j > 0.75f) ReportImpact(j - 0.75f);
#endif
    hack_impulse = j;
    if (timeToGoBallistic + PhysicsTime() > body->lastimpact)
        body->rest = CountUp(body->rest);
    else
        body->rest = 0;
    body->lastimpact = PhysicsTime();
}

int PushOut(RigidBody* body, const float3& n, float dist) {
    float depth;
    if (!DeepestVertex(n, dist, body->worldverts, nullptr, &depth)) return 0;
    body->position += n * (-depth);
    if (dot(n, gravity) >= 0.0f)
        body->position -= n * 0.0001f;
    else
        body->position += n * 0.0002f;
    UpdateWorldGeometry(body);
    return 1;
}

static float LowestAlong(const List<float3>& vertices, const float3& n) {
    float h = 0.0f;
    for (int i = 0; i < vertices.num; i++) {
        float s = dot(vertices[i], n);
        if (i == 0 || s < h) h = s;
    }
    return h;
}

// The lower body of a contact holds the upper one up, as the level would,
// when the contact normal lies within 45 degrees of the vertical, the lower
// body rests on something (its rest count is up) and it does not itself
// rise at the contact faster than a resting body may move. A resting stack
// then passes its support up from the bottom, one contact after the other,
// instead of each body pushing the one below into its own support.
static bool Holds(const RigidBody* lower, const float3& r, const float3& up, float g) {
    return lower->rest > 0 && dot(PointVelocity(lower, r), up) <= RESTING_SPEED && g > 0.0f;
}

// The push moves the upper body out of the lower one but leaves the
// velocity that drove it in: kept, that velocity sinks the body again next
// step, and a column of bodies held up by pushes gathers speed it never
// shows as motion (and the speed keeps waking it). When the upper body's
// centre sinks by more than half the resting speed, its velocity along up
// is cut back to that of the lower body, or to standing still when the
// lower one rests on something (its own sinking is then no motion either)
// or rises; this only ever takes energy away. Slower sinking is kept: it is
// what brings a resting body back into contact each step.
static const float KEPT_SINKING = 0.5f * RESTING_SPEED;

static void StopSinking(RigidBody* upper, const RigidBody* lower, const float3& up) {
    float vu = dot(PointVelocity(upper, float3(0, 0, 0)), up);
    float floor =
        lower->rest > 0 ? 0.0f : std::min(dot(PointVelocity(lower, float3(0, 0, 0)), up), 0.0f);
    if (vu >= floor - KEPT_SINKING) return;
#if TESSEL_CSG
    float scale = upper->massinv > 0.0f ? 1.0f / upper->massinv : 0.0f;
#else
    float scale = 1.0f;
#endif
    upper->momentum += up * ((floor - vu) * scale);
}

void BodyImpulse(RigidBody* a, RigidBody* b, const float3& p, const float3& n) {
    // Lift the upper body out of the lower one by their overlap along n.
    // Side by side, a body that the physics does not move (the player,
    // moved by its own controller, which keeps it out of the level) gives
    // way rather than the other: that one might be pressed against a wall
    // and be put back by the level, leaving the two inside each other.
    if (nudge) {
        float g = magnitude(gravity);
        bool sideways = !(g > 0.0f) || std::fabs(dot(n, gravity)) < 0.7f * g;
        if (sideways && !a->dynamic && b->dynamic) {
            PushOut(a, n, LowestAlong(b->worldverts, -n));
        } else if (sideways && a->dynamic && !b->dynamic) {
            PushOut(b, -n, LowestAlong(a->worldverts, n));
        } else if (dot(n, gravity) >= 0.0f) {
            float h = LowestAlong(a->worldverts, n);
            if (PushOut(b, -n, h)) StopSinking(b, a, -n);
        } else {
            float h = LowestAlong(b->worldverts, -n);
            if (PushOut(a, n, h)) StopSinking(a, b, n);
        }
    }
    float3 ra = p - a->position;
    float3 rb = p - b->position;
    float3 w = PointVelocity(a, ra) - PointVelocity(b, rb);
    float approach = dot(w, n);
    // Points that already move apart need nothing: an impulse would only
    // drive them further apart.
    if (approach < 0.0f) {
        float g = magnitude(gravity);
        float upward = g > 0.0f ? -dot(n, gravity) / g : 0.0f; // > 0: a lies above b
        bool aholds = upward < -0.7f && Holds(a, ra, -n, g);
        bool bholds = upward > 0.7f && Holds(b, rb, n, g);
        float e = (a->rest < begindeath || b->rest < begindeath) ? Restitution() : 0.0f;
        // A held body comes to rest on its support: a bounce off a support
        // that itself moves would pump the stack above it.
        if (aholds || bholds) e = 0.0f;
        float3 wn = n * approach;
        float3 wt = w - wn;
        float3 delta = wn * (-e - 1.0f) + wt * (-Coloumb());
        float s = magnitude(delta); // above 0: wn is not zero
        // The impulse acts along the wanted change, as against the level, so
        // that friction holds back sliding. Along n with the size of the
        // whole change, sliding bodies were thrown apart faster than the
        // restitution allows: energy out of nothing.
        float3 d = delta / s;
        float ka = aholds ? 0.0f : dot(cross(a->worldtensorinv * cross(ra, d), ra), d) + a->massinv;
        float kb = bholds ? 0.0f : dot(cross(b->worldtensorinv * cross(rb, d), rb), d) + b->massinv;
        float j = ka + kb > 0.0f ? s / (ka + kb) : 0.0f;
        if (!aholds) ApplyImpulse(a, ra, d, j);
        if (!bholds) ApplyImpulse(b, rb, d, -j);
    }

    // A body held up by another never counts more than two above it, so a
    // stack goes to sleep together, from the bottom up. The support does not
    // wait for what lies on it, as it does not wait for bodies beside it
    // (the normal more than 45 degrees off the vertical): were each count
    // held down by every body touching it, one body still sliding anywhere
    // in a pile would keep the whole pile from ever sleeping.
    float T = timeToGoBallistic + PhysicsTime();
    if (T > a->lastimpact && T > b->lastimpact) {
        float g = magnitude(gravity);
        float down = g > 0.0f ? dot(n, gravity) / g : 0.0f; // > 0: a lies below b
        int arest = a->rest, brest = b->rest;
        a->rest = CountUp(a->rest);
        b->rest = CountUp(b->rest);
        if (down < -0.7f) a->rest = std::min(a->rest, CountUp(CountUp(brest)));
        if (down > 0.7f) b->rest = std::min(b->rest, CountUp(CountUp(arest)));
    } else {
        a->rest = b->rest = 0;
    }
    // A body the physics does not move (the player) never rests: counted
    // asleep, it would no longer meet the bodies asleep around it.
    if (!a->dynamic) a->rest = 0;
    if (!b->dynamic) b->rest = 0;
    a->lastimpact = b->lastimpact = PhysicsTime();
}

// A face lying on the level is pushed at its middle, whose velocity tells
// nothing of a spin about the normal: a box spinning flat on the floor would
// spin on for ever. Such a face rubs over its whole area, so the spin about
// the normal loses the tangential factor's share at each impact, as the
// sliding does. The change only ever takes energy away.
static void RubFace(RigidBody* body, const float3& n) {
    float k = dot(n, body->worldtensorinv * n); // spin about n per unit of angular momentum
    if (!(k > 0.0f)) return;
    float w = dot(body->spin, n);
    body->rotation -= n * (Coloumb() * w / k);
    body->spin = body->worldtensorinv * body->rotation;
}

// Whether the sweep of a body whose vertices lie within r of its position,
// moved from a to b, may reach a solid leaf under node: a side of a plane
// is reachable only where the centre comes within r of it (the sweep's
// poses lie on the segment a-b, along which the distance to a plane runs
// linearly). Most bodies of a pile lie clear of the level's planes, and
// this costs a few dot products where the sweep turns every vertex at each
// plane.
static const float MEET_SLACK = 0.01f;

static bool MayMeetSolid(const BSPNode* node, int side, const float3& a, const float3& b, float r) {
    if (!node || node->isleaf) {
#if TESSEL_BSP
        return side == UNDER; // a missing child is a leaf of its side
#else
        (void)side; // a tree's leaves carry their kind
        return (node ? node->isleaf : OVER) == UNDER;
#endif
    }
    float da = dot(node->normal, a) + node->dist;
    float db = dot(node->normal, b) + node->dist;
    float reach = r + MEET_SLACK;
    if (std::min(da, db) < reach && MayMeetSolid(node->under, UNDER, a, b, r)) return true;
    return std::max(da, db) > -reach && MayMeetSolid(node->over, OVER, a, b, r);
}

// Sweeps the step's motion against the level: at each hit the body turns to
// the pose of first contact, takes the impulse there and moves back along
// the normal to just clear of the surface, keeping its tangential motion.
// A body still hitting after five passes stays where the step began.
void LevelContacts(RigidBody* body) {
    if (!area.bsp) return;
    // Whether the body has vertices, from its world geometry when that was
    // made (the shape itself is rarely still in the cache).
    if ((body->reachsquare >= 0.0f ? body->worldverts.num : BodyVertices(body).num) == 0) return;
    int rootside = area.bsp->isleaf ? area.bsp->isleaf : UNDER;
    if (!MayMeetSolid(area.bsp, rootside, body->oldposition, body->position, BodyReach(body)))
        return;
    const Span<float3>& verts = BodyVertices(body);
    for (int pass = 0; pass < 5; pass++) {
        BodyMotion motion = {body->oldposition, body->oldorientation, body->position,
                             body->orientation};
        float3 impact;
        if (!HitCheckBody(verts, area.bsp, motion, &impact, &body->orientation, float3(0, 0, 1), 0))
            return;
        UpdateWorldGeometry(body);
        float3 n = hitnormal;
        float3 p = (hitvertex >= 0 && hitvertex < body->worldverts.num)
                       ? body->worldverts[hitvertex]
                       : body->position;
        int touching = 0;
        LevelImpulse(body, n, ContactPoint(n, -dot(n, p), body->worldverts, p, &touching));
        if (touching >= 3) RubFace(body, n);
        body->position += n * (dot(n, impact - body->position) + 0.001f);
    }
    body->position = body->oldposition;
    body->orientation = body->oldorientation;
}
