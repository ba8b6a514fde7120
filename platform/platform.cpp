// The frame's platform steps, the same for both implementations: what
// differs between a window and none is asked of the machine's table.
#include "platform/platform.h"

#include "console/bindings.h"
#include "console/consoleline.h"
#include "console/overlay.h"
#include "console/zrconsole.h"
#include "core/math3d.h"
#include "platform/mouse.h"
#include "platform/zrclock.h"

#include <cstdio>

float3 tmp(0, 0, 0); // a scratch vector for scripts; nothing reads it
static ConsoleFunc cf_tmp("tmp", &tmp);

// Mouse look with the pointer held by the window (the window hides the
// pointer and reports only its motion). The pointer that mouse look reads
// and re-centres is then a virtual one: the window centre plus this
// frame's motion.
int mousecapture = 0;
static ConsoleFunc cf_mousecapture("mousecapture", &mousecapture);

bool OpenWindow(const char* title) {
    return Machine().openWindow(title);
}

void DestroyMainWindow() {
    Machine().destroyWindow();
}

void SwapMainBuffers() {
    Machine().swapBuffers();
}

bool PumpMessages() {
    const PlatformOps& machine = Machine();
    BeginMouseFrame();
    if (!machine.pollEvents()) return false;
    EndMouseFrame();
    machine.eventsRead();
    UpdateClock();
    if (!ConsoleTyping) PollBindings();
    return true;
}

void BeginFrameGL(float red, float green, float blue) {
    if (HaveGLContext()) Machine().beginFrame(red, green, blue);
}

void EndFrameGL() {
    if (ConsoleTyping) {
        char shown[CONSOLE_LINE_SIZE + 2];
        std::snprintf(shown, sizeof shown, "> %s", ConsoleLine);
        PrintText(shown, 0, 0, 5.0f);
    }
    if (HaveGLContext()) Machine().endFrame();
    // Headless the texts still age and the traces still run, so scripts
    // that trace commands behave the same without a window.
    DrawOverlay();
}

void DrawCrosshair() {
    if (HaveGLContext()) Machine().drawCrosshair();
}
