#include "core/zrassert.h"

#include <cstdio>
#include <cstdlib>

static void DefaultAssertHandler(const char* expr, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: \"%s\", %s line %d\n", expr, file, line);
    std::fflush(stderr);
    std::abort();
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
