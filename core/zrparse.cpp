/*
 * Reads text files line by line into a buffer held by each open file's record, and picks words and
 * numbers from it at one cursor. Pushing and popping files switch the current file, record and
 * cursor together. The number readers move the cursor only on success and report failures to
 * ParseError, which counts them all but keeps the first message. The functions in zrparse_detail
 * are the steps of the ReadList template. All of this state is global, so there is one parse at a
 * time.
 */
#include "core/zrparse.h"

#include "core/zrfile.h"

#include <cctype>
#include <cstring>

List<InputRecord*> InputStack;
// currentfp and inputline repeat what the top of InputStack holds; PushInputFile and PopInputFile
// must change all three together.
FILE* currentfp = nullptr;
InputRecord* inputline = nullptr;
char* CurrentChar = nullptr;

namespace {

char peekedWord[INPUT_LINE_BUFFER]; // what PeekWord returns, until its next call

int errorcount = 0;
char errortext[512];

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}
// Unlike IsSpace this includes line ends and the terminator, so skipping blanks stops at the end
// of a line and a word never runs past it.
bool EndsWord(char c) {
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EqualsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    // The loop stops at the end of the shorter text, so equality needs both to have ended: "end"
    // against "endlist" compares 0 with 'l' and fails.
    return *a == *b;
}

// The characters from p up to e are text, ignoring case.
bool WordIs(const char* p, const char* e, const char* text) {
    for (; p < e && *text; p++, text++)
        if (std::tolower((unsigned char)*p) != std::tolower((unsigned char)*text)) return false;
    // Both must be used up, so neither "TRU" nor "TRUE1" passes for "TRUE".
    return p == e && !*text;
}

// What stands at the cursor, shortened, for a message.
void DescribeCursor(char* out, int size) {
    if (!CurrentChar) {
        std::snprintf(out, size, "the end of the file");
        return;
    }
    // A copy of the cursor is moved, because a failed read must leave the real one where it was.
    const char* p = CurrentChar;
    while (IsSpace(*p))
        p++;
    if (EndsWord(*p)) {
        std::snprintf(out, size, "the end of the line");
        return;
    }
    int n = 0;
    // A word of 30 characters is shown as its first 24 followed by dots.
    while (!EndsWord(p[n]) && n < 24)
        n++;
    std::snprintf(out, size, "\"%.*s%s\"", n, p, EndsWord(p[n]) ? "" : "...");
}

void NumberExpected(const char* kind) {
    char at[64];
    DescribeCursor(at, sizeof at);
    char what[128];
    std::snprintf(what, sizeof what, "%s expected at %s", kind, at);
    ParseError(what);
}

} // namespace

// ------------------------------------------------------------------ errors

int ParseErrorCount() {
    return errorcount;
}
const char* ParseErrorText() {
    return errortext;
}

// Resetting the count also lets the next failure store its message, since ParseError writes the
// text only when the count was 0.
void ClearParseErrors() {
    errorcount = 0;
    errortext[0] = 0;
}

void ParseError(const char* what) {
    if (errorcount++ > 0) return; // the first failure is the telling one
    if (inputline)
        std::snprintf(errortext, sizeof errortext, "%s line %d: %s",
                      inputline->filename ? (const char*)inputline->filename : "",
                      inputline->linenumber, what);
    else
        std::snprintf(errortext, sizeof errortext, "%s", what);
}

// ------------------------------------------------------------ input stack

bool PushInputFile(const char* name, bool* notRegular) {
    FILE* fp = OpenRegularFile(name, "r", notRegular, nullptr);
    if (!fp) return false;
    // Saved only once the file is open, so a failed push leaves the record below untouched.
    if (inputline) inputline->saved = CurrentChar;
    InputRecord* r = new InputRecord;
    r->line[0] = 0;
    r->saved = r->line;
    r->fp = fp;
    r->filename = name;
    r->linenumber = 0;
    // With midline false the first read raises linenumber from 0 to 1.
    r->midline = false;
    InputStack.Add(r);
    currentfp = fp;
    inputline = r;
    return true;
}

