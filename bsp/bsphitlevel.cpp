// The walk reads one coordinate at a time from AxisValues; stores of those
// packed into vectors would reach such reads a good deal later. Its loops
// start on 32-byte lines: where they fell otherwise moved a walk's speed by
// up to 7 % with changes elsewhere in the file.
#pragma GCC optimize("no-tree-slp-vectorize", "align-loops=32")
#include "bsp/bsphitlevel.h"

#include "bsp/bsphit.h"
#include "bsp/slots.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <vector>

#include <immintrin.h>

// The level's nodes lie scattered among their cells and polygons. The copy
// keeps what the walk reads of a node (its children, and its plane when
// the normal lies along an axis) in one array of 16-byte nodes, the under
// side next to its parent, and the whole planes in a second: a fraction of
// the cache lines. It answers as the tree does, with the same planes, the
// same values (an axis plane's read off one coordinate, see AxisKind) and
// the same leaves.
// It is made whole on the first query after the tree changed, except after
// a carve, which marks the nodes on its way down to what it changed: then
// only those and the new nodes are made again, and the rest of the copy
// stays, so the first query after a carve costs a part of what the carve
// cost, not what the whole tree would.
namespace {

// A child: a node's place i and the AxisKind k of its normal as i * 16 + k
// (>= 0), EMPTY_LEAF, or SOLID_LEAF - k for solid leaf k. The walk reads
// the segment's coordinate along the child's axis while the child itself
// is on its way, instead of after it came.
enum { EMPTY_LEAF = -1, SOLID_LEAF = -2 };
// The place is kept as its offset in bytes, i * 16, with the kind in the
// low bits: the walk reaches the child's node with one operation.
const int AXIS_BITS = 4, AXIS_MASK = 15;

// FarPart::beyond before the segment crosses any plane.
const int NO_PLANE = INT_MIN;

// A node as the walk reads it, four to a cache line: its children and,
// when its normal lies along an axis, the rest of its plane (the axis is
// in the child that names it); the whole plane (for other normals, and
// for hitnormal) in a FlatPlane of the same place. The over child is not
// asked for ahead: on the trees of rooms and maps that made no difference
// or cost a little.
struct alignas(16) FlatNode {
    float negdist;   // the plane's dist negated, see Walk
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

int AxisKind(const float3& n) {
    for (int axis = 0; axis < 3; axis++) {
        bool others = true;
        for (int i = 0; i < 3; i++)
            others = others && (i == axis || n[i] == 0);
        if (others && n[axis] == 1) return axis;
        if (others && n[axis] == -1) return axis + 3;
    }
    return AXIS_NONE;
}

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

FlatTree flat;

// A node's hitslot: its place (>= 0), or for a solid leaf SOLID_LEAF - k,
// as its parent's child names it; a node that became a leaf, or a leaf a
// node, is then never taken for what it was. A place holds the node when
// the copy made it so and no merge changed the node since.
bool Kept(const BSPNode* node) {
    const int i = node->hitslot;
    return !node->hitstale && i >= 0 && (size_t)i < flat.from.size() && flat.from[i] == node;
}
bool KeptSolid(const BSPNode* leaf) {
    const int k = SOLID_LEAF - leaf->hitslot;
    return k >= 0 && (size_t)k < flat.solids.size() && flat.solids[k] == leaf;
}

void FreeNode(int i) {
    flat.slanted -= flat.nodes[i].axis == AXIS_NONE;
    flat.from[i] = nullptr;
    flat.freenodes.push_back(i);
}
void FreeSolid(int k) {
    flat.solids[k] = nullptr;
    flat.freesolids.push_back(k);
}

// Place i holds node: its plane; its children are set by the caller.
void SetNode(int i, const BSPNode* node) {
    flat.nodes[i].negdist = -node->dist;
    flat.nodes[i].axis = AxisKind(node->normal);
    flat.slanted += flat.nodes[i].axis == AXIS_NONE;
    flat.planes[i] = {node->normal, node->dist};
    flat.from[i] = node;
    flat.kept[i] = flat.patch;
}

int NewNode(const BSPNode* node) {
    int i;
    if (flat.freenodes.empty()) {
        i = (int)flat.nodes.size();
        flat.nodes.push_back(FlatNode());
        flat.planes.push_back(FlatPlane());
        flat.from.push_back(nullptr);
        flat.height.push_back(0);
        flat.kept.push_back(0);
    } else {
        i = flat.freenodes.back();
        flat.freenodes.pop_back();
    }
    SetNode(i, node);
    return i;
}

int NewSolid(BSPNode* leaf) {
    int k;
    if (flat.freesolids.empty()) {
        k = (int)flat.solids.size();
        flat.solids.push_back(leaf);
        flat.keptsolid.push_back(0);
    } else {
        k = flat.freesolids.back();
        flat.freesolids.pop_back();
        flat.solids[k] = leaf;
    }
    flat.keptsolid[k] = flat.patch;
    return k;
}

int CopyChild(BSPNode* node, int side, bool whole);

int NodeChild(int i) {
    return i << AXIS_BITS | flat.nodes[i].axis;
}
int ChildPlace(int child) {
    return child >> AXIS_BITS;
}

// The place of the copy of node (not a leaf): kept as it is, subtree and
// all, when the node is; else made again in a new place, with its children
// copied likewise.
int CopyNode(BSPNode* node, bool whole) {
    if (!whole && Kept(node)) {
        flat.kept[node->hitslot] = flat.patch;
        return node->hitslot;
    }
    node->hitstale = false;
    const int i = NewNode(node);
    node->hitslot = i;
    const int u = CopyChild(node->under, UNDER, whole);
    flat.nodes[i].under = u;
    const int o = CopyChild(node->over, OVER, whole);
    flat.nodes[i].over = o;
    flat.height[i] = 1 + std::max(u >= 0 ? flat.height[ChildPlace(u)] : 0,
                                  o >= 0 ? flat.height[ChildPlace(o)] : 0);
    return i;
}

int CopyChild(BSPNode* node, int side, bool whole) {
    if (!HitIsLeaf(node)) return NodeChild(CopyNode(node, whole));
    if (HitLeafKind(node, side) != UNDER) return EMPTY_LEAF;
    // A missing child, solid in tesselbsp, has no node to keep its place in;
    // that program does not carve.
    if (!node) return SOLID_LEAF - NewSolid(nullptr);
    node->hitstale = false;
    if (!whole && KeptSolid(node))
        flat.keptsolid[SOLID_LEAF - node->hitslot] = flat.patch;
    else
        node->hitslot = SOLID_LEAF - NewSolid(node);
    return node->hitslot;
}

// Frees the places of the old copy from place i down that this patch did
// not keep: their nodes were made again or are gone.
void FreeUnkept(int i) {
    if (flat.kept[i] == flat.patch) return;
    const FlatNode k = flat.nodes[i];
    FreeNode(i);
    for (int c : {k.under, k.over}) {
        if (c >= 0)
            FreeUnkept(ChildPlace(c));
        else if (c != EMPTY_LEAF && flat.keptsolid[SOLID_LEAF - c] != flat.patch)
            FreeSolid(SOLID_LEAF - c);
    }
}

void Finish(BSPNode* root) {
    flat.topchild = NodeChild(flat.top);
    const size_t need = sizeof(AxisValues) + sizeof(FarPart) * (flat.height[flat.top] + 1);
    flat.scratch.resize(flat.scratchat + need);
    char* start = flat.scratch.data() + flat.scratchat;
    flat.values = reinterpret_cast<AxisValues*>(start);
    flat.waiting = reinterpret_cast<FarPart*>(start + sizeof(AxisValues));
    flat.walks = flat.parts = flat.partsolid = 0;
    flat.counting = true;
    flat.ready = false;
    flat.stale = false;
    flat.root = root;
    flat.changes = bsptreechanges;
    flat.made = true;
}

// A whole copy lays its nodes out in blocks of BLOCK places, one block to
// a cache line: a block holds a node and nodes below it, as many as fit,
// taking each time the first of those waiting and moving the last waiting
// into its place; where all are nodes, that is the node, its children and
// the over child's under child, so that a walk down the tree reads a new
// line every second level or so instead of at nearly every over child.
// (Plain breadth-first blocks, or blocks of two lines, walked a little
// slower on maps.) The subtrees left over begin blocks of their own,
// placed after it, the smallest nearest. Places a block leaves empty are
// free for the nodes of later patches.
const int BLOCK = 4;

// A node of the tree as the layout sees it, in the order first met.
struct LayoutNode {
    BSPNode* node;
    int under, over; // LayoutNode, -1 for a leaf
    int size;        // nodes in its subtree
};

struct Layout {
    std::vector<LayoutNode> nodes;
    std::vector<int> roots;      // blocks to lay out, the next last
    std::vector<BSPNode*> order; // by place, null for an empty one
};

Layout layout;

int LayoutTree(BSPNode* node) {
    if (HitIsLeaf(node)) return -1;
    const int i = (int)layout.nodes.size();
    layout.nodes.push_back({node, -1, -1, 1});
    const int u = LayoutTree(node->under);
    const int o = LayoutTree(node->over);
    LayoutNode& n = layout.nodes[i];
    n.under = u;
    n.over = o;
    n.size = 1 + (u >= 0 ? layout.nodes[u].size : 0) + (o >= 0 ? layout.nodes[o].size : 0);
    return i;
}

// A read waits for an earlier write still under way to an address with the
// same offset in a page (the processor compares those bits first), as if
// they were the same bytes. A query writes to its caller's stack, to its
// scratch and to a few globals, and reads nodes, most of all those near the
// root. The page offset (in 64-byte lines) where the scratch goes and the
// nodes near the root start: the start of the longest run of lines that a
// query writes nothing else to, the stack around here (what the query and
// its callers write there: a little below here, more above) and the
// globals taken as written.
const size_t PAGE = 4096, LINE = 64, SCRATCH_ROOM = 1024;

size_t PageOffsets(uintptr_t here) {
    uint64_t written = 0; // a bit for each line of the page
    auto mark = [&written](uintptr_t from, uintptr_t to) {
        for (uintptr_t a = from & ~(uintptr_t)(LINE - 1); a < to; a += LINE)
            written |= 1ull << (a % PAGE / LINE);
    };
    mark(here - 256, here + 1024);
    mark((uintptr_t)&flat, (uintptr_t)(&flat + 1));
    mark((uintptr_t)&hitnormal, (uintptr_t)(&hitnormal + 1));
    mark((uintptr_t)&hitleaf, (uintptr_t)(&hitleaf + 1));
    size_t best = 0, bestrun = 0;
    for (size_t line = 0; line < PAGE / LINE; line++) {
        size_t run = 0;
        while (run < PAGE / LINE && !(written >> ((line + run) % (PAGE / LINE)) & 1))
            run++;
        if (run > bestrun) best = line, bestrun = run;
    }
    return best * LINE;
}

// The nodes of root's tree by place, in blocks as above, the first ones
// from the page offset lead on (the places before it empty).
void LayOut(BSPNode* root, size_t lead) {
    layout.nodes.clear();
    layout.order.assign(lead / sizeof(FlatNode), nullptr);
    layout.roots.assign(1, LayoutTree(root));
    while (!layout.roots.empty()) {
        int frontier[BLOCK + 1], count = 1;
        frontier[0] = layout.roots.back();
        layout.roots.pop_back();
        for (int taken = 0; taken < BLOCK; taken++) {
            if (count == 0) {
                layout.order.push_back(nullptr);
                continue;
            }
            const LayoutNode& n = layout.nodes[frontier[0]];
            frontier[0] = frontier[--count];
            layout.order.push_back(n.node);
            for (int c : {n.over, n.under})
                if (c >= 0) frontier[count++] = c;
        }
        // The smallest subtree left over laid out first, the biggest last.
        const size_t kept = layout.roots.size();
        layout.roots.insert(layout.roots.end(), frontier, frontier + count);
        std::sort(layout.roots.begin() + kept, layout.roots.end(),
                  [](int a, int b) { return layout.nodes[a].size > layout.nodes[b].size; });
    }
}

void MakeFlat(BSPNode* root) {
    flat.nodes.clear();
    flat.planes.clear();
    flat.from.clear();
    flat.height.clear();
    flat.kept.clear();
    flat.freenodes.clear();
    flat.solids.clear();
    flat.keptsolid.clear();
    flat.freesolids.clear();
    flat.slanted = 0;
    flat.patch++;
    // The caller's frames lie just above this one.
    volatile char here = 0;
    flat.scratchat = PageOffsets(reinterpret_cast<uintptr_t>(&here));
    LayOut(root, (flat.scratchat + SCRATCH_ROOM) % PAGE);
    const size_t places = layout.order.size();
    flat.nodes.resize(places);
    flat.planes.resize(places);
    flat.from.resize(places);
    flat.height.resize(places);
    flat.kept.resize(places);
    // Places first, so that each node's children are known by theirs;
    // the empty places are free in the reverse order, so that patches take
    // the first ones first.
    for (size_t i = places; i-- > 0;) {
        BSPNode* node = layout.order[i];
        if (!node) {
            flat.from[i] = nullptr;
            flat.freenodes.push_back((int)i);
            continue;
        }
        node->hitslot = (int)i;
        SetNode((int)i, node);
    }
    // A block's nodes lie after their parents: heights from the last place.
    for (size_t i = places; i-- > 0;) {
        BSPNode* node = layout.order[i];
        if (!node) continue;
        node->hitstale = false;
        int height = 0;
        for (int side : {UNDER, OVER}) {
            BSPNode* child = side == UNDER ? node->under : node->over;
            int c;
            if (HitIsLeaf(child)) {
                c = CopyChild(child, side, true);
            } else {
                c = NodeChild(child->hitslot);
                height = std::max(height, flat.height[child->hitslot]);
            }
            (side == UNDER ? flat.nodes[i].under : flat.nodes[i].over) = c;
        }
        flat.height[i] = 1 + height;
    }
    flat.top = root->hitslot;
    Finish(root);
}

// The marked nodes and the new ones made again in places of their own, then
// the places of the old copy that no longer hold a node freed. The new
// places never come from the old copy's, so it stays whole to the end.
void PatchFlat(BSPNode* root) {
    flat.patch++;
    const int old = flat.top;
    flat.top = CopyNode(root, false);
    FreeUnkept(old);
    Finish(root);
}

} // namespace

void BSPTreeChangedAlong(const BSPNode* root, unsigned long long before) {
    // Only a copy of that tree up to date before the change can be patched.
    if (!flat.made || flat.root != root || flat.changes != before) return;
    flat.changes = bsptreechanges;
    flat.stale = true;
    flat.ready = false;
}

namespace {

// A long segment cuts a plane every few nodes, at random for the branch
// predictor, and a guess gone wrong costs more than working out a crossing
// that is not needed and a far part that is not kept; a short one seldom
// cuts, and guessing wins. Both walks give the same answers.
const float LONG_SEGMENT = 16;

// The hit once the walk has reached a solid leaf c at t0, having entered
// it through the plane at byte offset entered (~ that when from its over
// side, NO_PLANE when none).
inline int Hit(int c, int entered, const char* planes, const float3& o, const float3& d, float t0,
               float3* impact) {
    hitleaf = flat.solids[SOLID_LEAF - c];
    if (entered != NO_PLANE) {
        // The side entered from is at random: the normal's sign bits turned
        // (as -n turns them) or not, without a branch.
        const int side = entered >> 31; // -1 from the over side
        const char* normal = planes + (entered ^ side);
        uint64_t xy;
        uint32_t z;
        std::memcpy(&xy, normal, sizeof xy);
        std::memcpy(&z, normal + sizeof xy, sizeof z);
        xy ^= (uint64_t)(int64_t)side & 0x8000000080000000ull;
        z ^= (uint32_t)side & 0x80000000u;
        float n[3];
        std::memcpy(n, &xy, sizeof xy);
        std::memcpy(n + 2, &z, sizeof z);
        hitnormal = float3(n[0], n[1], n[2]);
    }
    if (impact) *impact = o + d * t0;
    return 1;
}

// Both walks test a side as b t > -a for a + b t > 0, the same answer: a
// sum of two floats rounds to 0 only when it is 0, and keeps its sign
// otherwise (no flushing of tiny numbers here); NaNs make both false. The
// comparison waits for one operation less after t1 changes. On an axis
// plane -a is (-o) + (-dist), which rounds as o + dist does with the sign
// turned, but for a zero's (+0 both): -a comes one operation sooner after
// the node. Zeros compare alike, and a crossing at t = -0 instead of +0
// moves no impact, o + d t being o there (the start has no -0 on such a
// walk). Places are read by their offsets in bytes, the same for a node
// and its plane.

// A segment guessed to cut few planes: each side taken by a branch.
template <bool BY_AXIS, bool ALL_AXIS>
__attribute__((always_inline)) inline int WalkShort(const float3& o, const float3& d,
                                                    const AxisValues& v, float3* impact) {
    const char* nodes = reinterpret_cast<const char*>(flat.nodes.data());
    const char* planes = reinterpret_cast<const char*>(flat.planes.data());
    FarPart* waiting = flat.waiting;
    long c = flat.topchild;
    int count = 0, entered = NO_PLANE;
    float t0 = 0, t1 = 1;
    for (;;) {
        while (c >= 0) {
            const long at = c & ~(long)AXIS_MASK, axis = c & AXIS_MASK;
            const FlatNode& n = *reinterpret_cast<const FlatNode*>(nodes + at);
            float na, b;
            if (BY_AXIS && (ALL_AXIS || axis != AXIS_NONE)) {
                na = v.no[axis] + n.negdist;
                b = v.d[axis];
            } else {
                const FlatPlane& p = *reinterpret_cast<const FlatPlane*>(planes + at);
                na = -(dot(p.normal, o) + p.dist);
                b = dot(p.normal, d);
            }
            const bool over0 = b * t0 > na, over1 = b * t1 > na;
            if (over0 != over1) {
                const float t = SegmentParameter(-na, b, t0, t1);
                // A far part in an empty leaf meets nothing: left out, as
                // its turn would end before it started.
                const int far = over0 ? n.under : n.over;
                waiting[count] = {over0 ? (int)at : ~(int)at, far, t, t1};
                count += far != EMPTY_LEAF;
                t1 = t;
            }
            c = over0 ? n.over : n.under;
        }
        if (c != EMPTY_LEAF) return Hit((int)c, entered, planes, o, d, t0, impact);
        if (count == 0) return 0;
        const FarPart& far = waiting[--count];
        entered = far.beyond;
        c = far.child;
        t0 = far.t0;
        t1 = far.t1;
    }
}

// A plane's values along the segment, -a and b (see above), at node place
// at whose normal has AxisKind axis.
template <bool BY_AXIS, bool ALL_AXIS>
__attribute__((always_inline)) inline void
PlaneValues(long at, long axis, const char* nodes, const char* planes, const float3& o,
            const float3& d, const AxisValues& v, __m128* na, __m128* b) {
    if (BY_AXIS && (ALL_AXIS || axis != AXIS_NONE)) {
        const FlatNode& n = *reinterpret_cast<const FlatNode*>(nodes + at);
        *na = _mm_add_ss(_mm_load_ss(&v.no[axis]), _mm_load_ss(&n.negdist));
        *b = _mm_load_ss(&v.d[axis]);
    } else {
        const FlatPlane& p = *reinterpret_cast<const FlatPlane*>(planes + at);
        *na = _mm_set_ss(-(dot(p.normal, o) + p.dist));
        *b = _mm_set_ss(dot(p.normal, d));
    }
}

// The leaf below child c where the segment's point at t0 lies: where a
// walk from c goes, the sides it takes depending on t0 alone.
template <bool BY_AXIS, bool ALL_AXIS>
__attribute__((always_inline)) inline long StartLeaf(long c, __m128 t0, const char* nodes,
                                                     const char* planes, const float3& o,
                                                     const float3& d, const AxisValues& v) {
    while (c >= 0) {
        const long at = c & ~(long)AXIS_MASK, axis = c & AXIS_MASK;
        const FlatNode& n = *reinterpret_cast<const FlatNode*>(nodes + at);
        __m128 na, b;
        PlaneValues<BY_AXIS, ALL_AXIS>(at, axis, nodes, planes, o, d, v, &na, &b);
        c = _mm_comigt_ss(_mm_mul_ss(b, t0), na) ? n.over : n.under;
    }
    return c;
}

// Decided after this many long walks since the copy was last made or
// patched (counting them all costs more than it saves): far parts are
// searched by their start first where more than 5 in 8 started in solid. (On
// the hand room 68 % do, and the guess wins 3 %; on the carved level 53 %,
// where it would lose 7 %; on a map 26 %. Starts in a map's solid, 72 % of
// those in its box, gain nothing by it: its tree is far from the cache,
// and a walk meets the same nodes either way.)
const unsigned GUESS_WALKS = 4096;

void Guess() {
    flat.guess = flat.partsolid * 8 > flat.parts * 5;
    flat.counting = false;
    flat.ready = !flat.stale;
}

// A segment that cuts a plane every few nodes, at random for the branch
// predictor: a guess gone wrong costs more than working out a crossing
// that is not needed and a far part that is not kept, so only the side
// taken is a branch; the rest is worked out in vector registers, where the
// compiler keeps it free of branches.
// Where most far parts start in solid (beyond a room's walls), a far
// part's leaf is first searched for alone, which costs a part of a descent
// that keeps its far parts: a solid leaf answers at once, as the whole walk
// would, and an empty one sends the walk down again.
template <bool BY_AXIS, bool ALL_AXIS, bool COUNTING = false>
__attribute__((always_inline)) inline int WalkLong(const float3& o, const float3& d,
                                                   const AxisValues& v, float3* impact) {
    const char* nodes = reinterpret_cast<const char*>(flat.nodes.data());
    const char* planes = reinterpret_cast<const char*>(flat.planes.data());
    FarPart* const bottom = flat.waiting;
    FarPart* top = bottom; // the next free place
    long c = flat.topchild;
    int entered = NO_PLANE;
    __m128 t0 = _mm_setzero_ps(), t1 = _mm_set_ss(1);
    const bool counting = COUNTING;
    if (counting && ++flat.walks == GUESS_WALKS) Guess();
    for (;;) {
        while (c >= 0) {
            const long at = c & ~(long)AXIS_MASK, axis = c & AXIS_MASK;
            const FlatNode& n = *reinterpret_cast<const FlatNode*>(nodes + at);
            __m128 na, b;
            PlaneValues<BY_AXIS, ALL_AXIS>(at, axis, nodes, planes, o, d, v, &na, &b);
            const __m128 bt0 = _mm_mul_ss(b, t0), bt1 = _mm_mul_ss(b, t1);
            // Used only where the ends are on different sides, so b is not
            // 0 and t no NaN: clamping is enough.
            const __m128 t = _mm_min_ss(t1, _mm_max_ss(t0, _mm_div_ss(na, b)));
            _mm_store_ss(&top->t0, t);
            _mm_store_ss(&top->t1, t1);
            __m128 cut;
            if (_mm_comigt_ss(bt0, na)) {
                top->beyond = (int)at;
                top->child = n.under;
                c = n.over;
                // Where the start is over, b t1 is no NaN: b is none, and
                // t0 > 0 or b t0 would be none.
                cut = _mm_cmple_ss(bt1, na);
            } else {
                top->beyond = ~(int)at;
                top->child = n.over;
                c = n.under;
                cut = _mm_cmpgt_ss(bt1, na);
            }
            // The mask is -1 for a cut: the part is kept.
            top = reinterpret_cast<FarPart*>(
                reinterpret_cast<char*>(top) +
                (_mm_cvtsi128_si32(_mm_castps_si128(cut)) & (int)sizeof(FarPart)));
            t1 = _mm_or_ps(_mm_and_ps(cut, t), _mm_andnot_ps(cut, t1));
        }
        if (c != EMPTY_LEAF) {
            if (counting) flat.partsolid += entered != NO_PLANE;
            return Hit((int)c, entered, planes, o, d, _mm_cvtss_f32(t0), impact);
        }
        if (top == bottom) return 0;
        const FarPart& far = *--top;
        entered = far.beyond;
        c = far.child;
        t0 = _mm_load_ss(&far.t0);
        t1 = _mm_load_ss(&far.t1);
        if (counting) flat.parts++;
        if (flat.guess) {
            const long s = StartLeaf<BY_AXIS, ALL_AXIS>(c, t0, nodes, planes, o, d, v);
            if (s != EMPTY_LEAF) {
                if (counting) flat.partsolid++;
                return Hit((int)s, entered, planes, o, d, _mm_cvtss_f32(t0), impact);
            }
        }
    }
}

// Whether the walk may read axis planes off coordinates: every coordinate
// of the start and the direction finite, and none of the start's -0 (see
// AxisKind). Tested on the bits, all nine in vector lanes at once.
inline bool ByAxis(const float3& o, const float3& d) {
    const __m128i exponent = _mm_set1_epi32(0x7f800000), minuszero = _mm_set1_epi32(INT_MIN);
    const __m128i so = _mm_castps_si128(_mm_setr_ps(o.x, o.y, o.z, 0));
    const __m128i sd = _mm_castps_si128(_mm_setr_ps(d.x, d.y, d.z, 0));
    const __m128i bad =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(so, exponent), exponent),
                                  _mm_cmpeq_epi32(_mm_and_si128(sd, exponent), exponent)),
                     _mm_cmpeq_epi32(so, minuszero));
    return _mm_movemask_epi8(bad) == 0;
}

