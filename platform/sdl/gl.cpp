// The GL steps of the SDL machine: the shell's frame set-up, the projection,
// texture upload and reading the finished frame back.
#include "platform/sdl/sdl.h"

#include "platform/projection.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstddef>

// Runs the fixed-function GL side of a frame and moves pixels to and from GL, with a current
// context needed throughout. Uploading and reading back restore the pixel-store settings they
// change, so other GL code keeps its own.
void SdlBeginFrame(float red, float green, float blue) {
    glClearColor(red, green, blue, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void SdlEndFrame() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void SdlApplyProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of zero cannot be divided by, so the aspect falls back to 1; 1024 x 512 gives 2.
    gluPerspective(ViewAngle, height > 0 ? (double)width / (double)height : 1.0, clipnear, clipfar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

unsigned int SdlUploadTexture(const unsigned char* pixels, int width, int height, int bpp) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint alignment;
    // Under GL's default alignment of 4, a 5-pixel RGB row of 15 bytes would be read as 16 and
    // skew the image.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows are packed
    // Here bpp counts bytes per pixel: 3 means RGB, and other values are read as four-byte RGBA.
    // The mipmaps are needed by the minifying filter set below.
    gluBuild2DMipmaps(GL_TEXTURE_2D, bpp, width, height, bpp == 3 ? GL_RGB : GL_RGBA,
                      GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return texture;
}

unsigned char* SdlReadFrame(int* width, int* height) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    *width = viewport[2];
    *height = viewport[3];
    // A side of zero counts as 1, and size_t keeps the product from overflowing int.
    unsigned char* pixels =
        new unsigned char[(size_t)(*width > 0 ? *width : 1) * (*height > 0 ? *height : 1) * 3];
    GLint alignment, readBuffer;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer must be read before the swap, which leaves its contents undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, *width, *height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glReadBuffer((GLenum)readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    return pixels;
}
