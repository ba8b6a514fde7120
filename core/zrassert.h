// The engine's one check macro. A failed check reports the expression text as
// written and the source path. Checks are compiled in when ZR_CHECKED is 1:
// always in tesselbsp, in the tests of both programs, never in tesselcsg's
// release build. Limits that protect memory are not checks: they are tested
// in every build by the code that owns them.
#pragma once

#ifndef ZR_CHECKED
#define ZR_CHECKED 0
#endif

// Called with the failed expression, the source path and the line. The
// default prints the report on standard error and returns; tests install
// their own to observe a failure.
typedef void (*ZrAssertHandler)(const char* expr, const char* file, int line);
ZrAssertHandler ZrSetAssertHandler(ZrAssertHandler handler);
void ZrAssertFailed(const char* expr, const char* file, int line);

#if ZR_CHECKED
#define ZR_ASSERT(expr) ((expr) ? (void)0 : ZrAssertFailed(#expr, __FILE__, __LINE__))
#else
#define ZR_ASSERT(expr) ((void)0)
#endif
