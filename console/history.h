// The lines typed on the console line, kept across runs in a file of the
// XDG state folder: $XDG_STATE_HOME/tessel/history, or
// ~/.local/state/tessel/history. The file is read on first use and written
// again, whole, after every typed line, with the newest TYPED_HISTORY_KEEP
// lines; a file that cannot be written is said once on standard error.
// Scripts, bindings and --exec lines are not typed lines and are not kept
// here (HistoryOn records those).
#pragma once

#include <string>

enum {
    TYPED_HISTORY_KEEP = 500, // lines kept
};

// Adds a typed line (empty lines and a repeat of the newest are not kept).
void RecordTypedLine(const char* line);
// Starts recalling from the newest line again (when typing starts).
void RestartTypedLineRecall();
// step -1: the next older line; +1: the next newer one, null past the
// newest. Null when there is nothing to recall.
const char* RecallTypedLine(int step);
// The history file's path; empty when neither XDG_STATE_HOME nor HOME
// gives a usable folder.
std::string TypedHistoryPath();
