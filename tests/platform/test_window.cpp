// The programs in a real window on a private virtual display: what the user
// sees, read back through snapshot, and what the keyboard and mouse do,
// driven through real X events (xdotool).
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* kCsgTitle = "BSP CSG TechDemo - by Vask Tessel";

bool Has(const ProgramRun& run, const std::string& line) {
    for (const std::string& l : run.Lines())
        if (l == line) return true;
    return false;
}

bool Is(const unsigned char* p, int r, int g, int b) {
    return p[0] == r && p[1] == g && p[2] == b;
}

// Whether a pixel of exactly this colour lies within the box.
bool ColourIn(const Snapshot& s, int x0, int y0, int x1, int y1, int r, int g, int b) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++)
            if (x >= 0 && y >= 0 && x < s.width && y < s.height && Is(s.At(x, y), r, g, b))
                return true;
    return false;
}

// The crosshair: yellow above and below the centre, magenta left and right.
void ExpectCrosshair(const Snapshot& s, int bgR, int bgG, int bgB) {
    int cx = s.width / 2, cy = s.height / 2;
    int reachY = s.height / 20, reachX = s.width / 20; // 0.1 of the half sizes
    for (int d : {-reachY + 3, -5, 5, reachY - 3})
        EXPECT_TRUE(ColourIn(s, cx - 2, cy + d, cx + 1, cy + d, 255, 255, 0))
            << "yellow at dy " << d;
    for (int d : {-reachX + 3, -5, 5, reachX - 3})
        EXPECT_TRUE(ColourIn(s, cx + d, cy - 2, cx + d, cy + 1, 255, 0, 255))
            << "magenta at dx " << d;
    EXPECT_TRUE(Is(s.At(cx, cy + reachY + 6), bgR, bgG, bgB)) << "the lines end";
    EXPECT_TRUE(Is(s.At(cx + reachX + 6, cy), bgR, bgG, bgB));
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Ok()) GTEST_FAIL() << "Xvfb could not be started";
        PrepareWindowedEnvironment();
    }
    PrivateDisplay display;
};

// A script line that waits until a file the program snapshots is written.
std::string WaitFor(const std::string& path) {
    return "n=0; while [ ! -s '" + path +
           "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\n";
}

// Waits for the program's first frame and gives its window the keyboard.
std::string FocusScript(const std::string& dir, const char* title) {
    return WaitFor(dir + "/started.tga") +
           "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '" + std::string(title) +
           "' | head -n1)\n" + "xdotool windowfocus --sync $wid\n" +
           "xdotool mousemove --window $wid 400 100\n";
}

// Holding a key across a few frames: bindings poll, they do not see taps.
// Half a second, so that a sanitized build on a loaded machine still draws
// frames while the key is down.
std::string Hold(const std::string& key) {
    return "xdotool keydown " + key + "; sleep 0.5; xdotool keyup " + key + "\n";
}

TEST_F(Window, BackgroundsCrosshairAndTraceText) {
    std::string dir = FreshDirectory("window-colours");
    ProgramRun run =
        RunProgram(TESSELCSG_BIN,
                   {"--frames", "4", "--at", "1", "reshape", "--at", "2", "snapshot black.tga",
                    "--at", "2", "glclearcolor 0 0 1", "--at", "3", "snapshot blue.tga"},
                   dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run, "win=512x512 fov=45 clip=0.100,50.0"));
    EXPECT_TRUE(Has(run, "wrote out image"));

    Snapshot black = ReadSnapshot(dir + "/black.tga");
    ASSERT_TRUE(black.Ok());
    EXPECT_EQ(black.width, 512);
    EXPECT_EQ(black.height, 512);
    EXPECT_TRUE(Is(black.At(500, 500), 0, 0, 0));
    EXPECT_TRUE(Is(black.At(500, 5), 0, 0, 0));
    ExpectCrosshair(black, 0, 0, 0);
    // The FPS trace, bottom row, left, from the second frame on: a text of
    // duration 0 is plain yellow.
    EXPECT_TRUE(ColourIn(black, 0, 0, 120, 13, 255, 255, 0));
    EXPECT_FALSE(ColourIn(black, 0, 20, 120, 40, 255, 255, 0));

    Snapshot blue = ReadSnapshot(dir + "/blue.tga");
    ASSERT_TRUE(blue.Ok());
    EXPECT_TRUE(Is(blue.At(500, 500), 0, 0, 255));
    EXPECT_TRUE(Is(blue.At(5, 300), 0, 0, 255));
    ExpectCrosshair(blue, 0, 0, 255);
}

