// Whole scenes through PhysicsStep, checked against invariants and the
// exact free fall at more than one step size: a box dropped on the floor,
// two boxes one on the other.
#include "platform/sound.h"
#include "tests/physics/physics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace physicsfixture;

namespace {

const float3 SPAWNBOX_HALF(0.5f, 0.3f, 0.1f);
const float STEPS[] = {0.01f, 0.02f};

// A frame's physics leaves every body clear of the floor: its step was
// swept against the level and moved back 0.001 clear at each hit.
const float FLOOR_TOLERANCE = 1e-3f;

float Energy(const RigidBody* b) {
    float3 v = Velocity(b);
    float3x3 R = b->orientation.RotationMatrix();
    float3x3 I = R * b->tensor * Transpose(R);
    return -dot(b->position, gravity * gravity_multiplier) + 0.5f * dot(v, v) +
           0.5f * dot(I * b->spin, b->spin);
}

// Dropped flat from rest: it falls as a free body does until it reaches the
// floor, bounces, never sinks into the floor, loses energy, comes to rest
// lying on the floor and freezes.
TEST(PhysicsScene, BoxDroppedOnTheFloorBouncesAndFreezes) {
    for (float dt : STEPS) {
        Scene scene;
        scene.Floor();
        const float z0 = 2.0f;
        RigidBody* box = scene.Box("box", SPAWNBOX_HALF, float3(0, 0, z0),
                                   Quaternion(float3(1, 0.5f, 0), 0.05f));
        const float e0 = Energy(box);
        bool touched = false, bounced = false;
        float lowest = 1e9f, highestenergy = e0;
        int frozenat = -1;
        scene.Simulate(20.0f, dt, [&](int frame) {
            float t = (frame + 1) * dt;
            if (!touched && hack_impulse == 0.0f) {
                // Runge-Kutta is exact for the steady force of free fall.
                EXPECT_NEAR(box->position.z, z0 - 2.5f * t * t, 1e-4f) << "dt " << dt;
            }
            if (hack_impulse != 0.0f) touched = true;
            if (touched && Velocity(box).z > 0.1f) bounced = true;
            lowest = std::min(lowest, LowestZ(box));
            highestenergy = std::max(highestenergy, Energy(box));
            if (frozenat < 0 && box->rest > dead) frozenat = frame;
        });
        EXPECT_TRUE(touched) << dt;
        EXPECT_TRUE(bounced) << dt;
        EXPECT_GE(lowest, -FLOOR_TOLERANCE) << dt;
        EXPECT_LE(highestenergy, e0 + 0.01f) << dt;
        ASSERT_GE(frozenat, 0) << dt;
        EXPECT_GT(box->rest, dead);
        EXPECT_LT(LowestZ(box), 0.01f) << dt; // lying on the floor, not above it
        EXPECT_LT(box->position.z, 0.35f) << dt;

        // Frozen means frozen: later frames change nothing.
        float3 p = box->position;
        Quaternion q = box->orientation;
        scene.Simulate(1.0f, dt);
        EXPECT_EQ(box->position, p);
        EXPECT_EQ(box->orientation, q);
    }
}

// A cube dropped onto one lying on the floor: both come to rest, the upper
// one on top of the lower, and both freeze. The upper cube only counts
// towards rest while gravity gives it less than 0.25 between contacts: the
// step sizes here are small enough for that. The lower one, held off the
// floor 0.001 at each contact and no longer pushed into it by the upper,
// counts on its own; once it sleeps, the upper one goes to sleep with it.
TEST(PhysicsScene, TwoBoxesComeToRestTogether) {
    const float3 half(0.5f, 0.5f, 0.5f);
    const float steps[] = {0.0025f, 0.005f};
    for (float dt : steps) {
        Scene scene;
        scene.Floor();
        // Tilted a little: a face lying flat on the floor meets the level
        // sweep's rounding when its corners tie for the deepest.
        RigidBody* lower =
            scene.Box("lower", half, float3(0, 0, 0.502f), Quaternion(float3(1, 0, 0), 0.004f));
        RigidBody* upper =
            scene.Box("upper", half, float3(0.05f, 0.02f, 1.7f), Quaternion(float3(0, 0, 1), 0.1f));
        float lowest = 1e9f;
        int contacts = 0, frozenlower = -1, frozenupper = -1;
        scene.Simulate(12.0f, dt, [&](int frame) {
            lowest = std::min(lowest, std::min(LowestZ(lower), LowestZ(upper)));
            if (FindSeparator(lower, upper)->contactcount > 0) contacts++;
            if (frozenlower < 0 && lower->rest > dead) frozenlower = frame;
            if (frozenupper < 0 && upper->rest > dead) frozenupper = frame;
        });
        EXPECT_GT(contacts, 0) << dt;
        EXPECT_GE(lowest, -FLOOR_TOLERANCE) << dt;
        ASSERT_GE(frozenlower, 0) << dt;
        ASSERT_GE(frozenupper, 0) << dt;
        // Together: the counts are tied to each other, so neither sleeps
        // long before the other.
        EXPECT_LT(std::abs(frozenlower - frozenupper) * dt, 0.1f) << dt;
        EXPECT_LT(LowestZ(lower), 0.01f) << dt;
        // On top, not beside or inside it: the upper one's lowest corner lies
        // on the lower one's top face, measured along that face's normal
        // (the two may rest tilted a little).
        float3 up = lower->orientation * float3(0, 0, 1);
        float top = dot(lower->position, up) + half.z;
        float corner = 1e9f;
        for (int i = 0; i < upper->worldverts.num; i++)
            corner = std::min(corner, dot(upper->worldverts[i], up));
        EXPECT_GT(corner, top - 0.01f) << dt;
        EXPECT_LT(corner, top + 0.01f) << dt;
        EXPECT_LT(std::fabs(upper->position.x), 0.5f) << dt;
        EXPECT_LT(std::fabs(upper->position.y), 0.5f) << dt;
    }
}

// A box lying flat on the floor and spinning about the vertical is pushed
// at the middle of its face, which spins in place: the face rubs, and the
// spin dies away with the tangential factor (none without one).
TEST(PhysicsScene, AFlatSpinOnTheFloorDiesAway) {
    Scene scene;
    scene.Floor();
    RigidBody* box = scene.Box("box", SPAWNBOX_HALF, float3(0, 0, SPAWNBOX_HALF.z + 0.001f));
    box->rotation = float3(0, 0, 1);
    box->spin = box->worldtensorinv * box->rotation;
    float w0 = box->spin.z;
    scene.Simulate(2.0f, 0.02f);
    if (Coloumb() > 0.0f) {
        EXPECT_LT(std::fabs(box->spin.z), 0.05f * w0);
    } else {
        EXPECT_GT(std::fabs(box->spin.z), 0.9f * w0);
    }
    EXPECT_LT(std::fabs(box->position.z - SPAWNBOX_HALF.z), 0.01f);
}

// Bodies apart from each other and the level fall freely, all in one step,
// whatever their creation order.
// A body past begindeath that lies on a sleeping one goes to sleep with it
// only when it has come to rest too: spinning flat on the sleeper it turns
// on, while a still one is put to sleep at its next contact.
TEST(PhysicsScene, ASpinningBodyIsNotPutToSleepByASleepingOne) {
    for (bool spinning : {true, false}) {
        SCOPED_TRACE(spinning ? "spinning" : "still");
        Scene scene;
        scene.Floor();
        RigidBody* lower = scene.Box("lower", float3(1, 1, 0.1f), float3(0, 0, 0.1f));
        PutToRest(lower);
        RigidBody* upper = scene.Box("upper", float3(0.5f, 0.5f, 0.1f), float3(0, 0, 0.2995f));
        // About the vertical: its corners move at 2 * 0.71, well past the
        // resting speed, the centre not at all.
        if (spinning) upper->rotation = upper->tensor * float3(0, 0, 2.0f);
        Scene::Place(upper, upper->position);
        upper->rest = 20;
        for (int i = 0; i < 3; i++)
            scene.Step(0.02f);
        if (spinning) {
            EXPECT_LE(upper->rest, dead);
            EXPECT_GT(magnitude(upper->spin), 1.0f) << "it turns on";
        } else {
            EXPECT_GT(upper->rest, dead) << "asleep with the body under it";
        }
        EXPECT_GT(lower->rest, dead);
    }
}

TEST(PhysicsScene, FrozenBodiesStayPutAndOthersFall) {
    Scene scene;
    scene.Floor();
    RigidBody* frozen = scene.Box("frozen", SPAWNBOX_HALF, float3(0, 0, 5));
    RigidBody* falling = scene.Box("falling", SPAWNBOX_HALF, float3(3, 0, 5));
    PutToRest(frozen);
    scene.Simulate(0.5f, 0.01f);
    EXPECT_EQ(frozen->position, float3(0, 0, 5));
    EXPECT_NEAR(falling->position.z, 5.0f - 2.5f * 0.25f, 1e-4f);
}

} // namespace

