// Key bindings, keysdown and the typed console line, with the keyboard
// replaced by a table the tests press keys in.
#include "console/bindings.h"
#include "console/consoleline.h"
#include "console/font.h"
#include "console/zrconsole.h"
#include "platform/keymap.h"
#include "platform/platform.h"
#include "platform/zrclock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds a stand-alone fake keyboard and drives bindings and the console line through their text
// commands. Press and Release change two tables, FakeKeyState turns them into state flags, and the
// fixture installs that function as the key query, so PollBindings and keysdown read the tables.
// Commands bound in the tests bump counters, which show how often a binding ran; answers to typed
// lines are read back from the overlay cells. Bindings, overlay texts, mouse flags and the typed
// line are globals, so the fixture resets them before each test.
bool keys[256];
bool pressedSinceQuery[256];

// Reading a code clears its pressed flag, so KEYSTATE_PRESSED is reported by one query per press,
// while KEYSTATE_DOWN lasts until Release. Codes outside 0 to 255 answer 0 and never index the
// tables.
int FakeKeyState(int code) {
    if (code < 0 || code > 255) return 0;
    int s = (keys[code] ? KEYSTATE_DOWN : 0) | (pressedSinceQuery[code] ? KEYSTATE_PRESSED : 0);
    pressedSinceQuery[code] = false;
    return s;
}

void Press(int code) {
    keys[code] = true;
    pressedSinceQuery[code] = true;
}
// Leaves pressedSinceQuery set, so a key that went down and up between two queries still reports
// KEYSTATE_PRESSED once.
void Release(int code) {
    keys[code] = false;
}

// Counters the bound commands change.
int hits = 0;
int released = 0;
void Hit() {
    hits++;
}
void Released() {
    released++;
}
// Constructing these objects registers the commands under names that the bind lines below can use.
ConsoleFunc cf_hit("zzb_hit", Hit);
ConsoleFunc cf_released("zzb_released", Released);

std::string Eval(const std::string& line) {
    return EvaluateCommand(line.c_str());
}

const OverlayText* TextAt(int column, int row) {
    for (int i = 0; i < OverlayTexts.num; i++)
        if (OverlayTexts[i]->column == column && OverlayTexts[i]->row == row)
            return OverlayTexts[i];
    return nullptr;
}
std::string TextAtCell(int column, int row) {
    const OverlayText* t = TextAt(column, row);
    return t ? t->text : "<none>";
}

class Bindings : public ::testing::Test {
  protected:
    void SetUp() override {
        Headless = 1;
        std::memset(keys, 0, sizeof keys);
        std::memset(pressedSinceQuery, 0, sizeof pressedSinceQuery);
        // From here to TearDown, key queries are answered from the tables; passing null there
        // restores the platform's own answer.
        SetKeyStateQuery(FakeKeyState);
        RemoveAllBindings();
        ClearOverlay();
        hits = released = 0;
        MouseLeft = MouseRight = 0;
        ConsoleTyping = 0;
        ConsoleLine[0] = 0;
    }
    void TearDown() override {
        RemoveAllBindings();
        ClearOverlay();
        SetKeyStateQuery(nullptr);
    }
};

