// List: growth, order-keeping edits, searches, and the checks
// that guard its contract.
#include "core/math3d.h"
#include "core/zrlist.h"
#include "tests/core/check_recorder.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Elements(const List<int>& l) {
    return std::vector<int>(l.element, l.element + l.num);
}

void Fill(List<int>& l, std::vector<int> values) {
    for (int v : values)
        l.Add(v);
}

TEST(List, GrowsFrom16ByDoublingOnlyInAdd) {
    List<int> l;
    EXPECT_EQ(l.num, 0);
    EXPECT_EQ(l.array_size, 0);
    EXPECT_EQ(l.element, nullptr);
    // Capacity after the nth Add: 16 for 1..16, 32 for 17..32, 64 for 33..64.
    for (int n = 1; n <= 65; n++) {
        EXPECT_EQ(l.Add(n * 10), n);
        int want = n <= 16 ? 16 : n <= 32 ? 32 : n <= 64 ? 64 : 128;
        ASSERT_EQ(l.array_size, want) << "after Add number " << n;
    }
    // Contiguous and in order, so &element[0] can go to GL.
    for (int i = 0; i < l.num; i++) {
        EXPECT_EQ(&l[i], l.element + i);
        EXPECT_EQ(l[i], (i + 1) * 10);
    }
}

TEST(List, SetSizeAllocatesExactlyAndZeroReleases) {
    List<int> l;
    l.SetSize(5);
    EXPECT_EQ(l.num, 5);
    EXPECT_EQ(l.array_size, 5);
    l.Add(1);
    EXPECT_EQ(l.array_size, 10); // doubles from the exact size

    List<int> big;
    for (int i = 0; i < 100; i++)
        big.Add(i);
    big.SetSize(0);
    EXPECT_EQ(big.num, 0);
    EXPECT_EQ(big.array_size, 0);
    EXPECT_EQ(big.element, nullptr);
    big.Add(7); // usable again from scratch
    EXPECT_EQ(big.array_size, 16);

    // Allocate keeps the elements and changes only the capacity.
    List<int> a;
    Fill(a, {1, 2, 3});
    a.Allocate(3);
    EXPECT_EQ(a.array_size, 3);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 3}));

    // The sized constructor allocates and stays empty.
    List<int> sized(8), unsized(0);
    EXPECT_EQ(sized.num, 0);
    EXPECT_EQ(sized.array_size, 8);
    EXPECT_EQ(unsized.element, nullptr);
}

