// On-screen text: texts placed on a character grid of 10 by 14 pixel cells,
// each living for a number of seconds while it fades from yellow to green,
// and traces, console lines evaluated every frame with their results shown
// from the bottom row up. This part links no GL: the texts age and the
// traces run headless too; the font (console/font.h) draws them where the
// program links it.
#pragma once

#include "core/zrlist.h"

#include <vector>

enum {
    OVERLAY_TEXT_SIZE = 1024, // a text keeps at most 1023 characters; longer ones are cut
    TRACE_LINE_SIZE = 256,    // a traced line is at most 255 characters; longer ones are refused
    FONT_CELL_WIDTH = 10,     // grid cell in pixels
    FONT_CELL_HEIGHT = 14,
};

struct OverlayText {
    char text[OVERLAY_TEXT_SIZE];
    float remaining; // seconds left
    float duration;  // seconds it was shown for; 0: drawn once
    int column;
    int row;
};

extern List<OverlayText*> OverlayTexts; // in order of creation
extern List<char*> Traces;              // heap copies, in order of creation

// Shows text at a grid cell for duration seconds, replacing any text in its
// column that shares a row with it. A text wider than the window from its
// column on is wrapped: at a blank where one fits, onto the rows below (or,
// placed from the bottom with a negative row, the rows above), all its lines
// living as long as the text. Returns the number of rows it takes.
int PrintText(const char* text, int column, int row, float duration);
// Once per frame at its end: draws and ages the texts, then evaluates the
// traces into texts drawn by the next frame.
void DrawOverlay();
// Where DrawTextAt puts a text of the given length, as a point of the unit square.
void TextGridPosition(int length, int column, int row, float* x, float* y);
// One line of a wrapped text: where it starts in the text, and its length.
struct TextLine {
    int start, length;
};
// The lines a text at the column wraps into at the window's width (one for
// a text that fits, the empty text included); lines may be null.
int WrapText(const char* text, int column, std::vector<TextLine>* lines);
// The rows a text takes on the grid: the first from the top, and how many
// (at most the grid's rows: lines beyond them are not shown).
void TextRows(const OverlayText* t, int* top, int* count);

// What the overlay is drawn from, handed in by the platform when it starts:
// the frame's time step, the window's client size, the headless switch and
// whether a GL context exists. Until then texts do not age, the grid is one
// cell and nothing is drawn.
struct OverlaySource {
    const float* frameTime = nullptr;
    const int* headless = nullptr;
    const int* width = nullptr;
    const int* height = nullptr;
    bool (*haveGLContext)() = nullptr;
};
void SetOverlaySource(const OverlaySource& source);
// From the source: whether a GL context exists; whether texts can be drawn
// (a context, and not headless).
bool OverlayHasContext();
bool OverlayCanDraw();

// The texts' drawing, installed by the font when the program starts: draws
// every text as it stands, before DrawOverlay ages them. Without it the
// overlay draws nothing.
void SetOverlayDrawing(void (*drawTexts)());

// Frees every text and trace (tests).
void ClearOverlay();
