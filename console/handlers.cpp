// The kinds of handler behind a console name and their text forms.
#include "console/zrconsole.h"

#include "core/math3d.h"
#include "core/zrstring.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads one integer as "%d" would, clamped to the int range. False when the
// text starts with no number.
bool ReadIntText(const char* s, int* out) {
    char* end;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s) return false;
    // A number too large is clamped, not refused: "3000000000" gives 2147483647.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    return true;
}

// Reads one float as "%f" would; a text that reads as infinity or "nan" is
// refused, since no exported variable can hold one safely.
bool ReadFloatText(const char* s, float* out, const char** next) {
    char* end;
    float v = std::strtof(s, &end);
    // An overflowing number such as "1e50" reads as infinity and is refused too; out and next are
    // then left as they were.
    if (end == s || !std::isfinite(v)) return false;
    *out = v;
    if (next) *next = end;
    return true;
}

// Reads up to most floats, each starting where the last one ended, and returns how many it got. It
// stops at the first text that is no finite number, so "1 2 x" gives 2 and leaves out[2]
// untouched.
int ReadFloats(const char* s, float* out, int most) {
    int k = 0;
    while (k < most && ReadFloatText(s, &out[k], &s))
        k++;
    return k;
}

// A command without parameter or answer: Set ignores the text and runs f, while Get never runs it.
class CommandHandler : public ConsoleHandler {
  public:
    explicit CommandHandler(ConsoleCommand f) : f(f) {}
    void Set(const char*) override {
        f();
        // Emptied after the call, so nothing f left in returnvalue shows as its answer.
        returnvalue[0] = 0;
    }
    void Get(const char*) override { returnvalue[0] = 0; }

  private:
    ConsoleCommand f;
};

// A command whose answer is the text f returns for the parameter; here too Get answers with
// nothing and does not run f.
class TextCommandHandler : public ConsoleHandler {
  public:
    explicit TextCommandHandler(ConsoleTextCommand f) : f(f) {}
    void Set(const char* param) override { SetReturnValue(f(param)); }
    void Get(const char*) override { returnvalue[0] = 0; }

  private:
    ConsoleTextCommand f;
};

// Every kind of variable. The first Set that changes the value keeps the
// value's text from before it: that is the default writeconfig compares
// with. What the program itself changes (clocks, inputs, poses) is never
// taken for a setting this way.
class Variable : public ConsoleHandler {
  public:
    // Subclasses supply Assign and Get, and this wrapper catches the default. Setting an int from
    // 5 to 7 takes "5" before and "7" after, so "5" is kept; setting it to 5 again keeps nothing,
    // and the next Set tries once more.
    void Set(const char* param) final {
        if (defaultText.IsSet()) {
            Assign(param);
            return;
        }
        Get(param);
        char before[CONSOLE_RESULT_SIZE];
        std::memcpy(before, returnvalue, sizeof before);
        Assign(param);
        char answer[CONSOLE_RESULT_SIZE];
        // The answer may be a refusal instead of the value, so it is set aside while Get writes
        // the value for the comparison, then put back.
        std::memcpy(answer, returnvalue, sizeof answer);
        Get(param);
        if (std::strcmp(before, returnvalue) != 0) defaultText = before;
        std::memcpy(returnvalue, answer, sizeof answer);
    }
    const char* DefaultText() const override { return defaultText; }

  protected:
    // Assigns from the parameter text; the answer goes to returnvalue.
    virtual void Assign(const char* param) = 0;

  private:
    String defaultText;
};

class IntVariable : public Variable {
  public:
    explicit IntVariable(int* v) : v(v) {}
    void Assign(const char* param) override {
        // A text without a number leaves *v alone, so the answer is simply the current value.
        ReadIntText(param, v);
        Get(param);
    }
    void Get(const char*) override { FormatReturnValue("%d", *v); }

  private:
    int* v;
};

// Numbers outside lowest to highest are refused with a message and never clamped; both bounds
// themselves are allowed.
class FloatVariable : public Variable {
  public:
    FloatVariable(float* v, float lowest, float highest, int decimals = 6)
        : v(v), lowest(lowest), highest(highest), decimals(decimals) {}
    void Assign(const char* param) override {
        float f;
        if (ReadFloatText(param, &f, nullptr)) {
            if (!(f >= lowest && f <= highest)) {
                // A lowest of -FLT_MAX means no lower bound, so the message names only the upper
                // one.
                if (lowest == -FLT_MAX)
                    FormatReturnValue("value out of range: at most %g", highest);
                else
                    FormatReturnValue("value out of range: from %g to %g", lowest, highest);
                return;
            }
            *v = f;
        }
        Get(param);
    }
    void Get(const char*) override { FormatReturnValue("%.*f", decimals, *v); }

