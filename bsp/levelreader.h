// Reading level files (area files and stored BSP trees) through the parser,
// line by line, with what a reader needs to reject bad data: the number of
// the current line and one message naming the file, the line and the fault.
// Numbers are checked where they enter: a field that holds no number, or a
// number that is not finite or out of range, is an error, never a default.
#pragma once

#include "core/math3d.h"

#include <cstdarg>

enum {
    LEVEL_MESSAGE_SIZE = 512,
    // Deepest stored tree that is read; deeper trees are refused, so that
    // neither reading nor the recursive tree walks can run out of stack.
    LEVEL_MAX_TREE_DEPTH = 4000,
};

class BSPNode;
// The savers' answer for a tree deeper than the readers take ("ERROR:
// cannot save <name>: tree deeper than 4000 levels"), or null when it can be
// saved as name.
const char* TooDeepToSave(const BSPNode* tree, const char* name);

// Largest magnitude of a coordinate in a level file; farther points would
// overflow the products of cell cropping and cost weighing.
const float LEVEL_MAX_COORDINATE = 1.0e6f;

class LevelReader {
  public:
    explicit LevelReader(const char* file) : file(file) {}

    const char* file; // name shown in messages
    int line = 0;     // 1-based number of the current line; 0 before the first

    // Reads the next line through the parser (CurrentChar points at it).
    // False at the end of the file, where CurrentChar is null.
    bool NextLine();

    // Numbers at CurrentChar. On success the cursor moves past the number
    // and the blanks after it. On failure the target and the cursor stay,
    // the first failure is recorded with `what` naming the field, and false
    // is returned.
    bool Float(float* out, const char* what, float limit = LEVEL_MAX_COORDINATE);
    // Three floats, named "<what> x", "<what> y" and "<what> z".
    bool Vector(float3* out, const char* what, float limit = LEVEL_MAX_COORDINATE);
    bool Int(int* out, const char* what); // also TRUE (1) and FALSE (0)
    // An integer at CurrentChar, without recording anything when there is
    // none (a list count is optional).
    bool TryInt(int* out);

    // Records "<file> line <n>: <what>" for the current line unless an error
    // is already recorded. FailAt names another line; line 0 names none
    // ("<file>: <what>").
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FailAt(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool Failed() const { return message[0] != 0; }
    const char* Message() const { return message; }

  private:
    void Record(int line, const char* format, va_list args);
    char message[LEVEL_MESSAGE_SIZE] = "";
};
