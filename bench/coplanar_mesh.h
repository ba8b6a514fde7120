// The surface of a tree as a mesh library gives it: the boundary polygons
// of each plane merged into the regions they cover, and each region (with
// its holes) cut into the fewest triangles its corners allow. For a peer
// that traces rays against triangles, so that it meets the scene's surface
// rather than the tree's fragments of it.
#pragma once

#include "bsp/bsp.h"

#include <vector>

struct TriangleMesh {
    std::vector<float> vertices; // x, y, z per corner
    std::vector<unsigned> triangles;
};

TriangleMesh CoplanarMesh(const BSPNode* tree);
