#include "bsp/bsphitlevel.h"

#include "bsp/bsphit.h"

#include <climits>
#include <vector>

// The level's nodes lie scattered among their cells and polygons. The copy
// keeps the planes and the children of the nodes in two arrays, depth first,
// the under side next to its parent: a fraction of the cache lines. It
// answers as the tree does, with the same planes, the same arithmetic and
// the same leaves, and is made again on the first query after any tree
// changed.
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
    std::vector<FlatNode> nodes;
    std::vector<Kids> kids;
    std::vector<BSPNode*> solids; // hitleaf of each solid leaf
    std::vector<FarPart> waiting; // one place per level of the tree
};

FlatTree flat;

int FlatChild(BSPNode* node, int side, int depth);

int FlatNodeOf(BSPNode* node, int depth) {
    if ((int)flat.waiting.size() <= depth) flat.waiting.resize(depth + 1);
    int index = (int)flat.nodes.size();
    flat.nodes.push_back({node->normal, node->dist});
    flat.kids.push_back({0, 0});
    int under = FlatChild(node->under, UNDER, depth + 1);
    flat.kids[index].under = under;
    int over = FlatChild(node->over, OVER, depth + 1);
    flat.kids[index].over = over;
    return index;
}

int FlatChild(BSPNode* node, int side, int depth) {
    if (!HitIsLeaf(node)) return FlatNodeOf(node, depth);
    if (HitLeafKind(node, side) != UNDER) return EMPTY_LEAF;
    flat.solids.push_back(node);
    return SOLID_LEAF - (int)(flat.solids.size() - 1);
}

void MakeFlat(BSPNode* root) {
    flat.nodes.clear();
    flat.kids.clear();
    flat.solids.clear();
    flat.waiting.clear();
    FlatNodeOf(root, 0);
    flat.root = root;
    flat.changes = bsptreechanges;
}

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
    int count = 0, c = 0, entered = NO_PLANE;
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
    if (flat.root != root || flat.changes != bsptreechanges) MakeFlat(root);
    const float3 d = v1 - v0;
    if (dot(d, d) > LONG_SEGMENT * LONG_SEGMENT) return Walk<true>(v0, d, impact);
    return Walk<false>(v0, d, impact);
}
