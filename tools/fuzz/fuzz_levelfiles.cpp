// libFuzzer target for the level readers. The first byte picks the reader,
// the rest is the file's text:
//   0  the area file reader alone (ReadAreaFile)
//   1  the BSP ASCII reader (ReadBSPFile)
//   2  the whole AreaLoad: reading, compiling, cells, boundary polygons,
//      brush merges and the saved deletme.bsp
// After every input the parser's stack must be empty again and the area
// clear; leaks are found by the address sanitizer's leak check.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "core/zrparse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string InputPath() {
    static std::string path;
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-level-" + std::to_string(getpid());
    }
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string path = InputPath();
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(data + 1, 1, size - 1, fp);
    std::fclose(fp);

    switch (data[0] % 3) {
    case 0: {
        Area a;
        ReadAreaFile(path.c_str(), a);
        a.Clear();
        break;
    }
    case 1: {
        BSPNode* root = nullptr;
        char message[512];
        ReadBSPFile(path.c_str(), &root, message, sizeof message);
        delete root;
        break;
    }
    default:
        AreaLoad(path.c_str());
        area.Clear();
        break;
    }
    if (InputStack.num != 0 || currentfp || CurrentChar) std::abort();
    return 0;
}
