#include "bsp/bsphitlevel.h"

#include "bsp/bsphit.h"

#include <algorithm>
#include <climits>
#include <vector>

// The level's nodes lie scattered among their cells and polygons. The copy
// keeps the planes and the children of the nodes in two arrays, the under
// side next to its parent: a fraction of the cache lines. It answers as the
// tree does, with the same planes, the same arithmetic and the same leaves.
// It is made whole on the first query after the tree changed, except after
// changes said to lie within boxes (a carve): then only the nodes whose
// regions reach a box are made again, in places the old ones freed, and the
// rest of the copy stays, so the first query after a carve costs about what
// the carve cost, not what the whole tree would.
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

// A box a change lies within.
struct Box {
    float3 lo, hi;
};

// Boxes beyond this many since the last query: the copy is made whole.
const int MOST_BOXES = 64;
typedef unsigned long long BoxSet; // bit i: box i

struct FlatTree {
    const BSPNode* root = nullptr;
    unsigned long long changes = 0;
    bool made = false;
    int top = 0;                      // the root's place
    std::vector<FlatNode> nodes;      // by place
    std::vector<Kids> kids;           // by place
    std::vector<const BSPNode*> from; // the node in each place, null when free
    std::vector<int> height;          // of the subtree in each place
    std::vector<int> freenodes;       // places free for nodes
    std::vector<BSPNode*> solids;     // hitleaf of each solid leaf, null when free
    std::vector<int> freesolids;
    std::vector<FarPart> waiting; // one place per level of the tree
    std::vector<Box> boxes;       // changes not yet in the copy
    bool toomanyboxes = false;
};

FlatTree flat;

// The boxes of the set that reach the side (UNDER or OVER) of the plane.
BoxSet BoxesOn(BoxSet set, const float3& normal, float dist, int side) {
    BoxSet on = 0;
    for (BoxSet rest = set; rest; rest &= rest - 1) {
        const int i = __builtin_ctzll(rest);
        const Box& b = flat.boxes[i];
        const int where = BoxPlaneSide(b.lo, b.hi, normal, dist, 0);
        if (where == side || where == SPLIT) on |= 1ull << i;
    }
    return on;
}

// The place still holds node, as the copy made it.
bool Kept(const BSPNode* node) {
    const int i = node->hitslot;
    return i >= 0 && (size_t)i < flat.from.size() && flat.from[i] == node;
}
bool KeptSolid(const BSPNode* leaf) {
    const int k = leaf->hitslot;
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
        flat.nodes.emplace_back();
        flat.kids.emplace_back();
        flat.from.push_back(nullptr);
        flat.height.push_back(0);
    } else {
        i = flat.freenodes.back();
        flat.freenodes.pop_back();
    }
    flat.nodes[i] = {node->normal, node->dist};
    flat.from[i] = node;
    return i;
}

int NewSolid(BSPNode* leaf) {
    int k;
    if (flat.freesolids.empty()) {
        k = (int)flat.solids.size();
        flat.solids.push_back(leaf);
    } else {
        k = flat.freesolids.back();
        flat.freesolids.pop_back();
        flat.solids[k] = leaf;
    }
    return k;
}

// Frees the places of the old copy below place i that the boxes reach: the
// nodes there may be gone.
void FreeReached(int i, BoxSet set) {
    const FlatNode n = flat.nodes[i];
    const Kids k = flat.kids[i];
    FreeNode(i);
    const int sides[2] = {UNDER, OVER};
    const int children[2] = {k.under, k.over};
    for (int s = 0; s < 2; s++) {
        const BoxSet on = BoxesOn(set, n.normal, n.dist, sides[s]);
        if (!on) continue;
        if (children[s] >= 0)
            FreeReached(children[s], on);
        else if (children[s] != EMPTY_LEAF)
            FreeSolid(SOLID_LEAF - children[s]);
    }
}

int CopyChild(BSPNode* node, int side, BoxSet set, bool whole);

