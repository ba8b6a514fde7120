/*
 * Holds timed texts on a character grid, and console lines that are evaluated anew every frame.
 * DrawOverlay keeps a fixed order: the installed drawing shows the texts, the texts age and
 * expire, then the trace results go through PrintText to wait for the next frame's drawing. Both
 * lists own their heap entries. Time step, window size and headless switch are read through the
 * pointers in source at each use, so what they point to must outlive that use.
 */
#include "console/overlay.h"

#include "console/zrconsole.h"

#include <cstdio>
#include <cstring>

List<OverlayText*> OverlayTexts;
List<char*> Traces;

static OverlaySource source;
static void (*drawing)() = nullptr;

void SetOverlaySource(const OverlaySource& s) {
    source = s;
}

void SetOverlayDrawing(void (*drawTexts)()) {
    drawing = drawTexts;
}

static float FrameTime() {
    return source.frameTime ? *source.frameTime : 0.0f;
}

bool OverlayHasContext() {
    return source.haveGLContext && source.haveGLContext();
}

// Drawing needs a GL context; headless or before the window there is none.
bool OverlayCanDraw() {
    return !(source.headless && *source.headless) && OverlayHasContext();
}

// Texts and traces live until exit.
static struct OverlayOwner {
    // Declared after both lists, so it is destroyed before them and can still walk them.
    ~OverlayOwner() { ClearOverlay(); }
} overlayOwner;

// ---------------------------------------------------------------------------
// Texts

void PrintText(const char* text, int column, int row, float duration) {
    if (!text) text = "";
    // Backwards, so that a removal does not make the walk skip an entry.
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
    // Emptied, so that a later call, such as the one at exit, does not free the same texts again.
    OverlayTexts.SetSize(0);
    for (int i = 0; i < Traces.num; i++)
        delete[] Traces[i];
    Traces.SetSize(0);
}

void DrawOverlay() {
    if (drawing) drawing();
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* t = OverlayTexts[i];
        t->remaining -= FrameTime();
        // A text of duration 0 has had its one drawing by now and goes as soon as the frame time
        // is above 0.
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
        // If the trace run at i = 4 leaves only two traces, i arrives here as 3 and drops to 1.
        if (i >= Traces.num) i = Traces.num - 1;
        if (i < 0) break;
        char line[TRACE_LINE_SIZE];
        std::snprintf(line, sizeof line, "%s", Traces[i]);
        char shown[CONSOLE_LINE_LIMIT];
        int len = std::snprintf(shown, sizeof shown, "%s: ", line);
        std::snprintf(shown + len, sizeof shown - (size_t)len, "%s", EvaluateCommand(line));
        // With three traces the newest lands on row -3 and the oldest on row -1, the bottom one.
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
        // Matches by prefix: an empty parameter gives n = 0 and so removes every trace.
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
// The grid

void TextGridPosition(int length, int c, int r, float* x, float* y) {
    int columns = (source.width ? *source.width : 0) / FONT_CELL_WIDTH;
    int rows = (source.height ? *source.height : 0) / FONT_CELL_HEIGHT;
    if (rows < 1) rows = 1;
    if (columns < 1) columns = 1;
    if (r >= rows) r = rows - 1;
    if (r < 0) r += rows;
    if (r < 0) r = 0;
    // A negative column counts from the right edge: with 64 columns, a text of length 5 at c = -1
    // starts at 59 and ends flush. A text wider than the grid falls back to column 0 below.
    if (c < 0) c += columns - length + 1;
    if (c + length > columns) c = columns - length;
    if (c < 0) c = 0;
    *x = (float)c / (float)columns;
    *y = (float)(rows - r - 1) / (float)rows;
}
