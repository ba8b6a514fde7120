// Images: uncompressed TGA files read and written here, JPEG files through
// platform/jpeg/readjpeg, turned into mipmapped textures; and screenshots.
//
// A pixel buffer is width x height x bytes-per-pixel bytes, rows one after
// another without gaps, pixels in red, green, blue (, alpha) order. Buffers
// are allocated with new[]; the caller owns them and frees them with delete[].
#pragma once

#include "platform/imagefile.h"

#include <cstdio>

// Reads an uncompressed true-colour TGA (24 or 32 bits, no ID field, no
// colour map); tries name, then "name.tga". Returns the pixels bottom row
// first, or null when nothing readable was found.
unsigned char* ReadTGA(const char* name, int* width, int* height, int* bpp);
// Writes pixels (bottom row first) as an uncompressed TGA with a top-left
// origin, whole or not at all (core/zrfile.h). False when the file cannot
// be written.
bool WriteTGA(const char* name, int width, int height, int bpp, const unsigned char* pixels);
// Finds a texture image: name, name.tga, textures/name, textures/name.tga,
// name.jpg, textures/name.jpg. Bottom row first; 3 or 4 bytes per pixel.
unsigned char* LoadImage(const char* name, int* width, int* height, int* bpp);
// A mipmapped, repeating texture made from LoadImage's result, or 0 when the
// image is missing (said on standard error, naming it) and always 0 headless.
unsigned int LoadTexture(const char* name);
// A mipmapped, repeating texture of the pixels (bottom row first), or 0
// without a GL context.
unsigned int MakeTexture(const unsigned char* pixels, int width, int height, int bpp);

void FlipRows(unsigned char* pixels, int width, int height, int bpp);
void SwapRedBlue(unsigned char* pixels, int width, int height, int bpp);

// The snapshot command opens its file at once and writes the frame when it
// is finished: the swap calls TakePendingSnapshots just before presenting.
void TakePendingSnapshots();
void DiscardPendingSnapshots();
