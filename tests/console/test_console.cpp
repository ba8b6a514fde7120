// The console table, lookup, completion, description and history, in-process.
#include "console/zrconsole.h"
#include "core/math3d.h"
#include "core/zrstring.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Registers temporary entries bound to local variables and checks what the shared console table
// makes of them. Constructing a ConsoleFunc inserts it in sorted order and destroying it takes it
// out, so scopes decide what the table holds. Lookup, completion, description and evaluation then
// work on those names. IndexOfName scans for an exact, case-sensitive match and gives the first
// index or -1, so tests can check positions that FindConsoleFunc, which ignores case, does not
// show.
int IndexOfName(const char* name) {
    for (int i = 0; i < ConsoleFuncs_num; i++)
        if (std::string(ConsoleFuncs[i]->name) == name) return i;
    return -1;
}

TEST(ConsoleTable, StaticNamesAreSortedBeforeTestsRun) {
    // Guards the loop below, which would pass without checking anything on an empty table.
    ASSERT_GT(ConsoleFuncs_num, 10);
    for (int i = 1; i < ConsoleFuncs_num; i++)
        EXPECT_LE(ConsoleCompare(ConsoleFuncs[i - 1]->name, ConsoleFuncs[i]->name), 0)
            << ConsoleFuncs[i - 1]->name << " / " << ConsoleFuncs[i]->name;
    EXPECT_NE(FindConsoleFunc("echo"), nullptr);
    EXPECT_EQ(FindConsoleFunc("echo"), FindConsoleFunc("ECHO"));
}

TEST(ConsoleTable, InsertionSortsCaseInsensitivelyAndRemovalFollowsTheEntry) {
    int before = ConsoleFuncs_num;
    int v = 0;
    {
        // Inserted as b, A, c, the entries must end up next to each other as A, b, c. The
        // underscore (95) lies between "Z" (90) and "a" (97), so finding it before the letters
        // shows that names compare as lower case.
        ConsoleFunc b("zzt_b", &v), a("ZZT_A", &v), c("zzt_c", &v), under("zzt__", &v);
        int ia = IndexOfName("ZZT_A"), ib = IndexOfName("zzt_b"), ic = IndexOfName("zzt_c");
        EXPECT_EQ(ib, ia + 1);
        EXPECT_EQ(ic, ib + 1);
        // "_" sorts before the letters.
        EXPECT_LT(IndexOfName("zzt__"), ia);
        // Equal names keep their order of insertion, and each entry removes itself.
        auto second = std::make_unique<ConsoleFunc>("zzt_b", &v);
        EXPECT_EQ(IndexOfName("zzt_b"), ib);
        EXPECT_EQ(ConsoleFuncs[ib + 1], second.get());
        // Removal goes by object, not by name: the later duplicate leaves and b keeps its place.
        second.reset();
        EXPECT_EQ(ConsoleFuncs[ib], &b);
    }
    EXPECT_EQ(ConsoleFuncs_num, before);
    EXPECT_EQ(FindConsoleFunc("zzt_b"), nullptr);
}

TEST(ConsoleTable, RemovePrefixIsCaseSensitive) {
    float3 position;
    Quaternion orientation;
    int hitcheck = 0, other = 0;
    new ConsoleFunc("cam.position", &position);
    new ConsoleFunc("cam.orientation", &orientation);
    // This name lacks the dot and the next differs in case, so neither matches the prefix "cam.".
    // The lookup of "cam.other" below still finds "CAM.other", because lookup ignores case where
    // prefix removal does not.
    ConsoleFunc keep1("camhitcheck", &hitcheck);
    ConsoleFunc keep2("CAM.other", &other);
    EXPECT_EQ(RemoveConsoleFuncsWithPrefix("cam."), 2);
    EXPECT_EQ(FindConsoleFunc("cam.position"), nullptr);
    EXPECT_EQ(FindConsoleFunc("cam.orientation"), nullptr);
    EXPECT_NE(FindConsoleFunc("camhitcheck"), nullptr);
    EXPECT_NE(FindConsoleFunc("cam.other"), nullptr);
    EXPECT_EQ(RemoveConsoleFuncsWithPrefix("cam."), 0);
}

