#include "world/zrpick.h"

#include "bsp/bsphit.h"
#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "platform/zrclock.h"
#include "world/zrobject.h"

#if TESSEL_CSG
#include "world/debris.h"
#endif

#include <cmath>
#include <cstdlib>

String selbuf("");
RigidBody* anchor = nullptr;
RigidBody* selectedbody = nullptr;
float3 grabpoint;
float grabdistance = 0.0f;

static ConsoleFunc cf_selbuf("selbuf", &selbuf);

// The segment in the body's own coordinates hits its shape: 1 and the point
// in body space.
static bool BodyHit(RigidBody* b, const float3& start, const float3& end, float3* hit) {
    Quaternion inv = Inverse(b->orientation);
    float3 s = inv * (start - b->position);
    float3 e = inv * (end - b->position);
#if TESSEL_CSG
    if (b->convex) return HitCheckConvex(b->convex, s, e, hit) != 0;
#endif
    if (!b->shape) return false;
    return SegmentHit(b->shape, s, e, hit);
}

RigidBody* PickBody(const float3& start, const float3& end) {
#if TESSEL_CSG
    // Grabbing at a piece the carving cut loose first frees it, so the new
    // debris can be picked by this same call.
    Isolation("");
#endif
    // The nearest body along the segment: each hit cuts the segment short,
    // so only nearer bodies hit after it.
    RigidBody* picked = nullptr;
    float3 pickedpoint;
    float3 e = end;
    for (int i = 0; i < bodies.num; i++) {
        RigidBody* b = bodies[i];
        if (!b->dynamic) continue;
        float3 hit;
        if (!BodyHit(b, start, e, &hit)) continue;
        picked = b;
        pickedpoint = hit;
        e = b->position + b->orientation * hit;
    }
    if (picked) {
        selectedbody = picked;
        grabpoint = pickedpoint;
        float3 world = picked->position + picked->orientation * pickedpoint;
        if (anchor) anchor->position = world;
        grabdistance = magnitude(world - start);
    }
    selbuf.Format("Hit Body %s", picked ? picked->name : "NULL");
    return picked;
}

static void MakeAnchor() {
    Polyhedron* box = BoxPolyhedron(float3(-0.04f, -0.04f, -0.04f), float3(0.04f, 0.04f, 0.04f));
    KeepShape(box);
    anchor = new RigidBody("anchor", box);
    anchor->dynamic = 0;
    anchor->collide = 0;
    anchor->massinv = 0;
    anchor->render = 0; // drawn only while a body is held
    UpdateWorldGeometry(anchor);
}

void DragUpdate(int mode, const float3& start, const float3& end) {
    float3 d = end - start;
    if (dot(d, d) > 0) d = normalize(d);
    if (!anchor) MakeAnchor();

    if (mode == 0) {
        while (anchor->springs.num)
            DeleteSpring(anchor->springs[0]);
        selbuf = "unselecting";
        selectedbody = nullptr;
        anchor->render = 0;
        return;
    }
    if (!selectedbody) {
        if (!PickBody(start, end)) return;
        CreateSpring(anchor, float3(0, 0, 0), selectedbody, grabpoint, PICK_SPRING_K);
        anchor->render = 1;
    }
    RigidBody* s = selectedbody;
    anchor->oldposition = anchor->position;
    anchor->position = start + d * grabdistance;
    UpdateWorldGeometry(anchor);

    switch (mode) {
    case 1: // the spring pulls it during the physics step; keep it awake
        s->rest = 0;
        break;
    case 2: // carried rigidly, frozen
        PutToRest(s);
        s->position += anchor->position - anchor->oldposition;
        UpdateWorldGeometry(s);
        break;
    case 3: { // turned about its origin so the grab point follows, frozen
        PutToRest(s);
        float3 c = anchor->position - s->position;
        float3 f = anchor->oldposition - s->position;
        if (dot(c, c) > 0 && dot(f, f) > 0)
            s->orientation = normalize(ShortestArc(f, c) * s->orientation);
        UpdateWorldGeometry(s);
        break;
    }
    default:
        break;
    }
}

// Multiplies the grab distance by value^DeltaT; a value that is not a
// positive number changes nothing.
static const char* PullPush(const char* param) {
    char* endp = nullptr;
    float v = param ? std::strtof(param, &endp) : 1.0f;
    if (!param || endp == param || !std::isfinite(v) || v <= 0) v = 1.0f;
    float g = grabdistance * std::pow(v, DeltaT);
    if (std::isfinite(g)) grabdistance = g;
    return "ok";
}

static ConsoleFunc cf_pullpush("pullpush", PullPush);