// The long walks that count for Guess, out of the way of the others.
__attribute__((noinline)) int CountedWalkLong(const float3& v0, const float3& d,
                                              const AxisValues& v, float3* impact, bool byaxis) {
    if (!byaxis) return WalkLong<false, false, true>(v0, d, v, impact);
    if (flat.slanted == 0) return WalkLong<true, true, true>(v0, d, v, impact);
    return WalkLong<true, false, true>(v0, d, v, impact);
}

} // namespace

// The walk holds some twenty numbers at once; with the three-operand
// instructions of AVX it does without most of the register copies that SSE
// needs, and runs a fifth faster. The same operations either way, so the
// same answers on any machine. (Clang 14 leaves the clones' resolver
// unlinked, so only GCC makes them.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WITH_AVX_WHERE_THERE __attribute__((target_clones("avx", "default")))
#else
#define WITH_AVX_WHERE_THERE
#endif

WITH_AVX_WHERE_THERE int LevelHitCheck(BSPNode* root, const float3& v0, const float3& v1,
                                       float3* impact) {
    bool counting = false;
    if (!flat.ready || flat.root != root || flat.changes != bsptreechanges) {
        if (!flat.made || flat.root != root || flat.changes != bsptreechanges)
            MakeFlat(root);
        else if (flat.stale)
            PatchFlat(root);
        counting = flat.counting;
    }
    const float3 d = v1 - v0;
    AxisValues& v = *flat.values;
    v = {{-v0.x, -v0.y, -v0.z, v0.x, v0.y, v0.z}, {d.x, d.y, d.z, -d.x, -d.y, -d.z}};
    const bool longer = dot(d, d) > LONG_SEGMENT * LONG_SEGMENT;
    if (counting && longer) return CountedWalkLong(v0, d, v, impact, ByAxis(v0, d));
    if (!ByAxis(v0, d))
        return longer ? WalkLong<false, false>(v0, d, v, impact)
                      : WalkShort<false, false>(v0, d, v, impact);
    // Rooms and maps built along the axes alone skip the test for a slanted
    // plane at every node.
    if (flat.slanted == 0)
        return longer ? WalkLong<true, true>(v0, d, v, impact)
                      : WalkShort<true, true>(v0, d, v, impact);
    return longer ? WalkLong<true, false>(v0, d, v, impact)
                  : WalkShort<true, false>(v0, d, v, impact);
}
