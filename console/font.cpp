#include "console/font.h"

#include "console/zrconsole.h"
#include "platform/platform.h"
#include "platform/zrclock.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>

List<OverlayText*> OverlayTexts;
List<char*> Traces;

static GLuint fontBase = 0; // display lists fontBase + code; 0 until the first text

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
    for (int i = 0; i < OverlayTexts.num; i++) delete OverlayTexts[i];
    OverlayTexts.SetSize(0);
    for (int i = 0; i < Traces.num; i++) delete[] Traces[i];
    Traces.SetSize(0);
}

void DrawOverlay() {
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* t = OverlayTexts[i];
        float f = t->duration > 0 ? (t->duration - t->remaining) / t->duration : 0.0f;
        if (!Headless) glColor3f(1 - f, 1, 0);
        DrawTextAt(t->text, t->column, t->row);
        t->remaining -= DeltaT;
        if (t->remaining < 0) {
            OverlayTexts.DelIndex(i);
            delete t;
        }
    }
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
    if (std::strlen(param) >= TRACE_LINE_SIZE) return "trace refused: the line is longer than 255 characters";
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
    int columns = WindowWidth / FONT_CELL_WIDTH;
    int rows = WindowHeight / FONT_CELL_HEIGHT;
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
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
        glNewList(fontBase + c, GL_COMPILE);
        glBitmap(8, FONT_ROWS, 0, 2, 10, 0, FontGlyphs[c - FONT_FIRST]);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void DrawTextRaster(const char* text, float x, float y) {
    if (!text || Headless) return;
    if (!fontBase) BuildFont();
    if (!fontBase) return;
    // Only the font's characters have lists; anything else shows as a blank.
    unsigned char codes[OVERLAY_TEXT_SIZE];
    int n = 0;
    for (; text[n] && n < OVERLAY_TEXT_SIZE; n++) {
        unsigned char c = (unsigned char)text[n];
        codes[n] = (c >= FONT_FIRST && c <= FONT_LAST) ? c : ' ';
    }
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_LIST_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2f(x, y);
    glListBase(fontBase);
    glCallLists(n, GL_UNSIGNED_BYTE, codes);
    glRasterPos2f(0, 0);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
