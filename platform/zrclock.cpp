#include "platform/zrclock.h"

#include "console/zrconsole.h"
#include "platform/machine.h"

#include <cfloat>

float FPS = 0;
float GlobalTime = 0;
float FixDeltaT = 0;
float DeltaT = 0.1f;

// Two overlapping measuring windows: FPS is taken over the older one, which
// hands over to the younger one every two seconds or so.
struct MeasuringWindow {
    unsigned int start;
    int count;
};
static bool clockInitialised = false;
static MeasuringWindow window1, window2;
static unsigned int previousFrameTime = 0;
static ClockSource clockSource = Milliseconds;
static double globalTimeSum = 0; // GlobalTime without the float's rounding

void SetClockSource(ClockSource source) {
    clockSource = source ? source : Milliseconds;
}

void UpdateClock() {
    if (!clockInitialised) {
        window1.count = 0;
        window1.start = clockSource();
        window2 = window1;
        clockInitialised = true;
    }
    window1.count++;
    window2.count++;
    unsigned int now = clockSource();
    // Signed difference, so that a wrapped counter reads as negative.
    float s = (float)(int)(now - window1.start) * 0.001f;
    FPS = (s == 0) ? -1.0f : (float)window1.count / s;
    if (s < 0 || (s > 2.0f && window1.count >= 11)) {
        window1 = window2;
        window2.start = clockSource();
        window2.count = 0;
    }
    // Unsigned: the first frame (previous time 0) reads as a long frame and
    // is clamped to 1.0 however far the counter has run.
    DeltaT = (float)(now - previousFrameTime) * 0.001f;
    if (now == previousFrameTime || !(DeltaT > 0)) DeltaT = 0.001f;
    if (DeltaT > MAX_DELTA_T) DeltaT = MAX_DELTA_T;
    previousFrameTime = now;
    if (FixDeltaT > 0) DeltaT = FixDeltaT;
    // Summed in double: a float sum of 200,000 steps of 0.02 drifts by 3
    // seconds. A GlobalTime set on the console starts the sum again there.
    if (GlobalTime != (float)globalTimeSum) globalTimeSum = GlobalTime;
    globalTimeSum += DeltaT;
    GlobalTime = (float)globalTimeSum;
}

// Shown on screen every frame: one decimal is all a reader takes in.
static ConsoleFunc cf_FPS("FPS", &FPS, 1);
static ConsoleFunc cf_GlobalTime("GlobalTime", &GlobalTime);
// A step longer than the longest frame the clock itself makes would let
// bodies jump through walls and, far enough, overflow: it is refused. A
// FixDeltaT of 0 or less means none.
static ConsoleFunc cf_FixDeltaT("FixDeltaT", &FixDeltaT, -FLT_MAX, MAX_DELTA_T);
static ConsoleFunc cf_DeltaT("DeltaT", &DeltaT, 0.0f, MAX_DELTA_T);
