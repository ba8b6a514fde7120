/*
 * Implements the owning text value and the text scanners that its conversions build on.
 * Construction and copy assignment go through CopyText, and the numeric constructors through
 * Format, so each String ends up with a heap block of its own that its destructor releases. The
 * conversions pass through ScanInt and ScanFloat, which write their outputs only on success; this
 * is what lets the ParseInto forms keep old values. The word functions at the end move pointers
 * within the buffer and copy a word out before they change the String it came from.
 */
#include "core/zrstring.h"

// Checks report their expression text as written, so clang-format is kept
// off those lines.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

char* CopyText(const char* text, size_t length) {
    char* b = new char[length + 1];
    std::memcpy(b, text, length);
    b[length] = 0;
    return b;
}

char* CopyText(const char* text) {
    return text ? CopyText(text, std::strlen(text)) : nullptr;
}

// Up to three floats separated by white space, as "%f %f %f" reads them.
int ScanFloats(const char* text, float* out, int most) {
    // text serves as both input and end pointer: each success moves it past the number just read,
    // and a failure leaves it alone and ends the loop.
    int k = 0;
    while (k < most && ScanFloat(text, &out[k], &text))
        k++;
    return k;
}

// What a failed index check hands back instead of a character of buf.
char scratch;

} // namespace

// ------------------------------------------------------------ scanners

bool ScanInt(const char* text, int* out, const char** end) {
    if (!text) return false;
    char* e;
    errno = 0;
    long v = std::strtol(text, &e, 10);
    if (e == text) return false;
    // Where long is wider than int, strtol can return a value int cannot hold, so "3000000000"
    // becomes 2147483647 here. Where the two are equally wide, strtol has already clamped.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = (int)v;
    if (end) *end = e;
    return true;
}

bool ScanFloat(const char* text, float* out, const char** end) {
    if (!text) return false;
    char* e;
    float v = std::strtof(text, &e);
    // A number too large for float, such as "1e50", comes back from strtof as infinity and is
    // refused here, before out or end is written.
    if (e == text || !std::isfinite(v)) return false;
    *out = v;
    if (end) *end = e;
    return true;
}

// ---------------------------------------------------------- construction

String::String(const String& s) : buf(CopyText(s.buf)) {}
String::String(const char* text) : buf(CopyText(text)) {}
String::String(const char* text, int length) : buf(CopyText(text, length > 0 ? length : 0)) {}
// buf is already null from its member initializer when the body runs, so the release inside Format
// has nothing to free.
String::String(int v) {
    Format("%d", v);
}
String::String(float v) {
    Format("%f", v);
}
String::String(const float3& v) {
    Format("%f %f %f", v.x, v.y, v.z);
}
String::String(const Quaternion& q) {
    Format("%f %f %f", Yaw(q), Pitch(q), Roll(q));
}

String::~String() {
    delete[] buf;
    buf = nullptr;
}

String& String::operator=(const String& s) {
    // Without this test, self-assignment would free the very text about to be copied.
    if (this == &s) return *this;
    delete[] buf;
    buf = CopyText(s.buf);
    return *this;
}

String& String::operator=(String&& s) noexcept {
    if (this == &s) return *this;
    delete[] buf;
    buf = s.buf;
    s.buf = nullptr;
    return *this;
}

String& String::operator=(const char* text) {
    char* b = CopyText(text); // before the release: text may point into buf
    delete[] buf;
    buf = b;
    return *this;
}

char& String::operator[](int i) {
    ZR_ASSERT(buf);
    // The assignment clears scratch on every failed check, so a character written through an
    // earlier bad index is not read back.
    if (!buf) return scratch = 0;
    // clang-format off
    ZR_ASSERT(i>=0 && i<= (int)strlen(buf));
    // clang-format on
    if (i < 0 || i > (int)std::strlen(buf)) return scratch = 0;
    return buf[i];
}

const char& String::operator[](int i) const {
    return const_cast<String&>(*this)[i];
}

String& String::operator+=(const char* text) {
    if (!text) return *this;
    if (!buf) return *this = text;
    size_t a = std::strlen(buf), b = std::strlen(text);
    // The joined text is complete before the old block is released, so text may point into buf.
    // Appending "ab" to itself allocates 5 characters and gives "abab".
    char* n = new char[a + b + 1];
    std::memcpy(n, buf, a);
    std::memcpy(n + a, text, b + 1);
    delete[] buf;
    buf = n;
    return *this;
}

String& String::operator+=(const String& s) {
    return *this += s.buf;
}

