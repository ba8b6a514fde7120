// String: the engine's owning text value, and the console's text forms of
// numbers, vectors and orientations.
//
// The one field buf points at a private heap copy of a zero-terminated text,
// or is null for a String that was never given a value ("unset"). Unset and
// the empty text are different states, except in comparisons, where an
// unset String compares as the empty text. Every assignment allocates a
// block of exactly the text's length plus one.
#pragma once

#include "core/math3d.h"

class String {
  public:
    char* buf = nullptr;

    String() = default;
    String(const String& s);
    String(String&& s) noexcept : buf(s.buf) { s.buf = nullptr; }
    String(const char* text);             // null gives an unset String
    String(const char* text, int length); // the first length characters of text
    explicit String(int v);               // "%d"
    explicit String(float v);             // "%f"
    explicit String(const float3& v);     // "%f %f %f"
    explicit String(const Quaternion& q); // "%f %f %f" of Yaw, Pitch, Roll (degrees)
    ~String();

    // Releases the old text, then copies (an unset source unsets this one).
    String& operator=(const String& s);
    String& operator=(String&& s) noexcept;
    // Copies the new text before releasing the old one, so text may point
    // into this String's own buffer. Null unsets the String.
    String& operator=(const char* text);

    // buf unchanged: null for an unset String.
    operator const char*() const { return buf; }
    bool IsSet() const { return buf != nullptr; }

    // Checks "buf" and "i>=0 && i<= (int)strlen(buf)" (the terminating zero
    // may be indexed). A failed check yields a scratch zero character.
    char& operator[](int i);
    const char& operator[](int i) const;

    // Appending an unset String (or a null text) changes nothing; appending
    // to an unset String copies the other.
    String& operator+=(const String& s);
    String& operator+=(const char* text);

    // printf into this String. Fatal check "buf" when memory runs out.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // The console's readings of the text. An unset String or a text with no
    // number gives 0 / the zero vector / the identity. Numbers are read as
    // "%d" and "%f" would (leading white space skipped), but an integer out
    // of range is clamped and a float that reads as infinity or nan counts
    // as not read.
    int AsInt() const;
    float AsFloat() const;
    float3 AsFloat3() const;         // components that cannot be read stay 0
    Quaternion AsQuaternion() const; // YawPitchRoll of up to three angles

    // As the readings above, but write only what was read into v and leave
    // the rest unchanged; nothing at all for an unset String. The Quaternion
    // form overwrites its current yaw, pitch and roll by the numbers read
    // (in that order) and rebuilds it when at least one was read.
    void ParseInto(int& v) const;
    void ParseInto(float& v) const;
    void ParseInto(float3& v) const;
    void ParseInto(Quaternion& v) const;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

// Byte-wise, case-sensitive three-way compare (strcmp); a null text (an
// unset String) compares as the empty text.
int StringCompare(const char* a, const char* b);

#define ZR_STRING_COMPARISON(op)                                                                   \
    inline bool operator op(const String& a, const String& b) {                                    \
        return StringCompare(a, b) op 0;                                                           \
    }                                                                                              \
    inline bool operator op(const String& a, const char* b) {                                      \
        return StringCompare(a, b) op 0;                                                           \
    }                                                                                              \
    inline bool operator op(const char* a, const String& b) {                                      \
        return StringCompare(a, b) op 0;                                                           \
    }
ZR_STRING_COMPARISON(==)
ZR_STRING_COMPARISON(!=)
ZR_STRING_COMPARISON(<)
ZR_STRING_COMPARISON(>)
ZR_STRING_COMPARISON(<=)
ZR_STRING_COMPARISON(>=)
#undef ZR_STRING_COMPARISON

// ------------------------------------------------ number scanners
// Shared with the parser. Each reads one number at text the way
// "%d" / "%f" would, skipping leading white space; on success stores it,
// sets *end (when not null) just past it and returns true; otherwise
// returns false and touches nothing. Integers out of range are clamped;
// floats reading as infinity or nan are refused.
bool ScanInt(const char* text, int* out, const char** end);
bool ScanFloat(const char* text, float* out, const char** end);

// ------------------------------------------------ character sets and words

// True when c occurs in set (the terminating zero is not part of a set).
bool IsOneOf(char c, const char* set);
// The first position in text whose character is not in set (the end when
// all are).
const char* SkipChars(const char* text, const char* set);
char* SkipChars(char* text, const char* set);
// Drops the leading characters from set; nothing for an unset String.
void TrimLeading(String& s, const char* set);
// Skips leading delimiters and returns the following run up to the next
// delimiter or the end (the empty text when there is none); s becomes what
// follows the word, with delimiters skipped again. An unset s stays unset.
String PopFirstWord(String& s, const char* delimiters);
// Walks back from the end over blanks and tabs, takes the word before them
// (back to a blank, tab, line feed or carriage return), skips blanks and
// tabs once more and cuts s there, in place. Returns the word (the empty
// text when there is none, or when s is unset).
String PopLastWord(String& s);
