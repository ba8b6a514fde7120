/*
 * Brackets flat drawing: BeginFlat2D pushes the attributes and both matrices on the GL stacks and
 * EndFlat2D pops them, so the calls must pair.
 */
#include "console/flat2d.h"

#include <GL/gl.h>

void BeginFlat2D(unsigned int attribs, float left, float right, float bottom, float top) {
    glPushAttrib(GL_ENABLE_BIT | attribs);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void EndFlat2D() {
    // Pops the modelview first, so that mode must still be current.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
