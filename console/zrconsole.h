// The console: one flat, case-insensitive namespace of commands and exported
// variables, evaluated from command lines with bracket substitution. Every
// result is text in the shared buffer `returnvalue`.
#pragma once

#include "core/zrlist.h"

class String;
struct float3;
struct Quaternion;

enum {
    CONSOLE_NAME_SIZE = 80,      // a name holds at most 79 characters
    CONSOLE_TABLE_SIZE = 16384,  // entries in ConsoleFuncs
    CONSOLE_RESULT_SIZE = 1024,  // size of returnvalue
    CONSOLE_RESULT_LIMIT = 1000, // a result is shorter than this
    CONSOLE_LINE_LIMIT = 2000,   // a command line is shorter than this
    CONSOLE_STRING_LIMIT = 63,   // a String variable's value is shorter than this
    SCRIPT_LINE_LIMIT = 199,     // characters of a script line (dofile), its line end not counted
};

// What stands behind a name. Set runs the command or assigns the variable
// from the parameter text; Get writes the current value (empty for commands).
// Both leave their result in returnvalue.
class ConsoleHandler {
  public:
    virtual ~ConsoleHandler() {}
    virtual void Set(const char* /*param*/) {}
    virtual void Get(const char* /*param*/) {}
    // A variable's value, as text, from before the console first changed it;
    // null for commands and for variables the console never changed.
    virtual const char* DefaultText() const { return nullptr; }
};

typedef void (*ConsoleCommand)();
// A text command may return its own static buffer, returnvalue or its
// argument: the text is copied into returnvalue at once. Null means empty.
typedef const char* (*ConsoleTextCommand)(const char* param);
// Refuses a value a float3 variable is about to take: the answer why, or
// null to take it.
typedef const char* (*ConsoleFloat3Check)(const float3& value);

// One table entry; it owns its handler. Static entries register the
// system's names before main runs; run-time objects create entries on the
// heap as "name.member" and drop them with RemoveConsoleFuncsWithPrefix.
class ConsoleFunc {
  public:
    char name[CONSOLE_NAME_SIZE];
    ConsoleHandler* handler;

    ConsoleFunc(const char* name, ConsoleCommand f);
    ConsoleFunc(const char* name, ConsoleTextCommand f);
    ConsoleFunc(const char* name, int* v);
    ConsoleFunc(const char* name, float* v);
    // A float answered with that many decimals (the others answer as "%f").
    ConsoleFunc(const char* name, float* v, int decimals);
    // A float that takes only values from lowest to highest; others are
    // refused with "value out of range: from <lowest> to <highest>" (or "at
    // most <highest>" when lowest is -FLT_MAX).
    ConsoleFunc(const char* name, float* v, float lowest, float highest);
    ConsoleFunc(const char* name, String* v);
    ConsoleFunc(const char* name, float3* v, ConsoleFloat3Check check = nullptr);
    ConsoleFunc(const char* name, Quaternion* v);
    ~ConsoleFunc();
    ConsoleFunc(const ConsoleFunc&) = delete;
    ConsoleFunc& operator=(const ConsoleFunc&) = delete;

    bool Registered() const { return registered; }

  private:
    bool registered = false; // false when the table was full or the name too long
    void Register(const char* name, ConsoleHandler* h);
};

// The table, sorted by name with A-Z folded to lower case, then by bytes.
extern ConsoleFunc* ConsoleFuncs[CONSOLE_TABLE_SIZE];
extern int ConsoleFuncs_num;
extern char returnvalue[CONSOLE_RESULT_SIZE];

ConsoleHandler* FindConsoleFunc(const char* name);
int RemoveConsoleFuncsWithPrefix(const char* prefix);
const char* EvaluateCommand(const char* line);
const char* DescribeCommand(const char* line);
// Completes the last word of line; candidates receives the matching names
// (pointers into the table, valid while those entries live).
const char* CompleteCommand(const char* line, List<const char*>& candidates);

// Writes a result into returnvalue, cut to fit the result limit.
void SetReturnValue(const char* text);
void FormatReturnValue(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Case-insensitive comparison in the table's order ("_" before letters).
int ConsoleCompare(const char* a, const char* b);

// The command history (HistoryOn / HistoryOff).
extern int HistoryOn;
extern List<char*> History;

// Reads up to `most` numbers from the start of text, one after another, as
// the console's variables read them; returns how many were read.
int ConsoleReadFloats(const char* text, float* out, int most);
