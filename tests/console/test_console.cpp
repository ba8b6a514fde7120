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

// The table's entries in its order.
std::vector<const ConsoleFunc*> Table() {
    // Copies the pointers, not the entries, so the result is a snapshot. Positions taken from it
    // hold only until the next insertion or removal, which is why the tests call this again after
    // each change.
    return std::vector<const ConsoleFunc*>(ConsoleFuncs().begin(), ConsoleFuncs().end());
}

// Compares the name exactly, letter case included, unlike FindConsoleFunc. With duplicate names it
// gives the position of the first, and -1 when there is none.
int IndexOfName(const char* name) {
    std::vector<const ConsoleFunc*> t = Table();
    for (size_t i = 0; i < t.size(); i++)
        if (std::string(t[i]->name) == name) return (int)i;
    return -1;
}

TEST(ConsoleTable, StaticNamesAreSortedBeforeTestsRun) {
    std::vector<const ConsoleFunc*> t = Table();
    ASSERT_GT(t.size(), 10u);
    // Comparing each entry with its predecessor is enough to prove the whole order. Zero is
    // accepted because equal names may stand side by side.
    for (size_t i = 1; i < t.size(); i++)
        EXPECT_LE(ConsoleCompare(t[i - 1]->name, t[i]->name), 0)
            << t[i - 1]->name << " / " << t[i]->name;
    EXPECT_NE(FindConsoleFunc("echo"), nullptr);
    EXPECT_EQ(FindConsoleFunc("echo"), FindConsoleFunc("ECHO"));
}

TEST(ConsoleTable, InsertionSortsCaseInsensitivelyAndRemovalFollowsTheEntry) {
    size_t before = ConsoleFuncs().size();
    // Declared outside the block so that it outlives the entries that point to it.
    int v = 0;
    {
        // Registered out of order on purpose: the expected order is zzt__, ZZT_A, zzt_b, zzt_c.
        ConsoleFunc b("zzt_b", &v), a("ZZT_A", &v), c("zzt_c", &v), under("zzt__", &v);
        int ia = IndexOfName("ZZT_A"), ib = IndexOfName("zzt_b"), ic = IndexOfName("zzt_c");
        EXPECT_EQ(ib, ia + 1);
        EXPECT_EQ(ic, ib + 1);
        // "_" sorts before the letters.
        EXPECT_LT(IndexOfName("zzt__"), ia);
        // Equal names keep their order of insertion, and each entry removes itself.
        auto second = std::make_unique<ConsoleFunc>("zzt_b", &v);
        // The first match is still at ib, so the duplicate went in after it.
        EXPECT_EQ(IndexOfName("zzt_b"), ib);
        EXPECT_EQ(Table()[ib + 1], second.get());
        second.reset();
        // Compares addresses, since the name alone could not tell which of the two duplicates was
        // removed.
        EXPECT_EQ(Table()[ib], &b);
    }
    EXPECT_EQ(ConsoleFuncs().size(), before);
    EXPECT_EQ(FindConsoleFunc("zzt_b"), nullptr);
}

TEST(ConsoleTable, RemovePrefixIsCaseSensitive) {
    float3 position;
    Quaternion orientation;
    int hitcheck = 0, other = 0;
    new ConsoleFunc("cam.position", &position);
    new ConsoleFunc("cam.orientation", &orientation);
    ConsoleFunc keep1("camhitcheck", &hitcheck);
    ConsoleFunc keep2("CAM.other", &other);
    // "camhitcheck" lacks the dot and "CAM.other" differs in case, so only the two entries created
    // with new match.
    EXPECT_EQ(RemoveConsoleFuncsWithPrefix("cam."), 2);
    EXPECT_EQ(FindConsoleFunc("cam.position"), nullptr);
    EXPECT_EQ(FindConsoleFunc("cam.orientation"), nullptr);
    EXPECT_NE(FindConsoleFunc("camhitcheck"), nullptr);
    // Lookup ignores case where prefix removal does not, so the lower-case spelling still finds
    // "CAM.other".
    EXPECT_NE(FindConsoleFunc("cam.other"), nullptr);
    EXPECT_EQ(RemoveConsoleFuncsWithPrefix("cam."), 0);
}

