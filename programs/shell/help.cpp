// The help feeder: traced once per frame, it shows the lines of "help.txt"
// one after another, one every two seconds of GlobalTime.
#include "console/zrconsole.h"
#include "core/zrfile.h"
#include "platform/zrclock.h"

#include <cstdio>
#include <cstring>

static bool helpFinished = false;
static float lineTime = 0;
static FILE* helpFile = nullptr;
static char helpLine[1024];

static const char* Help(const char*) {
    if (helpFinished) return "finished with help";
    if (GlobalTime < lineTime) {
        lineTime = GlobalTime;
        return "reset clock";
    }
    // The first line comes at once; each later one two seconds after the last.
    if (helpFile && GlobalTime - lineTime < 2.0f) return helpLine;
    if (!helpFile) helpFile = OpenRegularFile("help.txt", "r", nullptr, nullptr);
    if (!helpFile || !std::fgets(helpLine, sizeof helpLine, helpFile)) {
        if (helpFile) std::fclose(helpFile);
        helpFile = nullptr;
        helpLine[0] = 0;
        helpFinished = true;
        EvaluateCommand("untrace help");
        return "closed help";
    }
    // The line is shown as a text of its own, without its line end.
    for (size_t n = std::strlen(helpLine);
         n && (helpLine[n - 1] == '\n' || helpLine[n - 1] == '\r');)
        helpLine[--n] = 0;
    lineTime = GlobalTime;
    return helpLine;
}

static ConsoleFunc cf_help("help", Help);
