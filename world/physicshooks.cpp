// The world runs the physics on the platform's clock and plays its hard
// impacts as the impact sound, from the program's start.
#include "physics/physics.h"
#include "platform/sound.h"
#include "platform/zrclock.h"

static struct PhysicsHooks {
    PhysicsHooks() {
        SetPhysicsClock(&DeltaT, &GlobalTime);
        SetImpactReport(PlayImpactSound);
    }
} physicsHooks;
