#include "platform/sdl/sdl.h"

#include "console/flat2d.h"

#include <GL/gl.h>

void SdlDrawCrosshair() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Only enables and the current colour change; pushing whole texture and
    // lighting state costs more than the lines.
    BeginFlat2D(GL_CURRENT_BIT, -1, 1, -1, 1);
    glBegin(GL_LINES);
    glColor3f(1, 1, 0);
    glVertex3f(0, 0.1f, 0);
    glVertex3f(0, -0.1f, 0);
    glColor3f(1, 0, 1);
    glVertex3f(0.1f, 0, 0);
    glVertex3f(-0.1f, 0, 0);
    glEnd();
    EndFlat2D();
}
