// The level tree's drawn copy (tesselcsg, bsprender): the solid leaves'
// polygons with their corners welded and their T-junctions removed, so that
// neighbouring polygons meet edge to edge and rasterising leaves no pixel
// gaps between them. bsp/bsprender.cpp draws it.
//
// A copy follows a carve in place: the nodes a carve marked (drawstale) and
// the new ones are copied again, the rest stays, and only the polygons near
// corners that came or went get their corners made again. Anything else that
// changes the tree makes the copy whole. Either way the copy is the same:
// the weld and the T-junctions do not depend on the order polygons come in.
#pragma once

#if TESSEL_CSG

#include "bsp/bspvis.h"
#include "bsp/drawnpoints.h"
#include "bsp/slots.h"
#include "core/math3d.h"

#include <algorithm>
#include <string>

class BSPNode;
class BrepFace;

// A polygon of the copy. Its surface (material, plane, texture gradients)
// is read from the tree's polygon in the same place of the node's list
// (DrawnSurface), which lives as long as the copy is up to date: a carve
// marks every node whose polygons it makes again, and the copy of such a
// node is made again from the new ones.
// Its own corners and, straight after them in one range, its drawn ones
// when those differ (T-junctions, welds): most polygons need no second list.
// The counts take 16 bits: a polygon with more own corners than
// DRAWN_CORNERS_MOST is left out of the copy, and one that would have more
// drawn corners is drawn at its own.
struct DrawnFace {
    int origin;    // its own corners: points, listed in the copy's ids
    short corners; // their number
    short drawn;   // its drawn corners after them; 0: at its own, -1: none (welded to a point)
};
const int DRAWN_CORNERS_MOST = 32767;
// Of a new polygon until the update under way makes its drawn corners.
const int DRAWN_TO_MAKE = -2;
inline int DrawnFirst(const DrawnFace& f) {
    return f.drawn > 0 ? f.origin + f.corners : f.origin;
}
inline int DrawnCount(const DrawnFace& f) {
    return f.drawn ? std::max((int)f.drawn, 0) : f.corners;
}
// The length of its range of ids.
inline int DrawnLength(const DrawnFace& f) {
    return f.corners + std::max((int)f.drawn, 0);
}

// A node of the copy; its plane is that of the tree node it copies (from).
// A small subtree without polygons has no nodes in the copy, only the counts
// the tree pass reports for it, held in its index (DrawnFaceless); so has a
// node without polygons whose one side is such a subtree: its other side
// takes its place, and the counts of the nodes so left out above it.
struct DrawnNode {
    int under, over; // indices, -1 for none, below -1 faceless
    int first;       // range of faces; not a leaf: its summary (DrawnSummary)
    int count : 29;
    unsigned isleaf : 2;
    unsigned kept : 1; // kept or made by the update under way
    // Left out above it, and the solid leaves among them; as many as fit.
    unsigned abovenodes : 16, aboveunfaced : 16;
};
const int DRAWN_ABOVE_MOST = 65535;

// Of the subtree below a node: the box of its polygons' own corners widened
// by two seams (which holds their drawn corners too), in steps of the copy's
// grid rounded outwards (the extremes stand for no bound), and the counts
// the tree pass reports. In steps, a parent's box is its children's boxes
// joined exactly, so a patched copy and a whole one agree bit for bit.
struct DrawnSummary {
    short lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768}; // empty
    int nodes = 0, faces = 0, unfaced = 0;
};

// Ranges of a pool of items, taken and given back by length: a freed range
// waits for the next range of its length class.
template <class T> struct DrawnRanges {
    Slots<T> items;
    Slots<int> freed[80]; // starts of free ranges by class
    int Take(int n);
    void Give(int start, int n);
    void Clear();
};

struct DrawnTree {
    const BSPNode* root = nullptr;  // what the copy was made from
    unsigned long long changes = 0; // bsptreechanges when it was made
    bool made = false;
    bool stale = false; // marked nodes to copy again (LevelDrawDataChangedAlong)
    int top = -1;       // the root's node
    Slots<DrawnNode> nodes;
    Slots<const BSPNode*> from;   // the tree node each copies, null when free
    Slots<DrawnSummary> subtrees; // of the nodes that are not leaves, by their first
    Slots<int> unusedsubtrees;
    float3 boxorigin;           // the summaries' grid: the root cell's middle
    float boxstep = 1.0f / 256; // and a 64,000th of its size
    Slots<int> unusednodes;
    DrawnRanges<DrawnFace> faces;
    DrawnRanges<int> ids; // the faces' points
    DrawnPoints points;
    float3 celllo, cellhi; // the root cell's box when the grid's cubes were chosen
    // Of the last update: made whole, and polygons whose corners were made.
    bool whole = false;
    int made_polygons = 0;
};

// Whether index stands for a faceless subtree, and its counts: its nodes
// and its solid leaves.
const int DRAWN_FACELESS_MOST = 31;
inline bool DrawnFaceless(int index, int* nodes, int* unfaced) {
    if (index >= -1) return false;
    *nodes = (-2 - index) >> 5;
    *unfaced = (-2 - index) & 31;
    return true;
}
inline int DrawnFacelessIndex(int nodes, int unfaced) {
    return -2 - (nodes << 5 | unfaced);
}

// The summary of the subtree below node i: a leaf's is made from its
// polygons when asked for, the others' are kept.
DrawnSummary DrawnSummaryOf(const DrawnTree& copy, int i);

// The summary's box in the world.
VisBox DrawnBox(const DrawnTree& copy, const DrawnSummary& s);

// The tree's polygon that face k of node i copies: its surface.
const BrepFace& DrawnSurface(const DrawnTree& copy, int i, int k);

// The mean of the polygon's own corners, which its fan is drawn about.
float3 DrawnCentroid(const DrawnTree& copy, const DrawnFace& f);

// The bytes the copy's arrays hold in use, for the benchmarks.
size_t DrawnCopyBytes(const DrawnTree& copy);

// The level's copy.
extern DrawnTree drawn;

// Brings copy up to date with the tree under root (null: no tree).
void UpdateDrawnTree(DrawnTree& copy, BSPNode* root);

// Says that the changes since bsptreechanges was `before` were made to the
// tree under root by a carve that marked its way (drawstale), as
// BSPTreeChangedAlong says it to the hit queries' copy.
void LevelDrawDataChangedAlong(const BSPNode* root, unsigned long long before);

// Brings the level's copy up to date, makes another copy whole from the
// level's tree and describes the first difference between their nodes,
// polygons and subtree summaries in tree order; empty when they are the
// same. For tests.
std::string DrawnCopyAgainstWhole();

#endif
