// Frames per second of both programs on the test level data/room.area (with
// its textures), in a real window on a private virtual display (Mesa's
// software renderer), with the level drawn as loaded or from the tree and
// with shadows on and off.
//
// Each case runs the program twice, for a short and a long frame count, and
// takes the difference of the wall times, so that start-up (window, level
// compile, textures) drops out. Output, one line a figure:
//   fps program=<name> bsprender=<0|1> shadow=<0|1> boxes=<n> <frames per second>
#include "tests/platform/window_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char* program;
    const char* binary;
    int bsprender;
    int shadow;
};

const int kBoxes = 8;

// The scene: the room with its display list, a row of boxes on the floor in
// front of the player (the camera follows it) so that the shadows have
// volumes to draw.
std::vector<std::string> SceneLines(const Case& c) {
    std::vector<std::string> lines = {"AreaLoad room.area", "compile_display_list"};
    for (int i = 0; i < kBoxes; i++) {
        std::string name = "benchbox" + std::to_string(i);
        lines.push_back("spawnbox " + name);
        lines.push_back(name + ".position " + std::to_string((i - kBoxes / 2) * 1.2f) + " 4 0.5");
    }
    if (std::string(c.program) == "tesselcsg")
        lines.push_back("bsprender " + std::to_string(c.bsprender));
    lines.push_back("shadow " + std::to_string(c.shadow));
    return lines;
}

double RunSeconds(const Case& c, int frames, const std::string& dir) {
    std::vector<std::string> args = {"--frames", std::to_string(frames)};
    for (const std::string& l : SceneLines(c)) {
        args.push_back("--exec");
        args.push_back(l);
    }
    auto t0 = std::chrono::steady_clock::now();
    ProgramRun run = RunProgram(c.binary, args, dir);
    auto t1 = std::chrono::steady_clock::now();
    if (run.exitCode != 0) {
        std::fprintf(stderr, "%s failed (%d): %s\n", c.binary, run.exitCode, run.err.c_str());
        return -1;
    }
    return std::chrono::duration<double>(t1 - t0).count();
}

std::string Today() {
    char buf[32];
    std::time_t t = std::time(nullptr);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", std::gmtime(&t));
    return buf;
}

} // namespace

int main(int argc, char** argv) {
    int shortRun = 20, longRun = 620;
    if (argc > 1) longRun = std::atoi(argv[1]);
    PrivateDisplay display;
    if (!display.Ok()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    PrepareWindowedEnvironment();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);

    std::string dir = FreshDirectory("bench-fps");
    std::string data = std::string(TESSEL_SOURCE_DIR) + "/data/";
    for (const char* f : {"room.area", "playerhull", "textures"}) {
        std::string cmd = "cp -r '" + data + f + "' '" + dir + "/'";
        if (std::system(cmd.c_str()) != 0) return 1;
    }
    LinkSounds(dir);

    double load = -1;
    if (getloadavg(&load, 1) != 1) load = -1;
    std::printf("# %s, %u cores, load %.2f\n", Today().c_str(), std::thread::hardware_concurrency(),
                load);
    std::printf("# frames %d minus %d, window 512x512, Mesa software renderer\n", longRun,
                shortRun);
    std::fflush(stdout); // before the runs fork
    const Case cases[] = {
        {"tesselcsg", TESSELCSG_BIN, 0, 0}, {"tesselcsg", TESSELCSG_BIN, 0, 1},
        {"tesselcsg", TESSELCSG_BIN, 1, 0}, {"tesselcsg", TESSELCSG_BIN, 1, 1},
        {"tesselbsp", TESSELBSP_BIN, 0, 0}, {"tesselbsp", TESSELBSP_BIN, 0, 1},
    };
    for (const Case& c : cases) {
        double a = RunSeconds(c, shortRun, dir), b = RunSeconds(c, longRun, dir);
        double fps = (a >= 0 && b > a) ? (longRun - shortRun) / (b - a) : -1;
        std::printf("fps program=%s bsprender=%d shadow=%d boxes=%d %.1f\n", c.program, c.bsprender,
                    c.shadow, kBoxes, fps);
        std::fflush(stdout);
    }
    return 0;
}
