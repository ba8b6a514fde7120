#include "console/overlay.h"

#include "console/zrconsole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

int PrintText(const char* text, int column, int row, float duration) {
    if (!text) text = "";
    OverlayText* t = new OverlayText;
    std::snprintf(t->text, sizeof t->text, "%s", text); // longer texts are cut
    t->remaining = duration;
    t->duration = duration;
    t->column = column;
    t->row = row;
    // The new text replaces what shares a row with it in its column: a text
    // at its cell, and any wrapped text that reaches one of its rows.
    int top, count;
    TextRows(t, &top, &count);
    for (int i = OverlayTexts.num - 1; i >= 0; i--) {
        OverlayText* o = OverlayTexts[i];
        if (o->column != column) continue;
        int otop, ocount;
        TextRows(o, &otop, &ocount);
        if ((o->row == row) || (otop < top + count && top < otop + ocount)) {
            OverlayTexts.DelIndex(i);
            delete o;
        }
    }
    OverlayTexts.Add(t);
    return count;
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
        if (t->remaining < 0) {
            OverlayTexts.DelIndex(i);
            delete t;
        }
    }
    // A traced command may add or remove traces (help untraces itself), so
    // each line is copied before it runs and the walk re-checks the count.
    // The first trace sits on the bottom row, each later one above the rows
    // the earlier ones take (one, or more when a result wraps); a trace the
    // walk did not reach keeps its one row.
    int n = Traces.num;
    std::vector<std::string> shown;
    for (int i = Traces.num - 1; i >= 0; i--) {
        if (i >= Traces.num) i = Traces.num - 1;
        if (i < 0) break;
        char line[TRACE_LINE_SIZE];
        std::snprintf(line, sizeof line, "%s", Traces[i]);
        char text[CONSOLE_LINE_LIMIT];
        int len = std::snprintf(text, sizeof text, "%s: ", line);
        std::snprintf(text + len, sizeof text - (size_t)len, "%s", EvaluateCommand(line));
        shown.push_back(text);
    }
    int below = n - (int)shown.size(); // rows under the texts, from the bottom
    for (int j = (int)shown.size() - 1; j >= 0; j--) {
        PrintText(shown[j].c_str(), 0, -1 - below, 0);
        below += WrapText(shown[j].c_str(), 0, nullptr);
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

static int GridColumns() {
    int columns = (source.width ? *source.width : 0) / FONT_CELL_WIDTH;
    return columns < 1 ? 1 : columns;
}

static int GridRows() {
    int rows = (source.height ? *source.height : 0) / FONT_CELL_HEIGHT;
    return rows < 1 ? 1 : rows;
}

void TextGridPosition(int length, int c, int r, float* x, float* y) {
    int columns = GridColumns();
    int rows = GridRows();
    if (r >= rows) r = rows - 1;
    if (r < 0) r += rows;
    if (r < 0) r = 0;
    if (c < 0) c += columns - length + 1;
    if (c + length > columns) c = columns - length;
    if (c < 0) c = 0;
    *x = (float)c / (float)columns;
    *y = (float)(rows - r - 1) / (float)rows;
}

int WrapText(const char* text, int column, std::vector<TextLine>* lines) {
    if (lines) lines->clear();
    if (!text) text = "";
    const int columns = GridColumns();
    const int width = column >= 0 && column < columns ? columns - column : columns;
    const int n = (int)std::strlen(text);
    int count = 0, at = 0;
    do {
        int length = n - at;
        if (length > width) {
            // Break at the last blank that fits, else in the middle of a word.
            length = width;
            for (int k = width; k > 0; k--)
                if (text[at + k] == ' ') {
                    length = k;
                    break;
                }
        }
        if (lines) lines->push_back({at, length});
        count++;
        at += length;
        while (at < n && text[at] == ' ') // the blanks at a break start no line
            at++;
    } while (at < n);
    return count;
}

void TextRows(const OverlayText* t, int* top, int* count) {
    const int rows = GridRows();
    // Lines that do not fit on the grid are not shown.
    *count = std::min(WrapText(t->text, t->column, nullptr), rows);
    int r = t->row;
    if (r >= rows) r = rows - 1;
    if (r < 0) {
        // A text placed from the bottom ends on its row and grows upward.
        r += rows;
        if (r < 0) r = 0;
        r -= *count - 1;
    }
    if (r + *count > rows) r = rows - *count;
    *top = r < 0 ? 0 : r;
}
