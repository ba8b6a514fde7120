// The mouse state every part reads, exported to the console under the names
// below: pointer, its motion in the frame, the view ray through it, buttons.
#pragma once

#include "core/math3d.h"

extern int CenterMouse;
extern float MouseDX;
extern float MouseDY;
extern float3 MouseVectorOld;
extern float3 MouseVector;
extern int MouseLeft;
extern int MouseRight;
extern int MouseX; // pointer in client pixels, MouseY from the bottom edge
extern int MouseY;

// The pump calls BeginMouseFrame before handling messages and EndMouseFrame
// after them; MouseMoved for every pointer position the system reports.
void BeginMouseFrame();
void EndMouseFrame();
void MouseMoved(int x, int y);
