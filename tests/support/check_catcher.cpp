/*
 * The constructor installs a throwing handler and keeps the returned one for the destructor.
 */
#include "tests/support/check_catcher.h"

static void ThrowingHandler(const char* expr, const char*, int) {
    throw CheckFailed(expr);
}

CheckCatcher::CheckCatcher() : previous(ZrSetAssertHandler(ThrowingHandler)) {}
CheckCatcher::~CheckCatcher() {
    ZrSetAssertHandler(previous);
}
