// Overlay texts, traces and the text grid, run headless: everything but the
// GL drawing happens.
#include "console/font.h"
#include "console/zrconsole.h"
#include "platform/platform.h"
#include "platform/zrclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Eval(const std::string& line) {
    return EvaluateCommand(line.c_str());
}

const OverlayText* TextAt(int column, int row) {
    for (int i = 0; i < OverlayTexts.num; i++)
        if (OverlayTexts[i]->column == column && OverlayTexts[i]->row == row)
            return OverlayTexts[i];
    return nullptr;
}

class Overlay : public ::testing::Test {
  protected:
    void SetUp() override {
        Headless = 1;
        ClearOverlay();
        WindowWidth = 512;
        WindowHeight = 512;
        DeltaT = 0.1f;
    }
    void TearDown() override { ClearOverlay(); }
};

TEST_F(Overlay, ATextReplacesTheOneAtItsCellAndAgesAway) {
    PrintText("first", 3, 2, 1.0f);
    PrintText("elsewhere", 3, 3, 1.0f);
    PrintText("second", 3, 2, 0.25f);
    ASSERT_EQ(OverlayTexts.num, 2);
    EXPECT_STREQ(TextAt(3, 2)->text, "second");

    DeltaT = 0.1f;
    DrawOverlay();
    EXPECT_NEAR(TextAt(3, 2)->remaining, 0.15f, 1e-6);
    DrawOverlay();
    DrawOverlay(); // 0.25 - 0.3 < 0: gone
    EXPECT_EQ(TextAt(3, 2), nullptr);
    EXPECT_NE(TextAt(3, 3), nullptr);

    PrintText("once", 0, 5, 0);
    DrawOverlay();
    EXPECT_EQ(TextAt(0, 5), nullptr) << "a text of duration 0 is drawn exactly once";
}

TEST_F(Overlay, WithoutAContextTextsAgeButNothingIsDrawn) {
    Headless = 0; // a windowed program before its window exists
    PrintText("early", 0, 0, 0);
    DrawTextRaster("direct", 0.5f, 0.5f);
    DrawOverlay();
    EXPECT_EQ(OverlayTexts.num, 0);
    Headless = 1;
}

TEST_F(Overlay, LongTextsAreCut) {
    std::string longText(3000, 'x');
    PrintText(longText.c_str(), 0, 0, 1);
    EXPECT_EQ(std::string(TextAt(0, 0)->text), std::string(OVERLAY_TEXT_SIZE - 1, 'x'));
    PrintText(nullptr, 0, 1, 1);
    EXPECT_STREQ(TextAt(0, 1)->text, "");
}

TEST_F(Overlay, TraceAnswersAndRefusals) {
    EXPECT_EQ(Eval("trace FPS"), "FPS");
    EXPECT_EQ(Eval("trace FPS"), "already being traced");
    EXPECT_EQ(Eval("trace fps"), "fps") << "traces compare case-sensitively";
    std::string longLine(TRACE_LINE_SIZE, 'a');
    EXPECT_EQ(Eval("trace " + longLine), "trace refused: the line is longer than 255 characters");
    EXPECT_EQ(Eval("trace " + longLine.substr(1)), longLine.substr(1));
    EXPECT_EQ(Traces.num, 3);
}

TEST_F(Overlay, UntraceByPrefix) {
    Eval("trace FPS");
    Eval("trace DeltaT");
    EXPECT_EQ(Eval("untrace F"), "deleted 1 trace commands");
    ASSERT_EQ(Traces.num, 1);
    EXPECT_STREQ(Traces[0], "DeltaT");
    Eval("trace FPS");
    EXPECT_EQ(Eval("untrace f"), "deleted 0 trace commands");
    EXPECT_EQ(Eval("untrace"), "deleted 2 trace commands");
    EXPECT_EQ(Traces.num, 0);
}

TEST_F(Overlay, TracesStackUpFromTheBottomRow) {
    Eval("trace FPS");
    Eval("trace DeltaT");
    Eval("trace nosuchname 3");
    FPS = 25;
    DrawOverlay();
    ASSERT_EQ(OverlayTexts.num, 3);
    EXPECT_STREQ(TextAt(0, -1)->text, "FPS: 25.0") << "the frame rate with one decimal";
    EXPECT_STREQ(TextAt(0, -2)->text, "DeltaT: 0.100000");
    EXPECT_STREQ(TextAt(0, -3)->text, "nosuchname 3: Function nosuchname not found");
    EXPECT_EQ(TextAt(0, -1)->duration, 0);
    // Drawn by the next frame, then replaced by that frame's own lines.
    DrawOverlay();
    EXPECT_EQ(OverlayTexts.num, 3);
}

TEST_F(Overlay, ATraceThatRemovesTracesEndsTheWalkSafely) {
    Eval("trace FPS");
    Eval("trace untrace");
    Eval("trace DeltaT");
    DrawOverlay(); // DeltaT, then untrace removes all three
    EXPECT_EQ(Traces.num, 0);
    EXPECT_NE(TextAt(0, -3), nullptr);
    EXPECT_STREQ(TextAt(0, -2)->text, "untrace: deleted 3 trace commands");
}

