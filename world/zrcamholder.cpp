#include "world/zrcamholder.h"

#include "bsp/area.h"
#include "bsp/bsphit.h"
#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "platform/zrclock.h"
#include "world/spawnplace.h"
#include "world/zrcamera.h"
#include "world/zrobject.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if TESSEL_CSG
#include "bsp/cutters.h"
static ConsoleFunc cf_seepoint("seepoint", &seepoint, RefuseCarvePoint);
#endif

Object* camholder = nullptr;

void CamHolderCreate() {
    Polyhedron* box = BoxPolyhedron(float3(-0.1f, -0.1f, -0.1f), float3(0.1f, 0.1f, 0.1f));
    KeepShape(box);
    camholder = new Object("camholder", box);
    camholder->collide = 0;
    camholder->dynamic = 0;
    Property(camholder, "target") = "player";
}

void CamHolderUpdate() {
    if (!camholder || !maincamera) return;
    Object* h = camholder;
    Camera* cam = maincamera;
    Object* t = FindObject(Property(h, "target"));
    if (t) {
        float tilt = PropertyFloat(t, "headtilt");
        float camdist = PropertyFloat(h, "camdist");
        float radius = PropertyFloat(h, "radius");
        int initcamfollow = PropertyInt(h, "initcamfollow");
        if (initcamfollow == 0) {
            initcamfollow = 1;
            radius = cam->clipnear;
        }
        camdist += DeltaT * movecamspeed * movecam;
        if (camdist > CAMHOLDER_MAXDIST)
            camdist = CAMHOLDER_MAXDIST;
        else if (camdist < 0)
            camdist = 0;

        h->orientation = YawPitchRoll(Yaw(t->orientation), tilt + 90, 0);
        float3 E = t->position + float3(0, 0, 1.5f - radius);
        // Behind the eye, against the view direction.
        float3 C = E + h->orientation.ZAxis() * camdist;
        if (camerahitcheck) {
            float3 stop;
            if (HitCheckSphere(radius, area.bsp, E, C, &stop, float3())) C = stop;
        }
        h->position = C;
        cam->position = C;
        cam->orientation = h->orientation;
        movecam = 0;
        SetProperty(h, "initcamfollow", initcamfollow);
        SetProperty(h, "radius", radius);
        SetProperty(h, "camdist", camdist);
    }
#if TESSEL_CSG
    float3 end = cam->position - cam->orientation.ZAxis() * 100.0f;
    HitCheck(area.bsp, cam->position, end, &seepoint);
#endif
}

// Where a box goes: SPAWN_DISTANCE ahead of the eye along the view, unless
// the level is nearer; then in front of the point hit, clear of its surface,
// on the view line when it fits between the eye and the surface, else out
// from the surface along its normal.
static float3 SpawnPoint(const float3& eye, const float3& view, const float3& half) {
    float3 want = eye + view * SPAWN_DISTANCE;
    float3 hit;
    if (!area.bsp || !HitCheck(area.bsp, eye, want + view * magnitude(half), &hit)) return want;
    if (hit == eye) return want; // the eye in solid: no surface to keep clear of
    float3 n = hitnormal;
    float clear = BoxReach(half, n) + SPAWN_CLEARANCE;
    float gap = dot(n, want - hit);
    if (gap >= clear) return want;
    float into = -dot(view, n); // how steeply the view meets the surface
    if (into > SPAWN_STEEP) {
        float back = (clear - gap) / into;
        if (back < SPAWN_DISTANCE) return want - view * back;
    }
    return hit + n * clear;
}

const char* SpawnBox(const char* argument) {
    static char result[CONSOLE_RESULT_SIZE];
    char name[56] = "box";
    float3 half(0.5f, 0.3f, 0.1f);
    if (argument) std::sscanf(argument, "%55s%f%f%f", name, &half.x, &half.y, &half.z);
    // A box needs a volume, and the level contacts only see bodies that
    // reach less than 5 from their origin. A negative extent is the same box.
    for (int i = 0; i < 3; i++)
        half[i] = std::fabs(half[i]);
    if (!(half.x >= BODY_MIN_HALF_SIZE && half.y >= BODY_MIN_HALF_SIZE &&
          half.z >= BODY_MIN_HALF_SIZE) ||
        !(magnitude(half) < SPAWN_MAX_REACH))
        return "spawnbox: half-extents must be at least 0.01 and the corners less than 5 from "
               "the centre";
    if (bodies.num >= WORLD_BODY_LIMIT) return "spawnbox: too many bodies already";
    // The place first, while the new box is not yet among the bodies.
    float3 place(0, 0, -3); // a body's own start, without a camera
    SpawnMove moved = SPAWN_AS_MEANT;
    float distance = 0;
    bool free = true;
    if (maincamera) {
        float3 view = -maincamera->orientation.ZAxis();
        float3 first = SpawnPoint(maincamera->position, view, half);
        // With no free place near (the camera outside the level, say) the
        // box still goes where it was meant, to be placed from the console,
        // and the answer says so.
        free = FreeSpawnPlace(first, view, half, &place, &moved, &distance);
    }
    Polyhedron* box = BoxPolyhedron(-half, half);
    KeepShape(box);
    RigidBody* b = new RigidBody(name, box);
    b->position = place;
    UpdateWorldGeometry(b);
    static const char* const ways[] = {"", "up", "aside", "up and aside"};
    int n = std::snprintf(result, sizeof result, "Spawned box %s at %5.2f %5.2f %5.2f", b->name,
                          b->position.x, b->position.y, b->position.z);
    if (n > 0 && n < (int)sizeof result) {
        if (!free)
            std::snprintf(result + n, sizeof result - n, " (no free place within %.2f)",
                          SPAWN_SEARCH_REACH);
        else if (moved != SPAWN_AS_MEANT)
            std::snprintf(result + n, sizeof result - n,
                          " (its place ahead was taken: moved %s %.2f)", ways[moved], distance);
    }
    return result;
}

static ConsoleFunc cf_spawnbox("spawnbox", SpawnBox);
