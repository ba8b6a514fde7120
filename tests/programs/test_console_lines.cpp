// The console language as a user meets it: lines typed into the real
// programs and the answers they give.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct LineCase {
    const char* line;
    const char* answer;
};

// Each line is evaluated in order in one program run, so later lines see
// what earlier ones set.
const LineCase kCases[] = {
    // substitution
    {"echo [add 1 2]", "3.000000"},
    {"echo [echo [echo x]]", "x"},
    {"echo [add 1 2", "missing ']'"},
    {"echo [[echo add] 1 2]", "3.000000"},
    {"echo a[]b", "aFunction  not foundb"},
    {"echo \"[not 0]\"", "\"[not 0]\""},
    {"\"echo hi", "hi"},
    {"echo a]b", "a]b"},
    {"nosuchname 3", "Function nosuchname not found"},
    {"ECHO hi", "hi"},
    {"echo   padded   ", "padded"},
    // arithmetic
    {"add 1 2 3 4", " 4.000000  6.000000 "},
    {"sub 5 1", " 4.000000 "},
    {"mul 1 2 3 2", " 2.000000  4.000000  6.000000 "},
    {"add 1", ""},
    {"mul 4", ""},
    {"add 1 2 3", " 3.000000 "},
    {"add 1 2 3 4 5 6 7 8", " 5.000000  7.000000  9.000000 "},
    {"not", "0"},
    {"not 5", "0"},
    {"not 0", "1"},
    {"mulqv 0 0 0 1 2 3", " 1 2 3 "},
    {"mulqv 1 2", "mulqv: invalid operands"},
    // variables and their text forms
    {"grabmode 5", "5"},
    {"grabmode abc", "5"},
    {"grabmode 2.7", "2"},
    {"grabmode=3", "3"},
    {"grabmode = 4", "4"},
    {"grabmode==6", "6"},
    {"FixDeltaT 1e-3", "0.001000"},
    {"FixDeltaT nan", "0.001000"},
    {"MouseVector 1 2 3", "1.000000 2.000000 3.000000"},
    {"MouseVector 7", "7.000000 2.000000 3.000000"},
    {"MouseVector [add [MouseVector] 0 0 1]", "7.000000 2.000000 4.000000"},
    {"stringy", "test of string in console"},
    {"stringy   ", "test of string in console"},
    {"stringy hello world", "hello world"},
    {"stringy 0123456789012345678901234567890123456789012345678901234567890123",
     "value too long: at most 62 characters"},
    {"stringy", "hello world"},
    {"reshape", "win=512x512 fov=45 clip=0.100,50.0"},
    // scripts
    {"dofile nosuchfile.cfg", "No such file exists"},
};

TEST(ConsoleLines, AnswersInOrder) {
    std::vector<std::string> lines;
    for (const LineCase& c : kCases)
        lines.push_back(c.line);
    ProgramRun run = RunLines("tesselcsg", lines, FreshDirectory("console-lines"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.CheckFailed()) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), lines.size()) << run.out;
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(answers[i], kCases[i].answer) << "line: " << kCases[i].line;
}

TEST(ConsoleLines, OverlongLinesAndResultsAreRefused) {
    std::string longWord(1500, 'x');
    std::string longLine = "echo " + std::string(2100, 'y');
    // Each substitution makes the line longer than the brackets it replaces.
    std::string growing = "echo ";
    for (int i = 0; i < 100; i++)
        growing += "[add 1 2 3 4 5 6]";
    std::string nested = "echo ";
    for (int i = 0; i < 200; i++)
        nested += "[echo ";
    nested += "x";
    for (int i = 0; i < 200; i++)
        nested += "]";
    ProgramRun run =
        RunLines("tesselcsg", {"echo " + longWord, longLine, nested, longWord + " 1", growing},
                 FreshDirectory("console-overlong"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 5u) << run.out;
    EXPECT_EQ(answers[0], "result too long (1500 characters)");
    EXPECT_EQ(answers[1], "line too long");
    EXPECT_EQ(answers[2], "commands nested too deeply");
    EXPECT_EQ(answers[3].substr(0, 9), "Function ");
    EXPECT_LT(answers[3].size(), 1000u);
    EXPECT_EQ(answers[4], "line too long after substitution");
}

// A line one character short of the limit after substitution is evaluated;
// one exactly at the limit is refused, and nothing is written past the line.
TEST(ConsoleLines, SubstitutionUpToTheLineLimit) {
    // " 5.000000  7.000000  9.000000 " (30 characters) replaces 17.
    auto line = [](size_t length) {
        return "echo " + std::string(length - 5 - 30, 'x') + "[add 1 2 3 4 5 6]";
    };
    ProgramRun run = RunLines("tesselcsg", {line(1999), line(2000)},
                              FreshDirectory("console-substitution-limit"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    EXPECT_EQ(answers[0], "result too long (1993 characters)"); // echo drops the last blank
    EXPECT_EQ(answers[1], "line too long after substitution");
}

TEST(ConsoleLines, MulqvTurnsByYawPitchRoll) {
    ProgramRun run = RunLines("tesselbsp", {"mulqv 90 0 0 0 1 0", "mulqv 0 90 0 0 1 0"},
                              FreshDirectory("console-mulqv"));
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    const float expected[2][3] = {{-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 2; i++) {
        float v[3];
        ASSERT_EQ(std::sscanf(answers[i].c_str(), "%f %f %f", &v[0], &v[1], &v[2]), 3)
            << answers[i];
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(v[k], expected[i][k], 1e-6) << answers[i];
    }
}

TEST(ConsoleLines, ScriptsSkipCommentsAndBlankLines) {
    std::string dir = FreshDirectory("console-script");
    WriteTextFile(dir + "/script.cfg", "\n   \n# grabmode 9\n\tgrabmode 7\r\n");
    // A script that runs itself ends with an answer instead of exhausting the stack.
    WriteTextFile(dir + "/self.cfg", "grabmode [add [grabmode] 0 1 0]\ndofile self.cfg\n");
    ProgramRun run = RunLines(
        "tesselcsg", {"dofile script.cfg", "grabmode", "grabmode 0", "dofile self.cfg", "grabmode"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 5u) << run.out;
    EXPECT_EQ(answers[0], "done dofile");
    EXPECT_EQ(answers[1], "7");
    EXPECT_EQ(answers[3], "done dofile");
    EXPECT_EQ(answers[4], "16");
}

TEST(ConsoleLines, ConfigurationScriptRunsBeforeExecLines) {
    std::string dir = FreshDirectory("console-config");
    WriteTextFile(dir + "/TesselCSG.cfg", "stringy from the csg script\n");
    WriteTextFile(dir + "/TesselBSP.cfg", "stringy from the bsp script\n");
    EXPECT_EQ(RunLines("tesselcsg", {"stringy"}, dir).Lines(),
              std::vector<std::string>{"from the csg script"});
    EXPECT_EQ(RunLines("tesselbsp", {"stringy"}, dir).Lines(),
              std::vector<std::string>{"from the bsp script"});
}

TEST(ConsoleLines, CdReportsTheWorkingDirectory) {
    std::string dir = FreshDirectory("console-cd");
    ProgramRun run = RunLines("tesselcsg", {"cd", "cd nosuchdirectory", "cd /", "cd"}, dir);
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 4u) << run.out;
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_NE(answers[0].find("console-cd"), std::string::npos);
    EXPECT_EQ(answers[2], "/");
    EXPECT_EQ(answers[3], "/");
}

} // namespace
