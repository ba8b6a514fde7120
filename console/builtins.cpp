// The console's own commands: text and arithmetic helpers for bracket
// substitution, scripts and the history switch.
#include "console/zrconsole.h"

#include "core/math3d.h"
#include "core/zrfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* Echo(const char* param) {
    return param;
}

static const char* Not(const char* param) {
    char* end;
    long v = std::strtol(param, &end, 10);
    if (end == param) v = 1;
    return v == 0 ? "1" : "0";
}

// Appends " %f " pieces; six pieces of a float's text always fit.
static void AppendPiece(char* buf, size_t size, const char* format, float v) {
    size_t n = std::strlen(buf);
    std::snprintf(buf + n, size - n, format, v);
}

enum class Combine { Add, Sub };

static const char* AddOrSub(const char* param, Combine how) {
    static char buf[CONSOLE_RESULT_LIMIT];
    float f[6];
    int k = ConsoleReadFloats(param, f, 6);
    int h = k / 2;
    buf[0] = 0;
    for (int i = 0; i < h; i++)
        AppendPiece(buf, sizeof buf, " %f ",
                    how == Combine::Add ? f[i] + f[h + i] : f[i] - f[h + i]);
    return buf;
}

static const char* Add(const char* param) {
    return AddOrSub(param, Combine::Add);
}
static const char* Sub(const char* param) {
    return AddOrSub(param, Combine::Sub);
}

static const char* Mul(const char* param) {
    static char buf[CONSOLE_RESULT_LIMIT];
    float f[6];
    int k = ConsoleReadFloats(param, f, 6);
    buf[0] = 0;
    for (int i = 0; i + 1 < k; i++)
        AppendPiece(buf, sizeof buf, " %f ", f[i] * f[k - 1]);
    return buf;
}

static const char* MulQV(const char* param) {
    static char buf[CONSOLE_RESULT_LIMIT];
    float f[6];
    if (ConsoleReadFloats(param, f, 6) < 6) return "mulqv: invalid operands";
    float3 v = YawPitchRoll(f[0], f[1], f[2]) * float3(f[3], f[4], f[5]);
    std::snprintf(buf, sizeof buf, " %g %g %g ", v.x, v.y, v.z);
    return buf;
}

// A script that runs itself must end with an answer, not exhaust the stack,
// and soon: with the depth bounded alone, a script that runs itself three
// times would run 3^16 scripts. So the scripts one outermost dofile runs,
// itself and all it calls, are counted too.
static const int DOFILE_DEPTH_LIMIT = 16;
static const int DOFILE_SCRIPT_LIMIT = 1000;
struct ScriptRun {
    int depth = 0;                 // dofile calls open now
    int scripts = 0;               // run since the outermost one started
    const char* stopped = nullptr; // why scripts were left out, for its answer
};
static ScriptRun scriptRun;

static const char* ScriptLimitText() {
    static char text[96];
    std::snprintf(text, sizeof text,
                  "dofile: more than %d scripts from one dofile, the rest not run",
                  DOFILE_SCRIPT_LIMIT);
    return text;
}

// Reads one line into line (at most SCRIPT_LINE_LIMIT characters and the
// terminator), without its line end. A longer line is read to its end and
// reported through tooLong, so that no piece of it runs as a command of its
// own. False at the end of the file.
static bool ReadScriptLine(FILE* f, char (&line)[SCRIPT_LINE_LIMIT + 2], bool* tooLong) {
    size_t n = 0;
    int c;
    *tooLong = false;
    while ((c = std::getc(f)) != EOF && c != '\n') {
        if (n < SCRIPT_LINE_LIMIT + 1)
            line[n++] = (char)c;
        else
            *tooLong = true;
    }
    if (n && line[n - 1] == '\r') n--;
    if (n > SCRIPT_LINE_LIMIT) *tooLong = true;
    line[n] = 0;
    return c != EOF || n || *tooLong;
}

