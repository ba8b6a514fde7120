// The overlay's font: an 8x13 raster font kept in display lists, drawing
// the texts of console/overlay.h on their grid with OpenGL. Headless, or
// without a context, nothing is drawn.
#pragma once

#include "console/overlay.h"

// Draws text at a grid cell, wrapped as the overlay wraps it (overlay.h):
// row 0 is the top, negative rows count from the
// bottom (-1 the last); a negative column counts from the right edge.
void DrawTextAt(const char* text, int column, int row);
// Draws text with its first glyph at (x, y) of the unit square, y upward.
void DrawTextRaster(const char* text, float x, float y);

// Deletes the font's display lists while their GL context still exists; the
// next text drawn builds them again (in a new context).
void ReleaseFont();

// The font: 13 bytes per glyph for the characters 32 to 126, bottom row
// first, leftmost pixel in the high bit.
enum { FONT_FIRST = 32, FONT_LAST = 126, FONT_ROWS = 13 };
extern const unsigned char FontGlyphs[FONT_LAST - FONT_FIRST + 1][FONT_ROWS];
