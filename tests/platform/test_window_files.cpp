// Files of the windowed program: a snapshot and the typed-line history that
// cannot be written keep the old file and say why on standard error, once;
// a texture that cannot be loaded is named there too.
#include "console/history.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/failing_disk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* kTitle = "BSP CSG TechDemo - by Vask Tessel";

class WindowFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Ok()) GTEST_FAIL() << "Xvfb could not be started";
        PrepareWindowedEnvironment();
    }
    PrivateDisplay display;
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// The command answers when the file is made; the frame is written at the
// swap, and what fails there goes to standard error.
TEST_F(WindowFiles, ASnapshotThatCannotBeWrittenKeepsTheOldImage) {
    for (DiskFault fault : {DiskFault::Full, DiskFault::NoFileMayGrow}) {
        const bool full = fault == DiskFault::Full;
        SCOPED_TRACE(full ? "full disk" : "no file may grow");
        std::string dir = FreshDirectory(full ? "snapshot-full" : "snapshot-fsize");
        ASSERT_EQ(mkdir((dir + "/seed").c_str(), 0755), 0);
        WriteTextFile(dir + "/seed/old.tga", "an older image\n");
        FaultyRun r = RunWithFailingDisk(
            fault, TESSELCSG_BIN, {"--frames", "3", "--at", "1", "snapshot disk/old.tga"}, dir);
        if (!r.faultMade) {
            std::printf("no such fault here: %s\n", r.run.err.c_str());
            continue;
        }
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
        EXPECT_EQ(ReadTextFile(dir + "/after/old.tga"), "an older image\n");
        EXPECT_EQ(Count(r.run.err,
                        std::string("snapshot: cannot write disk/old.tga: ") + FaultReason(fault)),
                  1u)
            << r.run.err;
        struct stat st;
        EXPECT_NE(stat((dir + "/after/old.tga.part").c_str(), &st), 0);
    }
}

TEST_F(WindowFiles, ATextureThatCannotBeLoadedIsNamed) {
    std::string dir = FreshDirectory("texture-missing");
    WriteTextFile(dir + "/room.area",
                  ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/room.area"));
    // The room's two materials: no floor image anywhere, and a wall.tga that
    // is no image at all.
    WriteTextFile(dir + "/wall.tga", "not an image");
    ProgramRun run =
        RunProgram(TESSELCSG_BIN, {"--frames", "2", "--exec", "AreaLoad room.area"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"floor", "wall"})
        EXPECT_EQ(Count(run.err, std::string("texture ") + name +
                                     ": no readable image of that name (TGA or JPEG, here or in "
                                     "textures/); drawn without it\n"),
                  1u)
            << run.err;
}

// Types two lines into the program while XDG_STATE_HOME is state.
ProgramRun TypeTwoLines(const std::string& binary, const std::vector<std::string>& args,
                        const std::string& dir, const std::string& state) {
    std::string old = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::string wait = "n=0; while [ ! -s '" + dir +
                       "/started.tga' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n";
    std::string script = wait + "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '" +
                         kTitle + "' | head -n1)\nxdotool windowfocus --sync $wid\n" +
                         "xdotool key Return\nxdotool type --delay 15 'echo one'\n"
                         "xdotool key Return\nxdotool key Return\n"
                         "xdotool type --delay 15 'echo two'\nxdotool key Return\n"
                         "sleep 0.5\nxdotool key Escape\n";
    std::vector<std::string> all = args;
    for (const char* a : {"--frames", "200000", "--at", "1", "snapshot started.tga"})
        all.push_back(a);
    ProgramRun run = RunWithScript(binary, all, dir, script);
    setenv("XDG_STATE_HOME", old.c_str(), 1);
    return run;
}

// Two typed lines on a full disk: the older history stays, and standard
// error says so once. Where no tmpfs can be made, and everywhere too, a
// folder in the history file's place is said once the same way.
TEST_F(WindowFiles, AHistoryThatCannotBeWrittenIsSaidOnce) {
    std::string dir = FreshDirectory("history-full");
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/seed/state/tessel'").c_str()), 0);
    WriteTextFile(dir + "/seed/state/tessel/history", "an older line\n");
    std::string state = dir + "/disk/state";
    ProgramRun run = TypeTwoLines(
        "/usr/bin/env", FailingDiskCommand(DiskFault::Full, TESSELCSG_BIN, {}), dir, state);
    if (FaultWasMade(DiskFault::Full, run)) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadTextFile(dir + "/after/state/tessel/history"), "an older line\n");
        EXPECT_EQ(Count(run.err, "console history: cannot write " + state +
                                     "/tessel/history: No space left on device; typed lines "
                                     "are not kept\n"),
                  1u)
            << run.err;
        EXPECT_EQ(Count(run.err, "console history:"), 1u) << run.err;
    } else {
        std::printf("no tmpfs here: %s\n", run.err.c_str());
    }

    std::string folder = FreshDirectory("history-folder");
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "/state/tessel/history'").c_str()), 0);
    run = TypeTwoLines(TESSELCSG_BIN, {}, folder, folder + "/state");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Count(run.err, "console history: " + folder +
                                 "/state/tessel/history is not a regular file; typed lines are "
                                 "not kept\n"),
              1u)
        << run.err;
    EXPECT_EQ(Count(run.err, "console history:"), 1u) << run.err;
}

} // namespace
