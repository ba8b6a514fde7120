// What the merges of bsp/bspmerge.cpp share with the carving by a hull in
// bsp/bspcarve.cpp: the box around what an intersection changes and the
// moves of polygons between leaves. Used by those two files only.
#pragma once

#include "bsp/bsp.h"
#include "core/math3d.h"
#include "core/zrlist.h"

class Convex;

namespace bspmerge {

// The box around what an intersection changes, grown as the merge meets it:
// the solid taken away, and the walls of one tree filed into the other,
// which may repeat walls already there.
struct Removed {
    float3 lo, hi;
    bool any = false;
};

void AddBox(Removed* removed, const Span<float3>& points);
// Adds the cells of node's leaves of the kind to the box.
void AddCells(Removed* removed, const BSPNode* node, int kind);

// The margin dwarfs the rounding of the crops, so no cell or polygon inside
// the box reaches the other side of a plane the box lies clear of.
constexpr float REACH_MARGIN = 0.001f;

// Files every polygon of from into the solid leaves of to, in order.
void FilePolygons(BSPNode* from, BSPNode* to);
// Moves the polygons of from to the end of to, in order.
void TakePolygonsInOrder(BSPNode* to, BSPNode* from);
// Whether b's children are leaves of one kind.
bool JoinsLeaves(const BSPNode* b);
// A node whose children came out as leaves of one kind becomes that leaf,
// with their polygons (the over child's first). A solid leaf made so from a
// node without a cell (a lean tree's) gets a copy of region, the node's
// region.
void JoinLeaves(BSPNode* b, const Convex* region);

// The intersection of a carving shape a (solid but for its empty cells,
// which all have cells) with b, b's changes added to removed; a is used up.
// Null, with a and b untouched, when a is no such tree.
BSPNode* IntersectByHull(BSPNode* a, BSPNode* b, Removed* removed);

} // namespace bspmerge
