// The narrow interface between the engine and the machine it runs on. One
// implementation drives a real window, GL context and sound device; with
// Headless set (before start-up) every call runs without any of them, so the
// engine and its frame loop work on a machine without a display.
#pragma once

extern int Headless;   // 1: no window, no GL context, no sound device
extern int Fullscreen; // 1 (before start-up): the window covers the screen
// Console variable: non-zero holds the pointer in the window for mouse
// look; the window reports only its motion, read as CenterMouse reads it.
extern int mousecapture;

// Opens the program's one window with its GL context (double-buffered RGBA,
// 32 depth bits or the deepest the system has, 8 stencil bits) and starts
// the FPS trace. Headless: nothing to open, the trace starts all the same,
// always true. On failure the reason has been shown (standard error, and a
// message box where the display allows) and false returns.
bool OpenWindow(const char* title);
// Handles every waiting message without blocking, updates the mouse state,
// advances the clock and polls the key bindings. False once the user quits.
bool PumpMessages();
// Presents the finished frame. A snapshot asked for during the frame is
// taken here, from the finished back buffer, just before the swap.
void SwapMainBuffers();
void DestroyMainWindow();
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

// The shell's own GL steps of every frame; no GL call is made when headless.
// BeginFrameGL clears colour and depth to the colour given and enables depth
// testing, back-face culling, lighting and light 0. EndFrameGL shows the
// console line being typed, resets the modelview matrix and draws the
// overlay of texts and traces; headless the texts still age and the traces
// still run. DrawCrosshair (in platform/crosshair.cpp) draws the view's centre.
void BeginFrameGL(float red, float green, float blue);
void EndFrameGL();
void DrawCrosshair();

// Sound device (platform/sound.h has the sounds). Headless opens none; without
// an audio device the program runs silently after one message.
void InitSound();
void ShutdownSound();
