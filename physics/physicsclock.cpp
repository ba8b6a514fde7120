// The physics keeps no clock of its own: the caller hands in where the
// frame's time step and the global time are, and takes the reports of hard
// impacts to play them.
#include "physics/physics.h"

static const float ownStep = 0.1f; // until a clock is handed in: the first frame's step
static const float ownTime = 0.0f;
static const float* clockStep = &ownStep;
static const float* clockNow = &ownTime;
static ImpactReport impactReport = nullptr;

void SetPhysicsClock(const float* step, const float* now) {
    clockStep = step ? step : &ownStep;
    clockNow = now ? now : &ownTime;
}

float PhysicsDeltaT() {
    return *clockStep;
}

float PhysicsTime() {
    return *clockNow;
}

void SetImpactReport(ImpactReport report) {
    impactReport = report;
}

void ReportImpact(float gain) {
    if (impactReport) impactReport(gain);
}