TEST(ConsoleTable, OverlongNamesAreNotRegistered) {
    int v = 0;
    std::string name(80, 'q');
    ConsoleFunc f(name.c_str(), &v);
    // An overlong name is left out altogether rather than stored cut short.
    EXPECT_FALSE(f.Registered());
    EXPECT_EQ(IndexOfName(name.c_str()), -1);
}

TEST(ConsoleCompletion, CompletesTheLastWord) {
    int v = 0;
    ConsoleFunc a("zzcrender", &v), b("zzcrenderalpha", &v), c("zzcrendersolid", &v);
    List<const char*> candidates;
    struct Case {
        const char* line;
        const char* completed;
        int count;
    } cases[] = {
        {"zzcrend", "zzcrender", 3},   {"zzcrenders", "zzcrendersolid ", 1},
        {"zzzq", "zzzq", 0},           {"a zzcrendera", "a zzcrenderalpha ", 1},
        {"zzcrender", "zzcrender", 3},
    };
    // One list serves all cases, and its count falls from 1 to 0 at "zzzq", so each call must
    // start it afresh. A single match gains a trailing blank; several matches extend the word only
    // as far as they agree.
    for (const Case& k : cases) {
        EXPECT_EQ(std::string(CompleteCommand(k.line, candidates)), k.completed) << k.line;
        EXPECT_EQ(candidates.num, k.count) << k.line;
    }
    EXPECT_STREQ(CompleteCommand(nullptr, candidates), "");
}

TEST(ConsoleDescribe, ShowsVariablesNotCommands) {
    float f = 2.5f;
    ConsoleFunc v("zzdvalue", &f);
    EXPECT_STREQ(DescribeCommand("zzdvalue"), "2.500000");
    // The argument is ignored: describing a variable must not assign 7 to it. A command such as
    // echo is not run, and an unknown name gives an empty text rather than an error message.
    EXPECT_STREQ(DescribeCommand("zzdvalue 7"), "2.500000");
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(DescribeCommand("echo hi"), "");
    EXPECT_STREQ(DescribeCommand("zzdmissing"), "");
}

TEST(ConsoleVariables, QuaternionAndStringKinds) {
    Quaternion q;
    String unset;
    ConsoleFunc fq("zzq", &q), fs("zzs", &unset);
    EXPECT_STREQ(EvaluateCommand("zzs"), "");
    EvaluateCommand("zzq 90 0 0");
    EXPECT_NEAR(Yaw(q), 90, 1e-3);
    EXPECT_NEAR(Pitch(q), 0, 1e-3);
    EXPECT_NEAR(Roll(q), 0, 1e-3);
    float yaw, pitch, roll;
    // The missing third angle counts as 0. Getting 3 from sscanf shows that the answer still
    // prints yaw, pitch and roll.
    ASSERT_EQ(std::sscanf(EvaluateCommand("zzq 90 30"), "%f %f %f", &yaw, &pitch, &roll), 3);
    EXPECT_NEAR(yaw, 90, 1e-3);
    EXPECT_NEAR(pitch, 30, 1e-3);
    EXPECT_NEAR(roll, 0, 1e-3);
    // No number read leaves the orientation alone.
    Quaternion kept = q;
    EvaluateCommand("zzq none");
    EXPECT_EQ(q.w, kept.w);
}

TEST(ConsoleHistory, RecordsDistinctLinesWhileOn) {
    // History is shared and may already hold lines, so only what is added after this index is
    // compared.
    int start = History.num;
    EvaluateCommand("echo before");
    EXPECT_EQ(History.num, start);
    EvaluateCommand("HistoryOn");
    EvaluateCommand("  echo one");
    // Dropped as a repeat of "echo one", since case and the leading blanks do not count.
    // HistoryOff is itself recorded because recording is still on when it is evaluated.
    EvaluateCommand("ECHO ONE");
    EvaluateCommand("echo [echo two]");
    EvaluateCommand("HistoryOff");
    std::vector<std::string> got;
    for (int i = start; i < History.num; i++)
        got.push_back(History[i]);
    // HistoryOn itself is evaluated before recording starts; the inner line
    // of a substitution is recorded after the line that holds it.
    EXPECT_EQ(got,
              (std::vector<std::string>{"echo one", "echo [echo two]", "echo two", "HistoryOff"}));
}

} // namespace
