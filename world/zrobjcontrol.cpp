#include "world/zrobjcontrol.h"

#include "bsp/area.h"
#include "bsp/bsphit.h"
#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "platform/sound.h"
#include "platform/zrclock.h"
#include "world/meshfile.h"
#include "world/zrobject.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>

float3 accelleration(0, 0, 0);
float maximumspeed = 5.0f;
float jumpspeed = 5.0f;
float dampingground = 10.0f;
float dampingair = 1.0f;
float moveforward = 0, movebackward = 0, moveleft = 0, moveright = 0, movejump = 0;
float moveturn = 0, movetilt = 0;
float turnspeed = 0;
int mlook = 0;
float mouse_sensitivity = 20.0f;

Object* player = nullptr;

static ConsoleFunc cf_accelleration("accelleration", &accelleration);
static ConsoleFunc cf_gravity("gravity", &gravity);
static ConsoleFunc cf_maximumspeed("maximumspeed", &maximumspeed);
static ConsoleFunc cf_jumpspeed("jumpspeed", &jumpspeed);
static ConsoleFunc cf_dampingground("dampingground", &dampingground);
static ConsoleFunc cf_dampingair("dampingair", &dampingair);
static ConsoleFunc cf_moveforward("moveforward", &moveforward);
static ConsoleFunc cf_movebackward("movebackward", &movebackward);
static ConsoleFunc cf_moveleft("moveleft", &moveleft);
static ConsoleFunc cf_moveright("moveright", &moveright);
static ConsoleFunc cf_movejump("movejump", &movejump);
static ConsoleFunc cf_moveturn("moveturn", &moveturn);
static ConsoleFunc cf_movetilt("movetilt", &movetilt);
static ConsoleFunc cf_turnspeed("turnspeed", &turnspeed);
static ConsoleFunc cf_mlook("mlook", &mlook);
static ConsoleFunc cf_mouse_sensitivity("mouse_sensitivity", &mouse_sensitivity);

// The controller keeps the player's velocity in the body's third state
// field, in both programs.
static float3& Velocity(RigidBody* b) {
    return b->momentum;
}

void PlayerCreate() {
    bool opened, found;
    char message[MESHFILE_MESSAGE_SIZE];
    Polyhedron* hull = ReadMeshFile("playerhull", "playerhull", &opened, &found, message);
    // Without a readable hull the player still walks and collides (by its
    // cylinder); it only has nothing to draw, and the user is told why.
    if (!hull) {
        if (!opened)
            std::fprintf(stderr,
                         "player: cannot open \"playerhull\" (%s); the player is not drawn\n",
                         std::strerror(errno));
        else if (message[0])
            std::fprintf(stderr, "player: %s; the player is not drawn\n", message);
        else
            std::fprintf(
                stderr, "player: no playerhull block in \"playerhull\"; the player is not drawn\n");
        hull = new Polyhedron();
    }
    KeepShape(hull);
    player = new Object("player", hull);
    player->position = PLAYER_START;
    player->orientation = Quaternion();
    player->mass = 0.2f;
    player->massinv = 5.0f;
    // No impulse may turn the player.
    player->tensorinv = float3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    player->dynamic = 0;
    player->render = 0;
    player->collide = 1;
    UpdateWorldGeometry(player);
}

// Where the player starts: the level's start when it gives one, else where
// PlayerCreate puts it.
static void PlaceAtStart(Object* p) {
    if (area.start.set) {
        p->position = p->oldposition = area.start.position;
        p->orientation = p->oldorientation =
            Quaternion(float3(0, 0, 1), area.start.heading * DEG_TO_RAD);
    } else {
        p->position = p->oldposition = PLAYER_START;
        p->orientation = p->oldorientation = Quaternion();
    }
    Velocity(p) = float3(0, 0, 0);
    UpdateWorldGeometry(p);
}

// A level that says where the player starts puts it there once, when it is
// loaded; other levels leave the player where it is.
static void PlaceAtLevelStart(Object* p) {
    static unsigned int placed = 0;
    if (placed == arealoads) return;
    placed = arealoads;
    if (area.start.set) PlaceAtStart(p);
}