TEST(List, ElementsWithAConstructorAreDefaultConstructedOnReallocation) {
    List<float3> l;
    l.SetSize(3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(l[i], float3(0, 0, 0));
    l[1] = float3(1, 2, 3);
    l.Allocate(40);
    EXPECT_EQ(l[1], float3(1, 2, 3));
    EXPECT_EQ(l.element[39], float3(0, 0, 0)); // slot beyond num, default value
}

TEST(List, EditsKeepOrder) {
    struct Case {
        const char* what;
        std::vector<int> start;
        void (*edit)(List<int>&);
        std::vector<int> want;
    };
    const Case cases[] = {
        {"DelIndex(0)", {1, 2, 3}, [](List<int>& l) { l.DelIndex(0); }, {2, 3}},
        {"DelIndex(last)", {1, 2, 3}, [](List<int>& l) { l.DelIndex(2); }, {1, 2}},
        {"Remove(2)", {1, 2, 3}, [](List<int>& l) { l.Remove(2); }, {1, 3}},
        {"Insert(9, num) appends", {1, 2}, [](List<int>& l) { l.Insert(9, l.num); }, {1, 2, 9}},
        {"Insert(9, 0)", {1, 2}, [](List<int>& l) { l.Insert(9, 0); }, {9, 1, 2}},
        {"Insert(9, 1)", {1, 2}, [](List<int>& l) { l.Insert(9, 1); }, {1, 9, 2}},
        {"Insert into empty", {}, [](List<int>& l) { l.Insert(9, 0); }, {9}},
        // Arguments that refer into the list itself, at a full array (the
        // element moves while it is being copied).
        {"Add(l[0]) while full",
         {},
         [](List<int>& l) {
             for (int i = 0; i < 16; i++)
                 l.Add(i);
             l.Add(l[0]);
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        {"Insert(l[2], 0)", {1, 2, 3}, [](List<int>& l) { l.Insert(l[2], 0); }, {3, 1, 2, 3}},
        {"Remove(l[0])", {1, 2, 3}, [](List<int>& l) { l.Remove(l[0]); }, {2, 3}},
    };
    for (const Case& c : cases) {
        List<int> l;
        Fill(l, c.start);
        c.edit(l);
        EXPECT_EQ(Elements(l), c.want) << c.what;
    }
    // Removing keeps the capacity.
    List<int> l;
    Fill(l, {1, 2, 3});
    l.DelIndex(1);
    EXPECT_EQ(l.array_size, 16);
}

TEST(List, SearchesByValue) {
    List<int> l;
    Fill(l, {5, 7, 5, 9, 5});
    EXPECT_EQ(l.IndexOf(7), 1);
    EXPECT_EQ(l.IndexOf(5), 0); // the first of equals
    EXPECT_EQ(l.Contains(5), 3);
    EXPECT_EQ(l.Contains(4), 0);
    List<int> empty;
    EXPECT_EQ(empty.Contains(1), 0);

    // Pointer lists compare by identity and never touch the pointees.
    int a = 1, b = 1;
    List<int*> p;
    p.Add(&a);
    p.Add(&b);
    EXPECT_EQ(p.IndexOf(&b), 1);
    EXPECT_EQ(p.Contains(&a), 1);
}

// A leaf's polygons: nothing, one pointer held in place, or a block headed
// by the count and the capacity, which grows as a List's does.
TEST(SlimList, HoldsOneInPlaceAndMoreInABlock) {
    int a[40];
    const size_t head = 2 * sizeof(int);
    SlimList<int*> l;
    EXPECT_EQ(l.Num(), 0);
    EXPECT_EQ(l.BlockBytes(), 0u);
    l.Add(&a[0]);
    EXPECT_EQ(l.Num(), 1);
    EXPECT_EQ(l.BlockBytes(), 0u);
    EXPECT_EQ(l[0], &a[0]);
    for (int i = 1; i < 17; i++)
        l.Add(&a[i]);
    EXPECT_EQ(l.Num(), 17);
    EXPECT_EQ(l.BlockBytes(), head + 32 * sizeof(int*));
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(l[i], &a[i]);

    l.SetNum(3); // the capacity stays
    EXPECT_EQ(l.Num(), 3);
    EXPECT_EQ(l.BlockBytes(), head + 32 * sizeof(int*));
    l[2] = &a[39];
    l.Fit();
    EXPECT_EQ(l.BlockBytes(), head + 3 * sizeof(int*));
    EXPECT_EQ(l[0], &a[0]);
    EXPECT_EQ(l[1], &a[1]);
    EXPECT_EQ(l[2], &a[39]);

    l.SetNum(1); // one element goes back in place
    l.Fit();
    EXPECT_EQ(l.Num(), 1);
    EXPECT_EQ(l.BlockBytes(), 0u);
    EXPECT_EQ(l[0], &a[0]);
    l.SetNum(0);
    EXPECT_EQ(l.Num(), 0);
    l.Add(&a[5]);
    l.Add(&a[6]);
    l.SetSize(0);
    EXPECT_EQ(l.Num(), 0);
    EXPECT_EQ(l.BlockBytes(), 0u);
}

// ------------------------------------------------------------ checks

TEST(ListChecks, ContractViolationsNameTheirCheck) {
    SKIP_UNLESS_CHECKED();
    struct Case {
        const char* want;
        void (*misuse)(List<int>&);
    };
    const Case cases[] = {
        {"i>=0 && i<num", [](List<int>& l) { (void)l[-1]; }},
        {"i>=0 && i<num", [](List<int>& l) { (void)l[l.num]; }},
        {"i>=0 && i<num",
         [](List<int>& l) {
             const List<int>& c = l;
             (void)c[3];
         }},
        {"s>0", [](List<int>& l) { l.Allocate(0); }},
        {"s>=num", [](List<int>& l) { l.Allocate(2); }},
        {"s>=num", [](List<int>& l) { l.SetSize(2); }},
        {"i<num", [](List<int>& l) { l.DelIndex(3); }},
        {"i<num", [](List<int>& l) { l.Remove(42); }},
        {"num<=array_size",
         [](List<int>& l) {
             l.num = l.array_size + 1;
             l.Add(0);
         }},
    };
    for (const Case& c : cases) {
        List<int> l;
        Fill(l, {1, 2, 3});
        int num = l.num;
        EXPECT_EQ(FailedCheck([&] { c.misuse(l); }), c.want);
        l.num = num; // undo the one case that broke the invariant on purpose
    }
}

TEST(ListChecks, SlimListMisuseNamesItsCheck) {
    SKIP_UNLESS_CHECKED();
    int a[2];
    SlimList<int*> l;
    l.Add(&a[0]);
    EXPECT_EQ(FailedCheck([&] { (void)l[1]; }), "i>=0 && i<Num()");
    EXPECT_EQ(FailedCheck([&] { l.SetNum(2); }), "n>=0 && n<=Num()");
    EXPECT_EQ(FailedCheck([&] { l.Add(nullptr); }), "t");
    EXPECT_EQ(l.Num(), 1);
}

TEST(ListChecks, RemoveOfADuplicateRemovesTheFirstThenFails) {
    SKIP_UNLESS_CHECKED();
    List<int> l;
    Fill(l, {4, 8, 4});
    EXPECT_EQ(FailedCheck([&] { l.Remove(4); }), "element[i] != t");
    EXPECT_EQ(Elements(l), (std::vector<int>{8, 4}));
}

TEST(ListChecks, FailedSearchesCarryOnSafely) {
    List<int> l;
    Fill(l, {1, 2, 3});
    CheckRecorder checks;
    // IndexOf of an absent value: check "0", result -1.
    EXPECT_EQ(l.IndexOf(42), -1);
    // Remove of an absent value: check "i<num", list unchanged.
    l.Remove(42);
    EXPECT_EQ(Elements(l), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CheckRecorder::Failed(), WhenChecked({"0", "i<num"}));
    for (const std::string& file : CheckRecorder::Files())
        EXPECT_NE(file.find("zrlist"), std::string::npos) << file;
}

} // namespace