// The place of the copy of node (not a leaf): kept as it is when no box
// reaches it, else made again, with its children copied likewise.
int CopyNode(BSPNode* node, BoxSet set, bool whole) {
    const bool kept = Kept(node);
    if (!whole && !set && kept) return node->hitslot;
    // Made again: a subtree no box reaches but that the copy lost (its
    // place went with a box) is made whole.
    if (!set) whole = true;
    if (kept) FreeNode(node->hitslot);
    const int i = NewNode(node);
    node->hitslot = i;
    const BoxSet under = whole ? 0 : BoxesOn(set, node->normal, node->dist, UNDER);
    const BoxSet over = whole ? 0 : BoxesOn(set, node->normal, node->dist, OVER);
    const int u = CopyChild(node->under, UNDER, under, whole);
    flat.kids[i].under = u;
    const int o = CopyChild(node->over, OVER, over, whole);
    flat.kids[i].over = o;
    flat.height[i] = 1 + std::max(u >= 0 ? flat.height[u] : 0, o >= 0 ? flat.height[o] : 0);
    return i;
}

int CopyChild(BSPNode* node, int side, BoxSet set, bool whole) {
    if (!HitIsLeaf(node)) return CopyNode(node, set, whole);
    if (HitLeafKind(node, side) != UNDER) return EMPTY_LEAF;
    // A missing child, solid in tesselbsp, has no node to keep its place in;
    // that program does not carve.
    if (!node) return SOLID_LEAF - NewSolid(nullptr);
    if (!KeptSolid(node)) node->hitslot = NewSolid(node);
    return SOLID_LEAF - node->hitslot;
}

void Finish(BSPNode* root) {
    flat.waiting.resize(flat.height[flat.top] + 1);
    flat.boxes.clear();
    flat.toomanyboxes = false;
    flat.root = root;
    flat.changes = bsptreechanges;
    flat.made = true;
}

void MakeFlat(BSPNode* root) {
    flat.nodes.clear();
    flat.kids.clear();
    flat.from.clear();
    flat.height.clear();
    flat.freenodes.clear();
    flat.solids.clear();
    flat.freesolids.clear();
    // The places are new, so no node of the tree is found in them.
    flat.top = CopyNode(root, 0, true);
    Finish(root);
}

// The copy brought up to date with the changes in the boxes.
void PatchFlat(BSPNode* root) {
    const BoxSet all = flat.boxes.size() == MOST_BOXES ? ~0ull : (1ull << flat.boxes.size()) - 1;
    FreeReached(flat.top, all);
    flat.top = CopyNode(root, all, false);
    Finish(root);
}

} // namespace

void BSPTreeChangedWithin(const BSPNode* root, unsigned long long before, const float3& lo,
                          const float3& hi) {
    // Only a copy of that tree up to date before the change can be patched.
    if (!flat.made || flat.root != root || flat.changes != before) return;
    flat.changes = bsptreechanges;
    if ((int)flat.boxes.size() == MOST_BOXES)
        flat.toomanyboxes = true;
    else
        flat.boxes.push_back({lo, hi});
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
// same answers on any machine.
#if defined(__x86_64__) && defined(__GNUC__)
#define WITH_AVX_WHERE_THERE __attribute__((target_clones("avx", "default")))
#else
#define WITH_AVX_WHERE_THERE
#endif

WITH_AVX_WHERE_THERE int LevelHitCheck(BSPNode* root, const float3& v0, const float3& v1,
                                       float3* impact) {
    if (!flat.made || flat.root != root || flat.changes != bsptreechanges || flat.toomanyboxes)
        MakeFlat(root);
    else if (!flat.boxes.empty())
        PatchFlat(root);
    const float3 d = v1 - v0;
    if (dot(d, d) > LONG_SEGMENT * LONG_SEGMENT) return Walk<true>(v0, d, impact);
    return Walk<false>(v0, d, impact);
}