namespace {

// A small pile in a closed room, as the pile benchmark drops it: every body
// stays in the room, above the floor, with finite state, at either step.
TEST(PhysicsScene, PileStaysInTheRoom) {
    const float steps[] = {0.01f, 0.02f};
    for (float dt : steps) {
        Scene scene;
        const float3 lo(-3, -3, 0), hi(3, 3, 6);
        scene.Room(lo, hi);
        for (int i = 0; i < 24; i++) {
            float3 centre(((i % 4) - 1.5f) * 1.3f, (((i / 4) % 3) - 1.0f) * 0.9f,
                          1.0f + (i / 12) * 0.5f);
            Quaternion q = Quaternion(float3(0, 0, 1), 0.02f * ((7 * i % 11) - 5)) *
                           Quaternion(float3(0, 1, 0), 0.01f * ((5 * i % 11) - 5));
            scene.Box("box", SPAWNBOX_HALF, centre, q);
        }
        scene.Simulate(6.0f, dt);
        for (int i = 0; i < bodies.num; i++) {
            const RigidBody* b = bodies[i];
            EXPECT_TRUE(std::isfinite(b->position.x + b->position.y + b->position.z)) << b->name;
            EXPECT_TRUE(std::isfinite(magnitude(b->spin))) << b->name;
            EXPECT_GE(LowestZ(b), -FLOOR_TOLERANCE) << b->name << " dt " << dt;
            for (int a = 0; a < 3; a++) {
                EXPECT_GT(b->position[a], lo[a]) << b->name;
                EXPECT_LT(b->position[a], hi[a]) << b->name;
            }
            EXPECT_LT(b->position.z, 1.5f) << b->name; // fallen, not thrown about
        }
    }
}

} // namespace