// The table has no fixed size: a crowd of objects' names all go in, are all
// found, and all go out with their prefix, while the system's names stay.
TEST(ConsoleTable, TakesFortyThousandNamesAndFindsEachOne) {
    const int count = 40000;
    size_t before = ConsoleFuncs().size();
    // Sized once and never grown, because each entry keeps the address of its element.
    std::vector<int> values(count);
    for (int i = 0; i < count; i++)
        new ConsoleFunc(("zzg" + std::to_string(i) + ".v").c_str(), &values[i]);
    EXPECT_EQ(ConsoleFuncs().size(), before + count);
    int missing = 0;
    for (int i = 0; i < count; i++) {
        // Set after registration, so a correct answer shows that the entry reads the variable
        // itself and that the lookup found the right one.
        values[i] = i;
        ConsoleHandler* h = FindConsoleFunc(("ZZG" + std::to_string(i) + ".V").c_str());
        if (!h) {
            missing++;
            continue;
        }
        h->Get("");
        // Get leaves its text in returnvalue; a differing text adds 1 to the count.
        missing += std::to_string(i) != returnvalue;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_NE(FindConsoleFunc("echo"), nullptr);
    // The dot ends the number: "zzg17." matches "zzg17.v" but not "zzg170.v".
    EXPECT_EQ(RemoveConsoleFuncsWithPrefix("zzg17."), 1);
    EXPECT_EQ(FindConsoleFunc("zzg17.v"), nullptr);
    EXPECT_NE(FindConsoleFunc("zzg170.v"), nullptr);
    int removed = 0;
    for (int i = 0; i < count; i++)
        removed += RemoveConsoleFuncsWithPrefix(("zzg" + std::to_string(i) + ".").c_str());
    // One less than count, since zzg17.v is already gone and its turn in the loop removes nothing.
    EXPECT_EQ(removed, count - 1);
    EXPECT_EQ(ConsoleFuncs().size(), before);
}

TEST(ConsoleTable, OverlongNamesAreNotRegistered) {
    int v = 0;
    std::string name(80, 'q');
    ConsoleFunc f(name.c_str(), &v);
    // The object exists all the same, but has no entry in the table.
    EXPECT_FALSE(f.Registered());
    EXPECT_EQ(IndexOfName(name.c_str()), -1);
}

TEST(ConsoleCompletion, CompletesTheLastWord) {
    int v = 0;
    ConsoleFunc a("zzcrender", &v), b("zzcrenderalpha", &v), c("zzcrendersolid", &v);
    // Completion matches letter case: this one is never a candidate.
    ConsoleFunc upper("zzCRENDERS", &v);
    List<const char*> candidates;
    // Several matches extend the word to their common beginning: "zzcrend" gives "zzcrender" with
    // 3 candidates. A single match is completed with a blank after it, and no match returns the
    // line unchanged. Words before the last are kept.
    struct Case {
        const char* line;
        const char* completed;
        int count;
    } cases[] = {
        {"zzcrend", "zzcrender", 3},   {"zzcrenders", "zzcrendersolid ", 1},
        {"zzzq", "zzzq", 0},           {"a zzcrendera", "a zzcrenderalpha ", 1},
        {"zzcrender", "zzcrender", 3},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(std::string(CompleteCommand(k.line, candidates)), k.completed) << k.line;
        // The list is shared by all cases, so each call has to replace the previous candidates,
        // not add to them.
        EXPECT_EQ(candidates.num, k.count) << k.line;
    }
    EXPECT_STREQ(CompleteCommand(nullptr, candidates), "");
}

TEST(ConsoleDescribe, ShowsVariablesNotCommands) {
    float f = 2.5f;
    ConsoleFunc v("zzdvalue", &f);
    EXPECT_STREQ(DescribeCommand("zzdvalue"), "2.500000");
    EXPECT_STREQ(DescribeCommand("zzdvalue 7"), "2.500000");
    // The 7 in the line above was not assigned: describing a variable only reads it.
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
    // Asserted, not just expected, because the three floats are uninitialized unless all are read.
    // The angles come back as yaw, pitch, roll.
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
    // History is shared by the whole process, so the test counts from its present length.
    int start = History.num;
    EvaluateCommand("echo before");
    EXPECT_EQ(History.num, start);
    EvaluateCommand("HistoryOn");
    EvaluateCommand("  echo one");
    // Repeats the previous line except for letter case, so it is not recorded.
    EvaluateCommand("ECHO ONE");
    EvaluateCommand("echo [echo two]");
    // Recording is still on when this line is taken, so it becomes the last one recorded.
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
