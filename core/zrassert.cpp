#include "core/zrassert.h"

#include <cstdio>

// A failed check is reported and the program goes on: the code after every
// check carries on safely, and a running program is worth more to its user
// than a report box. A flood of the same report is cut short.
static const int REPORT_LIMIT = 100;
static int reports = 0;

static void DefaultAssertHandler(const char* expr, const char* file, int line) {
    if (reports < REPORT_LIMIT)
        std::fprintf(stderr, "Assertion failed: \"%s\", %s line %d\n", expr, file, line);
    else if (reports == REPORT_LIMIT)
        std::fprintf(stderr, "Assertion failed: further reports are not shown\n");
    reports++;
    std::fflush(stderr);
}

static ZrAssertHandler assertHandler = DefaultAssertHandler;

ZrAssertHandler ZrSetAssertHandler(ZrAssertHandler handler) {
    ZrAssertHandler old = assertHandler;
    assertHandler = handler ? handler : DefaultAssertHandler;
    return old;
}

void ZrAssertFailed(const char* expr, const char* file, int line) {
    assertHandler(expr, file, line);
}
