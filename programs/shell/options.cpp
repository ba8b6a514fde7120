/*
 * Turns the command line into a ShellOptions in one pass from left to right, and prints the usage
 * text. An option's values are taken from the arguments after it by advancing the loop index, so a
 * value is never read as an option itself. The first bad argument ends the pass with a message,
 * leaving the options before it already stored; a repeated single-value option keeps its last
 * value.
 */
#include "programs/shell/options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A window side: what SDL and the GL drivers accept.
static const int MAX_WINDOW_SIDE = 16384;

static bool ParseCount(const char* text, int* out) {
    // Without this, strtol would read an empty text as 0 with nothing left over, and it would
    // pass.
    if (!text || !*text) return false;
    char* end;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Trailing characters fail, as in "12x"; where long is 64 bits, 3000000000 fits it and only
    // the INT_MAX test stops it.
    if (*end || errno || v < 0 || v > INT_MAX) return false;
    *out = (int)v;
    return true;
}

bool ParseShellOptions(int argc, char** argv, ShellOptions& options, std::string& error) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto missing = [&](int count) {
            // With argc 3, "--at 5" has i = 1, and 1 + 2 < 3 fails: the line is missing.
            if (i + count < argc) return false;
            error = "option " + arg + " needs " + (count == 1 ? "an argument" : "two arguments");
            return true;
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--help") {
            // Parsing goes on, so a bad argument after --help is still an error.
            options.help = true;
        } else if (arg == "--frames") {
            if (missing(1)) return false;
            if (!ParseCount(argv[++i], &options.frames)) {
                error = std::string("bad frame count for --frames: ") + argv[i];
                return false;
            }
        } else if (arg == "--exec") {
            if (missing(1)) return false;
            options.lines.push_back({0, argv[++i]});
        } else if (arg == "--width" || arg == "--height") {
            if (missing(1)) return false;
            int& side = arg == "--width" ? options.width : options.height;
            // ParseCount stores into side before the range is tested, so a refused 0 or 20000
            // stays in options.
            if (!ParseCount(argv[++i], &side) || side < 1 || side > MAX_WINDOW_SIDE) {
                error = "bad window size for " + arg + ": " + argv[i];
                return false;
            }
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--data") {
            if (missing(1)) return false;
            options.dataDir = argv[++i];
            // An empty dataDir stands for the working directory, so it cannot be given explicitly.
            if (options.dataDir.empty()) {
                error = "option --data needs a folder";
                return false;
            }
        } else if (arg == "--at") {
            if (missing(2)) return false;
            int frame;
            if (!ParseCount(argv[++i], &frame)) {
                error = std::string("bad frame number for --at: ") + argv[i];
                return false;
            }
            // Frame 0 puts the line among the --exec ones, in command-line order.
            options.lines.push_back({frame, argv[++i]});
        } else {
            error = "unknown option: " + arg;
            return false;
        }
    }
    return true;
}

void PrintUsage(const char* program, bool toStdErr) {
    std::fprintf(toStdErr ? stderr : stdout,
                 "usage: %s [options]\n"
                 "  --headless      run without window, GL context or sound device\n"
                 "  --width W       window width in pixels (default 512)\n"
                 "  --height H      window height in pixels (default 512)\n"
                 "  --fullscreen    cover the whole screen at its own resolution\n"
                 "  --data DIR      read and write the program's files in DIR\n"
                 "                  (default: the working directory)\n"
                 "  --frames N      end after N frames (headless without it runs no frame)\n"
                 "  --exec LINE     evaluate a console line before the first frame (repeatable)\n"
                 "  --at K LINE     evaluate a console line at the end of frame K (repeatable)\n"
                 "  --help          show this text\n"
                 "Each --exec and --at line prints its result on standard output.\n",
                 program);
}
