// The making and patching of the hit queries' copy of the level's tree
// (bsp/bsphitcopy.h): its places and those left free, the layout in cache
// lines, and where in a page the queries' scratch goes.
#include "bsp/bsphitcopy.h"

#include "bsp/bsphit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bsphitcopy {

FlatTree flat;

namespace {

// See AXIS_NONE.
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

} // namespace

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

} // namespace bsphitcopy

using namespace bsphitcopy;

void BSPTreeChangedAlong(const BSPNode* root, unsigned long long before) {
    // Only a copy of that tree up to date before the change can be patched.
    if (!flat.made || flat.root != root || flat.changes != before) return;
    flat.changes = bsptreechanges;
    flat.stale = true;
    flat.ready = false;
}
