#include "console/font.h"

#include "console/flat2d.h"
#include "console/zrconsole.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>

List<OverlayText*> OverlayTexts;
List<char*> Traces;

static GLuint fontBase = 0; // display lists fontBase + code; 0 until the first text
static OverlaySource source;

void SetOverlaySource(const OverlaySource& s) {
    source = s;
}

static float FrameTime() {
    return source.frameTime ? *source.frameTime : 0.0f;
}

static bool HaveContext() {
    return source.haveGLContext && source.haveGLContext();
}

// Texts and traces live until exit.
static struct OverlayOwner {
    ~OverlayOwner() { ClearOverlay(); }
} overlayOwner;

// ---------------------------------------------------------------------------
// Texts

void PrintText(const char* text, int column, int row, float duration) {
    if (!text) text = "";
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* t = OverlayTexts[i];
        if (t->column == column && t->row == row) {
            OverlayTexts.DelIndex(i);
            delete t;
        }
    }
    OverlayText* t = new OverlayText;
    std::snprintf(t->text, sizeof t->text, "%s", text); // longer texts are cut
    t->remaining = duration;
    t->duration = duration;
    t->column = column;
    t->row = row;
    OverlayTexts.Add(t);
}

void ClearOverlay() {
    for (int i = 0; i < OverlayTexts.num; i++)
        delete OverlayTexts[i];
    OverlayTexts.SetSize(0);
    for (int i = 0; i < Traces.num; i++)
        delete[] Traces[i];
    Traces.SetSize(0);
}

static bool BeginTextPass();
static void EndTextPass();
// Drawing needs a GL context; headless or before the window there is none.
static bool CanDraw() {
    return !(source.headless && *source.headless) && HaveContext();
}

void DrawOverlay() {
    bool pass = CanDraw() && OverlayTexts.num && BeginTextPass();
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* t = OverlayTexts[i];
        float f = t->duration > 0 ? (t->duration - t->remaining) / t->duration : 0.0f;
        if (pass) glColor3f(1 - f, 1, 0);
        DrawTextAt(t->text, t->column, t->row);
        t->remaining -= FrameTime();
        if (t->remaining < 0) {
            OverlayTexts.DelIndex(i);
            delete t;
        }
    }
    if (pass) EndTextPass();
    // A traced command may add or remove traces (help untraces itself), so
    // each line is copied before it runs and the walk re-checks the count.
    int n = Traces.num;
    int j = 0;
    for (int i = Traces.num - 1; i >= 0; i--, j++) {
        if (i >= Traces.num) i = Traces.num - 1;
        if (i < 0) break;
        char line[TRACE_LINE_SIZE];
        std::snprintf(line, sizeof line, "%s", Traces[i]);
        char shown[CONSOLE_LINE_LIMIT];
        int len = std::snprintf(shown, sizeof shown, "%s: ", line);
        std::snprintf(shown + len, sizeof shown - (size_t)len, "%s", EvaluateCommand(line));
        PrintText(shown, 0, j - n, 0);
    }
}

// ---------------------------------------------------------------------------
// trace and untrace

static const char* Trace(const char* param) {
    if (!param) param = "";
    if (std::strlen(param) >= TRACE_LINE_SIZE)
        return "trace refused: the line is longer than 255 characters";
    for (int i = 0; i < Traces.num; i++)
        if (!std::strcmp(Traces[i], param)) return "already being traced";
    char* copy = new char[std::strlen(param) + 1];
    std::strcpy(copy, param);
    Traces.Add(copy);
    return copy;
}

static const char* Untrace(const char* param) {
    static char buf[64];
    if (!param) param = "";
    size_t n = std::strlen(param);
    int removed = 0;
    for (int i = Traces.num - 1; i >= 0; i--) {
        if (!std::strncmp(Traces[i], param, n)) {
            delete[] Traces[i];
            Traces.DelIndex(i);
            removed++;
        }
    }
    std::snprintf(buf, sizeof buf, "deleted %d trace commands", removed);
    return buf;
}

static ConsoleFunc cf_trace("trace", Trace);
static ConsoleFunc cf_untrace("untrace", Untrace);

// ---------------------------------------------------------------------------
// Drawing

void TextGridPosition(int length, int c, int r, float* x, float* y) {
    int columns = (source.width ? *source.width : 0) / FONT_CELL_WIDTH;
    int rows = (source.height ? *source.height : 0) / FONT_CELL_HEIGHT;
    if (rows < 1) rows = 1;
    if (columns < 1) columns = 1;
    if (r >= rows) r = rows - 1;
    if (r < 0) r += rows;
    if (r < 0) r = 0;
    if (c < 0) c += columns - length + 1;
    if (c + length > columns) c = columns - length;
    if (c < 0) c = 0;
    *x = (float)c / (float)columns;
    *y = (float)(rows - r - 1) / (float)rows;
}

void DrawTextAt(const char* text, int column, int row) {
    if (!text) return;
    float x, y;
    TextGridPosition((int)std::strlen(text), column, row, &x, &y);
    DrawTextRaster(text, x, y);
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
    if (fontBase && HaveContext()) glDeleteLists(fontBase, 128);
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
    if (!text || !CanDraw()) return;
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