// In the 512-wide window (51 columns) a trace too long for a row wraps onto
// the row above, over the help line, which shows its first line at once;
// the frame rate has one decimal.
TEST_F(Window, LongTextWrapsAndTheHelpStartsAtOnce) {
    std::string dir = FreshDirectory("window-wrap");
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    // Shown as "echo x..x: x..x": 46 characters on one row, 40 on the next.
    std::string xs(40, 'x');
    ProgramRun run = RunProgram(TESSELCSG_BIN,
                                {"--frames", "3", "--exec", "FixDeltaT 0.01", "--exec",
                                 "trace echo " + xs, "--at", "3", "snapshot wrap.tga"},
                                dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Snapshot s = ReadSnapshot(dir + "/wrap.tga");
    ASSERT_TRUE(s.Ok());
    // Row k of 36 from the top: its glyphs from 2 pixels under y = (35 - k) * 512 / 36.
    auto band = [](int k, int* y0, int* y1) {
        int base = (35 - k) * 512 / 36;
        *y0 = base - 2 < 0 ? 0 : base - 2;
        *y1 = base + 10;
    };
    int y0, y1;
    band(35, &y0, &y1); // FPS: a few characters, one decimal
    EXPECT_TRUE(ColourIn(s, 0, y0, 40, y1, 255, 255, 0));
    EXPECT_FALSE(ColourIn(s, 120, y0, 511, y1, 255, 255, 0)) << "FPS with one decimal";
    band(34, &y0, &y1); // help: Welcome to the BSP CSG tech demo.
    EXPECT_TRUE(ColourIn(s, 100, y0, 380, y1, 255, 255, 0)) << "the help's first line";
    band(33, &y0, &y1); // the echo's second line, 40 characters
    EXPECT_TRUE(ColourIn(s, 300, y0, 395, y1, 255, 255, 0));
    EXPECT_FALSE(ColourIn(s, 405, y0, 511, y1, 255, 255, 0));
    band(32, &y0, &y1); // its first line, 46 characters
    EXPECT_TRUE(ColourIn(s, 300, y0, 455, y1, 255, 255, 0));
    EXPECT_FALSE(ColourIn(s, 465, y0, 511, y1, 255, 255, 0));
}

// A typed line's long answer wraps under the line over as many rows as it
// needs, at a blank, in a 1024-wide window (102 columns).
TEST_F(Window, TypedAnswersWrapUnderTheLine) {
    std::string dir = FreshDirectory("window-typedwrap");
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::vector<std::string> args = {"--width",
                                     "1024",
                                     "--height",
                                     "512",
                                     "--frames",
                                     "200000",
                                     "--at",
                                     "1",
                                     "snapshot started.tga",
                                     "--exec",
                                     "untrace help",
                                     "--exec",
                                     "bind \\116 snapshot typed.tga"};
    std::string script = FocusScript(dir, kCsgTitle) + "sleep 0.3\nxdotool key Return\n" +
                         "xdotool type --delay 15 'find e'\nxdotool key Return\nsleep 0.3\n" +
                         Hold("F5") + WaitFor(dir + "/typed.tga") + "xdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN, args, dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Snapshot s = ReadSnapshot(dir + "/typed.tga");
    ASSERT_TRUE(s.Ok());
    ASSERT_EQ(s.width, 1024);
    // Text pixels of a fading text: full green, no blue, some red.
    auto textIn = [&](int row, int x0, int x1) {
        int base = (35 - row) * 512 / 36;
        for (int y = std::max(0, base - 2); y <= base + 10; y++)
            for (int x = x0; x <= x1; x++) {
                const unsigned char* p = s.At(x, y);
                if (p[1] == 255 && p[2] == 0 && p[0] > 60) return true;
            }
        return false;
    };
    EXPECT_TRUE(textIn(0, 0, 90)) << "* find e";
    EXPECT_FALSE(textIn(0, 100, 1023));
    // Far more than 102 characters of names: rows 1 to 5 at least, each
    // reaching most of the way across.
    for (int row = 1; row <= 5; row++) {
        EXPECT_TRUE(textIn(row, 0, 60)) << "row " << row;
        EXPECT_TRUE(textIn(row, 700, 1019)) << "row " << row;
    }
}

TEST_F(Window, TechnicalTestClearsToRed) {
    std::string dir = FreshDirectory("window-red");
    ProgramRun run =
        RunProgram(TESSELBSP_BIN, {"--frames", "2", "--at", "1", "snapshot red.tga"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Snapshot red = ReadSnapshot(dir + "/red.tga");
    ASSERT_TRUE(red.Ok());
    EXPECT_TRUE(Is(red.At(500, 500), 255, 0, 0));
    EXPECT_TRUE(Is(red.At(10, 300), 255, 0, 0));
    ExpectCrosshair(red, 255, 0, 0);
}

TEST_F(Window, SnapshotNamesAndFailures) {
    std::string dir = FreshDirectory("window-snapnames");
    ProgramRun run = RunProgram(TESSELCSG_BIN,
                                {"--frames", "2", "--at", "1", "snapshot", "--at", "1", "snapshot",
                                 "--at", "1", "snapshot shot.tga extra", "--at", "2", "snapshot",
                                 "--at", "2", "snapshot no/such/dir/x.tga"},
                                dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run, "snapshot: cannot create no/such/dir/x.tga: No such file or directory"));
    for (const char* name : {"snap001.tga", "snap002.tga", "shot.tga", "snap003.tga"}) {
        Snapshot s = ReadSnapshot(dir + "/" + name);
        EXPECT_TRUE(s.Ok()) << name;
        EXPECT_EQ(s.width * s.height, 512 * 512) << name;
    }
    struct stat st;
    EXPECT_NE(stat((dir + "/snap004.tga").c_str(), &st), 0);
}

// Typed lines show "* line" and their result for 5 seconds, fading from
// yellow to green.
TEST_F(Window, TypedLineReachesTheConsoleAndItsTextFades) {
    std::string dir = FreshDirectory("window-fade");
    std::string script = FocusScript(dir, kCsgTitle) +
                         "xdotool key Return\n"
                         "xdotool type --delay 15 'echo hello'\n"
                         "xdotool key Return\n" +
                         Hold("F12") + WaitFor(dir + "/snap001.tga") + "sleep 3\n" + Hold("F12") +
                         WaitFor(dir + "/snap002.tga") + "xdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN,
                                   {"--frames", "200000", "--exec", "bind \\123 snapshot", "--at",
                                    "1", "snapshot started.tga"},
                                   dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The two top rows hold "* echo hello" and "hello": their red channel
    // says how far they have faded; green stays full and blue empty.
    auto textRed = [](const Snapshot& s, int* count) {
        int red = -1;
        *count = 0;
        for (int y = 470; y < s.height; y++)
            for (int x = 0; x < 200; x++) {
                const unsigned char* p = s.At(x, y);
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                EXPECT_EQ(p[1], 255);
                EXPECT_EQ(p[2], 0);
                if (p[0] > red) red = p[0];
                (*count)++;
            }
        return red;
    };
    Snapshot early = ReadSnapshot(dir + "/snap001.tga");
    Snapshot late = ReadSnapshot(dir + "/snap002.tga");
    ASSERT_TRUE(early.Ok() && late.Ok());
    int earlyCount, lateCount;
    int earlyRed = textRed(early, &earlyCount), lateRed = textRed(late, &lateCount);
    EXPECT_GT(earlyCount, 100) << "both lines are shown";
    EXPECT_EQ(earlyCount, lateCount) << "the same texts, fading";
    EXPECT_GT(earlyRed, 190) << "still nearly yellow";
    EXPECT_LT(lateRed, earlyRed - 80) << "turning green";
    EXPECT_GT(lateRed, 0) << "not gone yet";
}

TEST_F(Window, KeysButtonsTypingAndResize) {
    std::string dir = FreshDirectory("window-input");
    std::string script = FocusScript(dir, kCsgTitle) + Hold("F1") + Hold("k") +
                         "xdotool mousedown 1; sleep 0.5; xdotool mouseup 1\n"
                         // A typed line with a correction.
                         "xdotool key Return\n"
                         "xdotool type --delay 15 'glclearcolor 0 0 0.59'\n"
                         "xdotool key BackSpace Return\n"
                         // Escape while typing is a character of the line, not the quit key.
                         "xdotool key grave Escape BackSpace Return\n" +
                         Hold("F12") + WaitFor(dir + "/snap001.tga") +
                         "xdotool windowsize $wid 640 480\nsleep 0.5\n" + Hold("F12") +
                         WaitFor(dir + "/snap002.tga") + "xdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN,
                                   {"--frames", "200000", "--exec", "bind \\112 snapshot f1.tga",
                                    "--exec", "bind k \"snapshot key[keysdown]\"", "--exec",
                                    "bind MouseLeft snapshot mouse.tga", "--exec",
                                    "bind \\123 snapshot", "--at", "1", "snapshot started.tga"},
                                   dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // F1 is code 112; K is 75 and keysdown reports it while it is held.
    Snapshot f1 = ReadSnapshot(dir + "/f1.tga");
    ASSERT_TRUE(f1.Ok());
    EXPECT_TRUE(Is(f1.At(500, 500), 0, 0, 0));
    EXPECT_TRUE(ReadSnapshot(dir + "/key75(K)").Ok());
    EXPECT_TRUE(ReadSnapshot(dir + "/mouse.tga").Ok());

    Snapshot typed = ReadSnapshot(dir + "/snap001.tga");
    ASSERT_TRUE(typed.Ok());
    EXPECT_TRUE(Is(typed.At(500, 300), 0, 0, 128) || Is(typed.At(500, 300), 0, 0, 127))
        << (int)typed.At(500, 300)[2];

    Snapshot resized = ReadSnapshot(dir + "/snap002.tga");
    ASSERT_TRUE(resized.Ok());
    EXPECT_EQ(resized.width, 640);
    EXPECT_EQ(resized.height, 480);
    ExpectCrosshair(resized, 0, 0, typed.At(500, 300)[2]);
}

// The window's size from the command line: the snapshot, the viewport and
// reshape follow it; fullscreen takes the screen's (the private display is
// 1024 by 768).
TEST_F(Window, SizeAndFullscreenFromTheCommandLine) {
    struct Case {
        std::vector<std::string> options;
        int width, height;
    } cases[] = {
        {{"--width", "640", "--height", "360"}, 640, 360},
        {{"--height", "300"}, 512, 300},
        {{"--fullscreen"}, 1024, 768},
    };
    for (const Case& c : cases) {
        std::string dir = FreshDirectory("window-size");
        std::vector<std::string> args = c.options;
        for (const char* a :
             {"--frames", "2", "--at", "1", "reshape", "--at", "2", "snapshot s.tga"})
            args.push_back(a);
        ProgramRun run = RunProgram(TESSELBSP_BIN, args, dir);
        ASSERT_EQ(run.exitCode, 0) << c.options[0] << run.err;
        std::string reshape = "win=" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                              " fov=45 clip=0.100,50.0";
        EXPECT_EQ(run.Lines(), (std::vector<std::string>{reshape, "wrote out image"}));
        Snapshot s = ReadSnapshot(dir + "/s.tga");
        ASSERT_TRUE(s.Ok()) << c.options[0];
        EXPECT_EQ(s.width, c.width) << c.options[0];
        EXPECT_EQ(s.height, c.height) << c.options[0];
        EXPECT_TRUE(Is(s.At(c.width - 5, c.height - 5), 255, 0, 0)) << "cleared to the edges";
        ExpectCrosshair(s, 255, 0, 0);
    }
}

// In a window as headless, standard output holds the --exec and --at
// results and nothing else: the sound banner, the physics diagnostics and a
// missing configuration go to standard error.
TEST_F(Window, StandardOutputHoldsOnlyTheResults) {
    std::string dir = FreshDirectory("window-stdout");
    LinkSounds(dir);
    ProgramRun run = RunProgram(TESSELBSP_BIN,
                                {"--frames", "3", "--exec", "FixDeltaT 0.02", "--exec", "spawnbox",
                                 "--exec", "box.position 0 0 -999.9", "--exec",
                                 "box.velocity 0 0 -100", "--at", "3", "GlobalTime"},
                                dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "0.020000\n"
                       "Spawned box box at  0.00  0.00 -2.00\n"
                       "0.000000 0.000000 -999.900024\n"
                       "0.000000 0.000000 -100.000000\n"
                       "0.060000\n");
    for (const char* message :
         {"OpenAL demonstration application\n\n", "physics: body box left the debugging bounds\n",
          "no TesselBSP.cfg in "})
        EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
}

// M toggles mouse look with the pointer held by the window: pointer motion
// tilts the head without a button held. Releasing the right button goes
// back to what the toggle says. Each F-key snapshot's name records the
// head's tilt and mlook, CenterMouse and mousecapture at that moment (the
// trailing word takes the quote a quoted binding leaves).
TEST_F(Window, MouseLookToggleHoldsThePointer) {
    std::string dir = FreshDirectory("window-mouselook");
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::vector<std::string> args = {"--frames", "200000", "--at", "1", "snapshot started.tga"};
    const char* keys[] = {"F5", "F6", "F7", "F8"};
    for (int i = 0; i < 4; i++) {
        args.push_back("--exec");
        args.push_back("bind \\" + std::to_string(116 + i) + " \"snapshot " + keys[i] +
                       "t[player.headtilt]m[mlook][CenterMouse][mousecapture].tga x\"");
    }
    std::string up = "for i in 1 2 3 4 5; do xdotool mousemove_relative -- 0 -20; sleep 0.05; "
                     "done\nsleep 0.3\n";
    std::string script = FocusScript(dir, kCsgTitle) + "sleep 0.3\n" + Hold("F5") + Hold("m") + up +
                         Hold("F6") + Hold("m") + up + Hold("F7") +
                         "xdotool mousedown 3\nsleep 0.3\n" + up + Hold("F8") +
                         "xdotool mouseup 3\nsleep 0.3\nxdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN, args, dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The snapshot each key took: its tilt and its three switches.
    auto taken = [&](const std::string& key, float* tilt) {
        std::string list = dir + "/list.txt";
        std::string cmd = "ls '" + dir + "' > '" + list + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::string names = ReadTextFile(list);
        size_t at = names.find(key + "t");
        if (at == std::string::npos) return std::string("none");
        std::string name = names.substr(at, names.find('\n', at) - at);
        *tilt = std::strtof(name.c_str() + key.size() + 1, nullptr);
        size_t m = name.rfind('m');
        return name.substr(m + 1, 3);
    };
    float t5 = 0, t6 = 0, t7 = 0, t8 = 0;
    EXPECT_EQ(taken("F5", &t5), "000");
    EXPECT_EQ(taken("F6", &t6), "111") << "toggled on";
    EXPECT_EQ(taken("F7", &t7), "000") << "toggled off";
    EXPECT_EQ(taken("F8", &t8), "110") << "the right button held";
    EXPECT_GT(t6, t5 + 2) << "the held pointer's motion tilts the head";
    EXPECT_NEAR(t7, t6, 0.01f) << "toggled off, the pointer does not look";
    EXPECT_GT(t8, t7 + 2) << "the right button still looks";
}

// Keys 1, 2 and 3 of the configuration choose what a grab does, and the
// choice stays across a press and release of the left button.
TEST_F(Window, GrabKeysChooseTheModeAndItStays) {
    std::string dir = FreshDirectory("window-grabkeys");
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::vector<std::string> args = {"--frames", "200000", "--at", "1", "snapshot started.tga"};
    const char* keys[] = {"F5", "F6", "F7"};
    for (int i = 0; i < 3; i++) {
        args.push_back("--exec");
        args.push_back("bind \\" + std::to_string(116 + i) + " \"snapshot " + keys[i] +
                       "g[grabmode].tga x\"");
    }
    std::string click = "xdotool mousedown 1\nsleep 0.3\nxdotool mouseup 1\nsleep 0.2\n";
    std::string script = FocusScript(dir, kCsgTitle) + "sleep 0.3\n" + Hold("2") + click +
                         Hold("F5") + Hold("3") + click + Hold("F6") + Hold("1") + click +
                         Hold("F7") + WaitFor(dir + "/F7g1.tga") + "xdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN, args, dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat st;
    for (const char* name : {"F5g2.tga", "F6g3.tga", "F7g1.tga"})
        EXPECT_EQ(stat((dir + "/" + name).c_str(), &st), 0) << name;
}

// The arrow keys turn the player while mouse look holds the pointer (M):
// the configuration's LEFT turns by turnspeed, which the mouse adds to.
TEST_F(Window, ArrowKeysTurnWithMouseLookOn) {
    std::string dir = FreshDirectory("window-turn");
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    std::vector<std::string> args = {"--frames", "200000", "--at", "1", "snapshot started.tga"};
    const char* keys[] = {"F5", "F6"};
    for (int i = 0; i < 2; i++) {
        args.push_back("--exec");
        args.push_back("bind \\" + std::to_string(116 + i) + " \"snapshot " + keys[i] +
                       "m[mlook]y[player.orientation] x\"");
    }
    std::string script = FocusScript(dir, kCsgTitle) + "sleep 0.3\n" + Hold("m") + Hold("F5") +
                         "xdotool keydown Left; sleep 0.5; xdotool keyup Left\nsleep 0.2\n" +
                         Hold("F6") + Hold("m") + "xdotool key Escape\n";
    ProgramRun run = RunWithScript(TESSELCSG_BIN, args, dir, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string list = dir + "/list.txt";
    ASSERT_EQ(std::system(("ls '" + dir + "' > '" + list + "'").c_str()), 0);
    std::string names = ReadTextFile(list);
    // The snapshot's name is its first word: key, m and mlook, y and the yaw.
    auto yaw = [&](const std::string& key, std::string* mlook) {
        size_t at = names.find(key + "m");
        if (at == std::string::npos) return -1000.0f;
        std::string name = names.substr(at, names.find('\n', at) - at);
        size_t y = name.find('y');
        *mlook = name.substr(key.size() + 1, y - key.size() - 1);
        return std::strtof(name.c_str() + y + 1, nullptr);
    };
    std::string m5, m6;
    float before = yaw("F5", &m5), after = yaw("F6", &m6);
    ASSERT_GT(before, -1000.0f) << names;
    ASSERT_GT(after, -1000.0f) << names;
    EXPECT_EQ(m5, "1");
    EXPECT_EQ(m6, "1");
    // Half a second at 300 degrees a second, less what the key's first and
    // last frames miss; turning left adds to the yaw.
    float turned = std::fmod(after - before + 720.0f, 360.0f);
    EXPECT_GT(turned, 60.0f) << before << " " << after;
    EXPECT_LT(turned, 200.0f) << before << " " << after;
}

TEST(WindowFailure, NoDisplayExitsWithOneAndTheReason) {
    PrepareWindowedEnvironment();
    const char* previous = std::getenv("DISPLAY");
    std::string keep = previous ? previous : "";
    unsetenv("DISPLAY");
    ProgramRun run =
        RunProgram(TESSELBSP_BIN, {"--frames", "1"}, FreshDirectory("window-nodisplay"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("RegisterClass() failed:  Cannot register window class."),
              std::string::npos)
        << run.err;

    // A display without OpenGL: SDL's dummy driver.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    run = RunProgram(TESSELCSG_BIN, {"--frames", "1"}, FreshDirectory("window-nogl"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("ChoosePixelFormat() failed:  Cannot find a suitable pixel format."),
              std::string::npos)
        << run.err;
    if (previous) setenv("DISPLAY", keep.c_str(), 1);
}

// ---------------------------------------------------------------------------
// Sound

// Little-endian 16-bit samples of a WAV file's data chunk.
std::vector<short> WavSamples(const std::string& path) {
    std::string f = ReadTextFile(path);
    std::vector<short> samples;
    size_t pos = 12;
    while (pos + 8 <= f.size()) {
        std::string id = f.substr(pos, 4);
        size_t size = (unsigned char)f[pos + 4] | (unsigned char)f[pos + 5] << 8 |
                      (unsigned char)f[pos + 6] << 16 | (size_t)(unsigned char)f[pos + 7] << 24;
        pos += 8;
        if (id == "data") {
            // The writer may not have patched the size of a file still open.
            size_t end = (size == 0 || size > f.size() - pos) ? f.size() : pos + size;
            for (size_t i = pos; i + 1 < end; i += 2)
                samples.push_back((short)((unsigned char)f[i] | (unsigned char)f[i + 1] << 8));
            break;
        }
        pos += size + (size & 1);
    }
    return samples;
}

// Runs the technical test for about a second with OpenAL Soft writing its
// stereo output to a wave file; the samples, left and right interleaved.
std::vector<short> RunWithWaveOutput(const std::string& name, const std::vector<std::string>& lines,
                                     ProgramRun* run) {
    std::string dir = FreshDirectory(name);
    LinkSounds(dir);
    std::string wav = dir + "/out.wav";
    WriteTextFile(
        dir + "/alsoft.conf",
        "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n[wave]\nfile = " + wav +
            "\n");
    PrepareWindowedEnvironment("wave", dir + "/alsoft.conf");
    std::string script =
        FocusScript(dir, "Technical Test - by Vask Tessel") + "sleep 1\nxdotool key Escape\n";
    std::vector<std::string> args = {"--frames", "200000", "--at", "1", "snapshot started.tga"};
    for (const std::string& l : lines) {
        args.push_back("--exec");
        args.push_back(l);
    }
    *run = RunWithScript(TESSELBSP_BIN, args, dir, script);
    return WavSamples(wav);
}

TEST_F(Window, SoundtestWritesSamples) {
    ProgramRun run;
    std::vector<short> samples =
        RunWithWaveOutput("window-sound", {"soundtest", "soundtest"}, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("OpenAL demonstration application"), std::string::npos);
    ASSERT_GT(samples.size(), 4000u) << "the device ran for a while";
    int loud = 0;
    for (short s : samples)
        if (s > 2000 || s < -2000) loud++;
    EXPECT_GT(loud, 500);
}

TEST_F(Window, SoundpositionMovesImpactsToTheOtherSide) {
    // The energy of the left and the right channel of one impact.
    auto balance = [](const std::vector<short>& samples) {
        double left = 0, right = 0;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            left += (double)samples[i] * samples[i];
            right += (double)samples[i + 1] * samples[i + 1];
        }
        return (left - right) / (left + right + 1);
    };
    ProgramRun run;
    double one =
        balance(RunWithWaveOutput("window-pan1", {"soundposition 2 0 -1", "soundtest"}, &run));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    double other =
        balance(RunWithWaveOutput("window-pan2", {"soundposition -2 0 -1", "soundtest"}, &run));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(std::abs(one), 0.2) << one;
    EXPECT_LT(one * other, 0) << one << " " << other << ": opposite sides";
}

// Without a device the user reads one short line about it on standard
// error and nothing from the sound libraries: an unknown back end, and ALSA
// without a card (where one is found the device opens and the banner shows).
TEST_F(Window, WithoutAnAudioDeviceTheProgramRunsSilently) {
    for (const char* driver : {"nosuchdriver", "alsa"}) {
        std::string dir = FreshDirectory(std::string("window-nosound-") + driver);
        LinkSounds(dir);
        WriteTextFile(dir + "/playerhull",
                      ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/playerhull"));
        PrepareWindowedEnvironment(driver);
        unsetenv("ALSOFT_LOGLEVEL");
        ProgramRun run = RunProgram(
            TESSELBSP_BIN, {"--frames", "2", "--exec", "soundtest", "--at", "2", "echo still here"},
            dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run, "still here"));
        if (run.err.find("no audio device") == std::string::npos) continue; // a card was found
        std::vector<std::string> other;
        std::string line;
        for (size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
            line = run.err.substr(at, run.err.find('\n', at) - at);
            if (line.find("no TesselBSP.cfg in ") == std::string::npos) other.push_back(line);
            if (run.err.find('\n', at) == std::string::npos) break;
        }
        ASSERT_EQ(other.size(), 1u) << driver << ":\n" << run.err;
        EXPECT_EQ(other[0].rfind("no audio device, running without sound", 0), 0u) << other[0];
        EXPECT_LT(other[0].size(), 100u) << other[0];
    }
}

} // namespace

namespace {

// Headless, the pump still polls the bindings: every key reads as up and
// the mouse bindings follow their variables.
TEST(HeadlessProgram, BindingsArePolledWithEveryKeyUp) {
    ProgramRun run = RunProgram(TESSELBSP_BIN,
                                {"--headless",
                                 "--frames",
                                 "3",
                                 "--exec",
                                 "bind MouseLeft +\"ViewAngle [add [ViewAngle] 1]\"",
                                 "--exec",
                                 "bind w clipfar 7",
                                 "--exec",
                                 "bind w -clipnear 0.5",
                                 "--exec",
                                 "MouseLeft 1",
                                 "--at",
                                 "2",
                                 "ViewAngle",
                                 "--at",
                                 "2",
                                 "MouseLeft 0",
                                 "--at",
                                 "3",
                                 "ViewAngle",
                                 "--at",
                                 "3",
                                 "clipfar",
                                 "--at",
                                 "3",
                                 "clipnear",
                                 "--at",
                                 "3",
                                 "keysdown",
                                 "--at",
                                 "3",
                                 "snapshot",
                                 "--at",
                                 "3",
                                 "trace FPS"},
                                FreshDirectory("headless-bindings"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The quotes keep the brackets for the frames that run the binding.
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{
                  "adding binding for MouseLeft \"\"ViewAngle [add [ViewAngle] 1]\"\" repeat",
                  "adding binding for W \"clipfar 7\" once",
                  "changing binding for W \"clipnear 0.5\" repeat", "1", "47.000000", "0",
                  "47.000000", "50.000000", "0.500000", "", "snapshot: no window to capture",
                  "already being traced"}));
}

} // namespace
