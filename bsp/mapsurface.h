// The surface of a level built from a brush map, as the shell polyhedron
// that the level draws as loaded and SaveArea writes: every boundary
// polygon of the tree in triangles, with texture vertices from its mapping.
#pragma once

#include "core/zrlist.h"

class BrepFace;
class BSPNode;
class Polyhedron;

// The surface of the tree's polygons. Each polygon is fanned from a corner
// that keeps all its edges (so that the welded seams stay shared), about a
// centre corner of its own where none does; triangles without area are left
// out, since the area reader refuses them. The first corners are those of
// box, used by no face: the level box, and so the cells, of the saved level
// read back are the ones it was built with.
Polyhedron* SurfaceShell(const BSPNode* root, const List<BrepFace*>& box);
