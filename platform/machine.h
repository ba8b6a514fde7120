// The machine under the platform: one table of operations per
// implementation, the SDL2/OpenGL/OpenAL one (platform/sdl) and the headless
// one (platform/headless). Each installs its table when the program starts;
// Headless, set before start-up, chooses between them. The rest of the
// platform reaches the machine only through this table and the queries
// below, so it links no SDL, GL or OpenAL itself.
#pragma once

extern int Headless;   // 1: no window, no GL context, no sound device
extern int Fullscreen; // 1 (before start-up): the window covers the screen

struct PlatformOps {
    // The window and its GL context. openWindow also starts the FPS trace;
    // on failure it has shown the reason and returns false. pollEvents
    // handles every waiting event and returns false once the user quits;
    // eventsRead follows once the mouse state has taken the frame's motion.
    bool (*openWindow)(const char* title);
    void (*destroyWindow)();
    bool (*pollEvents)();
    void (*eventsRead)();
    void (*swapBuffers)();
    bool (*haveGLContext)();
    int (*queryKeyState)(int code);
    void (*getPointer)(int* x, int* y);
    void (*setPointer)(int x, int y);

    // GL steps, called only while haveGLContext() holds (null in a table
    // whose haveGLContext never does). readFrame returns the back buffer's
    // RGB pixels (new[], bottom row first) and its size.
    void (*beginFrame)(float red, float green, float blue);
    void (*endFrame)();
    void (*drawCrosshair)();
    void (*applyProjection)(int width, int height);
    unsigned int (*uploadTexture)(const unsigned char* pixels, int width, int height, int bpp);
    unsigned char* (*readFrame)(int* width, int* height);
    void (*reportGLError)(const char* call, const char* file, int line);

    // The sound device; playSource and playImpact play nothing without one.
    void (*openSound)();
    void (*closeSound)();
    bool (*soundOpen)();
    void (*playSource)(int index);
    void (*playImpact)(int source, float gain);
};

// Each implementation installs its table once, from a static installer.
void InstallHeadlessPlatform(const PlatformOps* ops);
void InstallWindowedPlatform(const PlatformOps* ops);
// The table in use: the windowed one unless Headless is set or none is
// linked in.
const PlatformOps& Machine();

// True while the window's GL context exists (never when headless).
bool HaveGLContext();
// The key state as an asynchronous query answers it: KEYSTATE_DOWN and
// KEYSTATE_PRESSED of console/keycodes.h for a virtual-key code 0 to 255
// (1, 2 and 4 are the left, right and middle mouse buttons). Headless every
// key is up.
int QueryKeyState(int code);
// A millisecond counter that may wrap.
unsigned int Milliseconds();
// The pointer in screen pixels, for mouse look, counted from the window's
// client origin (the screen's origin when the window sits at the top-left
// corner, as it is opened). Headless, the pointer rests at the window centre.
void GetPointerScreenPosition(int* x, int* y);
void SetPointerScreenPosition(int x, int y);