// The lines run in order against one growing list, so each answer depends on those before it.
// Setting W's release with "-" leaves its press command in place, which is why "bind w" still
// shows zzb_hit.
TEST_F(Bindings, BindAnswers) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"bind", "0 bindings: "},
        {"bind q", "Q has no binding"},
        {"bind q echo hi", "adding binding for Q \"echo hi\" once"},
        {"bind Q echo ho", "changing binding for Q \"echo ho\" once"},
        {"bind q", "Q bound to echo ho (once)"},
        {"bind w +zzb_hit", "adding binding for W \"zzb_hit\" repeat"},
        {"bind w -zzb_released", "changing binding for W \"zzb_released\" repeat"},
        {"bind w", "W bound to zzb_hit (repeat)"},
        {"bind SPACE zzb_hit", "adding binding for SPACE \"zzb_hit\" once"},
        {"bind \\112 zzb_hit", "adding binding for \\112 \"zzb_hit\" once"},
        {"bind MouseLeft +zzb_hit", "adding binding for MouseLeft \"zzb_hit\" repeat"},
        {"bind mouseright zzb_hit", "adding binding for mouseright \"zzb_hit\" once"},
        {"bind \\9 zzb_hit", "adding binding for \\9 \"zzb_hit\" once"},
        {"bind", "7 bindings:  Q(81) W(87)  (32) p(112) MouseLeft(0) MouseRight(0) \\9(9)"},
        {"bind F1 zzb_hit", "sorry, only basic alpha chars at this time"},
        {"bind \\300 zzb_hit", "sorry, only basic alpha chars at this time"},
        {"bind z 0", "Z didn't have a binding anyway"},
        {"bind q NULL", "Q no longer bound to echo ho"},
        {"bind q null", "Q didn't have a binding anyway"},
        {"bind mouseleft 0", "mouseleft no longer bound to zzb_hit"},
        {"   bind   \t  x \t zzb_hit  ", "adding binding for X \"zzb_hit\" once"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.line), c.answer) << c.line;
    // \112 is F1's code; the letters are their upper-case characters.
    int codes[4] = {};
    int n = 0;
    // Entries with a state pointer are the mouse buttons, which have key 0 and are skipped. Q is
    // gone by now and X (88) was added last, so the first four codes are 87, 32, 112 and 9; the
    // limit on n stops before X would overrun the array.
    for (int i = 0; i < KeyBindings.num && n < 4; i++)
        if (!KeyBindings[i]->state) codes[n++] = KeyBindings[i]->key;
    EXPECT_EQ(std::vector<int>(codes, codes + n), (std::vector<int>{87, 32, 112, 9}));
}

TEST_F(Bindings, OverlongCommandsAreRefused) {
    // This is the longest command that fits, 255 characters plus the terminator; one more "b" must
    // be refused.
    std::string command(BINDING_COMMAND_SIZE - 1, 'a');
    EXPECT_EQ(Eval("bind k " + command), "adding binding for K \"" + command + "\" once");
    EXPECT_EQ(Eval("bind k " + command + "b"),
              "K binding refused: the command is longer than 255 characters");
    EXPECT_EQ(Eval("bind k -" + command + "b"),
              "K binding refused: the command is longer than 255 characters");
    // A refusal must leave the existing binding as it was: the press command is intact and the
    // refused release was not stored in part.
    EXPECT_EQ(std::string(KeyBindings[0]->press), command);
    EXPECT_EQ(KeyBindings[0]->release[0], 0);
}

TEST_F(Bindings, OnceRepeatAndRelease) {
    Eval("bind q zzb_hit");
    Eval("bind w +zzb_hit");
    Eval("bind w -zzb_released");

    PollBindings(); // both up: W's release runs every frame it is up
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(released, 1);

    Press('Q');
    for (int frame = 0; frame < 3; frame++)
        PollBindings();
    EXPECT_EQ(hits, 1) << "once: only the first frame of a press";
    EXPECT_EQ(released, 4);

    // The poll between Release and Press lets the binding see Q up. Without that frame Q would
    // look held throughout, and a "once" command would not run again. It is also the fifth frame
    // with W up, hence released is 5.
    Release('Q');
    PollBindings();
    Press('Q');
    Press('W');
    for (int frame = 0; frame < 3; frame++)
        PollBindings();
    EXPECT_EQ(hits, 1 + 1 + 3) << "a new press of Q, and W every frame";
    EXPECT_EQ(released, 5);
}

// At the poll the key reports KEYSTATE_PRESSED without KEYSTATE_DOWN, and that must not run the
// command. The keysdown command differs: it does list such a key.
TEST_F(Bindings, ATapBetweenTwoPollsIsNotSeen) {
    Eval("bind q zzb_hit");
    Press('Q');
    Release('Q');
    PollBindings();
    EXPECT_EQ(hits, 0);
}

TEST_F(Bindings, MouseBindingsFollowTheirVariables) {
    Eval("bind MouseLeft +zzb_hit");
    Eval("bind MouseRight zzb_released");
    Press(VK_LBUTTON_CODE); // the keyboard's view of the button does not matter
    PollBindings();
    EXPECT_EQ(hits, 0);
    // The left binding repeats, so four frames give four hits; the right one is "once" and runs in
    // the first frame only.
    MouseLeft = 1;
    MouseRight = 1;
    for (int frame = 0; frame < 4; frame++)
        PollBindings();
    EXPECT_EQ(hits, 4);
    EXPECT_EQ(released, 1);
    MouseLeft = 0;
    PollBindings();
    EXPECT_EQ(hits, 4);
}

