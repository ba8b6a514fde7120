// The console's own commands: text and arithmetic helpers for bracket
// substitution, scripts and the history switch.
#include "console/zrconsole.h"

#include "core/math3d.h"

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

// A script that runs itself must end with an answer, not exhaust the stack.
static const int DOFILE_DEPTH_LIMIT = 16;
static int dofileDepth = 0;

static const char* DoFile(const char* param) {
    if (dofileDepth >= DOFILE_DEPTH_LIMIT) return "dofile: scripts nested too deeply";
    FILE* f = std::fopen(param, "r");
    if (!f) return "No such file exists";
    dofileDepth++;
    char line[200];
    while (std::fgets(line, sizeof line, f)) {
        char* s = line;
        while (*s == ' ' || *s == '\t')
            s++;
        if (!*s || *s == '#') continue;
        size_t n = std::strlen(s);
        while (n && (s[n - 1] == '\n' || s[n - 1] == '\r'))
            s[--n] = 0;
        if (!*s) continue;
        EvaluateCommand(s);
    }
    std::fclose(f);
    dofileDepth--;
    return "done dofile";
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
static ConsoleFunc cf_HistoryOn("HistoryOn", HistoryOnCommand);
static ConsoleFunc cf_HistoryOff("HistoryOff", HistoryOffCommand);
