// libFuzzer target for the level readers. The first byte picks the reader,
// the rest is the file's text:
//   0  the area file reader alone (ReadAreaFile)
//   1  the BSP ASCII reader (ReadBSPFile)
//   2  the whole AreaLoad: reading, compiling, cells, boundary polygons,
//      brush merges and the saved deletme.bsp
//   3  AreaLoad, and for a level that loads, SaveArea and AreaLoad of what
//      it wrote: the same level must come back (SaveBSP and SaveArea of
//      both alike)
//   4  the brush-map reader alone (ReadMapFile)
//   5  the whole MapLoad, and for a map that loads, the round trip of 3
// After every input the parser's stack must be empty again and the area
// clear; leaks are found by the address sanitizer's leak check.
#include "bsp/area.h"
#include "bsp/areasave.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "bsp/mapfile.h"
#include "bsp/mapload.h"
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

static std::string FileText(const std::string& name) {
    std::string text;
    if (FILE* fp = std::fopen(name.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, fp)) > 0)
            text.append(buffer, n);
        std::fclose(fp);
    }
    return text;
}

static std::string TreeText(const std::string& name) {
    FILE* fp = std::fopen(name.c_str(), "w");
    if (!fp) std::abort();
    WriteBSPFile(fp, area.bsp);
    std::fclose(fp);
    return FileText(name);
}

// The loaded level, saved and loaded again, is the same level.
static void RoundTrip(const std::string& path) {
    const std::string saved = path + ".saved", again = path + ".again", bsp = path + ".bsp";
    if (std::string(SaveArea(saved.c_str())) != "OK") std::abort();
    // Cells of hostile levels can come out of the compile with corners that
    // are no numbers; no reader takes those back.
    const std::string text = FileText(saved);
    const size_t tree = text.find("\narea_tree\n");
    if (tree != std::string::npos && (text.find("nan", tree) != std::string::npos ||
                                      text.find("inf", tree) != std::string::npos))
        return;
    const std::string before = TreeText(bsp);
    if (std::string(AreaLoad(saved.c_str())) != "OK") std::abort();
    if (TreeText(bsp) != before) std::abort();
    if (std::string(SaveArea(again.c_str())) != "OK") std::abort();
    if (FileText(again) != FileText(saved)) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string path = InputPath();
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(data + 1, 1, size - 1, fp);
    std::fclose(fp);

    switch (data[0] % 6) {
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
    case 2:
        AreaLoad(path.c_str());
        area.Clear();
        break;
    case 3:
        if (std::string(AreaLoad(path.c_str())) == "OK") RoundTrip(path);
        area.Clear();
        break;
    case 4: {
        MapFile map;
        ReadMapFile(path.c_str(), map);
        break;
    }
    default:
        if (std::string(MapLoad(path.c_str(), 0)).compare(0, 3, "OK:") == 0) RoundTrip(path);
        area.Clear();
        break;
    }
    if (InputStack.num != 0 || currentfp || CurrentChar) std::abort();
    return 0;
}
