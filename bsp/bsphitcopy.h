// The level's query copy for the hit queries (bsp/bsphitlevel.h): its
// layout and its state, shared by the code that makes and patches it
// (bsp/bsphitcopy.cpp) and the walk that reads it (bsp/bsphitlevel.cpp).
// Used by those two files only.
#pragma once

#include "bsp/bsp.h"
#include "bsp/slots.h"
#include "core/math3d.h"

#include <cstddef>

namespace bsphitcopy {

// The level's nodes lie scattered among their cells and polygons. The copy
// keeps what the walk reads of a node (its children, and its plane when
// the normal lies along an axis) in one array of 16-byte nodes, the under
// side next to its parent, and the whole planes in a second: a fraction of
// the cache lines. It answers as the tree does, with the same planes, the
// same values (an axis plane's read off one coordinate, see AXIS_NONE) and
// the same leaves.
// It is made whole on the first query after the tree changed, except after
// a carve, which marks the nodes on its way down to what it changed: then
// only those and the new nodes are made again, and the rest of the copy
// stays, so the first query after a carve costs a part of what the carve
// cost, not what the whole tree would.

// A child: a node's place i and the AxisKind k of its normal as i * 16 + k
// (>= 0), EMPTY_LEAF, or SOLID_LEAF - k for solid leaf k. The walk reads
// the segment's coordinate along the child's axis while the child itself
// is on its way, instead of after it came.
enum { EMPTY_LEAF = -1, SOLID_LEAF = -2 };
// The place is kept as its offset in bytes, i * 16, with the kind in the
// low bits: the walk reaches the child's node with one operation.
const int AXIS_BITS = 4, AXIS_MASK = 15;

// A node as the walk reads it, four to a cache line: its children and,
// when its normal lies along an axis, the rest of its plane (the axis is
// in the child that names it); the whole plane (for other normals, and
// for hitnormal) in a FlatPlane of the same place. The over child is not
// asked for ahead: on the trees of rooms and maps that made no difference
// or cost a little.
struct alignas(16) FlatNode {
    float negdist;   // the plane's dist negated, as the walks read it
    int axis;        // the normal's AxisKind, for its parent's Child
    int under, over; // Child
};
struct alignas(16) FlatPlane {
    float3 normal;
    float dist;
};
static_assert(sizeof(FlatNode) == 1 << AXIS_BITS, "a Child's place in bytes is a FlatNode's");
static_assert(sizeof(FlatPlane) == sizeof(FlatNode), "a place in bytes is a FlatPlane's too");

// A normal along an axis (its other parts zeros, that one 1 or -1) makes
// a plane's values along a segment exact copies of one coordinate: with n
// = (1, 0, 0), dot(n, o) + dist = ((1 ox + 0 oy) + 0 oz) + dist is ox +
// dist, rounded once either way, and dot(n, d) is dx, when the
// coordinates are finite. The sums differ at most in the sign of a zero,
// which reaches an answer only through a start coordinate of -0, a start
// the walk then takes plainly. AxisKind: 0 to 2 the axis with +1, 3 to 5
// with -1, AXIS_NONE otherwise.
enum { AXIS_NONE = 6 };

// A far part waiting while the near part is searched: the part of the
// segment, the node whose plane it lies beyond (the node's place in bytes
// when the part lies on the plane's under side, ~ that when on its over
// side) and the node's child on that side, the part's subtree.
struct alignas(16) FarPart {
    int beyond, child;
    float t0, t1;
};

// The coordinates of a segment's direction, and their negations, by
// AxisKind; those of its start negated.
struct AxisValues {
    float no[6], d[6];
};

// The copy of one tree, and what the walk keeps of its queries since the
// copy was last made or patched.
struct FlatTree {
    const BSPNode* root = nullptr;
    unsigned long long changes = 0;
    bool made = false;
    bool stale = false;         // marked nodes to make again (BSPTreeChangedAlong)
    int top = 0;                // the root's place
    int topchild = 0;           // the root as a Child
    unsigned patch = 0;         // counts patches, for kept
    Slots<FlatNode> nodes;      // by place
    Slots<FlatPlane> planes;    // by place
    Slots<const BSPNode*> from; // the node in each place, null when free
    Slots<int> height;          // of the subtree in each place
    Slots<unsigned> kept;       // the last patch that kept the place
    Slots<int> freenodes;       // places free for nodes
    Slots<BSPNode*> solids;     // hitleaf of each solid leaf, null when free
    Slots<unsigned> keptsolid;  // the last patch that kept the solid leaf
    Slots<int> freesolids;
    // What a query writes, its AxisValues and its far parts (one place per
    // level of the tree), at the page offset scratchat; the nodes near the
    // root follow it (see PageOffsets).
    Slots<char> scratch; // from a page's start, as the nodes
    size_t scratchat = 0;
    AxisValues* values = nullptr;
    FarPart* waiting = nullptr;
    // Of the long walks since the copy was last made or patched (counted
    // for the first GUESS_WALKS of them), their far parts and those that
    // start in solid; whether their leaf is searched for first (WalkLong).
    unsigned walks = 0, parts = 0, partsolid = 0;
    bool counting = false, guess = false;
    bool ready = false; // made, not stale and not counting: nothing to do first
    int slanted = 0;    // nodes whose normal lies along no axis
};

extern FlatTree flat;

// Makes the copy of root's tree whole, laid out for the walk.
void MakeFlat(BSPNode* root);
// Makes again only the nodes that BSPTreeChangedAlong marked and the new
// ones, keeping the rest of the copy of root's tree.
void PatchFlat(BSPNode* root);

} // namespace bsphitcopy
