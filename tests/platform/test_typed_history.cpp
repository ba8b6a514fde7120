// Typed console lines kept between runs: a line typed in one run of the
// program is recalled with the Up key in the next, through the history file
// in the XDG state folder.
#include "console/history.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kTitle = "BSP CSG TechDemo - by Vask Tessel";

std::string WaitFor(const std::string& path) {
    return "n=0; while [ ! -s '" + path +
           "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n";
}

// Waits for the first frame's snapshot, gives the window the keyboard, runs
// keys, waits for the file they make and quits.
std::string Script(const std::string& dir, const std::string& keys, const std::string& made) {
    return WaitFor(dir + "/started.tga") +
           "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '" + kTitle +
           "' | head -n1)\n" + "xdotool windowfocus --sync $wid\n" + keys + WaitFor(made) +
           "xdotool key Escape\n";
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    std::string name, old;
    bool had;
    ScopedEnv(const std::string& n, const std::string& value) : name(n) {
        const char* v = std::getenv(n.c_str());
        had = v != nullptr;
        if (v) old = v;
        setenv(n.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(TypedHistory, ALineTypedInOneRunIsRecalledInTheNext) {
    PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << "Xvfb could not be started";
    PrepareWindowedEnvironment();
    std::string dir = FreshDirectory("typed-history");
    ScopedEnv state("XDG_STATE_HOME", dir + "/state");
    ScopedEnv home("HOME", dir + "/home");
    std::vector<std::string> args = {"--frames", "200000", "--at", "1", "snapshot started.tga"};

    std::string typed = "xdotool key Return\n"
                        "xdotool type --delay 15 'snapshot recalled.tga'\n"
                        "xdotool key Return\n";
    ProgramRun first =
        RunWithScript(TESSELCSG_BIN, args, dir, Script(dir, typed, dir + "/recalled.tga"));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(Exists(dir + "/recalled.tga")) << "the typed line ran";
    std::string file = dir + "/state/tessel/history";
    EXPECT_EQ(ReadTextFile(file), "snapshot recalled.tga\n");

    unlink((dir + "/recalled.tga").c_str());
    unlink((dir + "/started.tga").c_str());
    // Up twice: there is only the one line, which stays.
    std::string recalled = "xdotool key Return\nxdotool key Up Up Return\n";
    ProgramRun second =
        RunWithScript(TESSELCSG_BIN, args, dir, Script(dir, recalled, dir + "/recalled.tga"));
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Exists(dir + "/recalled.tga")) << "the recalled line ran again";
    EXPECT_EQ(ReadTextFile(file), "snapshot recalled.tga\n") << "a repeat is not kept twice";
    EXPECT_FALSE(Exists(dir + "/home/.local")) << "nothing goes to the home folder";
}

// Where the file is: XDG_STATE_HOME when it is an absolute path, else the
// default below the home folder; nowhere without either.
TEST(TypedHistory, FileFollowsTheXdgStateFolder) {
    struct Case {
        const char* state; // null: unset
        const char* home;
        const char* path;
    } cases[] = {
        {"/tmp/s", "/home/u", "/tmp/s/tessel/history"},
        {nullptr, "/home/u", "/home/u/.local/state/tessel/history"},
        {"", "/home/u", "/home/u/.local/state/tessel/history"},
        {"relative/state", "/home/u", "/home/u/.local/state/tessel/history"},
        {nullptr, nullptr, ""},
    };
    ScopedEnv state("XDG_STATE_HOME", "");
    ScopedEnv home("HOME", "");
    for (const Case& c : cases) {
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(TypedHistoryPath(), c.path) << (c.state ? c.state : "(unset)");
    }
}

} // namespace