namespace {

// The pair search skips only pairs that cannot meet: scenes stepped with it
// and with the plain loop over every pair end in exactly the same state.
// The scenes: a pile as it falls; the same pile asleep, then struck by a
// large box dropped onto it (frozen bodies wake in the middle of the pair
// loop);
// boxes among a few bodies far larger than they are and one that collides
// with nothing; layers far enough apart that the boxes of awake bodies
// above one another lie apart while their spheres meet (pairs the search
// leaves out), falling and going to sleep, so that bodies fall asleep in
// the middle of the pair loop beside such pairs (two heights and sizes:
// each engine state meets that in one of them).
struct PairScene {
    const char* name;
    int boxes;
    int large;     // boxes of half-extents 1.2 x 0.8 x 0.5 above the pile
    bool ghost;    // one more box that takes no part in pair tests
    float settle;  // seconds before the dropped box, 0 for none
    float seconds; // after it
    float layer;   // the height from one layer of twelve boxes to the next
};

// clang-format off
const PairScene PAIR_SCENES[] = {
    {"falling pile", 30, 0, false, 0, 3, 0.25f},
    {"pile woken", 30, 0, false, 8, 2, 0.25f},
    {"mixed sizes", 40, 3, true, 0, 3, 0.25f},
    {"layers apart", 36, 0, false, 0, 14, 0.4f},
    {"taller layers", 72, 0, false, 0, 4, 0.5f},
};
// clang-format on

std::vector<BodyState> RunPairScene(const PairScene& c, int sweep) {
    Scene scene;
    pairsweep = sweep;
    scene.Room(float3(-3, -3, 0), float3(3, 3, 8));
    for (int i = 0; i < c.boxes; i++) {
        float3 centre(((i % 4) - 1.5f) * 1.1f, (((i / 4) % 3) - 1.0f) * 0.7f,
                      1.0f + (i / 12) * c.layer);
        scene.Box("box", SPAWNBOX_HALF, centre, Quaternion(float3(1, 1, 1), 0.05f * i));
    }
    for (int i = 0; i < c.large; i++)
        scene.Box("large", float3(1.2f, 0.8f, 0.5f), float3(-1.2f + 1.2f * i, 0.3f * i, 4.5f + i),
                  Quaternion(float3(0, 0, 1), 0.3f * i));
    if (c.ghost) scene.Box("ghost", SPAWNBOX_HALF, float3(0.2f, 0.1f, 2.0f))->collide = 0;
    if (c.settle > 0) {
        scene.Simulate(c.settle, 0.02f);
        scene.Box("dropped", float3(1.2f, 0.8f, 0.5f), float3(0.3f, 0.2f, 3.0f),
                  Quaternion(float3(1, 0, 0), 0.4f));
    }
    scene.Simulate(c.seconds, 0.02f);
    std::vector<BodyState> end;
    for (int i = 0; i < bodies.num; i++)
        end.push_back(GetBodyState(bodies[i]));
    return end;
}

TEST(PhysicsScene, PairSearchChangesNothing) {
    for (const PairScene& c : PAIR_SCENES) {
        std::vector<BodyState> plain = RunPairScene(c, 0), searched = RunPairScene(c, 1);
        pairsweep = 1;
        ASSERT_EQ(plain.size(), searched.size()) << c.name;
        for (size_t i = 0; i < plain.size(); i++) {
            EXPECT_EQ(plain[i].position, searched[i].position) << c.name << " " << i;
            EXPECT_EQ(plain[i].orientation, searched[i].orientation) << c.name << " " << i;
            EXPECT_EQ(plain[i].momentum, searched[i].momentum) << c.name << " " << i;
            EXPECT_EQ(plain[i].rotation, searched[i].rotation) << c.name << " " << i;
        }
    }
}

} // namespace

