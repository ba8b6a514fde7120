#include "platform/projection.h"

#include "console/zrconsole.h"
#include "platform/platform.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>

float ViewAngle = 45;
float clipnear = 0.1f;
float clipfar = 50;
int WindowWidth = 512;
int WindowHeight = 512;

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

static const char* Reshape(const char*) {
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
