// The narrow interface between the engine and the machine it runs on. One
// implementation drives a real window, GL context and sound device; with
// Headless set (before start-up) the other runs every call without any of
// them, so the engine and its frame loop work on a machine without a
// display (platform/machine.h has the two and the queries they answer).
#pragma once

#include "platform/machine.h"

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

// The shell's own GL steps of every frame; no GL call is made when headless.
// BeginFrameGL clears colour and depth to the colour given and enables depth
// testing, back-face culling, lighting and light 0. EndFrameGL shows the
// console line being typed, resets the modelview matrix and draws the
// overlay of texts and traces; headless the texts still age and the traces
// still run. DrawCrosshair draws the view's centre.
void BeginFrameGL(float red, float green, float blue);
void EndFrameGL();
void DrawCrosshair();

// Sound device (platform/sound.h has the sounds). Headless opens none;
// without an audio device the program runs silently after one message.
void InitSound();
void ShutdownSound();
