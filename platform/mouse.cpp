/*
 * Turns pointer positions into the frame's motion and a view ray. BeginMouseFrame saves the old
 * values, MouseMoved overwrites the current ones for each position, and EndMouseFrame takes the
 * difference, so several moves in one frame add up.
 */
#include "platform/mouse.h"

#include "console/zrconsole.h"
#include "platform/machine.h"
#include "platform/projection.h"

#include <cmath>

int CenterMouse = 0;
float MouseDX = 0;
float MouseDY = 0;
float3 MouseVectorOld(0, 0, -1);
float3 MouseVector(0, 0, -1);
int MouseLeft = 0;
int MouseRight = 0;
int MouseX = 0;
int MouseY = 0;

static int previousMouseX = 0;
static int previousMouseY = 0;

void BeginMouseFrame() {
    MouseVectorOld = MouseVector;
    previousMouseX = MouseX;
    previousMouseY = MouseY;
}

void EndMouseFrame() {
    MouseDX = (float)(MouseX - previousMouseX) / ((float)WindowWidth * 0.5f);
    MouseDY = (float)(MouseY - previousMouseY) / ((float)WindowHeight * 0.5f);
    // Motion is measured from the window centre instead, and the pointer goes back there so the
    // next frame starts from zero.
    if (CenterMouse) {
        int cx, cy;
        GetPointerScreenPosition(&cx, &cy);
        MouseDX = (float)(cx - WindowWidth / 2) / ((float)WindowWidth * 0.5f);
        // Pointer y grows downwards but MouseDY upwards, hence the minus.
        MouseDY = -((float)(cy - WindowHeight / 2) / ((float)WindowHeight * 0.5f));
        SetPointerScreenPosition(WindowWidth / 2, WindowHeight / 2);
    }
}

void MouseMoved(int x, int y) {
    // Reads the low 16 bits as signed: 0xffff becomes -1, left of the window.
    x = (short)(x & 0xffff);
    y = (short)(y & 0xffff);
    MouseX = x;
    MouseY = WindowHeight - y;
    // The factor is pi / 360, so t is the tangent of half ViewAngle, about 0.414 at 45 degrees.
    float t = std::tan(ViewAngle * 0.008726646f);
    // Both axes divide by half the height because ViewAngle is the vertical angle: at 1024 x 512
    // the right edge gives x = 2t.
    MouseVector = normalize(
        float3(t * (float)(MouseX - WindowWidth / 2) / ((float)WindowHeight * 0.5f),
               t * (float)(MouseY - WindowHeight / 2) / ((float)WindowHeight * 0.5f), -1.0f));
}

static ConsoleFunc cf_CenterMouse("CenterMouse", &CenterMouse);
static ConsoleFunc cf_MouseDX("MouseDX", &MouseDX);
static ConsoleFunc cf_MouseDY("MouseDY", &MouseDY);
static ConsoleFunc cf_MouseVectorOld("MouseVectorOld", &MouseVectorOld);
static ConsoleFunc cf_MouseVector("MouseVector", &MouseVector);
static ConsoleFunc cf_MouseLeft("MouseLeft", &MouseLeft);
static ConsoleFunc cf_MouseRight("MouseRight", &MouseRight);
