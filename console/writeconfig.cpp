// writeconfig FILE: the user's settings and bindings as a script that
// dofile replays.
#include "console/bindings.h"
#include "console/zrconsole.h"
#include "core/zrfile.h"

#include <cstdio>
#include <cstring>

struct ConfigWriter {
    FILE* f;
    int written = 0, left = 0;

    void Line(const char* a, const char* b, const char* c) {
        char line[CONSOLE_LINE_LIMIT];
        int n = std::snprintf(line, sizeof line, "%s%s%s", a, b, c);
        // dofile could not replay a longer line: it is left out and counted.
        if (n < 0 || n > SCRIPT_LINE_LIMIT) {
            left++;
            return;
        }
        std::fprintf(f, "%s\n", line);
        written++;
    }
};

static const char* WriteConfig(const char* param) {
    static char result[CONSOLE_RESULT_LIMIT];
    while (*param == ' ' || *param == '\t')
        param++;
    if (!*param) return "writeconfig: give a file name";
    WholeFile file;
    if (!file.Begin(param)) {
        std::snprintf(result, sizeof result, "writeconfig: %s", file.fault);
        return result;
    }
    FILE* f = file.fp;
    ConfigWriter w{f};
    std::fprintf(f, "# Settings and key bindings, written by writeconfig; run it with dofile.\n");
    // Variables the console has changed and that differ from their default.
    for (int i = 0; i < ConsoleFuncs_num; i++) {
        ConsoleHandler* h = ConsoleFuncs[i]->handler;
        const char* d = h->DefaultText();
        if (!d) continue;
        h->Get("");
        if (std::strcmp(returnvalue, d) == 0) continue;
        char value[CONSOLE_RESULT_SIZE];
        std::memcpy(value, returnvalue, sizeof value);
        w.Line(ConsoleFuncs[i]->name, " ", value);
    }
    // Bindings in order: the press command (which clears the release), then
    // the release command.
    for (int i = 0; i < KeyBindings.num; i++) {
        const KeyBinding* b = KeyBindings[i];
        char key[32], bind[48];
        BindingKeyName(b, key, sizeof key);
        if (b->press[0]) {
            std::snprintf(bind, sizeof bind, "bind %s %s", key, b->repeat ? "+" : "");
            w.Line(bind, b->press, "");
        }
        if (b->release[0]) {
            std::snprintf(bind, sizeof bind, "bind %s -", key);
            w.Line(bind, b->release, "");
        }
    }
    if (!file.Finish())
        std::snprintf(result, sizeof result, "writeconfig: %s", file.fault);
    else if (w.left)
        std::snprintf(result, sizeof result,
                      "wrote %d lines to %.200s; %d lines longer than %d characters left out",
                      w.written, param, w.left, SCRIPT_LINE_LIMIT);
    else
        std::snprintf(result, sizeof result, "wrote %d lines to %.200s", w.written, param);
    return result;
}

static ConsoleFunc cf_writeconfig("writeconfig", WriteConfig);
