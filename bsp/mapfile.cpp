// The ".map" reader: a cursor over the whole text that knows its line, and a
// recursive descent over entities, brushes and face lines. Every fault is
// answered at the line where it shows; nothing is kept from a refused file.
#include "bsp/mapfile.h"

#include "core/zrfile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Compares case-sensitively and returns the first match when a key is repeated. The pointer leads
// into the entity's own string, so it lasts only while keys stays unchanged.
const char* MapEntity::Value(const char* key) const {
    for (const auto& kv : keys)
        if (kv.first == key) return kv.second.c_str();
    return nullptr;
}

namespace {

enum { MAP_MESSAGE_SIZE = 512, MAP_TOKEN_SIZE = 128 };

// The parse state that all functions below share. The text is borrowed and need not end in NUL, as
// reads are bounded by n. Whoever moves i over a line end must also count it in line; during the
// parse only Skip does so, and the other functions stop before a '\n'.
struct Cursor {
    const char* name;
    const char* s;
    size_t n;
    size_t i = 0;
    int line = 1;
    char message[MAP_MESSAGE_SIZE] = "";

    bool AtEnd() const { return i >= n; }
    // Gives 0 at the end of the text. CheckText has refused NUL bytes by then, so 0 can't be
    // mistaken for a character of the file.
    char Peek() const { return i < n ? s[i] : 0; }

    // Skips blanks and comments; stops at a line end when sameline is set.
    // False when the line (sameline) or the text ended first.
    bool Skip(bool sameline) {
        while (i < n) {
            char c = s[i];
            if (c == '\n') {
                // The line end is left unread, so a failure reported next still names the line
                // that was too short.
                if (sameline) return false;
                line++;
                i++;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                i++;
            } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
                // Stops before the '\n', so that the loop counts it or ends the line there as for
                // any other.
                while (i < n && s[i] != '\n')
                    i++;
            } else {
                return true;
            }
        }
        return false;
    }

    // Characters up to a blank (and, with stopAtBracket, a closing bracket).
    bool Word(char* out, size_t size, bool stopAtBracket) {
        size_t k = 0;
        while (i < n) {
            char c = s[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') break;
            if (stopAtBracket && (c == ')' || c == ']')) break;
            // A word of size or more characters gives false with the cursor already past the size
            // - 1 characters taken; FaceLine uses that distance to recognise a name that is too
            // long.
            if (k + 1 >= size) return false;
            out[k++] = c;
            i++;
        }
        out[k] = 0;
        return k > 0;
    }

    // Keeps the first message and returns false in every case, so a caller can write "return
    // c.Fail(...)" and the callers above it just pass the false on.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (message[0]) return false;
        int k = std::snprintf(message, sizeof message, "%s line %d: ", name, line);
        va_list args;
        va_start(args, format);
        if (k > 0 && k < (int)sizeof message)
            std::vsnprintf(message + k, sizeof message - k, format, args);
        va_end(args);
        return false;
    }
};

