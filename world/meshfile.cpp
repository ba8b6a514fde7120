/*
 * Reads each keyword block of a text mesh file in turn and builds a polyhedron from the last,
 * handing failures back as text.
 */
#include "world/meshfile.h"

#include "bsp/area.h"
#include "bsp/levelreader.h"
#include "core/zrparse.h"
#include "geometry/polyhedron.h"

#include <cstdio>
#include <cstring>

Polyhedron* ReadMeshFile(const char* file, const char* keyword, bool* opened, bool* found,
                         char* message) {
    message[0] = 0;
    *found = false;
    bool notRegular;
    *opened = PushInputFile(file, &notRegular);
    if (notRegular) {
        // It is there, but reading it would never end or would block.
        *opened = true;
        std::snprintf(message, MESHFILE_MESSAGE_SIZE, "%.400s is not a regular file", file);
    }
    if (!*opened || notRegular) return nullptr;
    LevelReader r(file);
    PolyBlock last;
    while (!r.Failed() && r.NextLine()) {
        if (!FirstWordEquals(keyword)) continue;
        PolyBlock b;
        if (!ReadPolyBlock(r, b) || !CheckPolyBlock(r, b, "the mesh")) break;
        last = std::move(b);
        *found = true;
    }
    // The end of input and a bad block both lead here, so the push is undone before the returns
    // below.
    PopInputFile();
    // One bad block spoils the whole read: after a good first and a bad second, *found is true but
    // the result null.
    if (r.Failed()) {
        std::snprintf(message, MESHFILE_MESSAGE_SIZE, "%s", r.Message());
        return nullptr;
    }
    if (!*found) return nullptr;
    return MakeBlockPolyhedron(last, false);
}
