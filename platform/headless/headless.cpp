// The machine without a display: no window, no GL context, no sound device.
// The frame loop runs all the same: the clock advances, the bindings are
// polled with every key up, the pointer rests at the window centre.
#include "console/zrconsole.h"
#include "platform/machine.h"
#include "platform/projection.h"

namespace {

bool OpenNothing(const char*) {
    EvaluateCommand("trace FPS");
    return true;
}

void Nothing() {}

bool NoEventsYet() {
    return true;
}

bool No() {
    return false;
}

int EveryKeyUp(int) {
    return 0;
}

void PointerAtCentre(int* x, int* y) {
    *x = WindowWidth / 2;
    *y = WindowHeight / 2;
}

void PointerStays(int, int) {}

void PlayNothing(int) {}

void PlayNoImpact(int, float) {}

// In the order of platform/machine.h's fields. No GL context ever, so no GL
// step is ever asked for.
const PlatformOps headlessOps = {
    OpenNothing,     Nothing,      NoEventsYet, Nothing, Nothing, No,          EveryKeyUp,
    PointerAtCentre, PointerStays, nullptr,     nullptr, nullptr, nullptr,     nullptr,
    nullptr,         nullptr,      Nothing,     Nothing, No,      PlayNothing, PlayNoImpact,
};

struct Installer {
    Installer() { InstallHeadlessPlatform(&headlessOps); }
} installer;

} // namespace
