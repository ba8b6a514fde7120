// The programs' command line, clock and registered names, run for real.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <unistd.h>

namespace {

// The --at options are given out of frame order on purpose, 10, 3, 0 and 11, so the expected
// output shows that lines are run by frame number and not by their place on the command line.
TEST(CommandLine, ExecAndAtLinesRunAtTheirFrames) {
    ProgramRun run = RunProgram(ProgramBinary("tesselcsg"),
                                {"--headless", "--frames", "10", "--exec", "FixDeltaT 0.02", "--at",
                                 "10", "GlobalTime", "--at", "3", "GlobalTime", "--at", "0",
                                 "GlobalTime", "--at", "11", "GlobalTime"},
                                FreshDirectory("cmdline-at"));
    // With a fixed step of 0.02 the clock reads frame times 0.02: 0.000000 at frame 0, 0.060000 at
    // frame 3 and 0.200000 at frame 10. The leading 0.020000 is the answer to FixDeltaT itself.
    // The line for frame 11 adds nothing, because the run ends after 10 frames.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Frame-0 lines run in command-line order before the first frame; lines
    // for frames beyond the last never run.
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{"0.020000", "0.000000", "0.060000", "0.200000"}));
}

// Without --frames the --exec line still runs, but no frame follows it. The clock is therefore
// read as zero, and the echo set for frame 1 must leave no trace in the output.
TEST(CommandLine, HeadlessWithoutFramesRunsNoFrame) {
    ProgramRun run = RunLines("tesselbsp", {"GlobalTime"}, FreshDirectory("cmdline-noframes"),
                              {"--at", "1", "echo never"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.Lines(), std::vector<std::string>{"0.000000"});
}

TEST(CommandLine, BadOptionsExitWithUsage) {
    // Each row is a whole command line. The rows cover an unknown option, options whose value is
    // missing, values that are not whole numbers, sizes that are zero, negative, too large or
    // followed by other characters, and data folders that are empty, absent or not a folder.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "-1"},
        {"--at", "2"},
        {"--at", "x", "echo"},
        {"--exec"},
        {"--width"},
        {"--width", "0"},
        {"--width", "-640"},
        {"--width", "wide"},
        {"--width", "640x"},
        {"--width", "16385"},
        {"--height", ""},
        {"--height", "99999999999"},
        {"--data"},
        {"--data", ""},
        {"--data", "/no/such/folder"},
        {"--data", "/etc/passwd"},
    };
    for (const auto& args : bad) {
        ProgramRun run =
            RunProgram(ProgramBinary("tesselcsg"), args, FreshDirectory("cmdline-bad"));
        // Every bad command line must give the same three signs: exit code 2, the usage text on
        // standard error and an empty standard output. The failure message names just the option,
        // so rows that share an option, such as the --width ones, look alike there.
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << args[0];
        EXPECT_EQ(run.out, "");
    }
    // Asking for help is not an error: the same kind of text is expected on standard output with
    // exit code 0, unlike the usage shown for a bad option.
    ProgramRun help =
        RunProgram(ProgramBinary("tesselbsp"), {"--help"}, FreshDirectory("cmdline-help"));
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--headless", "--width", "--height", "--fullscreen", "--data"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

// Headless there is no window, but the size is the one asked for: reshape
// reports it and the mouse is measured against it.
TEST(CommandLine, WindowSizeWithoutAWindow) {
    // RunLines puts these options before the --exec lines, so the size is already set when reshape
    // answers. --fullscreen is passed as well, and must neither be refused without a window nor
    // change the size asked for.
    ProgramRun run = RunLines("tesselbsp", {"reshape"}, FreshDirectory("cmdline-size"),
                              {"--width", "640", "--height", "480", "--fullscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Lines(), std::vector<std::string>{"win=640x480 fov=45 clip=0.100,50.0"});
}

// Gives a test its own copy of the data folder, so that files a program writes do not land in the
// source tree. The trailing "/." copies the folder's contents, hidden files included, instead of
// the folder itself.
std::string CopyOfData(const std::string& name) {
    std::string dir = FreshDirectory(name);
    std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string. A failed copy marks the test as failed, but the caller
    // still gets the directory and goes on.
    EXPECT_EQ(std::system(copy.c_str()), 0);
    return dir;
}

// Tests for existence alone: a folder counts as well as a file, and neither readability nor
// content is looked at.
bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// Started elsewhere with --data, a program reads and writes its files in
// that folder and answers exactly as when started there.
TEST(DataFolder, RunsAsIfStartedThere) {
    for (std::string program : {"tesselcsg", "tesselbsp"}) {
        std::string data = CopyOfData("data-" + program);
        std::string elsewhere = FreshDirectory("data-elsewhere-" + program);
        // The answers are checked by index below, so the order here matters: FixDeltaT is answer
        // 0, bind W is 1, crate.position is 3 and cd is 5. The camera.position line runs at frame
        // 5, after all of these, and gives answer 6, the seventh.
        std::vector<std::string> lines = {"FixDeltaT 0.02",    "bind W", "bind M", "crate.position",
                                          "SaveBSP saved.bsp", "cd"};
        std::vector<std::string> extra = {"--frames", "5", "--at", "5", "camera.position"};
        // The reference run: the program is started inside the data folder without --data, and its
        // output is what the second run must match.
        ProgramRun there = RunLines(program, lines, data, extra);
        // The reference run has just saved this file in the same folder. It is removed so that
        // finding saved.bsp later proves that the run started elsewhere wrote it there.
        unlink((data + "/saved.bsp").c_str());
        std::vector<std::string> dataExtra = {"--data", data};
        dataExtra.insert(dataExtra.end(), extra.begin(), extra.end());
        ProgramRun run = RunLines(program, lines, elsewhere, dataExtra);
        ASSERT_EQ(run.exitCode, 0) << program << run.err;
        EXPECT_FALSE(run.CheckFailed()) << program << run.err;
        // The whole output is compared, including the answer to cd, so both runs must name the
        // data folder as their current one. This needs the fixed time step, since the camera
        // position after five frames would otherwise depend on real time.
        EXPECT_EQ(run.out, there.out) << program;
        std::vector<std::string> answers = run.Lines();
        // Stops here if a line is missing or extra, as the indexing below would then read the
        // wrong answer or run past the end.
        ASSERT_EQ(answers.size(), 7u) << run.out;
        EXPECT_EQ(answers[1], "W bound to moveforward 1 (repeat)") << "the configuration ran";
        EXPECT_EQ(answers[3], "0.000000 0.000000 2.300000") << "the crate's mesh file was read";
        EXPECT_EQ(answers[5], data);
        EXPECT_GT(ReadTextFile(data + "/saved.bsp").size(), 1000u) << "the level's tree";
        EXPECT_TRUE(Exists(data + "/deletme.bsp")) << "the compile's own file";
        EXPECT_FALSE(Exists(elsewhere + "/saved.bsp"));
        EXPECT_FALSE(Exists(elsewhere + "/deletme.bsp"));
        // The report of a missing configuration script begins with "no TesselCSG.cfg" or "no
        // TesselBSP.cfg", so this shared beginning catches it for either program.
        EXPECT_EQ(run.err.find("no Tessel"), std::string::npos) << run.err;
    }
}

// Without its configuration script a program still runs, and says on
// standard error where it looked and how to name the data folder.
TEST(DataFolder, MissingConfigurationIsReported) {
    // Pairs each program with the script it looks for, since the two have different file names.
    struct Case {
        const char* program;
        const char* config;
    } cases[] = {{"tesselcsg", "TesselCSG.cfg"}, {"tesselbsp", "TesselBSP.cfg"}};
    for (const Case& c : cases) {
        std::string dir = FreshDirectory(std::string("data-missing-") + c.program);
        ProgramRun run = RunLines(c.program, {"echo still here"}, dir);
        // A missing script is a report and not a failure: the exit code stays 0, the echo is
        // answered, and standard output holds nothing but that answer, so the report must go to
        // standard error alone.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "still here\n");
        std::string expected = std::string("no ") + c.config + " in " + dir;
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--data DIR"), std::string::npos) << run.err;
        // The build tree's data folder is named, ready to copy.
        EXPECT_NE(run.err.find("--data " TESSEL_SOURCE_DIR "/data"), std::string::npos) << run.err;

        // A folder named by --data without the script is reported the same way.
        run = RunLines(c.program, {"cd"}, FreshDirectory("data-missing-from"), {"--data", dir});
        // The program was started in another directory, yet cd must answer with the folder given
        // to --data, even though that folder is empty. The same expected text is used again below
        // because the report must name this folder and not the one the program was started in.
        EXPECT_EQ(run.out, dir + "\n");
        EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    }
}

// Every console name of the system, by the programs that have it. Each is
// also evaluated bare, as a user might type it, which must answer and never
// crash.
const char* kCommonNames[] = {
    "HistoryOn",
    "HistoryOff",
    "echo",
    "not",
    "add",
    "sub",
    "mul",
    "mulqv",
    "dofile",
    "keysdown",
    "bind",
    "trace",
    "untrace",
    "SaveBSP",
    "AreaLoad",
    "compile_display_list",
    "begindeath",
    "dead",
    "nudge",
    "timeToGoBallistic",
    "gravity_multiplier",
    "springk",
    "damping",
    "averageimpact",
    "hack_impulse",
    "energy",
    "norotate",
    "shadow",
    "puttorest",
    "spawn",
    "accelleration",
    "gravity",
    "maximumspeed",
    "jumpspeed",
    "dampingground",
    "dampingair",
    "moveforward",
    "movebackward",
    "moveleft",
    "moveright",
    "movejump",
    "moveturn",
    "movetilt",
    "turnspeed",
    "mlook",
    "mouse_sensitivity",
    "movecam",
    "movecamspeed",
    "camerahitcheck",
    "spawnbox",
    "selbuf",
    "pullpush",
    "tmp",
    "mousecapture",
    "FPS",
    "ViewAngle",
    "GlobalTime",
    "clipnear",
    "clipfar",
    "CenterMouse",
    "MouseDX",
    "MouseDY",
    "MouseVectorOld",
    "MouseVector",
    "MouseLeft",
    "MouseRight",
    "FixDeltaT",
    "DeltaT",
    "reshape",
    "snapshot",
    "soundpitch",
    "soundgain",
    "soundposition",
    "soundvelocity",
    "soundtest",
    "stringy",
    "grabmode",
    "cd",
    "help",
    "camera.position",
    "camera.orientation",
    "find",
    "writeconfig",
    "clearbodies",
};
// These names must be known to tesselcsg and unknown to tesselbsp;
// Registration.EveryProgramHasItsNames checks both directions. A name that is added to the other
// program as well belongs in kCommonNames, or that test fails.
const char* kCsgOnlyNames[] = {
    "bsprender",
    "bsprendersolid",
    "bsprenderalpha",
    "bsprendercellseparate",
    "bsprenderfaceseparate",
    "cellrender",
    "countbspnodes",
    "countbrepfaces",
    "countunfaced",
    "countdrawnfaces",
    "bspcull",
    "solidsearchlimit",
    "countnodescleaned",
    "isolation",
    "boolnumrandplanes",
    "boolop",
    "rungekutta",
    "restitution",
    "coloumb",
    "usetimeloss",
    "seepoint",
    "glclearcolor",
    "usebevels",
    "bspmergeallowswap",
};
// The reverse of kCsgOnlyNames: known to tesselbsp, and answered as not found by tesselcsg.
const char* kBspOnlyNames[] = {
    "bevelbsptree", "bevelitnow", "precise",    "elasticity",
    "lateral",      "edgelimit",  "filterslow", "filterimpact",
};

// The console's exact answer to an unknown name. The tests compare whole lines with it, so a
// change of wording in the program must be made here too; otherwise the checks that a name is
// present would pass for names that are not.
std::string NotFound(const std::string& name) {
    return "Function " + name + " not found";
}

TEST(Registration, EveryProgramHasItsNames) {
    for (std::string program : {"tesselcsg", "tesselbsp"}) {
        struct Expect {
            std::string name;
            bool present;
        };
        // Holds all three lists for both programs, with the names of the other program marked as
        // absent. Its order is also the order of the lines sent, which is what ties answer i to
        // name i.
        std::vector<Expect> expected;
        for (const char* n : kCommonNames)
            expected.push_back({n, true});
        for (const char* n : kCsgOnlyNames)
            expected.push_back({n, program == "tesselcsg"});
        for (const char* n : kBspOnlyNames)
            expected.push_back({n, program == "tesselbsp"});
        // Each line echoes a marker first, so the answers can be paired with
        // their names even where an answer is empty.
        std::vector<std::string> lines;
        // The brackets make the console evaluate the name and put its answer into the echoed text,
        // so each name takes one line of output.
        for (const Expect& e : expected)
            lines.push_back("echo [" + e.name + "]");
        ProgramRun run = RunLines(program, lines, FreshDirectory("registration-" + program));
        ASSERT_EQ(run.exitCode, 0) << program << run.err;
        EXPECT_FALSE(run.CheckFailed()) << program << run.err;
        std::vector<std::string> answers = run.Lines();
        // Must hold before the loop below: if a name printed an extra line or none, every later
        // answer would be compared with the wrong name.
        ASSERT_EQ(answers.size(), expected.size()) << program << "\n" << run.out;
        for (size_t i = 0; i < expected.size(); i++) {
            // For a present name any answer will do except the not-found one, as the values differ
            // from name to name and may depend on the names evaluated before it. An absent name
            // must give exactly the not-found line.
            if (expected[i].present)
                EXPECT_NE(answers[i], NotFound(expected[i].name))
                    << program << " " << expected[i].name;
            else
                EXPECT_EQ(answers[i], NotFound(expected[i].name))
                    << program << " " << expected[i].name;
        }
    }
}

// Whatever a user types after a name gets an answer: nothing crashes, no
// check fails, no undefined behaviour (the sanitizers end the run if so).
TEST(Registration, HostileParametersGetAnAnswer) {
    // Each entry is put after every name, whatever that name expects: numbers beyond the usual
    // ranges, nan and inf, too many values, a lone quote, unbalanced brackets, names of bodies,
    // and key-like text with plus signs.
    const char* params[] = {"-1",
                            "0",
                            "1e30",
                            "-1e30",
                            "nan",
                            "inf",
                            "999999999999",
                            "-999999999999",
                            "1 2 3 4 5 6 7 8 9",
                            "\"",
                            "[",
                            "]]",
                            "-5 -5 -5",
                            "100000 100000 100000",
                            "crate",
                            "/",
                            "box",
                            "box 1",
                            "\\300 x",
                            "+",
                            "- +",
                            "MouseLeft +",
                            "a 0"};
    // A parameter of 300 characters, to meet code that copies names or values into buffers of
    // limited size.
    std::string longText(300, 'x');
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("hostile-") + program);
        std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // A box is spawned before the first frame, so that parameters such as "box" can name a
        // body that exists. These two --exec lines are the 2 added to the expected number of
        // answers below.
        std::vector<std::string> args = {"--headless",     "--frames", "20",      "--exec",
                                         "FixDeltaT 0.02", "--exec",   "spawnbox"};
        std::vector<std::string> names(std::begin(kCommonNames), std::end(kCommonNames));
        if (std::string(program) == "tesselcsg")
            names.insert(names.end(), std::begin(kCsgOnlyNames), std::end(kCsgOnlyNames));
        else
            names.insert(names.end(), std::begin(kBspOnlyNames), std::end(kBspOnlyNames));
        // Every name gives 24 lines, one for each of the 23 parameters and one with the long text.
        // All of them go to a single run, so state left by one command is carried into the next.
        std::vector<std::string> hostile;
        for (const std::string& n : names) {
            for (const char* p : params)
                hostile.push_back(n + " " + p);
            hostile.push_back(n + " " + longText);
        }
        // Limits at the top of their range meeting the commands that count on them.
        for (const char* line : {"dead 999999999999", "begindeath 999999999999", "puttorest box",
                                 "energy box", "begindeath -1", "puttorest box"})
            hostile.push_back(line);
        // In order, spread over the frames, so that what one line sets is
        // what the later lines and the frames between them meet.
        for (size_t i = 0; i < hostile.size(); i++) {
            args.push_back("--at");
            args.push_back(std::to_string(1 + i * 19 / hostile.size()));
            args.push_back(hostile[i]);
        }
        int lines = 2 + (int)hostile.size();
        ProgramRun run = RunProgram(ProgramBinary(program), args, dir);
        // Standard error may be very long after so many odd lines, so the failure message shows
        // its first 2000 characters at most.
        EXPECT_EQ(run.exitCode, 0) << program << run.err.substr(0, 2000);
        EXPECT_FALSE(run.CheckFailed()) << program << run.err.substr(0, 2000);
        // Each line answered with exactly one line (a zero vector's message
        // goes to standard error).
        EXPECT_EQ((int)run.Lines().size(), lines) << program;
    }
}

// The first line at once, the next two seconds later; a clock set back
// restarts the pacing from there.
TEST(HelpFeeder, PacesLinesAndFinishes) {
    // The file has just two lines, so one short run can go through the first line, the paced
    // second line, the closing message and the message after it.
    std::string dir = FreshDirectory("help");
    WriteTextFile(dir + "/help.txt", "first line\nsecond line\n");
    ProgramRun run = RunProgram(
        ProgramBinary("tesselcsg"),
        {"--headless",   "--frames", "6", "--exec", "FixDeltaT 1", "--exec", "help", "--at", "1",
         "help",         "--at",     "2", "help",   "--at",        "3",      "help", "--at", "3",
         "GlobalTime 0", "--at",     "3", "help",   "--at",        "4",      "help", "--at", "5",
         "help",         "--at",     "6", "help"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // One frame is one second here. Help answers "first line" at 0 and again at 1, then "second
    // line" at 2 and 3. Frame 3 then sets the clock to 0, which the next help reports as "reset
    // clock". Frame 4 is second 1 of the new count and repeats "second line"; frame 5 is second 2,
    // where the file has ended and help closes; frame 6 finds it finished.
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{"1.000000", "first line", "first line", "second line",
                                        "second line", "0.000000", "reset clock", "second line",
                                        "closed help", "finished with help"}));
}

TEST(HelpFeeder, MissingHelpFileClosesAtOnce) {
    ProgramRun run = RunProgram(ProgramBinary("tesselbsp"),
                                {"--headless", "--frames", "3", "--exec", "FixDeltaT 1", "--at",
                                 "3", "help", "--at", "3", "help"},
                                FreshDirectory("help-missing"));
    // Both help lines run in frame 3 at the same clock time, so closing and finishing do not wait
    // for the two seconds that separate lines of text.
    EXPECT_EQ(run.Lines(),
              (std::vector<std::string>{"1.000000", "closed help", "finished with help"}));
}

} // namespace

