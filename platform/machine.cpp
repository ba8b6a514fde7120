/*
 * Holds the two operation tables and looks one up again at each query, so key, pointer and GL
 * error calls reach whichever machine is in use.
 */
#include "platform/machine.h"

#include "core/zrassert.h"
#include "platform/glcheck.h"

#include <chrono>

int Headless = 0;
int Fullscreen = 0;

static const PlatformOps* headlessOps = nullptr;
static const PlatformOps* windowedOps = nullptr;

void InstallHeadlessPlatform(const PlatformOps* ops) {
    headlessOps = ops;
}

void InstallWindowedPlatform(const PlatformOps* ops) {
    windowedOps = ops;
}

const PlatformOps& Machine() {
    if (!Headless && windowedOps) return *windowedOps;
    ZR_ASSERT(headlessOps); // installed before main
    return *headlessOps;
}

bool HaveGLContext() {
    return Machine().haveGLContext();
}

int QueryKeyState(int code) {
    return Machine().queryKeyState(code);
}

// The steady clock is unaffected by changes to the system time. The cast keeps only the low bits,
// so compare readings by unsigned subtraction, which survives a wrap.
unsigned int Milliseconds() {
    using namespace std::chrono;
    return (unsigned int)duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
        .count();
}

void GetPointerScreenPosition(int* x, int* y) {
    Machine().getPointer(x, y);
}

void SetPointerScreenPosition(int x, int y) {
    Machine().setPointer(x, y);
}

void ReportGLError(const char* call, const char* file, int line) {
    // The entry may be null without a context, so the check comes first.
    if (HaveGLContext()) Machine().reportGLError(call, file, line);
}
