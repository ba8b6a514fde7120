// libFuzzer target for the level readers. The first byte picks the reader,
// the rest is the file's text:
//   0  the area file reader alone (ReadAreaFile)
//   1  the BSP ASCII reader (ReadBSPFile)
//   2  the whole AreaLoad: reading, compiling, cells, boundary polygons,
//      brush merges and the saved deletme.bsp
//   3  AreaLoad, and for a level that loads, SaveArea and AreaLoad of what
//      it wrote: the same level must come back (SaveBSP and SaveArea of
//      both alike), and what was saved holds no corner that is no number
//   4  the brush-map reader alone (ReadMapFile)
//   5  the whole MapLoad, and for a map that loads, the round trip of 3
//   6  the carve path (tesselcsg; tesselbsp, which has no carving, takes it
//      as 3): byte 1 gives the number of carves (up to 15), then four bytes
//      a carve, the see-point as fractions of the level's box and the size;
//      the file's text follows. AreaLoad, the carves as boolop makes them,
//      then the round trip of 3
// After every input the parser's stack must be empty again and the area
// clear; leaks are found by the address sanitizer's leak check.
#include "bsp/area.h"
#include "bsp/areasave.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "bsp/cutters.h"
#include "bsp/mapfile.h"
#include "bsp/mapload.h"
#include "core/zrparse.h"
#include "geometry/polyhedron.h"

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
    const std::string before = TreeText(bsp);
    if (std::string(AreaLoad(saved.c_str())) != "OK") std::abort();
    if (TreeText(bsp) != before) std::abort();
    if (std::string(SaveArea(again.c_str())) != "OK") std::abort();
    if (FileText(again) != FileText(saved)) std::abort();
}

#if TESSEL_CSG
// What boolop does with a shape, the shape chosen here rather than by the
// command's rotation, so that an input carves alike whatever ran before it.
static void Carve(int slot, const float3& at, float size) {
    if (!CutterShape(0)) MakeCutterShapes();
    BSPNode* t = BSPCopy(CutterShape(slot));
    BSPScale(t, size);
    BSPTranslate(t, at);
    area.bsp = BSPIntersect(t, area.bsp);
    BSPTreeChanged();
}

// The carves the input's leading bytes describe, into the loaded level.
static void Carves(const uint8_t* carves, int n) {
    const float3 lo = BoundsMin(area.shell->vertices), hi = BoundsMax(area.shell->vertices);
    for (int i = 0; i < n; i++) {
        const uint8_t* c = carves + 4 * i;
        const float3 at(lo.x + (hi.x - lo.x) * (c[0] / 255.0f),
                        lo.y + (hi.y - lo.y) * (c[1] / 255.0f),
                        lo.z + (hi.z - lo.z) * (c[2] / 255.0f));
        Carve((i + 1) % CUTTER_SHAPES, at, 0.05f + c[3] * (2.5f / 255.0f));
    }
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 7;
    // The carve mode's carves come before the file's text.
    int carves = 0;
    if (mode == 6) {
        carves = size > 1 ? data[1] % 16 : 0;
        if (size < 2 + 4 * (size_t)carves) return 0;
    }
    const size_t skip = mode == 6 ? 2 + 4 * carves : 1;
    const std::string path = InputPath();
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) std::abort();
    std::fwrite(data + skip, 1, size - skip, fp);
    std::fclose(fp);

    switch (mode) {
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
    case 6:
        if (std::string(AreaLoad(path.c_str())) == "OK") {
#if TESSEL_CSG
            Carves(data + 2, carves);
#endif
            RoundTrip(path);
        }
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
