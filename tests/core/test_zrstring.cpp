// String: unset versus empty, copies, the text forms of values,
// comparisons, Format, and the word functions.
#include "core/zrstring.h"
#include "tests/core/check_recorder.h"
#include "tests/core/math_expect.h"
#include "tests/support/check_catcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text of a String, with unset shown as a marker no test text uses.
std::string Text(const String& s) {
    return s.buf ? std::string(s.buf) : std::string("<unset>");
}

// Unset means that buf is null; empty means a block that holds only the terminator. The table
// keeps the two apart for each way of making a String.
TEST(String, ConstructionAndTextForms) {
    struct Case {
        const char* what;
        String s;
        const char* want; // null: unset
    };
    // A plain 0 matches the int form exactly and gives "0", so null text needs its cast. Floats
    // are written in full with six decimals: 1e20f takes 28 characters and shows the digits of the
    // nearest float, not those of the literal.
    const Case cases[] = {
        {"nothing", String(), nullptr},
        {"null text", String((const char*)nullptr), nullptr},
        {"text", String("abc"), "abc"},
        {"empty text", String(""), ""},
        {"copy of unset", String(String()), nullptr},
        {"first characters", String("abcdef", 3), "abc"},
        {"int -3", String(-3), "-3"},
        {"int 0", String(0), "0"},
        {"int min", String(INT_MIN), "-2147483648"},
        {"float 0.1", String(0.1f), "0.100000"},
        {"float -2.5", String(-2.5f), "-2.500000"},
        {"float 1e20", String(1e20f), "100000002004087734272.000000"},
        {"float3", String(float3(1, 2.5f, -3)), "1.000000 2.500000 -3.000000"},
        {"identity", String(Quaternion()), "0.000000 0.000000 0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.s), c.want ? c.want : "<unset>") << c.what;
    // The text form of an orientation is its yaw, pitch and roll in degrees.
    float yaw, pitch, roll;
    // All three angles must have been read before they are compared, as the variables start
    // without values. The tolerances allow for the way through a quaternion and the six decimals
    // of the text.
    ASSERT_EQ(std::sscanf(String(YawPitchRoll(90, 30, 10)), "%f %f %f", &yaw, &pitch, &roll), 3);
    EXPECT_NEAR(yaw, 90, 1e-3);
    EXPECT_NEAR(pitch, 30, 1e-3);
    EXPECT_NEAR(roll, 10, 1e-3);
    // A copy owns its own block.
    String a("abc"), b(a);
    EXPECT_NE(a.buf, b.buf);
    // A shared block would show this write in a as well.
    b[0] = 'x';
    EXPECT_EQ(Text(a), "abc");
    // The conversion to a text pointer is buf itself.
    EXPECT_EQ((const char*)a, a.buf);
    EXPECT_EQ((const char*)String(), nullptr);
    EXPECT_FALSE(String().IsSet());
    EXPECT_TRUE(String("").IsSet());
}

TEST(String, Assignment) {
    String s("hello");
    // A pointer into its own text: copied before the old block goes.
    s = s.buf + 2;
    EXPECT_EQ(Text(s), "llo");
    // Source and target are the same block here. Releasing it before the copy would read freed
    // memory.
    s = s.buf;
    EXPECT_EQ(Text(s), "llo");
    s = (const char*)nullptr;
    EXPECT_EQ(s.buf, nullptr);
    String t("abc");
    s = t;
    EXPECT_EQ(Text(s), "abc");
    EXPECT_NE(s.buf, t.buf);
    s = String();
    EXPECT_EQ(s.buf, nullptr);
    const String& same = t;
    t = same; // survives, though nothing requires it
    EXPECT_EQ(Text(t), "abc");
}

TEST(String, IndexReachesEveryCharacterAndTheTerminator) {
    String s("abc");
    EXPECT_EQ(s[0], 'a');
    // The index equal to the length is valid and reaches the terminator; one more fails the check.
    EXPECT_EQ(s[3], 0);
    s[1] = 'X';
    EXPECT_EQ(Text(s), "aXc");
    const String& c = s;
    EXPECT_EQ(c[2], 'c');
}

TEST(String, Append) {
    struct Case {
        const char* left;  // null: unset
        const char* right; // null: unset
        const char* want;  // null: unset
    };
    // Unset adds nothing: one set side is enough for a set result, and only two unset sides give
    // unset.
    const Case cases[] = {
        {nullptr, nullptr, nullptr}, {nullptr, "abc", "abc"}, {"ab", nullptr, "ab"},
        {"ab", "cd", "abcd"},        {"", "x", "x"},          {"x", "", "x"},
    };
    for (const Case& c : cases) {
        String s(c.left), r(c.right);
        // Taken before the += below, which changes s.
        String sum = s + r;
        s += r;
        const char* want = c.want ? c.want : "<unset>";
        EXPECT_EQ(Text(s), want) << Text(String(c.left)) << " += " << Text(r);
        EXPECT_EQ(Text(sum), want) << Text(String(c.left)) << " + " << Text(r);
        EXPECT_EQ(Text(String(c.left) + c.right), want);
        // The form with plain text on the left is tried with real text only, not with null.
        if (c.left) {
            EXPECT_EQ(Text(c.left + r), want);
        }
    }
    // Appending a String to itself.
    String s("ab");
    // The text to append lies in the block that has to grow, so it must be read before that block
    // is released. The next append does the same with a pointer into the middle: "abab" from
    // position 2 is "ab", which gives "ababab".
    s += s;
    EXPECT_EQ(Text(s), "abab");
    s += s.buf + 2;
    EXPECT_EQ(Text(s), "ababab");
}

TEST(String, ComparisonsAreByteWiseAndUnsetIsEmpty) {
    struct Case {
        const char* a; // null: unset
        const char* b;
        int sign;
    };
    // Case counts, so "A" (65) comes before "a" (97). The byte 0x80 is 128 and comes after "a",
    // though it would be negative where char is signed.
    const Case cases[] = {
        {"abc", "abd", -1},    {"abc", "abc", 0}, {"b", "a", 1},    {"", "a", -1},
        {"A", "a", -1},        {"abc", "ab", 1},  {nullptr, "", 0}, {nullptr, "a", -1},
        {nullptr, nullptr, 0}, {"\x80", "a", 1}, // bytes compare unsigned, as strcmp does
    };
    // Only the sign of a comparison is promised, so the size of the result is reduced away before
    // comparing.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        String a(c.a), b(c.b);
        const char* bt = c.b;
        SCOPED_TRACE(Text(a) + " vs " + Text(b));
        EXPECT_EQ(sign(StringCompare(a, b)), c.sign);
        EXPECT_EQ(sign(StringCompare(b, a)), -c.sign);
        // String with String, String with text, text with String.
        EXPECT_EQ(a == b, c.sign == 0);
        EXPECT_EQ(a != b, c.sign != 0);
        EXPECT_EQ(a < b, c.sign < 0);
        EXPECT_EQ(a > b, c.sign > 0);
        EXPECT_EQ(a <= b, c.sign <= 0);
        EXPECT_EQ(a >= b, c.sign >= 0);
        // The operators that take plain text are tried with real text only; the unset cases end
        // above.
        if (bt) {
            EXPECT_EQ(a == bt, c.sign == 0);
            EXPECT_EQ(a < bt, c.sign < 0);
            EXPECT_EQ(a >= bt, c.sign >= 0);
            EXPECT_EQ(bt == a, c.sign == 0);
            // The operands are swapped, so the expected sign turns round: text greater than a
            // means a is less than the text.
            EXPECT_EQ(bt > a, c.sign < 0);
            EXPECT_EQ(bt <= a, c.sign >= 0);
        }
    }
}

TEST(String, FormatGrowsItsScratchUntilTheOutputFits) {
    // Around each doubling of the 128-character scratch block.
    for (int n : {0, 1, 127, 128, 129, 255, 256, 300, 511, 512, 1000, 5000}) {
        String s("old");
        // The terminator needs a place too: 127 characters just fill a block of 128, and 128 are
        // the first to need the next size. The same holds at 255 and 256, and at 511 and 512. A
        // length of 0 must give a set, empty String.
        std::string want(n, 'x');
        s.Format("%s", want.c_str());
        EXPECT_EQ(Text(s), want) << n;
    }
    String s;
    s.Format("%d-%s-%.2f", 7, "ab", 1.5);
    EXPECT_EQ(Text(s), "7-ab-1.50");
    // The old text may be an argument: it goes only after formatting.
    s.Format("%s+%s", s.buf, s.buf);
    EXPECT_EQ(Text(s), "7-ab-1.50+7-ab-1.50");
}

TEST(String, ConversionsToValues) {
    struct Case {
        const char* text; // null: unset
        int i;
        float f;
        float3 v;
    };
    // Each conversion reads as far as the text makes sense for its type and leaves the rest at
    // zero. "1e3" is 1 as an int, which stops at the e, but 1000 as a float. In "1,2,3" the comma
    // ends the vector after one component, while blanks, tabs and line ends all separate. A bad
    // component also ends it: "1 1e39 2" never reaches the 2.
    const Case cases[] = {
        {nullptr, 0, 0, float3()},
        {"", 0, 0, float3()},
        {"12", 12, 12, float3(12, 0, 0)},
        {" -7 apples", -7, -7, float3(-7, 0, 0)},
        {"abc", 0, 0, float3()},
        {"3.9", 3, 3.9f, float3(3.9f, 0, 0)},
        {"1 2", 1, 1, float3(1, 2, 0)},
        {"1 2 3 4", 1, 1, float3(1, 2, 3)},
        {"1,2,3", 1, 1, float3(1, 0, 0)},
        {"1e3", 1, 1000, float3(1000, 0, 0)},
        {"\t5\n6\n7", 5, 5, float3(5, 6, 7)},
        // Departures that keep variables finite and defined: out-of-range
        // integers clamp; infinity and nan do not read as floats.
        {"99999999999", INT_MAX, 99999999999.0f, float3(99999999999.0f, 0, 0)},
        {"-99999999999", INT_MIN, -99999999999.0f, float3(-99999999999.0f, 0, 0)},
        {"inf", 0, 0, float3()},
        {"nan 1", 0, 0, float3()},
        {"1 1e39 2", 1, 1, float3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        String s(c.text);
        SCOPED_TRACE(Text(s));
        EXPECT_EQ(s.AsInt(), c.i);
        EXPECT_EQ(s.AsFloat(), c.f);
        EXPECT_EQ(s.AsFloat3(), c.v);
    }
    // Round trips through the text forms.
    float3 v(1.25f, -2, 1e-3f);
    // Six decimals can lose up to half a millionth per component, which the tolerance covers.
    EXPECT_VEC_NEAR(String(v).AsFloat3(), v, 1e-6f);
    EXPECT_EQ(String(-123).AsInt(), -123);
}

TEST(String, ConversionsToOrientations) {
    EXPECT_EQ(String().AsQuaternion(), Quaternion());
    EXPECT_EQ(String("none").AsQuaternion(), Quaternion());
    // Angles that are not given count as zero here, unlike in ParseInto, which keeps those of its
    // target.
    EXPECT_QUAT_NEAR(String("90").AsQuaternion(), YawPitchRoll(90, 0, 0), 1e-6f);
    EXPECT_QUAT_NEAR(String("10 20 30").AsQuaternion(), YawPitchRoll(10, 20, 30), 1e-6f);
    Quaternion q = YawPitchRoll(-40, 25, 60);
    Quaternion back = String(q).AsQuaternion();
    // A quaternion and its negative are the same orientation, so the dot product may come back as
    // 1 or -1.
    EXPECT_NEAR(std::fabs(dot(back, q)), 1.0f, 1e-5f);
}

TEST(String, ParseIntoWritesOnlyWhatWasRead) {
    int i = 5;
    float f = 2.5f;
    float3 v(7, 8, 9);
    // AsInt would answer 0 for the same text. ParseInto leaves the target alone, so a default put
    // there beforehand survives.
    String().ParseInto(i);
    String().ParseInto(f);
    String().ParseInto(v);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(v, float3(7, 8, 9));
    String("x").ParseInto(i);
    String("x").ParseInto(f);
    String("x").ParseInto(v);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(v, float3(7, 8, 9));
    String("1 2").ParseInto(v);
    // Components are written one by one: the text ran out after y, so z keeps its 9.
    EXPECT_EQ(v, float3(1, 2, 9));
    String("-4").ParseInto(i);
    String("0.25").ParseInto(f);
    EXPECT_EQ(i, -4);
    EXPECT_EQ(f, 0.25f);

    // An orientation keeps the angles that were not given.
    Quaternion q = YawPitchRoll(10, 20, 30), kept = q;
    String("none").ParseInto(q);
    String().ParseInto(q);
    // Exact equality: with no angle read, the orientation must not be taken apart and rebuilt,
    // which could change it by rounding.
    EXPECT_EQ(q, kept);
    String("50").ParseInto(q);
    EXPECT_NEAR(Yaw(q), 50, 1e-3);
    EXPECT_NEAR(Pitch(q), 20, 1e-3);
    EXPECT_NEAR(Roll(q), 30, 1e-3);
    // Angles are read in the order yaw, pitch, roll, so a new pitch can be given only together
    // with a yaw.
    String("50 -15").ParseInto(q);
    EXPECT_NEAR(Pitch(q), -15, 1e-3);
    EXPECT_NEAR(Roll(q), 30, 1e-3);
}

// ------------------------------------------------ character sets and words

TEST(StringWords, CharacterSets) {
    EXPECT_TRUE(IsOneOf('b', "abc"));
    EXPECT_FALSE(IsOneOf('d', "abc"));
    EXPECT_FALSE(IsOneOf('\0', "abc")); // the terminator is not in a set
    EXPECT_FALSE(IsOneOf(' ', ""));
    const char* t = "  \tx y";
    EXPECT_EQ(SkipChars(t, " \t"), t + 3);
    // Skipping stops at the end of the text because the terminator belongs to no set.
    EXPECT_EQ(*SkipChars("   ", " "), 0);
    const char* x = "x";
    EXPECT_EQ(SkipChars(x, ""), x);

    String s("  abc ");
    TrimLeading(s, " ");
    EXPECT_EQ(Text(s), "abc ");
    // The second argument is a set and not a prefix: any a or b is dropped, in whatever order they
    // stand.
    TrimLeading(s, "ab");
    EXPECT_EQ(Text(s), "c ");
    TrimLeading(s, "c ");
    EXPECT_EQ(Text(s), ""); // set and empty, not unset
    String unset;
    TrimLeading(unset, " ");
    EXPECT_EQ(unset.buf, nullptr);
}

TEST(StringWords, PopFirstWord) {
    struct Case {
        const char* text;
        const char* delimiters;
        const char* word;
        const char* rest;
    };
    // Delimiters before the word and the whole run right after it are dropped; later runs stay, as
    // in "beta  gamma". With no delimiters the entire text is one word.
    const Case cases[] = {
        {"  alpha beta", " ", "alpha", "beta"},
        {"alpha", " ", "alpha", ""},
        {"", " ", "", ""},
        {"   ", " ", "", ""},
        {"alpha  beta  gamma", " ", "alpha", "beta  gamma"},
        {"a,b;c", ",;", "a", "b;c"},
        {"\tcmd\targ ", " \t", "cmd", "arg "},
        {"word", "", "word", ""},
    };
    for (const Case& c : cases) {
        String s(c.text);
        String w = PopFirstWord(s, c.delimiters);
        EXPECT_EQ(Text(w), c.word) << "[" << c.text << "]";
        EXPECT_EQ(Text(s), c.rest) << "[" << c.text << "]";
    }
    String unset;
    // The word comes back set and empty even when there was nothing to take it from, while the
    // source stays unset.
    EXPECT_EQ(Text(PopFirstWord(unset, " ")), "");
    EXPECT_EQ(unset.buf, nullptr);
}

TEST(StringWords, PopLastWord) {
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    };
    // Blanks behind the word go first, then the word, then the blanks in front of it: "one two
    // three" becomes "one two". What remains is a beginning of the old text.
    const Case cases[] = {
        {"alpha beta  ", "beta", "alpha"},
        {"alpha", "alpha", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"one two three", "three", "one two"},
        {"a\tb\t", "b", "a"},
        {" x", "x", ""},
        {"line\nword", "word", "line\n"},     // a line end bounds the word but is not skipped
        {"alpha beta\n", "", "alpha beta\n"}, // trailing line ends are not blanks
    };
    for (const Case& c : cases) {
        String s(c.text);
        char* block = s.buf;
        String w = PopLastWord(s);
        EXPECT_EQ(Text(w), c.word) << "[" << c.text << "]";
        EXPECT_EQ(Text(s), c.rest) << "[" << c.text << "]";
        // Since the rest begins where the old text did, a terminator written into the block is
        // enough and nothing is allocated for it.
        EXPECT_EQ(s.buf, block) << "cut in place";
    }
    String unset;
    EXPECT_EQ(Text(PopLastWord(unset)), "");
    EXPECT_EQ(unset.buf, nullptr);
}

// ------------------------------------------------------------ checks

TEST(StringChecks, IndexChecksNameTheirCheck) {
    SKIP_UNLESS_CHECKED();
    String s("abc"), unset;
    // The expected strings are the check expressions as written, spacing included, so rewording a
    // check in String means changing them here.
    EXPECT_EQ(FailedCheck([&] { (void)unset[0]; }), "buf");
    EXPECT_EQ(FailedCheck([&] { (void)s[4]; }), "i>=0 && i<= (int)strlen(buf)");
    EXPECT_EQ(FailedCheck([&] { (void)s[-1]; }), "i>=0 && i<= (int)strlen(buf)");
}

TEST(StringChecks, BadIndicesAnswerAZeroCharacter) {
    // Carrying on after the report: a zero character, the String untouched.
    String s("abc"), unset;
    CheckRecorder checks;
    EXPECT_EQ(unset[0], 0);
    EXPECT_EQ(s[9], 0);
    // The write must land somewhere outside the text, since the operator still has to return a
    // character that can be assigned to.
    s[-1] = 'z';
    EXPECT_EQ(Text(s), "abc");
    EXPECT_EQ(unset.buf, nullptr);
    EXPECT_EQ(CheckRecorder::Failed(),
              WhenChecked({"buf", "i>=0 && i<= (int)strlen(buf)", "i>=0 && i<= (int)strlen(buf)"}));
    for (const std::string& file : CheckRecorder::Files())
        EXPECT_NE(file.find("zrstring"), std::string::npos) << file;
}

} // namespace