// The first byte that no text holds: NUL and the control bytes other than
// blanks and line ends.
bool CheckText(Cursor& c) {
    for (size_t k = 0; k < c.n; k++) {
        // Unsigned, because bytes from 128 up would be negative in a signed char and fall under
        // the b < 32 test; as it is, accented and UTF-8 text passes.
        unsigned char b = (unsigned char)c.s[k];
        if (b == '\n') c.line++;
        if (b == 0 || (b < 32 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v'))
            return c.Fail("not a text file (byte 0x%02x)", b);
    }
    // The count above only served the message; the parse starts again from the first line.
    c.line = 1;
    return true;
}

// A quoted string; the cursor is at its opening quote.
bool QuotedString(Cursor& c, std::string& out) {
    const int start = c.line;
    c.i++;
    size_t from = c.i;
    // A string can't run over a line end, and a backslash has no special meaning. Since Skip isn't
    // used here, "//" inside quotes belongs to the string.
    while (c.i < c.n && c.s[c.i] != '"' && c.s[c.i] != '\n')
        c.i++;
    if (c.i >= c.n || c.s[c.i] != '"') {
        c.line = start;
        return c.Fail("string without its closing quote");
    }
    out.assign(c.s + from, c.i - from);
    c.i++;
    return true;
}

// A number on the face line.
bool Number(Cursor& c, double* out, const char* what) {
    if (!c.Skip(true)) return c.Fail("face line does not parse: %s missing", what);
    char word[MAP_TOKEN_SIZE];
    // Stopping at a bracket lets "64)" be read as the number 64 while the ')' stays for Expect.
    if (!c.Word(word, sizeof word, true))
        return c.Fail("face line does not parse: %s missing", what);
    char* end = nullptr;
    double v = std::strtod(word, &end);
    // The whole word must be used up: "12abc" stops strtod at 'a' and is refused rather than read
    // as 12.
    if (end == word || *end)
        return c.Fail("face line does not parse: %s '%s' is not a number", what, word);
    // strtod also accepts "nan" and "inf", which no later step could compute with.
    if (!std::isfinite(v)) return c.Fail("%s is not finite", what);
    if (std::fabs(v) > MAP_MAX_COORDINATE) return c.Fail("%s %s beyond 1e6", what, word);
    *out = v;
    return true;
}

// Reads through Number, so "2.0" is taken as 2 and "2.5" refused. The magnitude limit applied
// there also ensures that the cast to int can't overflow.
bool Integer(Cursor& c, int* out, const char* what) {
    double v;
    if (!Number(c, &v, what)) return false;
    if (v != std::floor(v)) return c.Fail("face line does not parse: %s is not an integer", what);
    *out = (int)v;
    return true;
}

bool Expect(Cursor& c, char ch, const char* what) {
    if (!c.Skip(true) || c.Peek() != ch)
        return c.Fail("face line does not parse: '%c' expected %s", ch, what);
    c.i++;
    return true;
}

// Reads "( x y z )" from a single line. k, from 0 to 2, only picks the names used in messages.
bool Point(Cursor& c, double p[3], int k) {
    static const char* names[3][3] = {{"point 1 x", "point 1 y", "point 1 z"},
                                      {"point 2 x", "point 2 y", "point 2 z"},
                                      {"point 3 x", "point 3 y", "point 3 z"}};
    if (!Expect(c, '(', "before a point")) return false;
    for (int a = 0; a < 3; a++)
        if (!Number(c, &p[a], names[k][a])) return false;
    return Expect(c, ')', "after a point");
}

// The words left on the line, without moving the cursor.
int WordsLeftOnLine(const Cursor& c) {
    int count = 0;
    bool inword = false;
    for (size_t k = c.i; k < c.n && c.s[k] != '\n'; k++) {
        char ch = c.s[k];
        // A comment ends the count even when it touches a word: "1 1//x" counts two.
        if (ch == '/' && k + 1 < c.n && c.s[k + 1] == '/') break;
        bool blank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v';
        if (!blank && !inword) count++;
        inword = !blank;
    }
    return count;
}

// True only if the entire word is a number, so a name such as "64wall" isn't one.
bool LooksLikeNumber(const char* w) {
    char* end = nullptr;
    std::strtod(w, &end);
    return end != w && *end == 0;
}

bool FaceLine(Cursor& c, MapFace& f) {
    // Taken before anything is read; the fields below are all read with sameline set, so the whole
    // face lies on this line.
    f.line = c.line;
    for (int k = 0; k < 3; k++)
        if (!Point(c, f.p[k], k)) return false;
    // The texture name: everything up to the next blank, brackets included
    // (some games start names with '{').
    if (!c.Skip(true) || c.Peek() == '[') return c.Fail("face without a texture name");
    const size_t namestart = c.i;
    char word[MAP_TOKEN_SIZE];
    if (!c.Word(word, sizeof word, false)) {
        if (c.i - namestart >= MAP_TEXTURE_NAME_SIZE || !word[0])
            return c.Fail("texture name longer than %d characters", MAP_TEXTURE_NAME_SIZE - 1);
    }
    if (std::strlen(word) >= MAP_TEXTURE_NAME_SIZE)
        return c.Fail("texture name longer than %d characters", MAP_TEXTURE_NAME_SIZE - 1);
    // A number where the name belongs, with one number too few after it for
    // either projection, is a projection without its name.
    if (LooksLikeNumber(word)) {
        // For "0 0 0 1 1" the first 0 was taken as the name and 4 words are left; with the three
        // trailing integers it is 7. A texture really named "123" leaves 5 or 8 and is accepted.
        int left = WordsLeftOnLine(c);
        if (left == 4 || left == 7) return c.Fail("face without a texture name");
    }
    std::strcpy(f.texture, word);
    // The bracket alone decides the projection: two "[ x y z offset ]" groups with their own axes,
    // or just two offsets. Rotation and both scales follow in either case.
    if (c.Skip(true) && c.Peek() == '[') {
        f.valve = true;
        double* axes[2] = {f.uaxis, f.vaxis};
        double* offsets[2] = {&f.xoff, &f.yoff};
        static const char* names[2][4] = {{"u axis x", "u axis y", "u axis z", "u offset"},
                                          {"v axis x", "v axis y", "v axis z", "v offset"}};
        for (int k = 0; k < 2; k++) {
            if (!Expect(c, '[', "before a texture axis")) return false;
            for (int a = 0; a < 3; a++)
                if (!Number(c, &axes[k][a], names[k][a])) return false;
            if (!Number(c, offsets[k], names[k][3])) return false;
            if (!Expect(c, ']', "after a texture axis")) return false;
        }
    } else {
        if (!Number(c, &f.xoff, "x offset") || !Number(c, &f.yoff, "y offset")) return false;
    }
    if (!Number(c, &f.rotation, "rotation") || !Number(c, &f.xscale, "x scale") ||
        !Number(c, &f.yscale, "y scale"))
        return false;
    // Anything more on the line means the three integers, and then all three are required: one or
    // two of them are refused, not filled with defaults.
    if (c.Skip(true)) {
        f.quake2 = true;
        if (!Integer(c, &f.contents, "contents") || !Integer(c, &f.flags, "flags") ||
            !Integer(c, &f.value, "value"))
            return false;
        if (c.Skip(true)) {
            char extra[MAP_TOKEN_SIZE];
            c.Word(extra, sizeof extra, false);
            return c.Fail("face line does not parse: '%s' after the face", extra);
        }
    }
    return true;
}

// Blocks that are stepped over and counted instead of read. The match is exact, including case;
// any other word at the start of a brush is an error.
bool IsSkippedBlock(const char* w) {
    return !std::strcmp(w, "brushDef") || !std::strcmp(w, "brushDef3") ||
           !std::strcmp(w, "patchDef2") || !std::strcmp(w, "patchDef3");
}

// A brushDef or patchDef2 block: its keyword, its braces, then the brace
// that closes the brush it stands in.
bool SkipBlock(Cursor& c, int openline) {
    // For "{ brushDef { ... } }" the keyword and the brush's own brace are already read, so depth
    // goes 1, 2, 1, 0 and the cursor ends just after the brush.
    int depth = 1; // the brush's own brace
    while (c.Skip(false)) {
        char ch = c.Peek();
        c.i++;
        if (ch == '"') {
            // Back onto the quote, where QuotedString expects the cursor. Reading the string whole
            // keeps a brace inside quotes out of the depth.
            c.i--;
            std::string s;
            if (!QuotedString(c, s)) return false;
        } else if (ch == '{') {
            depth++;
        } else if (ch == '}') {
            if (--depth == 0) return true;
        }
    }
    // The cursor is at the end of the text by now; the opening line is the more useful one to
    // name.
    c.line = openline;
    return c.Fail("unbalanced braces: the file ends inside the block opened here");
}

bool Brush(Cursor& c, MapEntity& e, MapFile& out) {
    const int openline = c.line;
    c.i++; // '{'
    // A face starts with '(' and an empty brush goes straight to '}', so a letter here can only be
    // a block keyword or an error.
    if (c.Skip(false) && std::isalpha((unsigned char)c.Peek())) {
        const size_t at = c.i;
        char word[MAP_TOKEN_SIZE];
        c.Word(word, sizeof word, false);
        if (IsSkippedBlock(word)) {
            out.skippedblocks++;
            return SkipBlock(c, openline);
        }
        c.i = at;
        return c.Fail("face line does not parse: '%s' where a face starts", word);
    }
    MapBrush b;
    b.line = openline;
    while (c.Skip(false)) {
        char ch = c.Peek();
        if (ch == '}') {
            c.i++;
            // The brush joins the entity only at its closing brace, so a partly read one is never
            // added. A brush without faces is kept too; no minimum is checked here.
            e.brushes.push_back(std::move(b));
            return true;
        }
        if (ch == '{')
            return c.Fail("unbalanced braces: '{' inside the brush of line %d", openline);
        if (ch != '(') return c.Fail("face line does not parse: '(' expected");
        // Tested before the face is read, so a brush of exactly MAP_MAX_BRUSH_FACES faces passes
        // and the next '(' is refused.
        if ((int)b.faces.size() >= MAP_MAX_BRUSH_FACES)
            return c.Fail("brush of line %d has more than %d faces", openline, MAP_MAX_BRUSH_FACES);
        MapFace f;
        if (!FaceLine(c, f)) return false;
        b.faces.push_back(f);
    }
    c.line = openline;
    return c.Fail("unbalanced braces: the file ends inside the brush opened here");
}

// Keys and brushes may come in any order and mix freely. The entity is moved into out at its '}',
// which keeps the entities in file order.
bool Entity(Cursor& c, MapFile& out) {
    MapEntity e;
    e.line = c.line;
    c.i++; // '{'
    while (c.Skip(false)) {
        char ch = c.Peek();
        if (ch == '}') {
            c.i++;
            out.entities.push_back(std::move(e));
            return true;
        }
        if (ch == '{') {
            if (!Brush(c, e, out)) return false;
        } else if (ch == '"') {
            std::pair<std::string, std::string> kv;
            if (!QuotedString(c, kv.first)) return false;
            // The value must open on the same line as its key; otherwise a missing value would
            // silently take the next line's key in its place.
            if (!c.Skip(true) || c.Peek() != '"')
                return c.Fail("key \"%.60s\" without a value", kv.first.c_str());
            if (!QuotedString(c, kv.second)) return false;
            // Repeated keys are all stored, in file order.
            e.keys.push_back(std::move(kv));
        } else {
            return c.Fail("a key, a brush or '}' expected in the entity of line %d", e.line);
        }
    }
    c.line = e.line;
    return c.Fail("unbalanced braces: the file ends inside the entity opened here");
}

} // namespace

// Returns "OK" or the message of the first fault. The message sits in a static buffer that the
// next refused text overwrites, so a caller that needs it longer must copy it.
const char* ParseMapText(const char* name, const char* text, size_t length, MapFile& out) {
    static char answer[MAP_MESSAGE_SIZE];
    out = MapFile();
    Cursor c;
    c.name = name;
    c.s = text;
    c.n = length;
    bool ok = CheckText(c);
    // Text holding only blanks and comments never enters the loop and counts as OK, with no
    // entities.
    while (ok && c.Skip(false)) {
        if (c.Peek() == '{')
            ok = Entity(c, out);
        else if (c.Peek() == '}')
            ok = c.Fail("unbalanced braces: '}' without its '{'");
        else
            ok = c.Fail("'{' expected to start an entity");
    }
    if (ok) return "OK";
    // Entities completed before the fault are dropped as well, so a refused text leaves out empty.
    out = MapFile();
    std::snprintf(answer, sizeof answer, "%s", c.message);
    return answer;
}

const char* ReadMapFile(const char* filename, MapFile& out) {
    static char answer[MAP_MESSAGE_SIZE];
    out = MapFile();
    bool notRegular = false;
    long long length = 0;
    // Binary mode keeps the bytes as they are stored; the '\r' of a "\r\n" line end is later
    // skipped as a blank.
    FILE* fp = OpenRegularFile(filename, "rb", &notRegular, &length);
    if (!fp) {
        // A file that can't be opened for whatever other reason gets this same answer.
        if (!notRegular) return "File Not Found";
        std::snprintf(answer, sizeof answer, "%.400s is not a regular file", filename);
        return answer;
    }
    std::string text;
    text.resize(length > 0 ? (size_t)length : 0);
    size_t got = length > 0 ? std::fread(&text[0], 1, text.size(), fp) : 0;
    std::fclose(fp);
    // Cut to what was really read, so a short read doesn't leave NUL bytes at the end for
    // CheckText to refuse.
    text.resize(got);
    return ParseMapText(filename, text.data(), text.size(), out);
}
