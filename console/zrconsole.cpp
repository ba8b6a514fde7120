// The console table, lookup, evaluation of one command line, completion.
#include "console/zrconsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char returnvalue[CONSOLE_RESULT_SIZE];

int HistoryOn = 0;
List<char*> History;

// The history only grows while recording is on; this bound keeps a long
// session from growing it without end (the oldest lines go first).
static const int HISTORY_LIMIT = 4096;

// The entry of the last successful lookup: traces and held keys ask for the
// same name frame after frame. Cleared when that entry goes.
static const ConsoleFunc* cachedEntry = nullptr;

// ---------------------------------------------------------------------------
// Results

void SetReturnValue(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= CONSOLE_RESULT_LIMIT) {
        std::snprintf(returnvalue, sizeof returnvalue, "result too long (%zu characters)", n);
        return;
    }
    if (text != returnvalue) std::memmove(returnvalue, text, n + 1);
}

void FormatReturnValue(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(returnvalue, CONSOLE_RESULT_LIMIT, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------
// The table

static int FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

int ConsoleCompare(const char* a, const char* b) {
    for (;; a++, b++) {
        int ca = FoldCase((unsigned char)*a), cb = FoldCase((unsigned char)*b);
        if (ca != cb || !ca) return ca - cb;
    }
}

bool ConsoleOrder::operator()(const ConsoleFunc* a, const ConsoleFunc* b) const {
    int c = ConsoleCompare(a->name, b->name);
    return c < 0 || (c == 0 && a->order < b->order);
}
bool ConsoleOrder::operator()(const ConsoleFunc* a, const char* name) const {
    return ConsoleCompare(a->name, name) < 0;
}
bool ConsoleOrder::operator()(const char* name, const ConsoleFunc* b) const {
    return ConsoleCompare(name, b->name) < 0;
}

// Made on first use and never freed: static entries of other files register
// before this file's statics are made and leave after they are gone.
static ConsoleTable& Table() {
    static ConsoleTable* table = new ConsoleTable;
    return *table;
}

const ConsoleTable& ConsoleFuncs() {
    return Table();
}

void ConsoleFunc::Register(const char* n, ConsoleHandler* h) {
    static unsigned long registrations = 0;
    handler = h;
    name[0] = 0;
    if (!n || std::strlen(n) >= CONSOLE_NAME_SIZE) {
        std::fprintf(stderr, "console: name too long, not registered: %.79s...\n", n ? n : "");
        return;
    }
    std::strcpy(name, n);
    order = ++registrations;
    Table().insert(this);
    registered = true;
}

ConsoleFunc::~ConsoleFunc() {
    if (registered) {
        // By identity: two entries may share a name, and the one that goes
        // must be this one.
        size_t removed = Table().erase(this);
        ZR_ASSERT(removed==1);
        (void)removed;
        if (cachedEntry == this) cachedEntry = nullptr;
    }
    delete handler;
}

ConsoleHandler* FindConsoleFunc(const char* name) {
    if (!name) return nullptr;
    if (cachedEntry && ConsoleCompare(cachedEntry->name, name) == 0) return cachedEntry->handler;
    // The first of the entries with this name, as a walk from the start
    // would meet it.
    auto it = Table().lower_bound(name);
    if (it == Table().end() || ConsoleCompare((*it)->name, name) != 0) return nullptr;
    cachedEntry = *it;
    return cachedEntry->handler;
}

// Whether name begins with prefix, A-Z folded.
static bool FoldedPrefix(const char* name, const char* prefix) {
    for (; *prefix; name++, prefix++)
        if (FoldCase((unsigned char)*name) != FoldCase((unsigned char)*prefix)) return false;
    return true;
}

int RemoveConsoleFuncsWithPrefix(const char* prefix) {
    ZR_ASSERT(prefix);
    if (!prefix) return 0;
    size_t n = std::strlen(prefix);
    int count = 0;
    // The names that begin with the prefix in any letter case follow one
    // another in the table; of those, the ones that match it exactly go.
    auto it = Table().lower_bound(prefix);
    while (it != Table().end() && FoldedPrefix((*it)->name, prefix)) {
        ConsoleFunc* e = *it++;
        if (std::strncmp(e->name, prefix, n) == 0) {
            delete e; // its destructor takes it out of the table
            count++;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Evaluation

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

static void RecordHistory(const char* line) {
    if (History.num && ConsoleCompare(History[History.num - 1], line) == 0) return;
    if (History.num >= HISTORY_LIMIT) {
        delete[] History[0];
        History.DelIndex(0);
    }
    char* copy = new char[std::strlen(line) + 1];
    std::strcpy(copy, line);
    History.Add(copy);
}

static struct HistoryCleanup {
    ~HistoryCleanup() {
        for (int i = 0; i < History.num; i++)
            delete[] History[i];
        History.SetSize(0);
    }
} historyCleanup;

// Replaces every [command] outside double quotes by its result. False (with
// the reason in returnvalue) when the line cannot be completed.
static bool SubstituteBrackets(char* comstring) {
    int i = 0;
    while (comstring[i]) {
        if (comstring[i] == '"') {
            char* close = std::strchr(comstring + i + 1, '"');
            if (!close) return true; // an open quote runs to the end of the line
            i = (int)(close - comstring) + 1;
            continue;
        }
        if (comstring[i] != '[') {
            i++;
            continue;
        }
        int depth = 1, j = i;
        while (depth) {
            j++;
            if (!comstring[j]) {
                SetReturnValue("missing ']'");
                return false;
            }
            if (comstring[j] == '[') depth++;
            if (comstring[j] == ']') depth--;
        }
        comstring[i] = 0;
        comstring[j] = 0;
        const char* p = comstring + i + 1;
        const char* r = comstring + j + 1;
        EvaluateCommand(p);
        size_t before = (size_t)i, result = std::strlen(returnvalue), after = std::strlen(r);
        if (before + result + after >= CONSOLE_LINE_LIMIT) {
            SetReturnValue("line too long after substitution");
            return false;
        }
        static char rebuilt[CONSOLE_LINE_LIMIT]; // used only between recursions
        std::memcpy(rebuilt, comstring, before);
        std::memcpy(rebuilt + before, returnvalue, result);
        std::memcpy(rebuilt + before + result, r, after + 1);
        std::memcpy(comstring, rebuilt, before + result + after + 1);
        returnvalue[0] = 0;
        i = 1;
    }
    return true;
}

// Splits "name = rest" into the name token and the start of the rest.
// The token ends at a blank, '=' or the end; a tab does not end it.
static const char* SplitNameToken(const char* s, char* token, size_t tokenSize) {
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '=')
        n++;
    size_t kept = n < tokenSize - 1 ? n : tokenSize - 1;
    std::memcpy(token, s, kept);
    token[kept] = 0;
    s += n;
    while (*s == '=' || *s == ' ')
        s++;
    return s;
}

// Brackets and scripts evaluate lines from within a line; each level costs
// a few kilobytes of stack, so the depth is bounded.
static const int EVALUATION_DEPTH_LIMIT = 64;
static int evaluationDepth = 0;

static const char* Evaluate(const char* line);

const char* EvaluateCommand(const char* line) {
    if (evaluationDepth >= EVALUATION_DEPTH_LIMIT) {
        SetReturnValue("commands nested too deeply");
        return returnvalue;
    }
    evaluationDepth++;
    const char* result = Evaluate(line);
    evaluationDepth--;
    return result;
}

static const char* Evaluate(const char* line) {
    if (!line) line = "";
    while (IsBlank(*line))
        line++;
    if (HistoryOn) RecordHistory(line);
    returnvalue[0] = 0;
    if (std::strlen(line) >= CONSOLE_LINE_LIMIT) {
        SetReturnValue("line too long");
        return returnvalue;
    }
    char comstring[CONSOLE_LINE_LIMIT];
    std::strcpy(comstring, line);
    if (comstring[0] == '"') comstring[0] = ' ';
    if (!SubstituteBrackets(comstring)) return returnvalue;

    const char* s = comstring;
    while (IsBlank(*s))
        s++;
    // Names are at most 79 characters; a longer token is kept long enough to
    // be shown in the answer and can never match.
    char token[128];
    const char* rest = SplitNameToken(s, token, sizeof token);
    ConsoleHandler* handler = FindConsoleFunc(token);
    if (!handler) {
        FormatReturnValue("Function %s not found", token);
        return returnvalue;
    }
    char param[CONSOLE_LINE_LIMIT];
    std::strcpy(param, rest);
    size_t n = std::strlen(param);
    while (n && (param[n - 1] == ' ' || param[n - 1] == '\t' || param[n - 1] == '\r' ||
                 param[n - 1] == '\n'))
        param[--n] = 0;
    handler->Set(param);
    ZR_ASSERT(strlen(returnvalue)<1000);
    return returnvalue;
}

const char* DescribeCommand(const char* line) {
    returnvalue[0] = 0;
    if (!line || std::strlen(line) >= CONSOLE_LINE_LIMIT) return returnvalue;
    char token[128];
    const char* rest = SplitNameToken(line, token, sizeof token);
    if (ConsoleHandler* handler = FindConsoleFunc(token)) handler->Get(rest);
    return returnvalue;
}

const char* CompleteCommand(const char* line, List<const char*>& candidates) {
    candidates.SetSize(0);
    returnvalue[0] = 0;
    if (!line) return returnvalue;
    size_t n = std::strlen(line);
    if (n >= CONSOLE_RESULT_LIMIT) {
        // Nothing that long can be completed within the result buffer.
        SetReturnValue("line too long");
        return returnvalue;
    }
    std::memcpy(returnvalue, line, n + 1);
    char* word = std::strrchr(returnvalue, ' ');
    word = word ? word + 1 : returnvalue;
    size_t wordLength = std::strlen(word);
    // Case-sensitive matches are among the names that begin with the word
    // in any letter case, which follow one another in the table.
    for (auto it = Table().lower_bound(word);
         it != Table().end() && FoldedPrefix((*it)->name, word); ++it)
        if (std::strncmp((*it)->name, word, wordLength) == 0) candidates.Add((*it)->name);
    if (candidates.num == 0) return returnvalue;
    size_t room = CONSOLE_RESULT_LIMIT - 2 - (size_t)(word - returnvalue);
    if (candidates.num == 1) {
        if (std::strlen(candidates[0]) >= room) return returnvalue;
        std::strcpy(word, candidates[0]);
        std::strcat(word, " ");
        return returnvalue;
    }
    size_t common = std::strlen(candidates[0]);
    for (int i = 1; i < candidates.num; i++) {
        size_t k = 0;
        while (k < common && candidates[i][k] == candidates[0][k])
            k++;
        common = k;
    }
    if (common >= room) return returnvalue;
    std::memcpy(word, candidates[0], common);
    word[common] = 0;
    return returnvalue;
}
