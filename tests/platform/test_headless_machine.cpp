// The headless machine on its own: this test links the platform library
// without the SDL machine, and every platform step of a frame runs on it.
#include "console/font.h"
#include "console/zrconsole.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/zrclock.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs the platform steps of a frame with Headless set, from opening through messages, drawing and
// sound to shutdown, and checks what each reports without a window, context or device. Time comes
// from FakeClock, which returns whatever the test last put in fakeNow, so the frame time is exact.
unsigned int fakeNow = 0;
unsigned int FakeClock() {
    return fakeNow;
}

TEST(HeadlessMachine, NoSDLGLUOrOpenALIsLoaded) {
    // /proc/self/maps lists the files mapped into this process, so a library pulled in indirectly
    // by another one is found too.
    std::ifstream maps("/proc/self/maps");
    std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mapped.empty());
    // Nor GL: the console's overlay texts come without the font that draws them.
    for (const char* library : {"libSDL2", "libGLU", "libopenal", "libalut", "libGL", "libOpenGL"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
}

TEST(HeadlessMachine, FramesRunWithoutWindowContextOrDevice) {
    Headless = 1;
    WindowWidth = 640;
    WindowHeight = 480;
    ASSERT_TRUE(OpenWindow("headless"));
    EXPECT_FALSE(HaveGLContext());
    bool tracingFPS = false;
    for (int i = 0; i < Traces.num; i++)
        tracingFPS = tracingFPS || !std::strcmp(Traces[i], "FPS");
    EXPECT_TRUE(tracingFPS) << "the FPS trace starts without a window too";

    SetClockSource(FakeClock);
    CenterMouse = 1;
    fakeNow = 1000;
    ASSERT_TRUE(PumpMessages());
    // The first pump sets the starting time. The clock counts milliseconds, so 1040 - 1000 = 40
    // gives a DeltaT of 0.040 seconds.
    fakeNow = 1040;
    ASSERT_TRUE(PumpMessages());
    EXPECT_FLOAT_EQ(DeltaT, 0.040f);
    EXPECT_EQ(MouseDX, 0.0f) << "the pointer rests at the centre";
    EXPECT_EQ(MouseDY, 0.0f);
    // Starting at -1 makes an output that was never written fail. The centre is 640 / 2 = 320 and
    // 480 / 2 = 240.
    int x = -1, y = -1;
    GetPointerScreenPosition(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(QueryKeyState('A'), 0);

    BeginFrameGL(1, 0, 0);
    DrawCrosshair();
    EndFrameGL();
    SwapMainBuffers();
    EXPECT_EQ(LoadTexture("textures/anything"), 0u);
    EXPECT_STREQ(EvaluateCommand("snapshot"), "snapshot: no window to capture");

    InitSound();
    EXPECT_FALSE(SoundDeviceOpen());
    PlayImpactSound(0.5f);
    EXPECT_EQ(LastSoundPlayed, SOUND_GLASS) << "the choice is made without a device";
    ShutdownSound();
    DestroyMainWindow();

    // These settings belong to the whole process, so a later test would otherwise run on a clock
    // that stands still.
    CenterMouse = 0;
    SetClockSource(nullptr);
    EvaluateCommand("untrace FPS");
}

} // namespace