TEST_F(Overlay, GridPlacement) {
    // 512 x 512: 51 columns, 36 rows.
    struct Case {
        int length, column, row;
        float x, y;
    } cases[] = {
        {5, 0, 0, 0, 35.0f / 36}, // top-left
        {5, 10, 1, 10.0f / 51, 34.0f / 36},
        {5, 0, -1, 0, 0},                   // bottom row
        {5, 0, -36, 0, 35.0f / 36},         // counted from the bottom up to the top
        {5, 0, -40, 0, 35.0f / 36},         // still negative: row 0
        {5, 0, 36, 0, 0},                   // beyond the last row: the last row
        {5, -1, 0, 46.0f / 51, 35.0f / 36}, // ends at the right edge
        {5, 49, 0, 46.0f / 51, 35.0f / 36}, // pushed back inside
        {60, 3, 0, 0, 35.0f / 36},          // wider than the window: column 0
    };
    for (const Case& c : cases) {
        float x, y;
        TextGridPosition(c.length, c.column, c.row, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.length << " " << c.column << " " << c.row;
        EXPECT_FLOAT_EQ(y, c.y) << c.length << " " << c.column << " " << c.row;
    }
}

// A 512-wide window holds 51 columns: a longer text wraps at a blank onto
// the rows below (above, when placed from the bottom), all its lines on
// screen as long as the text; a text printed over one of those rows
// replaces it.
TEST_F(Overlay, LongTextsWrapAtTheWindowWidth) {
    struct Case {
        std::string text;
        int column;
        std::vector<std::string> lines;
    } cases[] = {
        {std::string(51, 'a'), 0, {std::string(51, 'a')}},
        {std::string(40, 'a') + " " + std::string(20, 'b'),
         0,
         {std::string(40, 'a'), std::string(20, 'b')}},
        {std::string(60, 'c'), 0, {std::string(51, 'c'), std::string(9, 'c')}},
        {std::string(30, 'd') + " " + std::string(10, 'e'),
         11,
         {std::string(30, 'd'), std::string(10, 'e')}},
        {"", 0, {""}},
    };
    for (const Case& c : cases) {
        std::vector<TextLine> lines;
        EXPECT_EQ(WrapText(c.text.c_str(), c.column, &lines), (int)c.lines.size()) << c.text;
        std::vector<std::string> got;
        for (const TextLine& l : lines)
            got.push_back(c.text.substr(l.start, l.length));
        EXPECT_EQ(got, c.lines) << c.text;
    }
    WindowWidth = 1024; // 102 columns
    EXPECT_EQ(WrapText(std::string(60, 'c').c_str(), 0, nullptr), 1);
    WindowWidth = 512;

    std::string answer = std::string(40, 'x') + " " + std::string(40, 'y');
    PrintText("below", 0, 2, 5);
    PrintText(answer.c_str(), 0, 1, 5);
    int top, count;
    TextRows(TextAt(0, 1), &top, &count);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(TextAt(0, 2), nullptr) << "its second line took the row below";
    for (int k = 0; k < 45; k++)
        DrawOverlay(); // 4.5 s
    ASSERT_NE(TextAt(0, 1), nullptr);
    EXPECT_EQ(std::string(TextAt(0, 1)->text), answer) << "kept whole, for its whole time";
    PrintText("over the second line", 0, 2, 5);
    EXPECT_EQ(TextAt(0, 1), nullptr);

    // From the bottom a wrapped text ends on its row and grows upward.
    PrintText(answer.c_str(), 0, -1, 5);
    TextRows(TextAt(0, -1), &top, &count);
    EXPECT_EQ(top, 34); // of rows 0 to 35
    EXPECT_EQ(count, 2);

    // A window two rows high shows the first two lines of five.
    WindowHeight = 28;
    PrintText(std::string(250, 'z').c_str(), 0, 0, 5);
    TextRows(TextAt(0, 0), &top, &count);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(count, 2);
}

// A trace whose line wraps pushes the traces above it up by its extra rows.
TEST_F(Overlay, WrappedTracesStackUpWithoutOverlapping) {
    Eval("trace echo " + std::string(30, 'w')); // "echo w..w: w..w", 67 characters
    Eval("trace DeltaT");
    DrawOverlay();
    const OverlayText* echo = TextAt(0, -1);
    ASSERT_NE(echo, nullptr);
    int top, count;
    TextRows(echo, &top, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(top, 34);
    ASSERT_NE(TextAt(0, -3), nullptr) << "the second trace above the first's two rows";
    EXPECT_STREQ(TextAt(0, -3)->text, "DeltaT: 0.100000");
}

TEST(Font, GlyphsFitTheirCell) {
    // Every printable character but the blank has pixels, none in the last
    // two columns, which keep neighbouring glyphs apart.
    for (int c = FONT_FIRST; c <= FONT_LAST; c++) {
        int pixels = 0;
        for (int r = 0; r < FONT_ROWS; r++) {
            pixels += __builtin_popcount(FontGlyphs[c - FONT_FIRST][r]);
            EXPECT_EQ(FontGlyphs[c - FONT_FIRST][r] & 0x03, 0) << c;
        }
        if (c == ' ')
            EXPECT_EQ(pixels, 0);
        else
            EXPECT_GT(pixels, 0) << c;
    }
    // Descenders reach below the line the text stands on (rows 0 and 1).
    for (char c : std::string("gjpqy,;_")) {
        const unsigned char* g = FontGlyphs[c - FONT_FIRST];
        EXPECT_NE(g[0] | g[1], 0) << c;
    }
    EXPECT_EQ(FontGlyphs['A' - FONT_FIRST][0] | FontGlyphs['A' - FONT_FIRST][1], 0);
}

} // namespace
