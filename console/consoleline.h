// The typed console line. While ConsoleTyping is set every typed character
// goes to ConsoleLineKey instead of the key bindings.
#pragma once

enum {
    CONSOLE_LINE_SIZE = 502, // the typed line holds at most 501 characters
};

extern int ConsoleTyping;                   // the user is typing a console line
extern char ConsoleLine[CONSOLE_LINE_SIZE]; // the line being (or last) typed

// Starts typing with an empty line (Enter or the backquote key).
void StartConsoleTyping();
// One typed character while ConsoleTyping is set: 8 backspace, 9 completion,
// 10 or 13 evaluates the line, anything else is appended.
void ConsoleLineKey(int c);
// Up (-1) and down (+1) while typing: the line becomes an older or newer
// typed line (console/history.h); down past the newest empties it.
void ConsoleLineRecall(int step);
