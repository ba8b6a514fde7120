#include "world/spawnplace.h"

#include "bsp/area.h"
#include "bsp/bsphit.h"
#include "physics/physics.h"
#include "world/zrcamholder.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The box's corners, grown by the clearance, at rest at c: a motion that
// does not move meets the level only where the box reaches into solid.
static bool InLevel(const float3& c, const float3& half) {
    if (!area.bsp) return false;
    List<float3> corners;
    float3 h = half + float3(1, 1, 1) * SPAWN_CLEARANCE;
    for (int k = 0; k < 8; k++)
        corners.Add(float3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z));
    BodyMotion still = {c, Quaternion(), c, Quaternion()};
    return HitCheckBody(corners, area.bsp, still, nullptr, nullptr, float3(0, 0, 1), 0) != 0;
}

// Whether body b's bounding sphere, taken a little larger for the rounding
// of its turned corners, reaches into the box lo..hi. The body lies in the
// sphere, so one that does not cannot reach into the box.
static bool SphereReaches(const RigidBody* b, const float3& lo, const float3& hi) {
    float r = b->radius * 1.0001f + 1e-4f;
    float3 nearest(std::max(lo.x, std::min(b->position.x, hi.x)),
                   std::max(lo.y, std::min(b->position.y, hi.y)),
                   std::max(lo.z, std::min(b->position.z, hi.z)));
    float3 away = b->position - nearest;
    return dot(away, away) <= r * r;
}

// Against each body's world bounding box, from its pose now (a body just
// placed from the console has not had its world vertices made again):
// bodies that are turned are taken a little larger than they are, which
// only keeps spawns further off. Only the bodies in near (all when null)
// are looked at.
static bool InABody(const float3& c, const float3& half, const std::vector<int>* near) {
    float3 lo = c - half - float3(1, 1, 1) * SPAWN_CLEARANCE;
    float3 hi = c + half + float3(1, 1, 1) * SPAWN_CLEARANCE;
    int count = near ? (int)near->size() : bodies.num;
    for (int k = 0; k < count; k++) {
        const RigidBody* b = bodies[near ? (*near)[k] : k];
        // Thousands of bodies would make each spawn slow: the far ones are
        // passed without turning their corners.
        if (!b->collide || !SphereReaches(b, lo, hi)) continue;
        const Span<float3>& verts = BodyVertices(b);
        if (verts.num == 0) continue;
        float3 blo = b->position + b->orientation * verts[0], bhi = blo;
        for (int k = 1; k < verts.num; k++) {
            float3 v = b->position + b->orientation * verts[k];
            blo = float3(std::min(blo.x, v.x), std::min(blo.y, v.y), std::min(blo.z, v.z));
            bhi = float3(std::max(bhi.x, v.x), std::max(bhi.y, v.y), std::max(bhi.z, v.z));
        }
        if (blo.x < hi.x && bhi.x > lo.x && blo.y < hi.y && bhi.y > lo.y && blo.z < hi.z &&
            bhi.z > lo.z)
            return true;
    }
    return false;
}

bool SpawnPlaceFree(const float3& c, const float3& half) {
    return !InABody(c, half, nullptr) && !InLevel(c, half);
}

static bool FreeAmong(const float3& c, const float3& half, const std::vector<int>& near) {
    return !InABody(c, half, &near) && !InLevel(c, half);
}

bool FreeSpawnPlace(const float3& first, const float3& view, const float3& half, float3* place,
                    SpawnMove* moved, float* distance) {
    *place = first;
    *moved = SPAWN_AS_MEANT;
    *distance = 0;
    // Every place tried lies within the search's reach of first: the bodies
    // that can be in the way of any of them are picked out once.
    std::vector<int> near;
    float3 reach = half + float3(1, 1, 1) * (SPAWN_SEARCH_REACH + SPAWN_CLEARANCE);
    for (int i = 0; i < bodies.num; i++)
        if (bodies[i]->collide && SphereReaches(bodies[i], first - reach, first + reach))
            near.push_back(i);
    if (FreeAmong(first, half, near)) return true;
    // Aside is across the view, level; looking straight up or down, along x.
    float3 across = cross(view, float3(0, 0, 1));
    across = dot(across, across) > 1e-6f ? normalize(across) : float3(1, 0, 0);
    const float3 up(0, 0, 1);
    const float s = std::sqrt(0.5f);
    struct Way {
        float3 d;
        SpawnMove move;
    } ways[] = {{up, SPAWN_MOVED_UP},
                {across, SPAWN_MOVED_ASIDE},
                {-across, SPAWN_MOVED_ASIDE},
                {(up + across) * s, SPAWN_MOVED_UP_AND_ASIDE},
                {(up - across) * s, SPAWN_MOVED_UP_AND_ASIDE}};
    int steps = (int)(SPAWN_SEARCH_REACH / SPAWN_SEARCH_STEP + 0.5f);
    for (int k = 1; k <= steps; k++) {
        float d = k * SPAWN_SEARCH_STEP;
        for (const Way& w : ways) {
            float3 c = first + w.d * d;
            if (!FreeAmong(c, half, near)) continue;
            // Not through a wall or a ceiling into the room beyond.
            float3 hit;
            if (area.bsp && HitCheck(area.bsp, first, c, &hit)) continue;
            *place = c;
            *moved = w.move;
            *distance = d;
            return true;
        }
    }
    return false;
}
