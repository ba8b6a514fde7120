#include "bsp/bsphitlevel.h"

#include "bsp/bsphit.h"
#include "bsp/slots.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <vector>

// The level's nodes lie scattered among their cells and polygons. The copy
// keeps the planes and the children of the nodes in two arrays, the under
// side next to its parent: a fraction of the cache lines. It answers as the
// tree does, with the same planes, the same arithmetic and the same leaves.
// It is made whole on the first query after the tree changed, except after
// a carve, which marks the nodes on its way down to what it changed: then
// only those and the new nodes are made again, and the rest of the copy
// stays, so the first query after a carve costs a part of what the carve
// cost, not what the whole tree would.
namespace {

// A child: a node's index (>= 0), EMPTY_LEAF, or SOLID_LEAF - k for solid
// leaf k.
enum { EMPTY_LEAF = -1, SOLID_LEAF = -2 };

// FarPart::beyond before the segment crosses any plane.
const int NO_PLANE = INT_MIN;

// A node's plane, one to a 16-byte slot, and apart from it its children:
// the planes of a heavily carved level then stay in the nearest cache.
struct alignas(16) FlatNode {
    float3 normal;
    float dist;
};
struct Kids {
    int under, over;
};

// A far part waiting while the near part is searched: the part of the
// segment and the node whose plane it lies beyond: the node when the part
// lies on the plane's under side, ~node when on its over side (the node's
// child on that side is the part's subtree).
struct FarPart {
    int beyond;
    float t0, t1;
};

struct FlatTree {
    const BSPNode* root = nullptr;
    unsigned long long changes = 0;
    bool made = false;
    bool stale = false;         // marked nodes to make again (BSPTreeChangedAlong)
    int top = 0;                // the root's place
    unsigned patch = 0;         // counts patches, for kept
    Slots<FlatNode> nodes;      // by place
    Slots<Kids> kids;           // by place
    Slots<const BSPNode*> from; // the node in each place, null when free
    Slots<int> height;          // of the subtree in each place
    Slots<unsigned> kept;       // the last patch that kept the place
    Slots<int> freenodes;       // places free for nodes
    Slots<BSPNode*> solids;     // hitleaf of each solid leaf, null when free
    Slots<unsigned> keptsolid;  // the last patch that kept the solid leaf
    Slots<int> freesolids;
    Slots<FarPart> waiting; // one place per level of the tree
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
    flat.from[i] = nullptr;
    flat.freenodes.push_back(i);
}
void FreeSolid(int k) {
    flat.solids[k] = nullptr;
    flat.freesolids.push_back(k);
}

int NewNode(const BSPNode* node) {
    int i;
    if (flat.freenodes.empty()) {
        i = (int)flat.nodes.size();
        flat.nodes.push_back(FlatNode());
        flat.kids.push_back(Kids());
        flat.from.push_back(nullptr);
        flat.height.push_back(0);
        flat.kept.push_back(0);
    } else {
        i = flat.freenodes.back();
        flat.freenodes.pop_back();
    }
    flat.nodes[i] = {node->normal, node->dist};
    flat.from[i] = node;
    flat.kept[i] = flat.patch;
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
    flat.kids[i].under = u;
    const int o = CopyChild(node->over, OVER, whole);
    flat.kids[i].over = o;
    flat.height[i] = 1 + std::max(u >= 0 ? flat.height[u] : 0, o >= 0 ? flat.height[o] : 0);
    return i;
}

int CopyChild(BSPNode* node, int side, bool whole) {
    if (!HitIsLeaf(node)) return CopyNode(node, whole);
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
    const Kids k = flat.kids[i];
    FreeNode(i);
    for (int c : {k.under, k.over}) {
        if (c >= 0)
            FreeUnkept(c);
        else if (c != EMPTY_LEAF && flat.keptsolid[SOLID_LEAF - c] != flat.patch)
            FreeSolid(SOLID_LEAF - c);
    }
}

void Finish(BSPNode* root) {
    flat.waiting.resize(flat.height[flat.top] + 1);
    flat.stale = false;
    flat.root = root;
    flat.changes = bsptreechanges;
    flat.made = true;
}

void MakeFlat(BSPNode* root) {
    flat.nodes.clear();
    flat.kids.clear();
    flat.from.clear();
    flat.height.clear();
    flat.kept.clear();
    flat.freenodes.clear();
    flat.solids.clear();
    flat.keptsolid.clear();
    flat.freesolids.clear();
    flat.patch++;
    flat.top = CopyNode(root, true);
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
}

namespace {

// A long segment cuts a plane every few nodes, at random for the branch
// predictor, and a guess gone wrong costs more than working out a crossing
// that is not needed and a far part that is not kept; a short one seldom
// cuts, and guessing wins. Both walks give the same answers.
const float LONG_SEGMENT = 16;

template <bool NO_GUESSING>
__attribute__((always_inline)) inline int Walk(const float3& o, const float3& d, float3* impact) {
    const FlatNode* nodes = flat.nodes.data();
    const Kids* kids = flat.kids.data();
    FarPart* waiting = flat.waiting.data();
    int count = 0, c = flat.top, entered = NO_PLANE;
    float t0 = 0, t1 = 1;
    for (;;) {
        while (c >= 0) {
            const FlatNode& n = nodes[c];
            const float a = dot(n.normal, o) + n.dist, b = dot(n.normal, d);
            const bool over0 = a + b * t0 > 0, over1 = a + b * t1 > 0;
            if (NO_GUESSING) {
                // Used only where the ends are on different sides, so b is
                // not 0 and t no NaN: clamping is enough.
                float t = -a / b;
                t = t0 > t ? t0 : t;
                t = t1 < t ? t1 : t;
                waiting[count] = {over0 ? c : ~c, t, t1};
                const bool cut = over0 != over1;
                count += cut;
                t1 = cut ? t : t1;
            } else if (over0 != over1) {
                const float t = SegmentParameter(a, b, t0, t1);
                waiting[count++] = {over0 ? c : ~c, t, t1};
                t1 = t;
            }
            c = over0 ? kids[c].over : kids[c].under;
        }
        if (c != EMPTY_LEAF) {
            hitleaf = flat.solids[SOLID_LEAF - c];
            if (entered != NO_PLANE)
                hitnormal = entered >= 0 ? nodes[entered].normal : -nodes[~entered].normal;
            if (impact) *impact = o + d * t0;
            return 1;
        }
        if (count == 0) return 0;
        const FarPart& far = waiting[--count];
        entered = far.beyond;
        c = entered >= 0 ? kids[entered].under : kids[~entered].over;
        t0 = far.t0;
        t1 = far.t1;
    }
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
    if (!flat.made || flat.root != root || flat.changes != bsptreechanges)
        MakeFlat(root);
    else if (flat.stale)
        PatchFlat(root);
    const float3 d = v1 - v0;
    if (dot(d, d) > LONG_SEGMENT * LONG_SEGMENT) return Walk<true>(v0, d, impact);
    return Walk<false>(v0, d, impact);
}
