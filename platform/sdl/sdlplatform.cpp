// The SDL2/OpenGL/OpenAL machine's table, installed when the program starts.
#include "platform/machine.h"
#include "platform/sdl/sdl.h"

namespace {

// In the order of platform/machine.h's fields.
const PlatformOps sdlOps = {
    SdlOpenWindow,    SdlDestroyWindow, SdlPollEvents,      SdlEventsRead,    SdlSwapBuffers,
    SdlHaveGLContext, SdlQueryKeyState, SdlGetPointer,      SdlSetPointer,    SdlBeginFrame,
    SdlEndFrame,      SdlDrawCrosshair, SdlApplyProjection, SdlUploadTexture, SdlReadFrame,
    SdlReportGLError, SdlOpenSound,     SdlCloseSound,      SdlSoundOpen,     SdlPlaySource,
    SdlPlayImpact,
};

struct Installer {
    Installer() { InstallWindowedPlatform(&sdlOps); }
} installer;

} // namespace
