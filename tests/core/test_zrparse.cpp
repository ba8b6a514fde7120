// The script parser and its input stack, on small files written
// for each test. Bad data must never fire a check: the tests that feed it
// record checks and expect none.
#include "core/zrparse.h"
#include "tests/core/check_recorder.h"
#include "tests/core/math_expect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the parser on small files and watches the state it shares across the process: `InputStack`,
// `currentfp`, `inputline` and `CurrentChar`. A test writes its text to a temporary file, pushes
// it, reads a line to get a cursor, and then calls the word, number or list readers, which move
// that cursor. `Open` does the first three steps at once. The recorded errors are cleared before
// each test, and whatever is still pushed is popped afterwards, when all three pointers must be
// null again.
class Parser : public ::testing::Test {
  protected:
    void SetUp() override { ClearParseErrors(); }
    void TearDown() override {
        // A test may end with files still pushed, also when an ASSERT returns early; without this
        // loop the next test in the process would start on top of them.
        while (InputStack.num > 0)
            PopInputFile();
        EXPECT_EQ(currentfp, nullptr);
        EXPECT_EQ(inputline, nullptr);
        EXPECT_EQ(CurrentChar, nullptr);
    }

    // Writes text to a file of this test and returns its path.
    std::string Write(const char* name, const std::string& text) {
        // The test's own name in the path keeps tests from overwriting each other's files. The
        // "zrparse_" prefix is also what the bad-data test looks for to see that an error names
        // its file.
        std::string path = ::testing::TempDir() + "zrparse_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                           name;
        // Binary mode, so "\r\n" and a last line without a newline reach the parser exactly as the
        // test spelled them.
        FILE* f = std::fopen(path.c_str(), "wb");
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void; hence the separate test of f below.
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Pushes a file holding text and reads its first line.
    void Open(const std::string& text) {
        ASSERT_TRUE(PushInputFile(Write("in.txt", text).c_str()));
        // The text must hold at least one line: an empty file yields no line and fails here, so a
        // test of one has to push and read by itself.
        ASSERT_NE(ReadInputLine(), nullptr);
    }

    // A null cursor, as at the end of a file, becomes a visible text, since a std::string must not
    // be built from a null pointer.
    std::string Rest() const {
        return CurrentChar ? std::string(CurrentChar) : std::string("<null>");
    }
};

// The element reader handed to `ReadList`. It drops the result of `ReadFloat3`, so a bad element
// is not reported through this call's return; the list tests still expect `ReadList` to return
// false for one.
void ReadPoint(float3& v) {
    ReadFloat3(v);
}

// ------------------------------------------------------------------ lists

TEST_F(Parser, CountedListReadsExactlyItsLines) {
    Open("verts 3\n1 2 3\n4 5 6\n7 8 9\nendlist\n");
    SkipWord();
    List<float3> pts;
    EXPECT_TRUE(ReadList(pts, ReadPoint));
    ASSERT_EQ(pts.num, 3);
    // Exactly the count, not the 16 that a first `Add` to an empty List would allocate.
    EXPECT_EQ(pts.array_size, 3);
    EXPECT_EQ(pts[0], float3(1, 2, 3));
    EXPECT_EQ(pts[2], float3(7, 8, 9));
    // No terminator is looked for: endlist is still the next line.
    ASSERT_NE(ReadInputLine(), nullptr);
    EXPECT_TRUE(FirstWordEquals("endlist"));
}

TEST_F(Parser, OpenListEndsAfterEndlist) {
    const char* files[] = {"verts\n1 2 3\n4 5 6\nendlist more\n",
                           "verts\n1 2 3\n4 5 6\n\t ENDLIST   more\n"};
    for (const char* text : files) {
        Open(text);
        SkipWord();
        List<float3> pts;
        EXPECT_TRUE(ReadList(pts, ReadPoint));
        ASSERT_EQ(pts.num, 2);
        EXPECT_EQ(pts[1], float3(4, 5, 6));
        // The cursor stops after the terminator and its spaces, so the caller can go on reading
        // the same line. The second file shows that indentation and letter case do not matter.
        EXPECT_EQ(Rest(), "more\n");
        PopInputFile();
    }
    EXPECT_EQ(ParseErrorCount(), 0);
}

TEST_F(Parser, ListsOfBadDataEndCleanlyWithoutChecks) {
    struct Case {
        const char* what;
        const char* text;
        // An element that failed half way is counted: "1 two 3" gives 1. Lines that never came are
        // not: "verts 5" with two lines gives 2.
        int num;           // elements read
        const char* error; // part of the recorded message
    };
    const Case cases[] = {
        {"open list at the end of the file", "verts\n1 2 3\n", 1,
         "line 2: the file ends inside a list"},
        {"open list, empty file after the word", "verts", 0, "the file ends inside a list"},
        {"counted list cut short", "verts 5\n1 2 3\n4 5 6", 2, "after 2 of 5 list elements"},
        {"count beyond the file", "verts 2000000000\n1 2 3\n", 1, "after 1 of 2000000000"},
        {"negative count", "verts -3\n1 2 3\n", 0, "negative list count -3"},
        {"element with a word for a number", "verts\n1 two 3\nendlist\n", 1,
         "line 2: number expected at \"two\""},
        {"element with too few numbers", "verts 1\n1 2\n", 1,
         "line 2: number expected at the end of the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text keeps the first error until it is cleared, so without this every later case
        // would be compared with the first case's message.
        ClearParseErrors();
        CheckRecorder checks;
        Open(c.text);
        SkipWord();
        List<float3> pts;
        EXPECT_FALSE(ReadList(pts, ReadPoint));
        EXPECT_EQ(pts.num, c.num);
        // 16 is the capacity a List takes at its first `Add`. Allocating the claimed 2000000000
        // elements of three floats up front would ask for about 24 GB.
        EXPECT_LE(pts.array_size, 16) << "no allocation for a count the file cannot hold";
        EXPECT_NE(std::string(ParseErrorText()).find(c.error), std::string::npos)
            << ParseErrorText();
        EXPECT_NE(std::string(ParseErrorText()).find("zrparse_"), std::string::npos)
            << "names the file";
        // The message after << is evaluated only when the expectation fails, so `[0]` is not
        // applied to an empty vector.
        EXPECT_TRUE(CheckRecorder::Failed().empty()) << CheckRecorder::Failed()[0];
        PopInputFile();
    }
}

TEST_F(Parser, EmptyCountedListAndOldContents) {
    Open("verts 0\nnext\n");
    SkipWord();
    List<float3> pts;
    // An old element, so that the count of 0 below has something to clear.
    pts.Add(float3(1, 1, 1));
    EXPECT_TRUE(ReadList(pts, ReadPoint));
    EXPECT_EQ(pts.num, 0);
    ASSERT_NE(ReadInputLine(), nullptr);
    EXPECT_TRUE(FirstWordEquals("next"));
    // A second list into the same List replaces the first, whatever the counts.
    PopInputFile();
    Open("verts 3\n1 1 1\n2 2 2\n3 3 3\nverts 1\n9 9 9\n");
    SkipWord();
    EXPECT_TRUE(ReadList(pts, ReadPoint));
    // A counted list leaves its last element's line as the current one; the second "verts" has to
    // be read before its word can be skipped.
    ReadInputLine();
    SkipWord();
    EXPECT_TRUE(ReadList(pts, ReadPoint));
    ASSERT_EQ(pts.num, 1);
    EXPECT_EQ(pts[0], float3(9, 9, 9));
}

// ---------------------------------------------------------------- numbers

TEST_F(Parser, ReadIntTakesNumbersAndTruthWords) {
    struct Case {
        const char* line;
        bool ok;
        int want; // the target starts at 42
        const char* rest;
    };
    // A success also takes the spaces after the value, so "  -12  y" leaves "y". A number ends at
    // the first character that cannot belong to it ("7abc" leaves "abc"), but a truth word must be
    // the whole word, so "TRUEx" is refused with the target still 42.
    const Case cases[] = {
        {"TRUE x\n", true, 1, "x\n"},
        {"true\n", true, 1, "\n"},
        {"FALSE\n", true, 0, "\n"},
        {"fAlSe 3\n", true, 0, "3\n"},
        {"7\n", true, 7, "\n"},
        {"  -12  y\n", true, -12, "y\n"},
        {"7abc\n", true, 7, "abc\n"},
        {"TRUEx\n", false, 42, "TRUEx\n"},
        {"maybe\n", false, 42, "maybe\n"},
        {"\n", false, 42, "\n"},
        {"", false, 42, "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CheckRecorder checks;
        // Not `Open`, because the last case is an empty file, where `ReadInputLine` gives no line
        // and the cursor stays null.
        ASSERT_TRUE(PushInputFile(Write("int.txt", c.line).c_str()));
        ReadInputLine();
        int v = 42;
        EXPECT_EQ(ReadInt(v), c.ok);
        EXPECT_EQ(v, c.want);
        EXPECT_EQ(Rest(), c.rest);
        EXPECT_TRUE(CheckRecorder::Failed().empty());
        PopInputFile();
    }
}

TEST_F(Parser, ReadFloatAdvancesOrLeavesEverythingAlone) {
    struct Case {
        const char* line;
        bool ok;
        float want; // the target starts at -1
        const char* rest;
    };
    // A failure leaves even the leading blanks unread. 1e39 is beyond the largest float, about
    // 3.4e38, and is refused instead of being stored as infinity.
    const Case cases[] = {
        {"1.5e2 abc\n", true, 150, "abc\n"},
        {"  -0.25\t\t7\n", true, -0.25f, "7\n"},
        {"3", true, 3, ""},
        {"abc\n", false, -1, "abc\n"},
        {"  \n", false, -1, "  \n"}, // a missing number stays within the line
        {"nan\n", false, -1, "nan\n"},
        {"1e39\n", false, -1, "1e39\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CheckRecorder checks;
        ClearParseErrors();
        ASSERT_TRUE(PushInputFile(Write("float.txt", c.line).c_str()));
        ReadInputLine();
        float v = -1;
        EXPECT_EQ(ReadFloat(v), c.ok);
        EXPECT_EQ(v, c.want);
        EXPECT_EQ(Rest(), c.rest);
        EXPECT_EQ(ParseErrorCount(), c.ok ? 0 : 1);
        EXPECT_TRUE(CheckRecorder::Failed().empty()) << "bad data fires no check";
        PopInputFile();
    }
    // Three floats, stopping at the first that is missing.
    Open("1 2 oops\n");
    float3 v(9, 9, 9);
    EXPECT_FALSE(ReadFloat3(v));
    // The numbers read before the failure are already stored; only the third keeps its 9.
    EXPECT_EQ(v, float3(1, 2, 9));
    EXPECT_EQ(Rest(), "oops\n");
}

TEST_F(Parser, ErrorsNameTheFileAndLineOfTheFirstFailure) {
    std::string path = Write("errors.txt", "1\n2 x\ny\n");
    ASSERT_TRUE(PushInputFile(path.c_str()));
    ReadInputLine();
    ReadInputLine();
    float f;
    ReadFloat(f);
    EXPECT_TRUE(ReadFloat(f) == false);
    ReadInputLine();
    int i;
    ReadInt(i);
    EXPECT_EQ(ParseErrorCount(), 2);
    EXPECT_EQ(std::string(ParseErrorText()), path + " line 2: number expected at \"x\"");
    ParseError("bad index 7");
    EXPECT_EQ(ParseErrorCount(), 3);
    ClearParseErrors();
    ParseError("bad index 7");
    // After clearing, the next error counts as the first again, and it is placed at the current
    // line, now 3.
    EXPECT_EQ(std::string(ParseErrorText()), path + " line 3: bad index 7");
    ClearParseErrors();
    EXPECT_EQ(ParseErrorCount(), 0);
    EXPECT_STREQ(ParseErrorText(), "");
    // At the end of the file there is no cursor; a read says so.
    EXPECT_EQ(ReadInputLine(), nullptr);
    EXPECT_FALSE(ReadFloat(f));
    EXPECT_NE(std::string(ParseErrorText()).find("at the end of the file"), std::string::npos);
}

// --------------------------------------------------------- words and lines

TEST_F(Parser, PeekWordConsumesSpacesButNotTheWord) {
    Open("\t\tshell rest\r\n");
    EXPECT_STREQ(PeekWord(), "shell");
    EXPECT_EQ(Rest(), "shell rest\r\n");
    EXPECT_TRUE(FirstWordEquals("SHELL"));
    // The whole word is compared, so a mere beginning of it does not match.
    EXPECT_FALSE(FirstWordEquals("shel"));
    SkipWord();
    EXPECT_STREQ(PeekWord(), "rest"); // a carriage return ends a word
    SkipWord();
    EXPECT_EQ(Rest(), "\r\n"); // line ends are not spaces
    EXPECT_STREQ(PeekWord(), "");
    EXPECT_EQ(ReadInputLine(), nullptr);
    EXPECT_STREQ(PeekWord(), "");
    EXPECT_EQ(SkipWord(), nullptr);
    EXPECT_EQ(SkipSpaces(), nullptr);
}

TEST_F(Parser, LongLinesArriveInPiecesWithoutOverrun) {
    std::string longline(5000, 'x');
    // A different last character shows that the tail of the line arrives too, and at the end.
    longline[4999] = 'y';
    Open(longline + "\nnext\n");
    std::string got = CurrentChar;
    // One less than the read size, which leaves room for the terminating zero.
    EXPECT_EQ(got.size(), (size_t)INPUT_LINE_READ - 1);
    while (got.back() != '\n') {
        ASSERT_NE(ReadInputLine(), nullptr);
        EXPECT_LE(std::string(CurrentChar).size(), (size_t)INPUT_LINE_READ - 1);
        got += CurrentChar;
    }
    EXPECT_EQ(got, longline + "\n");
    ASSERT_NE(ReadInputLine(), nullptr);
    EXPECT_EQ(Rest(), "next\n");
    ParseError("here");
    EXPECT_NE(std::string(ParseErrorText()).find(" line 2: here"), std::string::npos)
        << "pieces are one line";
}

// Deeply indented lines (BSP files of deep trees, as they were written)
// come back whole without their blanks, wherever the read cut them; the
// pieces of a long line that is not indented still come one by one.
TEST_F(Parser, IndentationDoesNotCountTowardsTheLineLength) {
    std::string text = "first\n";
    for (int blanks : {5, 1990, 1997, 2500, 6000})
        text += std::string(blanks, ' ') + "0.5 0.25 1 -30.010000\n";
    text += std::string(3000, 'z') + "\nlast\n";
    Open(text);
    int line = 1;
    EXPECT_EQ(Rest(), "first\n");
    for (int i = 0; i < 5; i++) {
        ASSERT_NE(ReadInputLineUnindented(), nullptr);
        EXPECT_EQ(std::string(SkipSpaces()), "0.5 0.25 1 -30.010000\n") << i;
        // Goes up by one per line, however many reads its blanks took: 2 to 6 over the loop.
        EXPECT_EQ(inputline->linenumber, ++line);
    }
    ASSERT_NE(ReadInputLineUnindented(), nullptr);
    EXPECT_EQ(std::string(CurrentChar).size(), (size_t)INPUT_LINE_READ - 1);
    ASSERT_NE(ReadInputLineUnindented(), nullptr);
    EXPECT_EQ(std::string(CurrentChar), std::string(3000 - (INPUT_LINE_READ - 1), 'z') + "\n");
    ASSERT_NE(ReadInputLineUnindented(), nullptr);
    EXPECT_EQ(Rest(), "last\n");
    EXPECT_EQ(inputline->linenumber, line + 2);
    EXPECT_EQ(ReadInputLineUnindented(), nullptr);
}

TEST_F(Parser, PushedFilesNestAndTheOuterCursorComesBack) {
    std::string a = Write("a.txt", "a1\na2\nkey value z w\na4\n");
    std::string b = Write("b.txt", "b1\nb2\n");
    ASSERT_TRUE(PushInputFile(a.c_str()));
    EXPECT_EQ(CurrentChar, nullptr) << "no line until the caller reads one";
    ReadInputLine();
    ReadInputLine();
    ReadInputLine();
    SkipWord();
    SkipWord();
    // Points at "z w". Comparing the pointer later shows that the cursor came back; `PeekWord`
    // giving "z" shows that the text under it outlived the reads of the inner file.
    char* at = CurrentChar;
    InputRecord* outer = inputline;
    ASSERT_TRUE(PushInputFile(b.c_str()));
    EXPECT_EQ(CurrentChar, at) << "pushing does not move the cursor";
    EXPECT_NE(inputline, outer);
    EXPECT_EQ(InputStack.num, 2);
    std::vector<std::string> lines;
    // Runs the inner file to its end, where the cursor is null, so the pop has to bring back the
    // outer one.
    while (ReadInputLine())
        lines.push_back(CurrentChar);
    EXPECT_EQ(lines, (std::vector<std::string>{"b1\n", "b2\n"}));
    PopInputFile();
    EXPECT_EQ(inputline, outer);
    EXPECT_EQ(currentfp, outer->fp);
    EXPECT_EQ(CurrentChar, at);
    EXPECT_STREQ(PeekWord(), "z");
    ReadInputLine();
    EXPECT_EQ(Rest(), "a4\n");
    PopInputFile();
    EXPECT_EQ(InputStack.num, 0);
}

TEST_F(Parser, AFileThatCannotBeOpenedChangesNothing) {
    Open("x y\n");
    char* at = CurrentChar;
    EXPECT_FALSE(PushInputFile((::testing::TempDir() + "no/such/file").c_str()));
    EXPECT_FALSE(PushInputFile(nullptr));
    EXPECT_EQ(InputStack.num, 1);
    EXPECT_EQ(CurrentChar, at);
    EXPECT_EQ(inputline, InputStack[0]);
}

// ------------------------------------------------------------ checks

TEST_F(Parser, MisuseByTheCallerIsCheckedAndSurvived) {
    // Nothing is pushed in this test, so both calls below break their precondition; the recorder
    // lets them run on.
    CheckRecorder checks;
    PopInputFile();
    EXPECT_EQ(ReadInputLine(), nullptr);
    // The first check comes from the pop, the other two from the single read. An unchecked build
    // records none, yet must give the same null and the same empty stack.
    EXPECT_EQ(CheckRecorder::Failed(), WhenChecked({"InputStack.num>0", "currentfp", "inputline"}));
    EXPECT_EQ(InputStack.num, 0);
}

} // namespace