String operator+(const String& a, const String& b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const String& a, const char* b) {
    String r(a);
    r += b;
    return r;
}
String operator+(const char* a, const String& b) {
    String r(a);
    r += b;
    return r;
}

int StringCompare(const char* a, const char* b) {
    return std::strcmp(a ? a : "", b ? b : "");
}

void String::Format(const char* format, ...) {
    // Scratch from 128 characters, doubling until the output fits. The old
    // text goes only at the end, so the arguments may refer to it.
    int size = 128;
    char* scratchbuf = nullptr;
    for (;;) {
        scratchbuf = new (std::nothrow) char[size];
        if (!scratchbuf) break;
        // vsnprintf consumes the argument list, so each round has to start it afresh.
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(scratchbuf, size, format, args);
        va_end(args);
        if (n < 0) { // an encoding error: keep what was written
            scratchbuf[size - 1] = 0;
            break;
        }
        // n excludes the terminating zero, so n equal to size is already too long. A 300-character
        // result takes rounds of 128, 256 and 512.
        if (n < size) break;
        delete[] scratchbuf;
        size *= 2;
    }
    delete[] buf;
    buf = scratchbuf ? CopyText(scratchbuf) : nullptr;
    delete[] scratchbuf;
    ZR_ASSERT(buf);
    if (!buf) std::abort(); // out of memory is fatal in every build
}

// ---------------------------------------------------------- conversions

int String::AsInt() const {
    int v = 0;
    ParseInto(v);
    return v;
}

float String::AsFloat() const {
    float v = 0.0f;
    ParseInto(v);
    return v;
}

float3 String::AsFloat3() const {
    float3 v;
    ParseInto(v);
    return v;
}

Quaternion String::AsQuaternion() const {
    Quaternion q;
    ParseInto(q);
    return q;
}

void String::ParseInto(int& v) const {
    ScanInt(buf, &v, nullptr);
}

void String::ParseInto(float& v) const {
    ScanFloat(buf, &v, nullptr);
}

void String::ParseInto(float3& v) const {
    float f[3];
    int k = ScanFloats(buf, f, 3);
    for (int i = 0; i < k; i++)
        v[i] = f[i];
}

void String::ParseInto(Quaternion& q) const {
    float f[3];
    int k = ScanFloats(buf, f, 3);
    // With nothing read, q must not go through the angles and back, which could alter it by
    // rounding.
    if (!k) return;
    // Starting from the current angles lets a short text change only the leading ones: "90" sets
    // yaw and keeps pitch and roll.
    float angles[3] = {Yaw(q), Pitch(q), Roll(q)};
    for (int i = 0; i < k; i++)
        angles[i] = f[i];
    q = YawPitchRoll(angles[0], angles[1], angles[2]);
}

// ------------------------------------------------ character sets and words

bool IsOneOf(char c, const char* set) {
    for (; *set; set++)
        if (*set == c) return true;
    return false;
}

const char* SkipChars(const char* text, const char* set) {
    while (*text && IsOneOf(*text, set))
        text++;
    return text;
}

char* SkipChars(char* text, const char* set) {
    return const_cast<char*>(SkipChars(static_cast<const char*>(text), set));
}

void TrimLeading(String& s, const char* set) {
    // The argument points into s itself, which works because assigning from a character pointer
    // copies before it releases.
    if (s.buf) s = SkipChars(s.buf, set);
}

String PopFirstWord(String& s, const char* delimiters) {
    if (!s.buf) return String("");
    const char* start = SkipChars(s.buf, delimiters);
    const char* end = start;
    while (*end && !IsOneOf(*end, delimiters))
        end++;
    // Must precede the assignment to s, which frees the buffer start and end point into. With a
    // blank as delimiter, " set x 1" returns "set" and leaves "x 1".
    String word(start, (int)(end - start));
    s = SkipChars(end, delimiters);
    return word;
}

String PopLastWord(String& line) {
    if (!line.buf) return String("");
    char* s = line.buf + std::strlen(line.buf);
    // clang-format off
    ZR_ASSERT(! *s);
    // clang-format on
    char* begin = line.buf;
    while (s > begin && IsOneOf(s[-1], " \t"))
        s--;
    char* wordend = s;
    while (s > begin && !IsOneOf(s[-1], " \t\n\r"))
        s--;
    // Copied before the cut, because when the word starts the line the terminating zero lands on
    // its first character. "load a  b " returns "b" and leaves "load a".
    String word(s, (int)(wordend - s));
    while (s > begin && IsOneOf(s[-1], " \t"))
        s--;
    *s = 0;
    return word;
}
