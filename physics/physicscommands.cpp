// Console commands on named bodies: the energy report, stopping a body's
// rotation for good, and putting a body to rest.

#include "console/zrconsole.h"
#include "physics/physics.h"

#include <climits>
#include <cstdio>

// The commands' results; the next call overwrites them.
static char commandresult[256];

void PutToRest(RigidBody* body) {
    body->rest = dead < INT_MAX ? dead + 1 : dead; // dead may be set that high
    // Integrate clears the rest count of a body faster than RESTING_SPEED before it tests for
    // dead, so leftover momentum could wake the body.
    body->momentum = float3(0, 0, 0);
    body->rotation = float3(0, 0, 0);
    body->spin = float3(0, 0, 0);
    UpdateWorldGeometry(body);
}

const char* EnergyCommand(const char* name) {
    RigidBody* b = FindRigidBody(name);
    if (!b) return "no such rigidbody";
    // Grows against gravity: mass 2 at y = 3 under scaled gravity (0, -5, 0) gives 2 * (1 + 15) =
    // 32.
    float Ep = b->mass * (1.0f - dot(b->position, gravity * gravity_multiplier));
#if TESSEL_CSG
    float speed = magnitude(b->momentum * b->massinv);
#else
    float speed = magnitude(b->momentum);
#endif
    float Ek = 0.5f * b->mass * speed * speed;
    float3x3 R = b->orientation.RotationMatrix();
    // The spin is in world axes, so the tensor is turned into them.
    float3x3 I = R * b->tensor * Transpose(R);
    float Er = 0.5f * dot(I * b->spin, b->spin);
    float E = Ep + Ek + Er;
    int n = std::snprintf(commandresult, sizeof commandresult,
                          "E=%5.4f  Ep=%5.4f  Ek=%5.4f  Er=%5.4f  ", E, Ep, Ek, Er);
    // snprintf returns the length it needed, so the rest count is appended only if the first part
    // fitted.
    if (n > 0 && n < (int)sizeof commandresult)
        std::snprintf(commandresult + n, sizeof commandresult - n, "rest=%d ", b->rest);
    return commandresult;
}

const char* NoRotateCommand(const char* name) {
    RigidBody* b = FindRigidBody(name);
    if (!b) return "No Object found of that name";
    // With a zero inverse, Derivative gets no angular velocity and Integrate's next full step sets
    // the spin to zero, whatever angular momentum remains.
    b->tensorinv = float3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    return "norotate - got it!";
}

const char* PutToRestCommand(const char* name) {
    RigidBody* b = FindRigidBody(name);
    if (!b) return "no such body";
    PutToRest(b);
    return "put body to rest";
}

static ConsoleFunc energy_cmd("energy", EnergyCommand);
static ConsoleFunc norotate_cmd("norotate", NoRotateCommand);
static ConsoleFunc puttorest_cmd("puttorest", PutToRestCommand);
