// Typed console lines and their file in the XDG state folder.
#include "console/history.h"

#include "console/consoleline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// Keeps typed lines in memory and mirrors them in a text file, one entry per line. Recording and
// recalling both go through Load first, which reads the file once and leaves recall just past the
// newest line. A new line joins the end of the list and is appended to the file; the list is
// trimmed at once, the file only by a later run's Load. When the file cannot be used, the list
// still works for the current run.
static std::vector<std::string> typedLines; // oldest first
static bool loaded = false;
static size_t recall = 0; // typedLines.size(): past the newest

std::string TypedHistoryPath() {
    // The XDG rules: a relative XDG_STATE_HOME is ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return "";
        base = std::string(home) + "/.local/state";
    }
    return base + "/tessel/history";
}

// Creates every missing folder on the way to the file.
static bool MakeFoldersFor(const std::string& file) {
    // Starting at 1 passes over the root slash, and parents come before children: /a/b/history
    // makes /a, then /a/b.
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        std::string folder = file.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

static void Complain(const std::string& path, const char* what) {
    static bool told = false; // once a run is enough
    if (told) return;
    told = true;
    std::fprintf(stderr, "console history: cannot %s %s (%s)\n", what, path.c_str(),
                 std::strerror(errno));
}

static void Rewrite(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        Complain(path, "write");
        return;
    }
    for (const std::string& l : typedLines)
        std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
}

static void Load() {
    if (loaded) return;
    // Set before the read, so a missing file is not tried again at every call.
    loaded = true;
    std::string path = TypedHistoryPath();
    if (path.empty()) return;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return; // no history yet
    std::vector<std::string> lines;
    char buf[CONSOLE_LINE_SIZE + 2];
    while (std::fgets(buf, sizeof buf, f)) {
        size_t n = std::strlen(buf);
        bool whole = n && buf[n - 1] == '\n';
        while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
            buf[--n] = 0;
        if (!whole) { // longer than a console line: not typed here, skipped
            int c;
            while ((c = std::getc(f)) != EOF && c != '\n') {
            }
            // A shorter piece without a line end is the file's last line and is still kept.
            if (n >= CONSOLE_LINE_SIZE - 1) continue;
        }
        if (n) lines.push_back(buf);
    }
    std::fclose(f);
    // Of 700 lines the oldest 200 are dropped here, but the file is rewritten only once it holds
    // more than 1000.
    size_t keep = lines.size() > TYPED_HISTORY_KEEP ? lines.size() - TYPED_HISTORY_KEEP : 0;
    typedLines.assign(lines.begin() + (long)keep, lines.end());
    if (lines.size() > 2 * TYPED_HISTORY_KEEP) Rewrite(path);
    recall = typedLines.size();
}

void RecordTypedLine(const char* line) {
    Load();
    recall = typedLines.size();
    if (!line || !*line || (!typedLines.empty() && typedLines.back() == line)) return;
    typedLines.push_back(line);
    if (typedLines.size() > TYPED_HISTORY_KEEP) typedLines.erase(typedLines.begin());
    recall = typedLines.size();
    std::string path = TypedHistoryPath();
    if (path.empty()) return;
    if (!MakeFoldersFor(path)) {
        Complain(path, "make the folder of");
        return;
    }
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        Complain(path, "write");
        return;
    }
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
}

void RestartTypedLineRecall() {
    Load();
    recall = typedLines.size();
}

// Only the sign of step counts. With three lines recall starts at 3: -1 moves to 2, the newest,
// and further steps back stop at 0; +1 from 2 gives 3 and null. The pointer belongs to typedLines
// and lasts only until that list changes.
const char* RecallTypedLine(int step) {
    Load();
    if (typedLines.empty()) return nullptr;
    if (step < 0 && recall > 0) recall--;
    if (step > 0 && recall < typedLines.size()) recall++;
    return recall < typedLines.size() ? typedLines[recall].c_str() : nullptr;
}