// The player at its start, standing still, looking ahead: the start again
// of the R key, which also loads the level anew (the player might otherwise
// be buried in what the load fills back in).
static const char* PlayerStart(const char*) {
    if (!player) return "no player yet";
    PlaceAtStart(player);
    SetProperty(player, "headtilt", 0.0f);
    SetProperty(player, "groundcontact", 0);
    return "player at its start";
}

static ConsoleFunc cf_playerstart("playerstart", PlayerStart);

void PlayerMove() {
    if (!player) PlayerCreate();
    Object* p = player;
    PlaceAtLevelStart(p);
    float dt = DeltaT;

    float headtilt = PropertyFloat(p, "headtilt");
    int groundcontact = PropertyInt(p, "groundcontact");
    float3 groundnormal = PropertyFloat3(p, "groundnormal");
    int init = PropertyInt(p, "init");
    String bio = Property(p, "bio");
    Property(p, "diggy") = "the dog";
    Property(p, "doggy");

    p->oldposition = p->position;
    p->oldorientation = p->orientation;
    p->oldmomentum = Velocity(p);
    p->oldrotation = p->rotation;

    // Keys turn by a rate, so the turn of a held key does not depend on the
    // frame rate; the mouse adds its motion of this frame, so keys still
    // turn while mouse look is on.
    moveturn += turnspeed * dt;
    if (mlook) {
        moveturn += -mouse_sensitivity * MouseDX;
        movetilt += mouse_sensitivity * MouseDY;
    }

    float k = groundcontact ? dampingground : dampingair;
    float3 right = p->orientation.XAxis();
    float3 forward = p->orientation.YAxis();
    // Diagonal input is not normalised: forward and right together are faster.
    float3 u = (right * (moveright - moveleft) + forward * (moveforward - movebackward)) *
               maximumspeed * k;
    float3 a(u.x, u.y, gravity.z);
    float3& velocity = Velocity(p);
    float3 drag = velocity * (-k);

    // Idle on a slope: cancel the part of gravity along the ground so the
    // player does not slide down.
    float3 slope;
    if (groundcontact && movejump == 0 && moveforward == 0 && movebackward == 0 && moveright == 0 &&
        moveleft == 0)
        slope = groundnormal * (groundnormal.z * gravity.z) - float3(0, 0, gravity.z);

    if (groundcontact) {
        velocity.z = std::min(velocity.z, 0.0f);
        if (movejump != 0) {
            PlaySound(SOUND_WHOOSH); // the jump sound
            velocity.z = jumpspeed;
            groundcontact = 0;
        }
    }
    a += drag;
    a += slope;
    velocity += a * dt;
    float3 newposition = p->position + velocity * dt;

    p->orientation = normalize(p->orientation * Quaternion(float3(0, 0, 1), moveturn * DEG_TO_RAD));
    headtilt += movetilt;
    if (headtilt > 90) headtilt = 90;
    if (headtilt < -90) headtilt = -90;

    moveturn = movetilt = turnspeed = 0;
    moveright = moveleft = movebackward = moveforward = movejump = 0;

    p->position = newposition;
    UpdateWorldGeometry(p);

    Property(p, "bio") = bio;
    SetProperty(p, "init", init);
    SetProperty(p, "groundnormal", groundnormal);
    SetProperty(p, "groundcontact", groundcontact);
    SetProperty(p, "headtilt", headtilt);
}

// The player's cylinder moving v0 -> v1 through the level; the impact in *I
// and the surface normal in hitnormal.
static bool Sweep(const float3& v0, const float3& v1, float3* I) {
    float3 impact;
    if (!HitCheckCylinder(PLAYER_RADIUS, PLAYER_HEIGHT, area.bsp, v0, v1, &impact, float3()))
        return false;
    *I = impact;
    return true;
}

