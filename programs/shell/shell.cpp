#include "programs/shell/shell.h"

#include "console/zrconsole.h"
#include "core/zrfile.h"
#include "platform/platform.h"
#include "platform/zrclock.h"
#include "programs/shell/options.h"
#include "programs/shell/programvars.h"
#include "programs/shell/world.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// Evaluates the lines due at this frame count, each result on its own line.
static void RunTimedLines(const ShellOptions& options, int frame) {
    for (const TimedLine& t : options.lines) {
        if (t.frame != frame) continue;
        std::printf("%s\n", EvaluateCommand(t.line.c_str()));
        std::fflush(stdout);
    }
}

static void ClearFrame() {
#if TESSEL_BSP
    BeginFrameGL(1, 0, 0);
#else
    BeginFrameGL(glclearcolor.x, glclearcolor.y, glclearcolor.z);
#endif
}

// The data folder of a build tree (bin/../../data beside the binary), when it
// holds the configuration script: the folder a user most likely means.
static std::string BuildTreeDataFolder(const char* configFile) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    exe[n] = 0;
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/')) + "/../../data";
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real) ||
        !IsRegularFile((std::string(real) + "/" + configFile).c_str()))
        return "";
    return real;
}

// Without its configuration script the program runs an empty world; say
// where it looked and how to point it at the data.
static void ReportMissingConfiguration(const char* program, const char* configFile) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) std::strcpy(cwd, ".");
    std::fprintf(stderr,
                 "%s: no %s in %s, so no level is loaded; start the program in its data "
                 "folder or name that folder with --data DIR",
                 program, configFile, cwd);
    std::string guess = BuildTreeDataFolder(configFile);
    if (!guess.empty()) std::fprintf(stderr, " (for this build: --data %s)", guess.c_str());
    std::fprintf(stderr, "\n");
}

int RunShell(int argc, char** argv, const ProgramDescription& program) {
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        PrintUsage(argv[0], true);
        return 2;
    }
    if (options.help) {
        PrintUsage(argv[0], false);
        return 0;
    }
    Headless = options.headless ? 1 : 0;
    Fullscreen = options.fullscreen ? 1 : 0;
    WindowWidth = options.width;
    WindowHeight = options.height;
    // Every file the programs read or write is named relative to the
    // working directory, so the data folder becomes it.
    if (!options.dataDir.empty() && chdir(options.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot use --data %s: %s\n", argv[0], options.dataDir.c_str(),
                     std::strerror(errno));
        PrintUsage(argv[0], true);
        return 2;
    }
    if (!IsRegularFile(program.configFile)) ReportMissingConfiguration(argv[0], program.configFile);

    if (!OpenWindow(program.title)) return 1;
    InitSound();
    WorldStartUp();
    std::string config = std::string("dofile ") + program.configFile;
    EvaluateCommand(config.c_str());
    RunTimedLines(options, 0);

    // Headless without a frame count runs no frame: there is no user to quit.
    int limit = options.frames;
    if (Headless && limit < 0) limit = 0;
    for (int frame = 0; limit < 0 || frame < limit;) {
        if (!PumpMessages()) break;
        ClearFrame();
        WorldFrame();
        DrawCrosshair();
        EndFrameGL();
        frame++;
        RunTimedLines(options, frame);
        SwapMainBuffers();
    }

    WorldShutDown();
    ShutdownSound();
    DestroyMainWindow();
    return 0;
}