#if TESSEL_CSG
namespace {

// A debris body falls with its hull, lands on the floor without a sound and
// without sinking into it, and its world hull follows it down.
TEST(PhysicsScene, DebrisFallsOntoTheFloorSilently) {
    Scene scene;
    scene.Floor();
    Convex* hull = ConvexBox(float3(-0.4f, -0.3f, -0.2f), float3(0.4f, 0.3f, 0.2f));
    List<BrepFace*> none;
    RigidBody* d = new RigidBody("debris", hull, none);
    Scene::Place(d, float3(0, 0, 1.5f), Quaternion(float3(1, 0, 0), 0.1f));
    LastSoundPlayed = -1;
    float lowest = 1e9f;
    bool touched = false;
    scene.Simulate(10.0f, 0.01f, [&](int) {
        lowest = std::min(lowest, LowestZ(d));
        if (hack_impulse > 0.75f) touched = true;
    });
    EXPECT_TRUE(touched); // hard enough for a sound, had it been an ordinary body
    EXPECT_EQ(LastSoundPlayed, -1);
    EXPECT_GE(lowest, -FLOOR_TOLERANCE);
    EXPECT_LT(LowestZ(d), 0.01f);
    UpdateWorldGeometry(d);
    for (int i = 0; i < d->worldconvex->Planes().num; i++) {
        const Plane& p = d->worldconvex->Planes()[i];
        for (int v = 0; v < d->worldverts.num; v++)
            EXPECT_LE(dot(p.normal, d->worldverts[v]) + p.dist, 1e-4f);
    }
}

} // namespace
#endif
