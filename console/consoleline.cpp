/*
 * Edits one shared buffer, ConsoleLine, a key at a time and runs it on Enter. StartConsoleTyping
 * empties the buffer and restarts the history recall; after that keys edit the line, Tab completes
 * it and recall overwrites it. Enter clears ConsoleTyping, records the line and prints its result
 * under an echo of it.
 */
#include "console/consoleline.h"

#include "console/overlay.h"
#include "console/history.h"
#include "console/zrconsole.h"

#include <cstdio>
#include <cstring>

int ConsoleTyping = 0;
char ConsoleLine[CONSOLE_LINE_SIZE];
static int completionOffset = 0;

void StartConsoleTyping() {
    ConsoleTyping = 1;
    ConsoleLine[0] = 0;
    RestartTypedLineRecall();
}

void ConsoleLineRecall(int step) {
    if (!ConsoleTyping) return;
    const char* line = RecallTypedLine(step);
    if (!line && step < 0) return; // nothing older: the line stays as typed
    std::snprintf(ConsoleLine, sizeof ConsoleLine, "%s", line ? line : "");
}

static void CompleteLine() {
    List<const char*> candidates;
    const char* completed = CompleteCommand(ConsoleLine, candidates);
    std::snprintf(ConsoleLine, sizeof ConsoleLine, "%s", completed);
    // Under the typed line, however many rows it wraps into.
    char typed[CONSOLE_LINE_SIZE + 2];
    std::snprintf(typed, sizeof typed, "> %s", ConsoleLine);
    PrintText(DescribeCommand(ConsoleLine), 0, WrapText(typed, 0, nullptr), 1.0f);
    if (candidates.num > 1) {
        // From 15 candidates on, each Tab starts the list five further and wraps round: of 20,
        // starting at offset 0, it shows 0 to 14, then 5 to 19, then 10 to 19 followed by 0 to 4.
        if (candidates.num < 15) completionOffset = 0;
        float duration = candidates.num > 15 ? 4.0f : 1.0f;
        for (int i = 0; i < 15 && i < candidates.num; i++)
            PrintText(candidates[(i + completionOffset) % candidates.num], 4, 6 + i, duration);
        completionOffset += 5;
    }
}

void ConsoleLineKey(int c) {
    size_t len = std::strlen(ConsoleLine);
    switch (c) {
    case 8:
        if (len) ConsoleLine[len - 1] = 0;
        break;
    case 9:
        CompleteLine();
        break;
    case 10:
    case 13: {
        // Cleared before evaluation, so a command that calls StartConsoleTyping leaves typing on.
        ConsoleTyping = 0;
        char shown[CONSOLE_LINE_SIZE + 2];
        std::snprintf(shown, sizeof shown, "* %s", ConsoleLine);
        int rows = PrintText(shown, 0, 0, 5.0f);
        char line[CONSOLE_LINE_SIZE];
        // Such a command also empties ConsoleLine, so evaluation works on a copy.
        std::memcpy(line, ConsoleLine, sizeof line);
        RecordTypedLine(line);
        PrintText(EvaluateCommand(line), 0, rows, 5.0f); // under the line, wrapped or not
        break;
    }
    default:
        if (len >= CONSOLE_LINE_SIZE - 1) len--; // full: the new character replaces the last
        ConsoleLine[len] = (char)c;
        ConsoleLine[len + 1] = 0;
        break;
    }
}
