// Writes the W2 carving workload for a peer library: the holes of the ten
// cutter shapes and the 200 carves, as boolop makes them.
//
//   shape <slot> <corner count>     then one "v x y z" line per corner
//   carve <k> <slot> <size> <x> <y> <z>
//
// A hole is the union of the shape tree's empty cells, convex, so its
// corners are all a peer needs (their convex hull). The stored trees are
// already turned inside out (positions negated), so the corners are taken
// as they are. Numbers are printed with %.9g: floats read back exactly.
#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "bsp/cutters.h"
#include "tests/scenes/carving_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static void EmptyCorners(const BSPNode* n, std::vector<float3>& out) {
    if (!n) return;
    if (!n->isleaf) {
        EmptyCorners(n->under, out);
        EmptyCorners(n->over, out);
        return;
    }
    if (n->isleaf != OVER || !n->cell) return;
    const List<float3>& v = n->cell->vertices;
    for (int i = 0; i < v.num; i++)
        if (std::find(out.begin(), out.end(), v[i]) == out.end()) out.push_back(v[i]);
}

int main() {
    MakeCutterShapes();
    std::printf("# W2 cutter holes (slot, corners) and carves (k, slot, size, point)\n");
    for (int i = 0; i < CUTTER_SHAPES; i++) {
        std::vector<float3> corners;
        EmptyCorners(CutterShape(i), corners);
        std::printf("shape %d %d\n", i, (int)corners.size());
        for (const float3& c : corners)
            std::printf("v %.9g %.9g %.9g\n", c.x, c.y, c.z);
    }
    // boolop steps its slot before it carves, so carve k takes slot k mod 10,
    // and reads its size back from the text it is given.
    for (int k = 1; k <= 200; k++) {
        carving::Carve c = carving::CarveNumber(k);
        float size = std::strtof(std::to_string(c.size).c_str(), nullptr);
        std::printf("carve %d %d %.9g %.9g %.9g %.9g\n", k, k % CUTTER_SHAPES, size, c.point.x,
                    c.point.y, c.point.z);
    }
    return 0;
}