void PopInputFile() {
    // clang-format off
    ZR_ASSERT(InputStack.num>0);
    // clang-format on
    if (InputStack.num <= 0) return;
    ZR_ASSERT(currentfp);
    InputRecord* r = InputStack[InputStack.num - 1];
    std::fclose(r->fp);
    // The list does not own its pointees, so the record is deleted here. Its line buffer goes with
    // it, and the globals that pointed into it are cleared or restored below.
    delete r;
    InputStack.DelIndex(InputStack.num - 1);
    currentfp = nullptr;
    inputline = nullptr;
    CurrentChar = nullptr;
    if (InputStack.num > 0) {
        inputline = InputStack[InputStack.num - 1];
        currentfp = inputline->fp;
        CurrentChar = inputline->saved;
    }
}

char* ReadInputLine() {
    ZR_ASSERT(currentfp);
    ZR_ASSERT(inputline);
    if (!currentfp || !inputline) return CurrentChar = nullptr;
    // fgets stops one short of its size, so the buffer can never overrun; a
    // longer line comes back in pieces on the following calls.
    if (!std::fgets(inputline->line, INPUT_LINE_READ, currentfp)) {
        inputline->line[0] = 0;
        return CurrentChar = nullptr;
    }
    // Only a read that starts a line is counted. A line of 5000 characters arrives as 1999, 1999
    // and 1002, all under one line number.
    if (!inputline->midline) inputline->linenumber++;
    size_t n = std::strlen(inputline->line);
    // Without a line feed at its end the buffer holds just a piece, and the next read continues
    // the same line.
    inputline->midline = n == 0 || inputline->line[n - 1] != '\n';
    return CurrentChar = inputline->line;
}

char* ReadInputLineUnindented() {
    if (!ReadInputLine()) return nullptr;
    // A piece of a longer line: its leading blanks make room for more of it.
    char* line = inputline->line;
    // Runs only while the line feed has not been reached; a line that came whole keeps its leading
    // blanks. Each round moves the text to the front and reads more behind it. With 1990 blanks
    // and 9 characters of text in the buffer, the 9 move down and up to 1990 more characters
    // follow. A piece made up of blanks alone leaves the whole read size free for the next round.
    while (inputline->midline) {
        const size_t blanks = std::strspn(line, " \t");
        if (blanks == 0) break;
        const size_t rest = std::strlen(line + blanks);
        // The extra byte moves the terminator too, so the buffer is still a proper text if the
        // file ends before more can be read.
        std::memmove(line, line + blanks, rest + 1);
        if (!std::fgets(line + rest, (int)(INPUT_LINE_READ - rest), currentfp)) break;
        const size_t n = std::strlen(line);
        inputline->midline = n == 0 || line[n - 1] != '\n';
    }
    return CurrentChar = line;
}

// ---------------------------------------------------------------- cursor

char* SkipSpaces() {
    if (CurrentChar)
        while (IsSpace(*CurrentChar))
            CurrentChar++;
    return CurrentChar;
}

// The word itself is not consumed, but the blanks before it are: CurrentChar is left on the word's
// first character.
const char* PeekWord() {
    peekedWord[0] = 0;
    if (!SkipSpaces()) return peekedWord;
    int n = 0;
    while (!EndsWord(CurrentChar[n]) && n < INPUT_LINE_BUFFER - 1) {
        peekedWord[n] = CurrentChar[n];
        n++;
    }
    peekedWord[n] = 0;
    return peekedWord;
}

bool FirstWordEquals(const char* text) {
    return EqualsIgnoringCase(PeekWord(), text);
}

