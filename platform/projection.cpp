/*
 * Keeps the window size and view settings that mouse and projection code share. The reshape
 * command applies the current size again, which brings a changed angle or clip distance into the
 * projection.
 */
#include "platform/projection.h"

#include "console/zrconsole.h"
#include "platform/machine.h"

#include <cstdio>

float ViewAngle = 45;
float clipnear = 0.1f;
float clipfar = 50;
int WindowWidth = 512;
int WindowHeight = 512;

void ReshapeViewport(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
    if (HaveGLContext()) Machine().applyProjection(width, height);
}

static const char* Reshape(const char*) {
    // Static because the caller reads the text after the return; the next call overwrites it.
    static char buf[128];
    ReshapeViewport(WindowWidth, WindowHeight);
    std::snprintf(buf, sizeof buf, "win=%dx%d fov=%2.0f clip=%4.3f,%4.1f", WindowWidth,
                  WindowHeight, ViewAngle, clipnear, clipfar);
    return buf;
}

static ConsoleFunc cf_ViewAngle("ViewAngle", &ViewAngle);
static ConsoleFunc cf_clipnear("clipnear", &clipnear);
static ConsoleFunc cf_clipfar("clipfar", &clipfar);
static ConsoleFunc cf_reshape("reshape", Reshape);