namespace {

// The configuration scripts, level and files we ship start both programs.
TEST(ShippedData, BothProgramsStartOnTheirConfiguration) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("shipped-") + program);
        std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // "bind W" without an action asks for the current binding, so its answer shows that the
        // shipped script was run before the --exec lines. AreaLoad then replaces the level while
        // the program is running.
        ProgramRun run =
            RunProgram(ProgramBinary(program),
                       {"--headless", "--frames", "30", "--exec", "FixDeltaT 0.02", "--exec",
                        "bind W", "--exec", "AreaLoad hall.area", "--at", "30", "GlobalTime"},
                       dir);
        EXPECT_EQ(run.exitCode, 0) << program << run.err;
        EXPECT_FALSE(run.CheckFailed()) << program << run.err;
        // The last value is 30 frames of 0.02, or 0.600000, which shows that the run went through
        // all its frames after the level was loaded.
        EXPECT_EQ(run.Lines(),
                  (std::vector<std::string>{"0.020000", "W bound to moveforward 1 (repeat)", "OK",
                                            "0.600000"}))
            << program;
    }
}

} // namespace

namespace {

// The two programs keep the player's motion under different names, momentum in one and velocity in
// the other. The reset test only needs a vector that must be zero, so either will serve.
std::string StateNameOf(const std::string& program) {
    return program == "tesselbsp" ? "player.velocity" : "player.momentum";
}

// R in the shipped configurations: its line clears the boxes and debris,
// loads the level loaded last again (holes filled) and puts the player back
// at its start, standing still; the crate and the player stay.
TEST(ShippedData, RReloadsTheLevelAndClearsTheBodies) {
    // The quotes are part of the text, because the binding is reported with them and the same
    // string is used both to check that report and to run the line.
    const std::string resetLine =
        "\"echo [clearbodies] [reloadlevel] [compile_display_list] [playerstart]\"";
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("shipped-reset-") + program);
        std::string copy = "cp -r '" TESSEL_SOURCE_DIR "/data/.' '" + dir + "'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        const std::string state = StateNameOf(program);
        // Frame 1 changes what the reset must undo: it adds a box, moves the player and tilts the
        // head. In frame 2 the reset and the lines that read the result run together, so the
        // player has not yet moved on from the start when its position is read.
        ProgramRun run = RunProgram(ProgramBinary(program),
                                    {"--headless",
                                     "--frames",
                                     "3",
                                     "--exec",
                                     "bind R",
                                     "--at",
                                     "1",
                                     "spawnbox",
                                     "--at",
                                     "1",
                                     "player.position 4 -6 0.01",
                                     "--at",
                                     "1",
                                     "player.headtilt -40",
                                     "--at",
                                     "2",
                                     resetLine,
                                     "--at",
                                     "2",
                                     "box.position",
                                     "--at",
                                     "2",
                                     "player.position",
                                     "--at",
                                     "2",
                                     "player.headtilt",
                                     "--at",
                                     "2",
                                     state,
                                     "--at",
                                     "3",
                                     "crate.render",
                                     "--at",
                                     "3",
                                     "player.render"},
                                    dir);
        EXPECT_EQ(run.exitCode, 0) << program << run.err;
        std::vector<std::string> lines = run.Lines();
        // One answer for each line sent: 0 is the binding, 1 to 3 belong to the changes in frame
        // 1, 4 is the reset, 5 to 8 are read straight after it and 9 and 10 come from frame 3.
        ASSERT_EQ(lines.size(), 11u) << program << run.out;
        EXPECT_EQ(lines[0], "R bound to " + resetLine + " (once)") << program;
        // Only the spawned box is counted as removed, not the crate or the player. The double
        // space is where compile_display_list answered with nothing, and the closing quote of the
        // line is echoed as plain text.
        EXPECT_EQ(lines[4], "removed 1 body OK  player at its start\"") << program;
        // The names of a body go away with it, so the not-found answer shows that the box itself
        // is gone and not merely hidden.
        EXPECT_EQ(lines[5], "Function box.position not found") << program;
        EXPECT_EQ(lines[6], "0.000000 1.000000 2.500000") << program;
        EXPECT_EQ(lines[7], "0.000000") << program;
        EXPECT_EQ(lines[8], "0.000000 0.000000 0.000000") << program;
        // The render values of the crate and the player differ, but what counts is that both names
        // still answer one frame after the reset, which they would not do if the bodies had been
        // removed.
        EXPECT_EQ(lines[9], "1") << program;
        EXPECT_EQ(lines[10], "0") << program;
    }
}

} // namespace