// A's command removes the very binding that is running, and B's removes one that is still to come.
// The walk over the list has to cope with both shifts: D must be neither skipped nor run twice.
TEST_F(Bindings, CommandsMayUnbindKeysWhilePolling) {
    Eval("bind a bind a 0");
    Eval("bind b bind c 0");
    Eval("bind c zzb_hit");
    Eval("bind d zzb_hit");
    Press('A');
    Press('B');
    Press('C');
    Press('D');
    PollBindings();
    EXPECT_EQ(hits, 1) << "C was removed before its turn; D still ran";
    EXPECT_EQ(Eval("bind"), "2 bindings:  B(66) D(68)");
}

TEST_F(Bindings, KeysdownListsCodesAndStopsAtTheResultLimit) {
    EXPECT_EQ(Eval("keysdown"), "");
    Press('A');
    Press(32);
    Release(32); // pressed since the last query still counts
    EXPECT_EQ(Eval("keysdown"), "32( ) 65(A) ");
    EXPECT_EQ(Eval("keysdown"), "65(A) ");

    // With 255 keys pressed the full list would exceed the result limit. An item takes at most 7
    // characters, as in "200(x) ", so stopping before the first one that does not fit leaves the
    // text longer than the limit minus 8.
    for (int c = 1; c < 256; c++)
        Press(c);
    std::string all = Eval("keysdown");
    EXPECT_LT(all.size(), (size_t)CONSOLE_RESULT_LIMIT);
    EXPECT_GT(all.size(), (size_t)CONSOLE_RESULT_LIMIT - 8);
    // Cut between items, never inside one.
    EXPECT_EQ(all.back(), ' ');
    EXPECT_EQ(all.substr(0, 10), std::string("1(\x01) 2(\x02) "));
}

TEST_F(Bindings, HeadlessEveryKeyIsUp) {
    SetKeyStateQuery(nullptr); // the platform's own answer
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(QueryKeyState(c), 0);
    EXPECT_EQ(Eval("keysdown"), "");
}

// ---------------------------------------------------------------------------
// The console line

void Type(const char* s) {
    for (; *s; s++)
        ConsoleLineKey((unsigned char)*s);
}

int zzc_value = 7;
int zzc_other = 0;
// The first name is a prefix of the other two, so a completion can stop at a name that is complete
// in itself.
ConsoleFunc cf_zzc1("zzcline", &zzc_value);
ConsoleFunc cf_zzc2("zzclinealpha", &zzc_other);
ConsoleFunc cf_zzc3("zzclinesolid", &zzc_other);

TEST_F(Bindings, TypingEditsAndEnterEvaluates) {
    StartConsoleTyping();
    ConsoleLineKey('a');
    ConsoleLineKey('b');
    // Code 8 deletes the last character, and 13 or 10 enters the line. The line goes "ab", "a",
    // "ac", then the escape character is added and deleted again, leaving "ac".
    ConsoleLineKey(8);
    ConsoleLineKey('c');
    ConsoleLineKey(27); // escape is just a character here
    ConsoleLineKey(8);
    EXPECT_TRUE(ConsoleTyping);
    EXPECT_STREQ(ConsoleLine, "ac");
    ConsoleLineKey(13);
    EXPECT_FALSE(ConsoleTyping);
    EXPECT_EQ(TextAtCell(0, 0), "* ac");
    EXPECT_EQ(TextAtCell(0, 1), "Function ac not found");
    EXPECT_FLOAT_EQ(TextAt(0, 1)->duration, 5.0f);
    EXPECT_STREQ(ConsoleLine, "ac") << "the line stays until typing starts again";

    StartConsoleTyping();
    EXPECT_STREQ(ConsoleLine, "");
    Type("zzcline 12");
    ConsoleLineKey(10);
    EXPECT_EQ(zzc_value, 12);
    EXPECT_EQ(TextAtCell(0, 1), "12");
}

