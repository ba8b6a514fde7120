#include "platform/zrclock.h"

#include "console/zrconsole.h"
#include "platform/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdio>

float FPS = 0;
float ViewAngle = 45;
float GlobalTime = 0;
float clipnear = 0.1f;
float clipfar = 50;
int CenterMouse = 0;
float MouseDX = 0;
float MouseDY = 0;
float3 MouseVectorOld(0, 0, -1);
float3 MouseVector(0, 0, -1);
int MouseLeft = 0;
int MouseRight = 0;
float FixDeltaT = 0;
float DeltaT = 0.1f;

int WindowWidth = 512;
int WindowHeight = 512;
int MouseX = 0;
int MouseY = 0;

static int previousMouseX = 0;
static int previousMouseY = 0;

// Two overlapping measuring windows: FPS is taken over the older one, which
// hands over to the younger one every two seconds or so.
struct MeasuringWindow {
    unsigned int start;
    int count;
};
static bool clockInitialised = false;
static MeasuringWindow window1, window2;
static unsigned int previousFrameTime = 0;
static ClockSource clockSource = Milliseconds;

void SetClockSource(ClockSource source) {
    clockSource = source ? source : Milliseconds;
}

void UpdateClock() {
    if (!clockInitialised) {
        window1.count = 0;
        window1.start = clockSource();
        window2 = window1;
        clockInitialised = true;
    }
    window1.count++;
    window2.count++;
    unsigned int now = clockSource();
    // Signed difference, so that a wrapped counter reads as negative.
    float s = (float)(int)(now - window1.start) * 0.001f;
    FPS = (s == 0) ? -1.0f : (float)window1.count / s;
    if (s < 0 || (s > 2.0f && window1.count >= 11)) {
        window1 = window2;
        window2.start = clockSource();
        window2.count = 0;
    }
    // Unsigned: the first frame (previous time 0) reads as a long frame and
    // is clamped to 1.0 however far the counter has run.
    DeltaT = (float)(now - previousFrameTime) * 0.001f;
    if (now == previousFrameTime || !(DeltaT > 0)) DeltaT = 0.001f;
    if (DeltaT > 1.0f) DeltaT = 1.0f;
    previousFrameTime = now;
    if (FixDeltaT > 0) DeltaT = FixDeltaT;
    GlobalTime += DeltaT;
}

void BeginMouseFrame() {
    MouseVectorOld = MouseVector;
    previousMouseX = MouseX;
    previousMouseY = MouseY;
}

void EndMouseFrame() {
    MouseDX = (float)(MouseX - previousMouseX) / ((float)WindowWidth * 0.5f);
    MouseDY = (float)(MouseY - previousMouseY) / ((float)WindowHeight * 0.5f);
    if (CenterMouse) {
        int cx, cy;
        GetPointerScreenPosition(&cx, &cy);
        MouseDX = (float)(cx - WindowWidth / 2) / ((float)WindowWidth * 0.5f);
        MouseDY = -((float)(cy - WindowHeight / 2) / ((float)WindowHeight * 0.5f));
        SetPointerScreenPosition(WindowWidth / 2, WindowHeight / 2);
    }
}

void MouseMoved(int x, int y) {
    x = (short)(x & 0xffff);
    y = (short)(y & 0xffff);
    MouseX = x;
    MouseY = WindowHeight - y;
    float t = std::tan(ViewAngle * 0.008726646f);
    MouseVector = normalize(
        float3(t * (float)(MouseX - WindowWidth / 2) / ((float)WindowHeight * 0.5f),
               t * (float)(MouseY - WindowHeight / 2) / ((float)WindowHeight * 0.5f), -1.0f));
}

void ReshapeViewport(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
    if (!HaveGLContext()) return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(ViewAngle, height > 0 ? (double)width / (double)height : 1.0, clipnear, clipfar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void DrawCrosshair() {
    if (!HaveGLContext()) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Only enables and the current colour change; pushing whole texture and
    // lighting state costs more than the lines.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glBegin(GL_LINES);
    glColor3f(1, 1, 0);
    glVertex3f(0, 0.1f, 0);
    glVertex3f(0, -0.1f, 0);
    glColor3f(1, 0, 1);
    glVertex3f(0.1f, 0, 0);
    glVertex3f(-0.1f, 0, 0);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

static const char* Reshape(const char*) {
    static char buf[128];
    ReshapeViewport(WindowWidth, WindowHeight);
    std::snprintf(buf, sizeof buf, "win=%dx%d fov=%2.0f clip=%4.3f,%4.1f", WindowWidth,
                  WindowHeight, ViewAngle, clipnear, clipfar);
    return buf;
}

static ConsoleFunc cf_FPS("FPS", &FPS);
static ConsoleFunc cf_ViewAngle("ViewAngle", &ViewAngle);
static ConsoleFunc cf_GlobalTime("GlobalTime", &GlobalTime);
static ConsoleFunc cf_clipnear("clipnear", &clipnear);
static ConsoleFunc cf_clipfar("clipfar", &clipfar);
static ConsoleFunc cf_CenterMouse("CenterMouse", &CenterMouse);
static ConsoleFunc cf_MouseDX("MouseDX", &MouseDX);
static ConsoleFunc cf_MouseDY("MouseDY", &MouseDY);
static ConsoleFunc cf_MouseVectorOld("MouseVectorOld", &MouseVectorOld);
static ConsoleFunc cf_MouseVector("MouseVector", &MouseVector);
static ConsoleFunc cf_MouseLeft("MouseLeft", &MouseLeft);
static ConsoleFunc cf_MouseRight("MouseRight", &MouseRight);
static ConsoleFunc cf_FixDeltaT("FixDeltaT", &FixDeltaT);
static ConsoleFunc cf_DeltaT("DeltaT", &DeltaT);
static ConsoleFunc cf_reshape("reshape", Reshape);
