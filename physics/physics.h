// The physics: rigid bodies with springs, their integration, contact
// detection between bodies, impulses against each other and the level, and
// the console commands on named bodies. PhysicsStep runs it all once a frame.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"
#include "physics/rigidbody.h"

// ------------------------------------------------------------- variables
// Console variables of the physics, with their defaults. tesselbsp has a
// few of them under other names.
#if TESSEL_CSG
extern int rungekutta;    // 1: Runge-Kutta step, 0: Euler step
extern float restitution; // coefficient of restitution (0.4)
extern float coloumb;     // tangential factor of impacts (0.3)
extern int usetimeloss;   // resting bodies take shorter steps (1)
#else
extern int precise;      // as rungekutta
extern float elasticity; // as restitution (0.4)
extern float lateral;    // as coloumb (0)
extern int filterslow;   // as usetimeloss (1)
extern int edgelimit;    // edge-pair separators only for bodies this small (30)
extern int filterimpact; // report the smoothed contact point (0)
#endif
extern int begindeath;           // from this rest count on: no restitution, shorter steps (10)
extern int dead;                 // above this rest count a body is frozen (99)
extern int nudge;                // lift the upper of two touching bodies out (1)
extern float timeToGoBallistic;  // seconds a contact counts on (1.0)
extern float gravity_multiplier; // scale of gravity (0.5)
extern float springk;            // registered only
extern float damping;            // registered only
extern int averageimpact;        // registered only
extern float hack_impulse;       // output: the latest level impulse
extern int shadow;               // draw body shadows (1)

// The state names common to both programs.
inline int UseRungeKutta() {
#if TESSEL_CSG
    return rungekutta;
#else
    return precise;
#endif
}
inline float Restitution() {
#if TESSEL_CSG
    return restitution;
#else
    return elasticity;
#endif
}
inline float Coloumb() {
#if TESSEL_CSG
    return coloumb;
#else
    return lateral;
#endif
}
inline int UseTimeLoss() {
#if TESSEL_CSG
    return usetimeloss;
#else
    return filterslow;
#endif
}

// The world gravity. It lives with the physics; the player module registers
// it in the console and walks under it too.
extern float3 gravity;

// ------------------------------------------------------------ the clock

// Where the frame's time step and the global time are, handed in by the
// caller (the world hands in the platform's clock); null: the physics' own,
// a step of 0.1 at time 0.
void SetPhysicsClock(const float* step, const float* now);
float PhysicsDeltaT();
float PhysicsTime();
// Hard impacts against the level are reported with their gain (above 0) for
// the caller to play; without a report they make no sound.
typedef void (*ImpactReport)(float gain);
void SetImpactReport(ImpactReport report);
void ReportImpact(float gain);

// ----------------------------------------------------------- integration

// The integration state of a body, or its time derivative (velocity,
// orientation rate, force, torque) in the same slots. Sums and scalings act
// on all 13 floats, the quaternion component-wise.
struct BodyState {
    float3 position;
    Quaternion orientation;
    float3 momentum;
    float3 rotation;
};
BodyState operator+(const BodyState& a, const BodyState& b);
BodyState operator*(const BodyState& a, float s);

BodyState GetBodyState(const RigidBody* body);
void SetBodyState(RigidBody* body, const BodyState& s);

// Gravity and springs on the body for a trial state. Spring lever arms are
// measured from the body's position at the start of the step.
void Forces(const RigidBody* body, const BodyState& state, float3* force, float3* torque);
BodyState Derivative(const BodyState& state, float massinv, const float3x3& tensorinv,
                     const float3& force, const float3& torque);
// One time step of PhysicsDeltaT() (shortened for resting bodies, none for frozen
// ones), then the world inertia, spin and world geometry.
void Integrate(RigidBody* body);
// Integrate for every dynamic body of `bodies`, with the same outcome bit for
// bit: the bodies under gravity alone take their steps several at a time
// (see physics/steplanes.h), those with springs one at a time in creation
// order.
void IntegrateBodies();