static const char* DoFile(const char* param) {
    static char result[CONSOLE_RESULT_LIMIT];
    if (scriptRun.depth == 0) scriptRun = ScriptRun();
    if (scriptRun.depth >= DOFILE_DEPTH_LIMIT)
        return scriptRun.stopped = "dofile: scripts nested too deeply, the deepest not run";
    if (scriptRun.scripts >= DOFILE_SCRIPT_LIMIT) return scriptRun.stopped = ScriptLimitText();
    bool notRegular;
    FILE* f = OpenRegularFile(param, "r", &notRegular, nullptr);
    if (notRegular) {
        std::snprintf(result, sizeof result, "dofile: %.200s is not a regular file", param);
        return result;
    }
    if (!f) return "No such file exists";
    scriptRun.depth++;
    scriptRun.scripts++;
    char line[SCRIPT_LINE_LIMIT + 2];
    char first[300] = "";
    int skipped = 0;
    bool tooLong;
    for (int number = 1; ReadScriptLine(f, line, &tooLong); number++) {
        if (tooLong) {
            // Reported on standard error too: nobody sees the answer of the
            // configuration script.
            std::fprintf(stderr, "%s:%d: line longer than %d characters, skipped\n", param, number,
                         SCRIPT_LINE_LIMIT);
            if (!skipped++)
                std::snprintf(first, sizeof first, "%.200s:%d: line longer than %d characters",
                              param, number, SCRIPT_LINE_LIMIT);
            continue;
        }
        char* s = line;
        while (*s == ' ' || *s == '\t')
            s++;
        if (!*s || *s == '#') continue;
        EvaluateCommand(s);
    }
    std::fclose(f);
    // The answers of the inner calls are dropped with their lines: the
    // outermost one says that scripts were left out.
    if (--scriptRun.depth == 0 && scriptRun.stopped) {
        std::fprintf(stderr, "%s: %s\n", param, scriptRun.stopped);
        return scriptRun.stopped;
    }
    if (!skipped) return "done dofile";
    if (skipped == 1)
        std::snprintf(result, sizeof result, "dofile: %s, skipped", first);
    else
        std::snprintf(result, sizeof result, "dofile: %s, skipped (and %d more such lines)", first,
                      skipped - 1);
    return result;
}

static char Folded(char c) {
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

static bool ContainsFolded(const char* name, const char* text) {
    for (; *name; name++) {
        size_t k = 0;
        while (text[k] && Folded(name[k]) == Folded(text[k]))
            k++;
        if (!text[k]) return true;
    }
    return false;
}

// find TEXT: the names that contain TEXT in any letter case, in the table's
// order, one result; what does not fit is counted at the end.
static const char* Find(const char* param) {
    static char buf[CONSOLE_RESULT_LIMIT];
    // Room kept for the count at the end: " ... and 16384 more".
    const size_t tail = 24;
    while (*param == ' ' || *param == '\t')
        param++;
    if (!*param) return "find: give part of a name";
    size_t len = 0;
    int more = 0;
    buf[0] = 0;
    for (int i = 0; i < ConsoleFuncs_num; i++) {
        const char* name = ConsoleFuncs[i]->name;
        if (!ContainsFolded(name, param)) continue;
        size_t n = std::strlen(name) + (len ? 1 : 0);
        if (more || len + n + tail >= sizeof buf) {
            more++;
            continue;
        }
        std::snprintf(buf + len, sizeof buf - len, "%s%s", len ? " " : "", name);
        len += n;
    }
    if (!len && !more) {
        std::snprintf(buf, sizeof buf, "find: no name contains %.200s", param);
        return buf;
    }
    if (more) std::snprintf(buf + len, sizeof buf - len, " ... and %d more", more);
    return buf;
}

static void HistoryOnCommand() {
    HistoryOn = 1;
}
static void HistoryOffCommand() {
    HistoryOn = 0;
}

static ConsoleFunc cf_echo("echo", Echo);
static ConsoleFunc cf_not("not", Not);
static ConsoleFunc cf_add("add", Add);
static ConsoleFunc cf_sub("sub", Sub);
static ConsoleFunc cf_mul("mul", Mul);
static ConsoleFunc cf_mulqv("mulqv", MulQV);
static ConsoleFunc cf_dofile("dofile", DoFile);
static ConsoleFunc cf_find("find", Find);
static ConsoleFunc cf_HistoryOn("HistoryOn", HistoryOnCommand);
static ConsoleFunc cf_HistoryOff("HistoryOff", HistoryOffCommand);
