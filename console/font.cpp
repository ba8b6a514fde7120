#include "console/font.h"

#include "console/flat2d.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>
#include <vector>

static GLuint fontBase = 0; // display lists fontBase + code; 0 until the first text

static bool BeginTextPass();
static void EndTextPass();

// The overlay's texts as they stand, before the frame ages them; the colour
// fades from yellow to green over a text's duration.
static void DrawTexts() {
    if (!OverlayCanDraw() || !OverlayTexts.num || !BeginTextPass()) return;
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* t = OverlayTexts[i];
        float f = t->duration > 0 ? (t->duration - t->remaining) / t->duration : 0.0f;
        glColor3f(1 - f, 1, 0);
        DrawTextAt(t->text, t->column, t->row);
    }
    EndTextPass();
}

static struct FontInstaller {
    FontInstaller() { SetOverlayDrawing(DrawTexts); }
} fontInstaller;

void DrawTextAt(const char* text, int column, int row) {
    if (!text) return;
    OverlayText placed;
    std::snprintf(placed.text, sizeof placed.text, "%s", text);
    placed.column = column;
    placed.row = row;
    int top, count;
    TextRows(&placed, &top, &count);
    std::vector<TextLine> lines;
    WrapText(placed.text, column, &lines);
    for (int i = 0; i < count; i++) {
        char line[OVERLAY_TEXT_SIZE];
        std::snprintf(line, sizeof line, "%.*s", lines[i].length, placed.text + lines[i].start);
        float x, y;
        TextGridPosition(lines[i].length, column, top + i, &x, &y);
        DrawTextRaster(line, x, y);
    }
}

static void BuildFont() {
    GLint alignment;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    fontBase = glGenLists(128);
    // Every list of the block holds one bitmap, the codes without a glyph a
    // blank one, so an implementation may draw the block from one atlas.
    static const unsigned char blank[FONT_ROWS] = {};
    for (int c = 0; c < 128; c++) {
        bool glyph = c >= FONT_FIRST && c <= FONT_LAST;
        glNewList(fontBase + c, GL_COMPILE);
        glBitmap(8, FONT_ROWS, 0, 2, 10, 0, glyph ? FontGlyphs[c - FONT_FIRST] : blank);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void ReleaseFont() {
    if (fontBase && OverlayHasContext()) glDeleteLists(fontBase, 128);
    fontBase = 0;
}

// The state every text is drawn in: no texturing, lighting or depth test,
// the unit square as the projection, the font's list base. The overlay sets
// it up once for all its texts; a single DrawTextRaster does it for itself.
static bool inTextPass = false;

static bool BeginTextPass() {
    if (!fontBase) BuildFont();
    if (!fontBase) return false;
    BeginFlat2D(GL_LIST_BIT, 0, 1, 0, 1);
    glListBase(fontBase);
    inTextPass = true;
    return true;
}

static void EndTextPass() {
    EndFlat2D();
    inTextPass = false;
}

void DrawTextRaster(const char* text, float x, float y) {
    if (!text || !OverlayCanDraw()) return;
    bool ownPass = !inTextPass;
    if (ownPass && !BeginTextPass()) return;
    // Only the font's characters have glyphs; anything else shows as a blank.
    unsigned char codes[OVERLAY_TEXT_SIZE];
    int n = 0;
    for (; text[n] && n < OVERLAY_TEXT_SIZE; n++) {
        unsigned char c = (unsigned char)text[n];
        codes[n] = (c >= FONT_FIRST && c <= FONT_LAST) ? c : ' ';
    }
    glRasterPos2f(x, y);
    glCallLists(n, GL_UNSIGNED_BYTE, codes);
    glRasterPos2f(0, 0);
    if (ownPass) EndTextPass();
}
