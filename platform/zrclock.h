// The frame clock and the input state every part reads: time step, global
// time, frames per second, window size and the mouse. All of it is exported
// to the console under the names below.
#pragma once

#include "core/math3d.h"

extern float FPS;
extern float ViewAngle;
extern float GlobalTime;
extern float clipnear;
extern float clipfar;
extern int CenterMouse;
extern float MouseDX;
extern float MouseDY;
extern float3 MouseVectorOld;
extern float3 MouseVector;
extern int MouseLeft;
extern int MouseRight;
extern float FixDeltaT;
extern float DeltaT;

extern int WindowWidth; // client size in pixels
extern int WindowHeight;
extern int MouseX; // pointer in client pixels, MouseY from the bottom edge
extern int MouseY;

// Once per frame, from the message pump.
void UpdateClock();
// The clock's millisecond source; tests replace it to drive the clock.
typedef unsigned int (*ClockSource)();
void SetClockSource(ClockSource source);

// The pump calls BeginMouseFrame before handling messages and EndMouseFrame
// after them; MouseMoved for every pointer position the system reports.
void BeginMouseFrame();
void EndMouseFrame();
void MouseMoved(int x, int y);

// Stores the size and sets viewport and projection (when a GL context exists).
void ReshapeViewport(int width, int height);
