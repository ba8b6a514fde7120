// The console knows nothing of the machine: when the program starts, the
// platform hands it the key-state query, the mouse buttons the bindings
// follow, and what the overlay is drawn from.
#include "console/bindings.h"
#include "console/overlay.h"
#include "platform/machine.h"
#include "platform/zrclock.h"

static struct ConsoleHooks {
    ConsoleHooks() {
        InstallPlatformInput(QueryKeyState, &MouseLeft, &MouseRight);
        OverlaySource overlay;
        overlay.frameTime = &DeltaT;
        overlay.headless = &Headless;
        overlay.width = &WindowWidth;
        overlay.height = &WindowHeight;
        overlay.haveGLContext = HaveGLContext;
        SetOverlaySource(overlay);
    }
} consoleHooks;