#if TESSEL_CSG
// Lifts the player onto a ledge it walked into, when the ledge is at most
// playerstep high and there is room above it. P is the position the move
// wanted; returns the number of sweeps used so far, counted on from 1.
static int StepUp(RigidBody* p, const float3& P) {
    float3 I;
    float3 up = p->position + float3(0, 0, playerstep);
    int i = 1;
    for (; i < PLAYER_SWEEPS; i++) {
        if (!Sweep(p->position, up, &I)) break;
        up = I;
        up.z -= 0.00001f;
    }
    float3 rise = up - p->position;
    float3 target = P + rise;
    for (; i <= PLAYER_SWEEPS - 1; i++) {
        if (!Sweep(up, target, &I)) break;
        float3 n = hitnormal;
        target = ProjectOntoPlane(n, -dot(n, I), target) + n * 0.001f;
    }
    float3 low = target - rise;
    bool failed = false;
    if (i > PLAYER_SWEEPS - 1) {
        failed = (i == PLAYER_SWEEPS);
    } else {
        for (; i < PLAYER_SWEEPS; i++) {
            if (!Sweep(target, low, &I)) break;
            low = I;
            low.z += 0.00001f;
        }
        if (i == PLAYER_SWEEPS) failed = true;
    }
    if (!failed) p->position = low;
    return i;
}
#endif

// The surfaces one frame's sweeps met (walls and slopes, not ceilings):
// the slide along the second follows the line where it meets the first,
// where sliding on each plane in turn would push the player back and forth
// between them until the passes ran out and the move was undone.
struct Crease {
    float3 normal[2];
    float3 point[2];
    int met = 0;

    float3 Slide(const float3& n, const float3& I, const float3& wanted) {
        if (n.z <= -0.5f) return wanted;
        float3 result = wanted;
        if (met > 0) {
            const float3& m = normal[met - 1];
            float nm = dot(n, m);
            float3 c = cross(n, m);
            float hm = dot(m, point[met - 1]) + 0.001f;
            if (dot(m, wanted) < hm && dot(c, c) > 1e-6f) {
                // The point of the line on both planes (0.001 clear of each)
                // nearest to the wanted place.
                float hn = dot(n, I) + 0.001f;
                float3 x0 = (n * (hn - hm * nm) + m * (hm - hn * nm)) / (1.0f - nm * nm);
                c = normalize(c);
                result = x0 + c * dot(wanted - x0, c);
            }
        }
        Meet(n, I);
        return result;
    }
    // The last two surfaces kept, each once; ceilings are not kept.
    void Meet(const float3& n, const float3& I) {
        if (n.z <= -0.5f) return;
        if (met == 0 || dot(n, normal[met - 1]) < 0.999f) {
            if (met == 2) {
                normal[0] = normal[1];
                point[0] = point[1];
                met = 1;
            }
            normal[met] = n;
            point[met] = I;
            met++;
        }
    }
    // Two surfaces met whose normals together point up as ground does (two
    // walls facing each other hold nothing up).
    bool Holds() const {
        float3 s = normal[0] + normal[1];
        return met == 2 && s.z > 1e-3f && s.z > 0.5f * magnitude(s);
    }
};

// Whether the player's cylinder at p touches or reaches into solid: a sweep
// that starts there hits at once. A player so placed (standing exactly on a
// plane, or left overlapping the slanted sides of a carved pit) would hit at
// the start of every sweep and be put back where it was, frame after frame.
static bool InSolid(const float3& p) {
    float3 I;
    return Sweep(p, p, &I);
}

// The nearest free place to a player caught in solid: lifted first (the
// floor or a pit's sides hold it from below), else moved aside, else both,
// by distances growing from a millimetre to PLAYER_UNSTICK_REACH; then
// lowered back to just clear of what held it. p itself when nothing nearby
// is free.
static float3 FreePlace(const float3& p) {
    static const float3 ways[] = {{0, 0, 1}, {1, 0, 0},  {-1, 0, 0}, {0, 1, 0},  {0, -1, 0},
                                  {1, 0, 1}, {-1, 0, 1}, {0, 1, 1},  {0, -1, 1}, {0, 0, -1}};
    for (float d = 0.001f; d <= PLAYER_UNSTICK_REACH; d *= 2) {
        for (const float3& w : ways) {
            float3 way = normalize(w);
            if (InSolid(p + way * d)) continue;
            // Halve the way back towards p while it stays free.
            float lo = d * 0.5f, hi = d;
            for (int k = 0; k < 12 && hi - lo > 0.0005f; k++) {
                float mid = 0.5f * (lo + hi);
                if (InSolid(p + way * mid))
                    lo = mid;
                else
                    hi = mid;
            }
            return p + way * hi;
        }
    }
    return p;
}

