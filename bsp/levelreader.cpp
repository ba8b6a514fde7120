/*
 * Turns the text at the parser's shared CurrentChar into checked numbers. NextLine loads a line
 * and notes its number, then Float, Vector and Int consume its fields from left to right, so their
 * calls must follow the order of the fields. A value is stored and the cursor moved past it only
 * once it has passed its checks. Failures go through Fail or FailAt to Record, which keeps the
 * first, so a caller may test Failed once after several reads.
 */
#include "bsp/levelreader.h"

#include "bsp/bsp.h"
#include "core/zrparse.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* TooDeepToSave(const BSPNode* tree, const char* name) {
    // Static, so the returned pointer outlives the call; the next refusal overwrites the text.
    static char answer[LEVEL_MESSAGE_SIZE];
    if (BSPLevels(tree) <= LEVEL_MAX_TREE_DEPTH) return nullptr;
    std::snprintf(answer, sizeof answer, "ERROR: cannot save %.400s: tree deeper than %d levels",
                  name, LEVEL_MAX_TREE_DEPTH);
    return answer;
}

bool LevelReader::NextLine() {
    if (!ReadInputLine()) return false;
    // Copied only on success, so a failure recorded after the end of the file still names the last
    // line read.
    line = inputline->linenumber;
    return true;
}

static void SkipBlanks() {
    // CurrentChar is null once the file has ended.
    if (CurrentChar) SkipSpaces();
}

bool LevelReader::Float(float* out, const char* what, float limit) {
    SkipBlanks();
    if (!CurrentChar) {
        Fail("%s missing", what);
        return false;
    }
    char* end = nullptr;
    float f = std::strtof(CurrentChar, &end);
    // strtof leaves end at the start when it finds no number, which tells a missing field from a
    // real 0.
    if (end == CurrentChar) {
        Fail("%s missing", what);
        return false;
    }
    // Overflow gives infinity; underflow gives a tiny number, which is fine.
    if (!std::isfinite(f) || std::fabs(f) > limit) {
        Fail("%s out of range", what);
        return false;
    }
    *out = f;
    CurrentChar = end;
    SkipBlanks();
    return true;
}

// "%d" with its range: an optional sign and decimal digits.
static bool ParseInt(int* out, char** end) {
    errno = 0;
    long v = std::strtol(CurrentChar, end, 10);
    if (*end == CurrentChar) return false;
    // Where long is wider than int, 3000000000 parses without ERANGE, so the int range is tested
    // as well.
    if (errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) return false;
    *out = (int)v;
    return true;
}

bool LevelReader::TryInt(int* out) {
    SkipBlanks();
    if (!CurrentChar) return false;
    char* end = nullptr;
    int v;
    if (!ParseInt(&v, &end)) return false;
    *out = v;
    CurrentChar = end;
    SkipBlanks();
    return true;
}

// Ignores case and needs a blank, a line end or the end of the text after the word: "true 5"
// matches TRUE, "TRUEX" does not.
static bool WordIs(const char* s, const char* word) {
    size_t n = std::strlen(word);
    if (strncasecmp(s, word, n) != 0) return false;
    char c = s[n];
    return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool LevelReader::Vector(float3* out, const char* what, float limit) {
    char name[3][48];
    for (int i = 0; i < 3; i++)
        std::snprintf(name[i], sizeof name[i], "%s %c", what, "xyz"[i]);
    return Float(&out->x, name[0], limit) && Float(&out->y, name[1], limit) &&
           Float(&out->z, name[2], limit);
}

bool LevelReader::Int(int* out, const char* what) {
    // TryInt skips leading blanks even when it fails, so the tests below look at the field's first
    // character.
    if (TryInt(out)) return true;
    if (!CurrentChar || !*CurrentChar || *CurrentChar == '\r' || *CurrentChar == '\n') {
        Fail("%s missing", what);
        return false;
    }
    if (WordIs(CurrentChar, "TRUE") || WordIs(CurrentChar, "FALSE")) {
        *out = WordIs(CurrentChar, "TRUE") ? 1 : 0;
        SkipWord();
        return true;
    }
    Fail("%s is not an integer", what);
    return false;
}

void LevelReader::Record(int at, const char* format, va_list args) {
    if (Failed()) return;
    int n = at > 0 ? std::snprintf(message, sizeof message, "%s line %d: ", file, at)
                   : std::snprintf(message, sizeof message, "%s: ", file);
    // A file name that fills the buffer leaves the cut prefix as the message, so Failed still
    // answers true.
    if (n < 0 || n >= (int)sizeof message) return;
    std::vsnprintf(message + n, sizeof message - n, format, args);
}

void LevelReader::Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(line, format, args);
    va_end(args);
}

void LevelReader::FailAt(int at, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Record(at, format, args);
    va_end(args);
}
