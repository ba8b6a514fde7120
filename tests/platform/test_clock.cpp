// The frame clock driven by a clock source of the test's own, through one
// run of frames in order (the clock starts once per program).
#include "platform/zrclock.h"

#include <gtest/gtest.h>

namespace {

// Feeds UpdateClock a list of millisecond times through fakeNow and checks DeltaT and the growing
// GlobalTime after each frame; the order matters, since a step is measured from the frame before.
unsigned int fakeNow = 0;
unsigned int FakeClock() {
    return fakeNow;
}

TEST(FrameClock, StepsClampsAndFixedSteps) {
    SetClockSource(FakeClock);
    // Measured steps are held between 0.001 and 1 second. The difference is unsigned, so the wrap
    // works out: 0x00000100 - 0xFFFFFF00 = 0x200, or 512 ms.
    struct Frame {
        unsigned int now;
        float fix;
        float deltaT;
        const char* what;
    } frames[] = {
        {3000000000u, 0, 1.0f, "first frame: previous time 0, a counter far past 2^31"},
        {3000000000u, 0, 0.001f, "two pumps within one millisecond"},
        {3000000040u, 0, 0.040f, "an ordinary frame"},
        {3000003040u, 0, 1.0f, "a frame that took three seconds"},
        {3000003050u, 0.02f, 0.02f, "FixDeltaT decides"},
        {3000003051u, 0.02f, 0.02f, "whatever the real time"},
        {0xFFFFFF00u, 0, 1.0f, "the counter jumps ahead"},
        {0x00000100u, 0, 0.512f, "and wraps: the step is still measured"},
    };
    float time = GlobalTime;
    for (const Frame& f : frames) {
        fakeNow = f.now;
        FixDeltaT = f.fix;
        UpdateClock();
        EXPECT_FLOAT_EQ(DeltaT, f.deltaT) << f.what;
        if (&f == &frames[0]) {
            EXPECT_EQ(FPS, -1.0f) << "no time has passed in the first window";
        }
        time += DeltaT;
        EXPECT_FLOAT_EQ(GlobalTime, time) << f.what;
    }
    // Both settings are global and would otherwise steer the clock in later tests.
    FixDeltaT = 0;
    SetClockSource(nullptr);
}

} // namespace
