// The frame clock: time step, global time and frames per second, exported
// to the console under the names below. The window size and projection
// (platform/projection.h) and the mouse (platform/mouse.h) come with it, as every
// part that reads the frame's time reads them too.
#pragma once

#include "core/math3d.h"
#include "platform/mouse.h"
#include "platform/projection.h"

// The longest time step, in seconds: a longer frame counts as this long,
// and FixDeltaT and DeltaT take no more from the console.
const float MAX_DELTA_T = 1.0f;

extern float FPS;
extern float GlobalTime;
extern float FixDeltaT;
extern float DeltaT;

// Once per frame, from the message pump.
void UpdateClock();
// The clock's millisecond source; tests replace it to drive the clock.
typedef unsigned int (*ClockSource)();
void SetClockSource(ClockSource source);
