#include "platform/zrclock.h"

#include "console/zrconsole.h"
#include "platform/machine.h"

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
    if (DeltaT > 1.0f) DeltaT = 1.0f;
    previousFrameTime = now;
    if (FixDeltaT > 0) DeltaT = FixDeltaT;
    GlobalTime += DeltaT;
}

// Shown on screen every frame: one decimal is all a reader takes in.
static ConsoleFunc cf_FPS("FPS", &FPS, 1);
static ConsoleFunc cf_GlobalTime("GlobalTime", &GlobalTime);
static ConsoleFunc cf_FixDeltaT("FixDeltaT", &FixDeltaT);
static ConsoleFunc cf_DeltaT("DeltaT", &DeltaT);