  private:
    float* v;
    float lowest, highest;
    int decimals; // 6, as "%f", unless the variable is shown rounded
};

class StringVariable : public Variable {
  public:
    explicit StringVariable(String* v) : v(v) {}
    void Assign(const char* param) override {
        // Leading blanks are not part of the value; a blank parameter assigns nothing and only
        // reads the string.
        while (*param == ' ' || *param == '\t' || *param == '\r' || *param == '\n')
            param++;
        // The length is counted after the blanks are skipped, and a text that is too long is
        // refused whole, not cut.
        if (*param && std::strlen(param) >= CONSOLE_STRING_LIMIT) {
            FormatReturnValue("value too long: at most %d characters", CONSOLE_STRING_LIMIT - 1);
            return;
        }
        if (*param) *v = param;
        Get(param);
    }
    void Get(const char*) override {
        const char* text = *v;
        SetReturnValue(text ? text : "");
    }

  private:
    String* v;
};

class Float3Variable : public Variable {
  public:
    Float3Variable(float3* v, ConsoleFloat3Check check) : v(v), check(check) {}
    void Assign(const char* param) override {
        float f[3];
        int k = ReadFloats(param, f, 3);
        // The numbers are merged into a copy, so components not given keep their values and a
        // refusal changes nothing: "7 8" on (1, 2, 3) gives (7, 8, 3).
        float3 want = *v;
        for (int i = 0; i < k; i++)
            want[i] = f[i];
        // The check sees the merged triple and runs only when a number was read; a non-null result
        // is the refusal text.
        if (const char* refused = k && check ? check(want) : nullptr) {
            SetReturnValue(refused);
            return;
        }
        *v = want;
        Get(param);
    }
    void Get(const char*) override { FormatReturnValue("%f %f %f", v->x, v->y, v->z); }

  private:
    float3* v;
    ConsoleFloat3Check check;
};

// The rotation is shown and typed as yaw, pitch and roll, though only the quaternion is stored.
class QuaternionVariable : public Variable {
  public:
    explicit QuaternionVariable(Quaternion* v) : v(v) {}
    void Assign(const char* param) override {
        // Starting from the current angles lets a single number change the yaw alone.
        float angles[3] = {Yaw(*v), Pitch(*v), Roll(*v)};
        float f[3];
        int k = ReadFloats(param, f, 3);
        for (int i = 0; i < k; i++)
            angles[i] = f[i];
        // Skipped when no number was read, so merely asking for the value does not round it
        // through angles and back.
        if (k) *v = YawPitchRoll(angles[0], angles[1], angles[2]);
        Get(param);
    }
    void Get(const char*) override { FormatReturnValue("%f %f %f", Yaw(*v), Pitch(*v), Roll(*v)); }

  private:
    Quaternion* v;
};

} // namespace

ConsoleFunc::ConsoleFunc(const char* n, ConsoleCommand f) {
    Register(n, new CommandHandler(f));
}
ConsoleFunc::ConsoleFunc(const char* n, ConsoleTextCommand f) {
    Register(n, new TextCommandHandler(f));
}
// The handler keeps the pointer, not a copy: the variable must outlive it, and changes the program
// makes show at the next Get.
ConsoleFunc::ConsoleFunc(const char* n, int* v) {
    Register(n, new IntVariable(v));
}
// ReadFloatText passes only finite floats, which all lie in this range, so no number is refused as
// out of range.
ConsoleFunc::ConsoleFunc(const char* n, float* v) {
    Register(n, new FloatVariable(v, -FLT_MAX, FLT_MAX));
}
// The decimals round only the text: at 2 decimals 0.126 shows as 0.13 while *v keeps the number as
// read.
ConsoleFunc::ConsoleFunc(const char* n, float* v, int decimals) {
    Register(n, new FloatVariable(v, -FLT_MAX, FLT_MAX, decimals));
}
ConsoleFunc::ConsoleFunc(const char* n, float* v, float lowest, float highest) {
    Register(n, new FloatVariable(v, lowest, highest));
}
ConsoleFunc::ConsoleFunc(const char* n, String* v) {
    Register(n, new StringVariable(v));
}
ConsoleFunc::ConsoleFunc(const char* n, float3* v, ConsoleFloat3Check check) {
    Register(n, new Float3Variable(v, check));
}
ConsoleFunc::ConsoleFunc(const char* n, Quaternion* v) {
    Register(n, new QuaternionVariable(v));
}

// Gives code outside the unnamed namespace the same reading rules the vector variables use.
int ConsoleReadFloats(const char* text, float* out, int most) {
    return ReadFloats(text, out, most);
}
