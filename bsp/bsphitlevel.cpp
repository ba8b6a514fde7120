// The walk reads one coordinate at a time from AxisValues; stores of those
// packed into vectors would reach such reads a good deal later. Its loops
// start on 64-byte lines and its jumps' targets on 32-byte ones: where they
// fell otherwise moved a walk's speed by up to 7 % with changes elsewhere in
// the file (loops on 32-byte lines alone still moved the long walks by 2 %).
#pragma GCC optimize("no-tree-slp-vectorize", "align-loops=64", "align-jumps=32")
#include "bsp/bsphitlevel.h"

#include "bsp/bsphit.h"
#include "bsp/bsphitcopy.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

// The walk of the level's query copy (bsp/bsphitcopy.h); a query after the
// tree changed makes or patches the copy first.
using namespace bsphitcopy;

namespace {

// FarPart::beyond before the segment crosses any plane.
const int NO_PLANE = INT_MIN;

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
