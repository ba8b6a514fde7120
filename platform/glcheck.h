// GL_CHECK(call): in checked builds, runs a GL call and reports any GL error
// it left, with the call's text and source position, on standard error. GL
// errors are reported, not asserted: a driver's complaint is not a broken
// invariant of ours. Unchecked builds run the bare call.
#pragma once

#include "core/zrassert.h"

void ReportGLError(const char* call, const char* file, int line);

#if ZR_CHECKED
#define GL_CHECK(call)                                                                             \
    do {                                                                                           \
        call;                                                                                      \
        ReportGLError(#call, __FILE__, __LINE__);                                                  \
    } while (0)
#else
#define GL_CHECK(call) call
#endif