// Up and Down step through the typed lines, newest first; down past the
// newest empties the line, up with nothing older keeps the oldest.
TEST_F(Bindings, UpAndDownRecallTypedLines) {
    // The empty third line is entered too, to show that recall passes over it.
    for (const char* line : {"echo first recalled", "echo second recalled", ""}) {
        StartConsoleTyping();
        Type(line);
        ConsoleLineKey(13);
    }
    StartConsoleTyping();
    Type("half typed");
    // Negative steps go to older lines and positive ones to newer. The half-typed text is replaced
    // and does not come back: stepping down past the newest line gives an empty one.
    ConsoleLineRecall(-1);
    EXPECT_STREQ(ConsoleLine, "echo second recalled") << "an empty line is not kept";
    ConsoleLineRecall(-1);
    EXPECT_STREQ(ConsoleLine, "echo first recalled");
    ConsoleLineRecall(1);
    EXPECT_STREQ(ConsoleLine, "echo second recalled");
    ConsoleLineRecall(1);
    EXPECT_STREQ(ConsoleLine, "");
    ConsoleLineKey(13);
    StartConsoleTyping();
    ConsoleLineRecall(-1);
    EXPECT_STREQ(ConsoleLine, "echo second recalled") << "recall starts at the newest again";
    ConsoleTyping = 0;
    ConsoleLineRecall(-1);
    EXPECT_STREQ(ConsoleLine, "echo second recalled") << "only while typing";
}

TEST_F(Bindings, AFullLineReplacesItsLastCharacter) {
    StartConsoleTyping();
    // Fills the buffer up to its terminator. After that "y" takes the place of the last "x" and
    // "z" that of "y", so the length stays the same and only the last character differs.
    for (int i = 0; i < CONSOLE_LINE_SIZE - 1; i++)
        ConsoleLineKey('x');
    ConsoleLineKey('y');
    ConsoleLineKey('z');
    EXPECT_EQ(std::strlen(ConsoleLine), (size_t)CONSOLE_LINE_SIZE - 1);
    EXPECT_EQ(ConsoleLine[CONSOLE_LINE_SIZE - 2], 'z');
    EXPECT_EQ(ConsoleLine[CONSOLE_LINE_SIZE - 3], 'x');
}

TEST_F(Bindings, TabCompletesDescribesAndLists) {
    // An earlier test sets this variable to 12, and the expected description below is "7".
    zzc_value = 7;
    StartConsoleTyping();
    Type("zzclines");
    ConsoleLineKey(9);
    EXPECT_STREQ(ConsoleLine, "zzclinesolid ");
    EXPECT_EQ(TextAtCell(0, 1), "0") << "a variable shows its value";
    EXPECT_EQ(TextAt(4, 6), nullptr);

    // Empties the line without leaving typing mode, so the next characters start a new word.
    ConsoleLine[0] = 0;
    ClearOverlay();
    Type("zzcli");
    ConsoleLineKey(9);
    // Three names share this prefix, so no blank is added. It is also a full name, so its value
    // appears along with the list of candidates.
    EXPECT_STREQ(ConsoleLine, "zzcline");
    EXPECT_EQ(TextAtCell(0, 1), "7");
    EXPECT_EQ(TextAtCell(4, 6), "zzcline");
    EXPECT_EQ(TextAtCell(4, 7), "zzclinealpha");
    EXPECT_EQ(TextAtCell(4, 8), "zzclinesolid");
    EXPECT_FLOAT_EQ(TextAt(4, 6)->duration, 1.0f);
}

TEST_F(Bindings, RepeatedTabsPageThroughALongList) {
    int v = 0;
    std::vector<std::unique_ptr<ConsoleFunc>> names;
    // The names run from zzp100 to zzp119, more than the 15 rows shown at once. Each Tab moves the
    // start on by 5 and the list wraps: starting at zzp108, the thirteenth row shows zzp100. The
    // entries are destroyed before v, which they point to.
    for (int i = 0; i < 20; i++)
        names.emplace_back(new ConsoleFunc(("zzp" + std::to_string(100 + i)).c_str(), &v));
    StartConsoleTyping();
    Type("zzp");
    ConsoleLineKey(9);
    EXPECT_STREQ(ConsoleLine, "zzp1");
    // The rotation offset is whatever earlier Tabs left; find it from row 6.
    int first = std::stoi(TextAtCell(4, 6).substr(3)) - 100;
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(TextAtCell(4, 6 + i), "zzp" + std::to_string(100 + (first + i) % 20));
    EXPECT_EQ(TextAt(4, 21), nullptr);
    EXPECT_FLOAT_EQ(TextAt(4, 6)->duration, 4.0f);
    ConsoleLineKey(9);
    EXPECT_EQ(TextAtCell(4, 6), "zzp" + std::to_string(100 + (first + 5) % 20));
}

} // namespace
