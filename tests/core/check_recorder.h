// Records failed checks without stopping, for the length of a scope, so a
// test can state both which check a misuse fails and that the code then
// carries on safely (the unchecked build's path). Use FailedCheck from
// tests/support/check_catcher.h instead where the code does not survive
// the misuse.
#pragma once

#include <string>
#include <vector>

#include "core/zrassert.h"

// Check tests state what the checked build reports; a build with the checks
// off (tesselcsg's release engine) skips them.
// What a recorder should hold after a misuse that the code survives: the
// given checks in a checked build, none in an unchecked one.
inline std::vector<std::string> WhenChecked(std::vector<std::string> checks) {
    return ZR_CHECKED ? checks : std::vector<std::string>();
}

#define SKIP_UNLESS_CHECKED()                                                                      \
    if (!ZR_CHECKED) GTEST_SKIP() << "checks are off in this build"

class CheckRecorder {
  public:
    CheckRecorder() : previous(ZrSetAssertHandler(Record)) {
        Failed().clear();
        Files().clear();
    }
    ~CheckRecorder() { ZrSetAssertHandler(previous); }
    CheckRecorder(const CheckRecorder&) = delete;
    CheckRecorder& operator=(const CheckRecorder&) = delete;

    // The expression texts of the checks failed so far, in order.
    static std::vector<std::string>& Failed() {
        static std::vector<std::string> failed;
        return failed;
    }

    // The source paths they reported, in the same order.
    static std::vector<std::string>& Files() {
        static std::vector<std::string> files;
        return files;
    }

  private:
    static void Record(const char* expr, const char* file, int) {
        Failed().push_back(expr);
        Files().push_back(file);
    }
    ZrAssertHandler previous;
};