// tesselbsp's debugging bounds on a body after its step: position within
// (-1000, 1000), orientation components in [-1.1, 1.1), spin below 1000.
bool BodyWithinBounds(const RigidBody* body);

// -------------------------------------------------------------- contacts

// The remembered separating plane of one pair of bodies. kind 1: face f1 of
// object 1 separates; 2: face f2 of object 2; tesselbsp's kind 3: the plane
// through edge e1 of face ef1 of object 1 and edge e2 of face ef2 of object
// 2; -1 while nothing separated the pair.
struct Separator {
    int kind = -1;
    int f1 = -1;
    int f2 = -1;
#if TESSEL_BSP
    int e1 = -1;
    int e2 = -1;
    int ef1 = -1;
    int ef2 = -1;
#endif
    float3 normal; // world normal of the plane when it was found
    RigidBody* object1 = nullptr;
    RigidBody* object2 = nullptr;
    float lastcontact = 0.0f;
    int contactcount = 0; // contacts since the pair was last apart for long
#if TESSEL_BSP
    float3 average; // smoothed contact point
#endif
};

extern List<Separator*> separators; // in creation order

// The record of the pair (a, b) in either order, made when there is none.
Separator* FindSeparator(RigidBody* a, RigidBody* b);
// Frees the records that refer to the body.
void RemoveSeparators(RigidBody* body);
// Frees every record (a scene is torn down).
void ClearSeparators();
// Counts the calls of the two above: records found before a change of the
// count may be gone.
extern int separatorsremoved;

// 1 if some vertex lies below the plane dot(n, v) + dist = 0, with the
// smallest signed distance in depth and a contact point: the deepest vertex
// nudged 0.0001 along -n when the plane faces down or sideways, or lifted
// onto the plane and 0.0001 above it when it faces up. 0 when every vertex
// is on or above the plane.
int DeepestVertex(const float3& n, float dist, const List<float3>& vertices, float3* point,
                  float* depth);

// A body moving faster than this is woken (its rest count cleared).
const float RESTING_SPEED = 0.25f;

// The point where a contact pushes, given the deepest vertex below the plane
// dot(n, v) + dist = 0: the mean of the vertices less than CONTACT_BAND
// above the deepest one's depth, moved to that depth. A face lying on a face
// is so pushed at its middle, not at one corner, which would rock it.
const float CONTACT_BAND = 0.01f;
float3 ContactPoint(const float3& n, float dist, const List<float3>& vertices,
                    const float3& deepest, int* count = nullptr);

// 1 when the bodies touch, with the contact point and the unit normal from
// object 2 towards object 1 of the pair's record (when the pointers are not
// null). Bodies that no face ever separated do not touch.
int BodyContact(RigidBody* a, RigidBody* b, float3* point, float3* normal);
// The same for the pair of a record already found.
int SeparatorContact(Separator* sep, float3* point, float3* normal);

// The outcome of the last BodyContact, not shown: the outcome is noted at
// each test and formatted only when asked for.
const char* SeparatorTrace();

// --------------------------------------------------------------- impulses

void ApplyImpulse(RigidBody* body, const float3& r, const float3& d, float j);
// Against the level at world point p, n pointing out of the solid.
void LevelImpulse(RigidBody* body, const float3& n, const float3& p);
// Between bodies at world point p, n pointing from b towards a.
void BodyImpulse(RigidBody* a, RigidBody* b, const float3& p, const float3& n);
// Moves the body along n so that no vertex lies below the plane (n, dist);
// 1 if it moved.
int PushOut(RigidBody* body, const float3& n, float dist);
// Sweeps the body's step against the level tree (area.bsp), with impulses.
void LevelContacts(RigidBody* body);
// The frame's physics: integration, body pairs, level contacts.
void PhysicsStep();
// 1 (the default): the pair loop skips pairs that a grid of cells shows to
// be apart; 0: it visits every pair. The outcome is the same.
extern int pairsweep;

// --------------------------------------------------------------- commands

// Freezes the body: rest above dead, no motion.
void PutToRest(RigidBody* body);
const char* EnergyCommand(const char* name);
const char* NoRotateCommand(const char* name);
const char* PutToRestCommand(const char* name);