// The frame starts from a free place: the move PlayerMove made is kept,
// from there.
static void Unstick(RigidBody* p) {
    if (!area.bsp || !InSolid(p->oldposition)) return;
    float3 free = FreePlace(p->oldposition);
    p->position += free - p->oldposition;
    p->oldposition = free;
}

void PlayerCollide() {
    if (!player) return;
    Object* p = player;
    float dt = DeltaT;
    Unstick(p);

    int groundcontact = PropertyInt(p, "groundcontact");
    float3 groundnormal = PropertyFloat3(p, "groundnormal");
    groundcontact = 0;
    float3 P = p->position;
    float g = 0;
    bool wall = false;

    int i = 0;
    float3 I;
    Crease crease;
    for (; i < PLAYER_SWEEPS; i++) {
        if (!Sweep(p->oldposition, p->position, &I)) break;
        float3 n = hitnormal;
        if (n.z > 0.5f) {
            groundnormal = n;
            groundcontact = 1;
            g = -dot(n, I);
        } else if (n.z > -0.5f) {
            wall = true; // a ceiling (n.z <= -0.5) is not a wall
        }
        // Slide along the surface, 0.001 clear of it, and along the crease
        // with the surface met before when the slide leads into that one.
        p->position = crease.Slide(n, I, ProjectOntoPlane(n, -dot(n, I), p->position) + n * 0.001f);

        // Wedge between ground and a wall leaning over it: the slide pushed
        // the player below the ground plane; move it along the wall back
        // above. A wall facing straight down leaves no direction to move
        // along, so it is skipped rather than divided by zero.
        if (groundcontact && dot(n, groundnormal) < 0 && dot(groundnormal, p->position) + g <= 0) {
            float3 s = ProjectOntoPlane(n, 0, groundnormal);
            float h = dot(groundnormal, p->position) + g;
            float along = dot(s, groundnormal);
            if (along > 1e-6f) {
                s = s * (-h / along);
                if (dot(s, s) > 0) s += normalize(s) * 0.001f;
                p->position += s;
            }
        }
    }
    if (i == PLAYER_SWEEPS) p->position = p->oldposition;

    // At short frame times a standing player sinks less than its clearance
    // in a frame and the move never reaches the floor; a short probe below
    // finds it, so ground contact does not depend on the frame time. Not
    // while rising: a jump leaves the ground at once. A surface too steep to
    // stand on is followed downhill by a second probe: the player may lie in
    // the crease it makes with another.
    if (!groundcontact && P.z <= p->oldposition.z &&
        Sweep(p->position, p->position - float3(0, 0, PLAYER_GROUND_PROBE), &I)) {
        float3 n = hitnormal;
        if (n.z > 0.5f) {
            groundnormal = n;
            groundcontact = 1;
        } else if (n.z > -0.5f) {
            crease.Meet(n, I);
            float3 downhill = ProjectOntoPlane(n, 0, float3(0, 0, -1));
            if (dot(downhill, downhill) > 1e-8f &&
                Sweep(p->position, p->position + normalize(downhill) * PLAYER_GROUND_PROBE, &I))
                crease.Meet(hitnormal, I);
        }
    }
    // Surfaces too steep to stand on one by one still hold the player up
    // together when it lies in the crease between them (the sides of a pit,
    // a V of two ramps): it stands there as on level ground. (With the
    // normals' mean as its ground, the idle pull towards that ground would
    // slide it up the one side it meets in a frame, away from the other.)
    if (!groundcontact && crease.Holds()) {
        groundcontact = 1;
        groundnormal = float3(0, 0, 1);
    }

#if TESSEL_CSG
    if (groundcontact && wall) i = StepUp(p, P);
#else
    (void)P;
    (void)wall; // tesselbsp stops at ledges
#endif

    // A move that ends exactly on a plane touches solid: the frame ends
    // clear of it instead, as a slide does.
    if (area.bsp && InSolid(p->position)) p->position = FreePlace(p->position);

    if (i != 0 && dt > 0) Velocity(p) = (p->position - p->oldposition) / dt;

    UpdateWorldGeometry(p);
    SetProperty(p, "groundnormal", groundnormal);
    SetProperty(p, "groundcontact", groundcontact);
}
