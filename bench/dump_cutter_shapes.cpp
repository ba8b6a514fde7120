// Writes the W2 carving workload for a peer library: the holes of the ten
// cutter shapes and the 200 carves, as boolop makes them.
//
//   shape <slot> <corner count> <plane count>
//   v x y z                         one line per corner
//   p nx ny nz offset               one line per plane: the hole is where
//                                   dot((nx, ny, nz), point) >= offset for all
//   carve <k> <slot> <size> <x> <y> <z>
//
// A hole is the shape tree's one empty leaf: the half-spaces on the path to
// it are the hole, plane for plane as the engine cuts with them; a peer
// that builds it from them gets the same faces, not a hull of the float
// corners with slivers where corners nearly meet. The corners are given too
// (their hull is the hole up to rounding). The stored trees are already
// turned inside out (positions negated), so everything is taken as it is.
// Numbers are printed with %.9g: floats read back exactly.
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
    const Span<float3>& v = n->cell->vertices;
    for (int i = 0; i < v.num; i++)
        if (std::find(out.begin(), out.end(), v[i]) == out.end()) out.push_back(v[i]);
}

// The half-spaces on the way to each empty leaf, as (normal, offset) with
// the hole where dot(normal, p) >= offset; appends one list per empty leaf.
static void EmptyPaths(const BSPNode* n, std::vector<Plane>& path,
                       std::vector<std::vector<Plane>>& out) {
    if (!n) return;
    if (n->isleaf) {
        if (n->isleaf == OVER) out.push_back(path);
        return;
    }
    // Over: dot(normal, p) + dist > 0.
    path.push_back(Plane(-n->normal, n->dist));
    EmptyPaths(n->under, path, out);
    path.back() = Plane(n->normal, -n->dist);
    EmptyPaths(n->over, path, out);
    path.pop_back();
}

int main() {
    MakeCutterShapes();
    std::printf("# W2 cutter holes (slot, corners, planes) and carves (k, slot, size, point)\n");
    for (int i = 0; i < CUTTER_SHAPES; i++) {
        std::vector<float3> corners;
        EmptyCorners(CutterShape(i), corners);
        std::vector<Plane> path;
        std::vector<std::vector<Plane>> holes;
        EmptyPaths(CutterShape(i), path, holes);
        if (holes.size() != 1) {
            std::fprintf(stderr, "dump_cutter_shapes: shape %d has %d empty leaves, not one\n", i,
                         (int)holes.size());
            return 1;
        }
        std::printf("shape %d %d %d\n", i, (int)corners.size(), (int)holes[0].size());
        for (const float3& c : corners)
            std::printf("v %.9g %.9g %.9g\n", c.x, c.y, c.z);
        for (const Plane& p : holes[0])
            std::printf("p %.9g %.9g %.9g %.9g\n", p.normal.x, p.normal.y, p.normal.z, p.dist);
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
