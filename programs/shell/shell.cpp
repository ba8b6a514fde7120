#include "programs/shell/shell.h"

#include "console/zrconsole.h"
#include "platform/platform.h"
#include "programs/shell/options.h"
#include "programs/shell/programvars.h"
#include "programs/shell/world.h"

#include <cstdio>
#include <string>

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
