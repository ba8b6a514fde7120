#include "platform/platform.h"

#include <GL/gl.h>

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
