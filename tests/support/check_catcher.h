// Turns failed checks into exceptions for the length of a scope, so a test
// can state that an operation fails a named check.
#pragma once

#include <stdexcept>
#include <string>

#include "core/zrassert.h"

struct CheckFailed : std::runtime_error {
    explicit CheckFailed(const std::string& expr) : std::runtime_error(expr) {}
};

class CheckCatcher {
  public:
    CheckCatcher();
    ~CheckCatcher();

  private:
    ZrAssertHandler previous;
};

// The expression text of the check that statement fails, or "" if none.
template <class F> std::string FailedCheck(F statement) {
    CheckCatcher catcher;
    try {
        statement();
    } catch (const CheckFailed& e) {
        return e.what();
    }
    return "";
}