// Returns null only at a null cursor; at the end of a line it returns the cursor standing on the
// line end.
char* SkipWord() {
    if (!SkipSpaces()) return nullptr;
    while (!EndsWord(*CurrentChar))
        CurrentChar++;
    return SkipSpaces();
}

// --------------------------------------------------------------- numbers

bool ReadFloat(float& out) {
    const char* end;
    if (!CurrentChar || !ScanFloat(CurrentChar, &out, &end)) {
        NumberExpected("number");
        return false;
    }
    // The scanner's end pointer is const and the cursor is not, so the cursor is advanced by the
    // distance between them.
    CurrentChar += end - CurrentChar;
    SkipSpaces();
    return true;
}

bool ReadInt(int& out) {
    const char* end;
    if (CurrentChar && ScanInt(CurrentChar, &out, &end)) {
        CurrentChar += end - CurrentChar;
        SkipSpaces();
        return true;
    }
    if (CurrentChar) {
        // A word as "%s" reads it: leading white space skipped, then up to
        // the next white space.
        char* p = CurrentChar;
        while (*p && std::isspace((unsigned char)*p))
            p++;
        char* e = p;
        while (*e && !std::isspace((unsigned char)*e))
            e++;
        // -1 stands for neither word. The whole word must match, so "true" gives 1, while "TRUEX"
        // falls through to the recorded failure.
        int value = -1;
        if (WordIs(p, e, "TRUE")) value = 1;
        if (WordIs(p, e, "FALSE")) value = 0;
        if (value >= 0) {
            out = value;
            CurrentChar = e;
            SkipSpaces();
            return true;
        }
    }
    NumberExpected("integer");
    return false;
}

bool ReadFloat3(float3& out) {
    // Components read before a failure keep their new values: "1 2 x" sets out.x and out.y, leaves
    // out.z alone and returns false.
    return ReadFloat(out.x) && ReadFloat(out.y) && ReadFloat(out.z);
}

// ---------------------------------------------------------------- lists

namespace zrparse_detail {

// False means that no count follows the word, which is how ReadList recognises the open form, so
// no failure is recorded for it. A negative count is recorded but still answers true; otherwise
// ReadList would go on to look for an endlist.
bool ReadCount(int* n) {
    const char* end;
    if (!CurrentChar || !ScanInt(CurrentChar, n, &end)) return false;
    CurrentChar += end - CurrentChar;
    SkipSpaces();
    if (*n < 0) {
        char what[64];
        std::snprintf(what, sizeof what, "negative list count %d", *n);
        ParseError(what);
    }
    return true;
}

// Every element line takes at least one byte, so a count above the bytes
// left cannot be met. Files that cannot tell their size never fit.
bool CountFitsFile(int n) {
    // Measures what is left by seeking to the end and back, so the next line is still read from
    // the same place. With 10 bytes left a count of 20 does not fit; ReadList then skips the
    // allocation up front and lets the list grow as elements arrive.
    long here = std::ftell(currentfp);
    if (here < 0 || std::fseek(currentfp, 0, SEEK_END) != 0) return false;
    long size = std::ftell(currentfp);
    if (std::fseek(currentfp, here, SEEK_SET) != 0) {
        std::clearerr(currentfp);
        return false;
    }
    return size >= here && (long)n <= size - here;
}

void CountedListEnded(int got, int want) {
    char what[96];
    // got is the index of the element whose line was missing, which equals the number already
    // read.
    std::snprintf(what, sizeof what, "the file ends after %d of %d list elements", got, want);
    ParseError(what);
}

bool FinishOpenList() {
    // ReadList's loop stops either at the end of the file, with a null cursor, or on endlist; the
    // cursor tells the two apart.
    if (!CurrentChar) {
        ParseError("the file ends inside a list (no endlist)");
        return false;
    }
    SkipSpaces();
    CurrentChar += 7; // "endlist": the loop stopped on it
    SkipSpaces();
    return true;
}

} // namespace zrparse_detail
