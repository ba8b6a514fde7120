// The console language as a user meets it: lines typed into the real
// programs and the answers they give.
#include "tests/programs/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Runs the built console programs on lists of typed lines and compares the printed answers, and in
// places the files written, with exact expected text. Nearly every test has the same shape: take a
// directory of its own from FreshDirectory, write any scripts, run the lines through RunLines,
// then match answers to lines by position. That matching needs one answer per typed line, so the
// answer count is asserted before any indexing. Lines of one run share the program's state, so
// their order matters; separate runs share only what they leave in the directory, which the
// writeconfig test uses to carry settings across.
struct LineCase {
    // Typed text after C++ unescaping. Order carries meaning: grabmode abc expects 5 only because
    // the line before it set 5, and MouseVector 7 replaces just the first component of the 1 2 3
    // set earlier. A case inserted in the middle can change later answers.
    const char* line;
    // Compared exactly, blanks included. add and sub pair the first half of the operands with the
    // second: add 1 2 3 4 gives 1+3 and 2+4. An odd last operand is dropped, so add 1 2 3 gives
    // 1+2, and operands past the sixth are ignored, so eight of them give 1+4, 2+5 and 3+6. mul
    // scales by its last operand: mul 1 2 3 2 doubles 1, 2 and 3. An empty string still stands for
    // one printed, empty line.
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
    // All cases go into a single run, which is what lets a later case read a value that an earlier
    // one stored.
    ProgramRun run = RunLines("tesselcsg", lines, FreshDirectory("console-lines"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.CheckFailed()) << run.err;
    std::vector<std::string> answers = run.Lines();
    // Must hold before the loop: answers and cases are paired by index, so one answer too many or
    // too few would shift every later comparison, and a short list would be read past its end.
    ASSERT_EQ(answers.size(), lines.size()) << run.out;
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(answers[i], kCases[i].answer) << "line: " << kCases[i].line;
}

// Each typed line breaks a different limit, and all five still get exactly one answer with a zero
// exit code, so a refusal neither ends the program nor swallows the next line.
TEST(ConsoleLines, OverlongLinesAndResultsAreRefused) {
    // With echo in front this makes a line of 1505 characters, which is accepted as a line, so the
    // refusal comes from the result of 1500 characters.
    std::string longWord(1500, 'x');
    std::string longLine = "echo " + std::string(2100, 'y');
    // Each substitution makes the line longer than the brackets it replaces.
    std::string growing = "echo ";
    // The line starts at 5 + 100 * 17 = 1705 characters, short enough to be accepted. Each bracket
    // of 17 characters becomes 30, a gain of 13, so 22 substitutions give 1991 and the 23rd gives
    // 2004, past the limit.
    for (int i = 0; i < 100; i++)
        growing += "[add 1 2 3 4 5 6]";
    std::string nested = "echo ";
    // The finished line has 5 + 200 * 6 + 1 + 200 = 1406 characters, so its length is acceptable
    // and the nesting depth is the reason for refusal.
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
    // The unknown name is 1500 characters long, so an answer quoting it in full would fail here;
    // it has to be shortened.
    EXPECT_LT(answers[3].size(), 1000u);
    EXPECT_EQ(answers[4], "line too long after substitution");
}

// A line one character short of the limit after substitution is evaluated;
// one exactly at the limit is refused, and nothing is written past the line.
TEST(ConsoleLines, SubstitutionUpToTheLineLimit) {
    // " 5.000000  7.000000  9.000000 " (30 characters) replaces 17.
    auto line = [](size_t length) {
        // The length asked for is the one after substitution: 5 for the echo and its blank, the x
        // characters, then 30 for the result. For 1999 that is 1964 x characters and a typed line
        // of 1986, so both lines are short enough as typed and only the substituted length
        // decides.
        return "echo " + std::string(length - 5 - 30, 'x') + "[add 1 2 3 4 5 6]";
    };
    ProgramRun run = RunLines("tesselcsg", {line(1999), line(2000)},
                              FreshDirectory("console-substitution-limit"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    // 1999 less the 5 of the command leaves 1994, and the dropped blank makes 1993. This answer
    // shows the line was evaluated, since it complains about the result and not about the line.
    EXPECT_EQ(answers[0], "result too long (1993 characters)"); // echo drops the last blank
    EXPECT_EQ(answers[1], "line too long after substitution");
}

TEST(ConsoleLines, MulqvTurnsByYawPitchRoll) {
    ProgramRun run = RunLines("tesselbsp", {"mulqv 90 0 0 0 1 0", "mulqv 0 90 0 0 1 0"},
                              FreshDirectory("console-mulqv"));
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 2u) << run.out;
    // The first three operands are angles in degrees and the last three the vector. A yaw of 90
    // turns 0 1 0 into -1 0 0, and a pitch of 90 turns it into 0 0 1.
    const float expected[2][3] = {{-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 2; i++) {
        float v[3];
        // The numbers are parsed and compared within a tolerance because the sine and cosine of 90
        // degrees in floating point need not give exact zeros, and the printed text could vary
        // with them.
        ASSERT_EQ(std::sscanf(answers[i].c_str(), "%f %f %f", &v[0], &v[1], &v[2]), 3)
            << answers[i];
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(v[k], expected[i][k], 1e-6) << answers[i];
    }
}

TEST(ConsoleLines, ScriptsSkipCommentsAndBlankLines) {
    std::string dir = FreshDirectory("console-script");
    // The file holds an empty line, a line of blanks, a comment, and a command with a leading tab
    // and a carriage return. The later answer of 7 shows that the command ran despite both and
    // that the 9 in the comment did not take effect.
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
    EXPECT_EQ(answers[3], "dofile: scripts nested too deeply, the deepest not run");
    // grabmode was reset to 0 before the script, so 16 is the number of levels that ran. Changing
    // the nesting limit of dofile changes this number.
    EXPECT_EQ(answers[4], "16");
}

TEST(ConsoleLines, ConfigurationScriptRunsBeforeExecLines) {
    std::string dir = FreshDirectory("console-config");
    // Both scripts lie in the same directory and set the same variable to different text, so a
    // program that read the other one's script would give the wrong answer.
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
    // A cd that fails answers with the directory it is still in, so the second answer equals the
    // first.
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_NE(answers[0].find("console-cd"), std::string::npos);
    EXPECT_EQ(answers[2], "/");
    EXPECT_EQ(answers[3], "/");
}

} // namespace

namespace {

// A script cannot smuggle a command in behind a long line, nor hang the
// program on a file that never ends.
TEST(ConsoleLines, ScriptsCannotRunAway) {
    std::string dir = FreshDirectory("console-runaway");
    // The echo part is exactly 199 characters. A reader that cut the line there and took the rest
    // as a new line would run spawnbox, and injected.position would then exist.
    std::string injected = "echo " + std::string(194, 'x') + "spawnbox injected 1 1 1";
    WriteTextFile(dir + "/long.cfg", "grabmode 3\n" + injected + "\ngrabmode [add [grabmode] 1]\n");
    // The longest line that fits, with a carriage return after it.
    WriteTextFile(dir + "/fits.cfg", "stringy " + std::string(199 - 8 - 4, ' ') + "fits\r\n");
    // Three things that are not regular files are tried: /dev/zero gives bytes without end or
    // newline, opening a fifo for reading normally blocks until a writer appears, and a folder has
    // no lines. Each must be refused before reading starts.
    ASSERT_EQ(std::system(("mkdir '" + dir + "/folder' && mkfifo '" + dir + "/fifo'").c_str()), 0);
    ProgramRun run =
        RunLines("tesselcsg",
                 {"dofile long.cfg", "injected.position", "grabmode", "dofile fits.cfg", "stringy",
                  "dofile /dev/zero", "dofile folder", "dofile fifo"},
                 dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(run.CheckFailed()) << run.err;
    std::vector<std::string> answers = run.Lines();
    // Commands inside a script add no answers of their own here: the three lines of long.cfg yield
    // just the one answer of dofile.
    ASSERT_EQ(answers.size(), 8u) << run.out;
    EXPECT_EQ(answers[0], "dofile: long.cfg:2: line longer than 199 characters, skipped");
    EXPECT_EQ(answers[1], "Function injected.position not found") << "nothing was spawned";
    // The first line of the script set 3 and the last added 1, so skipping the long line between
    // them did not stop the script.
    EXPECT_EQ(answers[2], "4") << "the lines around it ran";
    EXPECT_EQ(answers[3], "done dofile");
    EXPECT_EQ(answers[4], "fits");
    EXPECT_EQ(answers[5], "dofile: /dev/zero is not a regular file");
    EXPECT_EQ(answers[6], "dofile: folder is not a regular file");
    EXPECT_EQ(answers[7], "dofile: fifo is not a regular file");
    EXPECT_NE(run.err.find("long.cfg:2: line longer than 199 characters"), std::string::npos);
}

// Script lines end at 199 characters: writeconfig writes a binding line of
// exactly 199 and leaves one of 200 out; dofile runs a line of 199 and skips
// one of 200.
TEST(ConsoleLines, ScriptLineLimitsAtExactly200Characters) {
    std::string dir = FreshDirectory("console-limit200");
    // The limit counts the whole saved line, so the 7 characters of the bind prefix are added to 5
    // + 187 = 192 here, and to 193 for the other binding. Both are typed without trouble, because
    // typed lines may be far longer than script lines.
    const std::string fits = "echo " + std::string(187, 'a'); // "bind Q " + it: 199
    const std::string over = "echo " + std::string(188, 'b'); // "bind Z " + it: 200
    // 8 + 187 + 4 = 199 characters, the newline not counted; the next file has one blank more. The
    // padding does not reach the value, so the answer is the bare word.
    WriteTextFile(dir + "/l199.cfg", "stringy " + std::string(187, ' ') + "fits\n");
    WriteTextFile(dir + "/l200.cfg", "stringy " + std::string(188, ' ') + "over\n");
    ProgramRun run = RunLines("tesselcsg",
                              {"bind Q " + fits, "bind Z " + over, "writeconfig saved.cfg",
                               "dofile l199.cfg", "stringy", "dofile l200.cfg", "stringy"},
                              dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 7u) << run.out;
    std::string saved = ReadTextFile(dir + "/saved.cfg");
    EXPECT_NE(saved.find("\nbind Q " + fits + "\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("bind Z"), std::string::npos) << saved;
    EXPECT_NE(answers[2].find("; 1 lines longer than 199 characters left out"), std::string::npos)
        << answers[2];
    EXPECT_EQ(answers[3], "done dofile");
    EXPECT_EQ(answers[4], "fits");
    EXPECT_EQ(answers[5], "dofile: l200.cfg:1: line longer than 199 characters, skipped");
    EXPECT_EQ(answers[6], "fits") << "the long line did not run";

    // Names in the answers are shown up to 200 characters.
    const std::string name(200, 'n'), folder(200, 'f');
    ASSERT_EQ(
        std::system(("mkdir '" + dir + "/" + folder + "' '" + dir + "/" + folder + "g'").c_str()),
        0);
    ProgramRun names = RunLines("tesselcsg",
                                {"writeconfig " + name, "writeconfig " + name + "X",
                                 "dofile " + folder, "dofile " + folder + "g"},
                                dir);
    ASSERT_EQ(names.exitCode, 0) << names.err;
    std::vector<std::string> shown = names.Lines();
    ASSERT_EQ(shown.size(), 4u) << names.out;
    EXPECT_EQ(shown[0].rfind("wrote ", 0), 0u) << shown[0];
    // 204 is the 4 characters of the word to with its blanks plus the 200 of the name, so the
    // comparison covers the end of the answer whatever line count precedes it.
    EXPECT_EQ(shown[0].substr(shown[0].size() - 204), " to " + name);
    // The second name has 201 characters, and only its last one differs from the first, so equal
    // answers mean that the extra character was not shown.
    EXPECT_EQ(shown[1], shown[0]) << "cut after 200 characters";
    EXPECT_EQ(shown[2], "dofile: " + folder + " is not a regular file");
    EXPECT_EQ(shown[3], shown[2]);
}

} // namespace

namespace {

// Splits at any run of whitespace, so leading, trailing and repeated blanks produce no empty
// words, and an empty text gives an empty list.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

TEST(ConsoleLines, FindListsNamesContainingTheTextInAnyCase) {
    ProgramRun run = RunLines("tesselcsg",
                              {"find RENDER", "find render", "find e", "find zqx", "find",
                               "find savearea", "find SAVEAREA", "find fixdeltat", "find aReAlOaD"},
                              FreshDirectory("console-find"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> answers = run.Lines();
    ASSERT_EQ(answers.size(), 9u) << run.out;
    // The names are folded as well as the text: mixed-case names are found
    // by text in any case.
    EXPECT_EQ(answers[5], "SaveArea");
    EXPECT_EQ(answers[6], "SaveArea");
    EXPECT_EQ(answers[7], "FixDeltaT");
    EXPECT_EQ(answers[8], "AreaLoad");
    EXPECT_EQ(answers[0], answers[1]);
    std::vector<std::string> names = Words(answers[0]);
    for (const char* n : {"bsprender", "bsprendersolid", "cellrender", "camholder.render"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    for (size_t i = 0; i < names.size(); i++) {
        EXPECT_NE(Lower(names[i]).find("render"), std::string::npos) << names[i];
        // The table's order: letters folded to lower case, then by bytes.
        if (i) {
            // A strict comparison, so it also rules out a name listed twice or two names differing
            // only in case. The test on i keeps i - 1 from wrapping around at the first name.
            EXPECT_LT(Lower(names[i - 1]), Lower(names[i]));
        }
    }
    // Far more names hold an e than one result can: it ends with the count.
    std::vector<std::string> many = Words(answers[2]);
    // The tail takes four words: the dots, and, the count, more. At least five words means that
    // one name or more comes before it, and makes the indexing from the end valid.
    ASSERT_GE(many.size(), 5u);
    EXPECT_LT(answers[2].size(), 1000u);
    EXPECT_EQ(many[many.size() - 4], "...");
    EXPECT_EQ(many[many.size() - 3], "and");
    // atoi gives 0 for text that is not a number, so this fails for a missing count as well as for
    // a zero one.
    EXPECT_GT(std::atoi(many[many.size() - 2].c_str()), 0);
    EXPECT_EQ(many.back(), "more");
    EXPECT_EQ(many[0], "accelleration");
    EXPECT_EQ(answers[3], "find: no name contains zqx");
    EXPECT_EQ(answers[4], "find: give part of a name");
}

// Settings and bindings written by one run are what a second run gets back
// from dofile: written again, they make the same file.
TEST(ConsoleLines, WriteconfigIsReplayedByASecondRun) {
    // The first run is started through RunProgram because writeconfig has to be given with --at,
    // at frame 3, and not as one more --exec line. By then the program has moved values such as
    // GlobalTime itself, which must stay out of the file.
    std::string dir = FreshDirectory("console-writeconfig");
    ProgramRun first = RunProgram(ProgramBinary("tesselcsg"),
                                  {"--headless",
                                   "--frames",
                                   "3",
                                   "--exec",
                                   "shadow 0",
                                   "--exec",
                                   "stringy kept setting",
                                   "--exec",
                                   "mouse_sensitivity 0.5",
                                   "--exec",
                                   "glclearcolor 0 0 1",
                                   "--exec",
                                   "glclearcolor 0 0 0",
                                   "--exec",
                                   "echo [grabmode]",
                                   "--exec",
                                   "bind Q echo hi",
                                   "--exec",
                                   "bind \\112 +snapshot",
                                   "--exec",
                                   "bind \\112 -echo up",
                                   "--exec",
                                   "bind MouseRight +\"mlook [CenterMouse 1]\"",
                                   "--exec",
                                   "bind SPACE movejump 1",
                                   "--at",
                                   "3",
                                   "writeconfig saved.cfg"},
                                  dir);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_FALSE(first.Lines().empty());
    // The 8 are three settings (shadow, stringy, mouse_sensitivity) and five bindings, where the
    // two for \112 count separately. glclearcolor was changed and set back, so it adds nothing.
    EXPECT_EQ(first.Lines().back(), "wrote 8 lines to saved.cfg");
    std::string saved = ReadTextFile(dir + "/saved.cfg");
    // The leading newline ties each text to the start of a line, and so expects something before
    // the first setting. mouse_sensitivity has no closing newline, which leaves room for further
    // digits after 0.5.
    for (const char* line :
         {"\nshadow 0\n", "\nstringy kept setting\n", "\nmouse_sensitivity 0.5",
          "\nbind Q echo hi\n", "\nbind \\112 +snapshot\n", "\nbind \\112 -echo up\n",
          "\nbind MouseRight +\"mlook [CenterMouse 1]\"\n", "\nbind SPACE movejump 1\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
    // Back at its default, only read, or moved by the program itself: not settings.
    for (const char* name : {"glclearcolor", "grabmode", "GlobalTime", "DeltaT", "player."})
        EXPECT_EQ(saved.find(name), std::string::npos) << name << "\n" << saved;

    ProgramRun second = RunLines(
        "tesselcsg",
        {"dofile saved.cfg", "shadow", "stringy", "bind Q", "bind \\112", "writeconfig again.cfg"},
        dir);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The queries show how a binding's prefix is read back: a command without one is reported as
    // once, and one with a plus sign as repeat.
    EXPECT_EQ(second.Lines(), (std::vector<std::string>{"done dofile", "0", "kept setting",
                                                        "Q bound to echo hi (once)",
                                                        "\\112 bound to snapshot (repeat)",
                                                        "wrote 8 lines to again.cfg"}));
    // Whole files are compared, so the order of the lines and the text form of each value must
    // also survive being written, run and written again. The queries in between must not turn a
    // variable into a setting.
    EXPECT_EQ(ReadTextFile(dir + "/again.cfg"), saved);
}

} // namespace
