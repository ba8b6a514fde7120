#include "programs/shell/programvars.h"

#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "console/zrconsole.h"

#include <unistd.h>

String stringy("test of string in console");
int grabmode = 1;
#if TESSEL_CSG
float3 glclearcolor(0, 0, 0);
#endif

// Changes the working directory; answers the directory the program is in
// afterwards, so a failed change shows as the unchanged directory.
static const char* ChangeDirectory(const char* param) {
    static char buf[256];
    if (*param && chdir(param) != 0) {
        // Reported by the answer: the directory did not change.
    }
    if (!getcwd(buf, 255)) return "cd: the working directory cannot be read";
    return buf;
}

static ConsoleFunc cf_stringy("stringy", &stringy);
static ConsoleFunc cf_grabmode("grabmode", &grabmode);
static ConsoleFunc cf_cd("cd", ChangeDirectory);
#if TESSEL_CSG
static ConsoleFunc cf_glclearcolor("glclearcolor", &glclearcolor);
// The hit queries and the tree intersection read these; the program owns
// their console names.
static ConsoleFunc cf_usebevels("usebevels", &usebevels);
static ConsoleFunc cf_bspmergeallowswap("bspmergeallowswap", &bspmergeallowswap);
#endif
