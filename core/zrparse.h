// The line-oriented parser of the engine's data files (area, BSP, mesh and
// object files) and its stack of open input files.
//
// Every read works on the current line of the top file through one global
// cursor, CurrentChar. A loader pushes its file, reads lines and pops; a
// loader called while another file is open pushes over it and pops back, and
// the outer one continues where its cursor stood.
//
// Bad data never fires a check, in any build. A number that cannot be read
// leaves its target and the cursor as they were; a file that ends inside a
// list ends the list. Each such failure is recorded (ParseErrorCount,
// ParseErrorText) so that a loader can answer a clear result, and the
// readers also return whether they succeeded. Checks are kept for misuse by
// the calling code only (reading with no file open, popping an empty stack).
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"
#include "core/zrstring.h"

#include <cstdio>

enum {
    INPUT_LINE_BUFFER = 2048, // size of a record's line buffer
    INPUT_LINE_READ = 2000,   // one read takes at most INPUT_LINE_READ-1 characters
};

// One open file. The line buffer holds the current line (or a piece of a
// longer one); saved is where CurrentChar stood in it when another file was
// pushed over this one.
struct InputRecord {
    char line[INPUT_LINE_BUFFER];
    char* saved;
    FILE* fp;
    String filename;
    int linenumber; // of the line in the buffer, from 1; 0 before the first read
    bool midline;   // the buffer holds a piece of a line that goes on
};

extern List<InputRecord*> InputStack; // the top is the last element
extern FILE* currentfp;               // file of the top record; null when empty
extern InputRecord* inputline;        // the top record; null when empty
// Points into the top record's line buffer; null before the first line is
// read and after the end of the file.
extern char* CurrentChar;

// Opens name for reading as text; false (and nothing changed) when it cannot
// be opened or is no regular file (a device, a fifo or a folder would never
// end or would block: *notRegular, when given, tells this case). Otherwise
// saves CurrentChar in the record below, makes a record with an empty line
// the top and returns true. CurrentChar is not changed: the caller reads a
// line next.
bool PushInputFile(const char* name, bool* notRegular = nullptr);
// Closes and pops the top file and restores the record below with its saved
// cursor (all null when none remains). Checks "InputStack.num>0" and
// "currentfp"; on an empty stack it does nothing else.
void PopInputFile();
// Reads the next line (at most INPUT_LINE_READ-1 characters, the line feed
// included when it fits; a longer line is continued by the next call) and
// points CurrentChar at it. At the end of the file CurrentChar becomes null
// and null is returned. Checks "currentfp" and "inputline".
char* ReadInputLine();
// ReadInputLine, but the leading blanks of a line do not count towards its
// length: a line indented past what one read takes comes back as one piece
// without them, when the rest fits.
char* ReadInputLineUnindented();

// Advances over blanks and tabs (not line ends); nothing at a null cursor.
char* SkipSpaces();
// Skips spaces and returns the next word (up to a blank, tab, line feed,
// carriage return or the end) without consuming it. The buffer is shared and
// overwritten by the next call; the empty text at a null cursor.
const char* PeekWord();
// PeekWord compared with text, ignoring case.
bool FirstWordEquals(const char* text);
// Skips spaces, the word PeekWord returns, and spaces again.
char* SkipWord();

// Each reads at the cursor as "%f" / "%d" would, advances over what it read
// and skips spaces, and returns true. ReadInt also takes the word TRUE as 1
// and FALSE as 0 (any case). When nothing can be read: the target and the
// cursor are unchanged, the failure is recorded, and the result is false.
// Floats that read as infinity or nan count as not read; integers out of
// range are clamped.
bool ReadFloat(float& out);
bool ReadInt(int& out);
bool ReadFloat3(float3& out); // x, y, z by ReadFloat; stops at the first failure

// Reading failures since the last ClearParseErrors, and the message of the
// first of them ("<file> line <n>: <what>"; the empty text when none).
int ParseErrorCount();
const char* ParseErrorText();
void ClearParseErrors();
// Records a failure of a format's own (a bad index, say) in the same way,
// naming the current file and line.
void ParseError(const char* what);

namespace zrparse_detail {
// ReadList's steps that do not depend on the element type.
bool ReadCount(int* n);
bool CountFitsFile(int n);
void CountedListEnded(int got, int want);
bool FinishOpenList();
} // namespace zrparse_detail

// Reads a list whose introducing word the cursor has just passed, in one of
// two forms:
//   counted: a count n on the same line, then exactly n element lines (no
//            terminator). The list gets num == n (array_size n).
//   open:    nothing after the word, element lines, then a line whose first
//            word is endlist; the cursor is left after endlist.
// read(T&) reads one element from the current line. The list's old
// contents are dropped. Returns true when the list was complete and no read
// inside it failed. A file that ends early keeps the elements read so far;
// a negative count reads nothing. Neither fires a check.
template <class T, class Reader> bool ReadList(List<T>& list, Reader read) {
    int errors = ParseErrorCount();
    int n;
    list.SetSize(0);
    if (zrparse_detail::ReadCount(&n)) {
        if (n < 0) return false;
        // Allocate the whole count only when the file can hold it, so a
        // wrong count cannot ask for more memory than the file could fill.
        if (n > 0 && zrparse_detail::CountFitsFile(n)) list.Allocate(n);
        for (int i = 0; i < n; i++) {
            if (!ReadInputLine()) {
                zrparse_detail::CountedListEnded(i, n);
                return false;
            }
            list.Add(T());
            read(list[list.num - 1]);
        }
        return ParseErrorCount() == errors;
    }
    while (ReadInputLine() && !FirstWordEquals("endlist")) {
        list.Add(T());
        read(list[list.num - 1]);
    }
    return zrparse_detail::FinishOpenList() && ParseErrorCount() == errors;
}
