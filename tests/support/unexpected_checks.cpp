// Linked into every test program: a check that fails where no test expects
// it fails the running test, at the line of the check.
#include "core/zrassert.h"

#include <gtest/gtest.h>

namespace {

void FailTheTest(const char* expr, const char* file, int line) {
    ADD_FAILURE_AT(file, line) << "check failed: " << expr;
}

const struct InstallHandler {
    InstallHandler() { ZrSetAssertHandler(FailTheTest); }
} installHandler;

} // namespace
