#include "bsp/bsphit.h"

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphitlevel.h"
#include "bsp/convex.h"
#include "core/zrassert.h"

#include <algorithm>
#include <cmath>
#include <vector>

float3 hitnormal;
BSPNode* hitleaf = nullptr;
int hitvertex = 0;

#if TESSEL_CSG
int usebevels = 1;
#endif

// Side a root is "reached from": its own kind when it is a leaf.
static inline int RootSide(const BSPNode* root) {
    return root->isleaf ? root->isleaf : UNDER;
}

// ---------------------------------------------------------------- segments

// Where v0->v1 crosses the plane, its ends lying on opposite sides, kept a
// point of the segment (see SegmentParameter).
static float3 Crossing(const float3& normal, float dist, const float3& v0, const float3& v1) {
    const float3 dif = v1 - v0;
    return v0 + dif * SegmentParameter(dot(normal, v0) + dist, dot(normal, dif), 0, 1);
}

int ClipSegmentUnder(const Plane& plane, const float3& v0, const float3& v1, const float3& n0,
                     float3* u0, float3* u1, float3* n) {
    float d0 = dot(plane.normal, v0) + plane.dist;
    float d1 = dot(plane.normal, v1) + plane.dist;
    if (d0 > 0 && d1 > 0) return 0;
    if (d0 <= 0 && d1 <= 0) {
        *u0 = v0;
        *u1 = v1;
        *n = n0;
        return 3;
    }
    if (d0 <= 0) {
#if TESSEL_BSP
        // clang-format off
        ZR_ASSERT(d1>0.0f);
        // clang-format on
#endif
        *u0 = v0;
        *u1 = Crossing(plane.normal, plane.dist, v0, v1);
        *n = n0;
        return 1;
    }
#if TESSEL_BSP
    // clang-format off
    ZR_ASSERT(d1<=0.0f);
    // clang-format on
#endif
    *u0 = Crossing(plane.normal, plane.dist, v0, v1);
    *u1 = v1;
    *n = plane.normal;
    return 2;
}

int ClipSegmentOver(const Plane& plane, const float3& v0, const float3& v1, const float3& n0,
                    float3* u0, float3* u1, float3* n) {
    return ClipSegmentUnder(-plane, v0, v1, n0, u0, u1, n);
}

// The segment o + t d for t in [t0, t1] against a subtree; entered is the
// plane last crossed on the way in (null when none yet), and becomes
// hitnormal only on a hit. The level's copy walks with the same arithmetic.
static int HitCheckNode(BSPNode* node, int side, const float3& o, const float3& d, float t0,
                        float t1, const float3* entered, float3* impact) {
    if (HitIsLeaf(node)) {
        if (HitLeafKind(node, side) != UNDER) return 0;
        hitleaf = node;
        if (entered) hitnormal = *entered;
        if (impact) *impact = o + d * t0;
        return 1;
    }
    const float a = dot(node->normal, o) + node->dist, b = dot(node->normal, d);
    const bool over0 = a + b * t0 > 0, over1 = a + b * t1 > 0;
    BSPNode* nearside = over0 ? node->over : node->under;
    const int nearkind = over0 ? OVER : UNDER;
    if (over0 == over1) return HitCheckNode(nearside, nearkind, o, d, t0, t1, entered, impact);
    const float t = SegmentParameter(a, b, t0, t1);
    if (HitCheckNode(nearside, nearkind, o, d, t0, t, entered, impact)) return 1;
    const float3 normal = over0 ? node->normal : -node->normal;
    return HitCheckNode(over0 ? node->under : node->over, over0 ? UNDER : OVER, o, d, t, t1,
                        &normal, impact);
}

int HitCheckTree(BSPNode* node, const float3& v0, const float3& v1, float3* impact) {
    if (!node) return 0;
    return HitCheckNode(node, RootSide(node), v0, v1 - v0, 0, 1, nullptr, impact);
}

int HitCheckConvex(const Convex* convex, const float3& v0, const float3& v1, float3* impact) {
    float3 a = v0, b = v1, n;
    for (int i = 0; i < convex->Planes().num; i++)
        if (!ClipSegmentUnder(convex->Planes()[i], a, b, n, &a, &b, &n)) return 0;
    if (impact) *impact = a;
    return 1;
}

// ------------------------------------------------------- swept shapes

// A convex shape swept along a segment meets a plane where its reference
// point reaches the plane moved out by the shape's support offset. Under
// and over halves thus overlap in a slab, searched under side first; a hit
// there shortens the segment the over side sees, so the earliest contact
// wins. Extent(d) is dot(S(d), d) for the shape's support offset S.
template <class Shape>
static int SweepNode(const Shape& shape, BSPNode* node, int side, const float3& v0, float3 v1,
                     float3* impact, const float3& n) {
    if (HitIsLeaf(node)) {
        if (HitLeafKind(node, side) != UNDER) return 0;
        return shape.SolidLeaf(node, v0, v1, impact, n);
    }
    int hit = 0;
    float3 u0, u1, un;
    Plane under(node->normal, node->dist - shape.Extent(-node->normal));
    if (ClipSegmentUnder(under, v0, v1, n, &u0, &u1, &un))
        hit = SweepNode(shape, node->under, UNDER, u0, u1, &v1, un);
    Plane over(node->normal, node->dist + shape.Extent(node->normal));
    if (ClipSegmentOver(over, v0, v1, n, &u0, &u1, &un))
        hit |= SweepNode(shape, node->over, OVER, u0, u1, &v1, un);
    if (hit && impact) *impact = v1;
    return hit;
}

static int PlainSolidLeaf(const float3& v0, float3* impact, const float3& n) {
    if (impact) *impact = v0;
    hitnormal = n;
    return 1;
}

struct SphereShape {
    float r;
    float Extent(const float3&) const { return r; }
    int SolidLeaf(BSPNode*, const float3& v0, const float3&, float3* impact,
                  const float3& n) const {
        return PlainSolidLeaf(v0, impact, n);
    }
};

int HitCheckSphere(float r, BSPNode* node, const float3& v0, const float3& v1, float3* impact,
                   const float3& n) {
    if (!node) return 0;
    return SweepNode(SphereShape{r}, node, RootSide(node), v0, v1, impact, n);
}

struct CylinderShape {
    float r, h;

    // Support offset: the rim point of the bottom or top disc farthest along d.
    float3 Support(const float3& d) const {
        float k = std::sqrt(d.x * d.x + d.y * d.y);
        if (k == 0) k = 1;
        return float3(r * d.x / k, r * d.y / k, d.z > 0 ? h : 0.0f);
    }
    float Extent(const float3& d) const { return dot(Support(d), d); }

    int SolidLeaf(BSPNode* leaf, const float3& v0, const float3& v1, float3* impact,
                  const float3& n) const {
#if TESSEL_CSG
        if (usebevels && leaf && leaf->cell) return BevelTest(leaf->cell, v0, v1, impact, n);
#else
        (void)leaf;
#endif
        (void)v1;
        return PlainSolidLeaf(v0, impact, n);
    }

#if TESSEL_CSG
    // The descent only met the cell's own planes, widened by the shape; past
    // a sharp edge those let the cylinder reach into the corner's far side.
    // A bevel plane halfway between the two faces of each sharp edge (their
    // normals more than about 92 degrees apart), widened the same way, closes
    // that gap.
    int BevelTest(const Convex* cell, const float3& v0, const float3& v1, float3* impact,
                  const float3& n) const {
        float3 a = v0, b = v1, an = n;
        const int edges = cell->Edges().num;
        for (int e = 0; e < edges; e++) {
            const HalfEdge& he = cell->Edges()[e];
            int adj = he.adj;
            if (adj < e || adj >= edges) continue; // each edge once
            const HalfEdge& op = cell->Edges()[adj];
            if (he.p >= cell->Planes().num || op.p >= cell->Planes().num ||
                he.v >= cell->vertices.num)
                continue;
            const float3& n1 = cell->Planes()[he.p].normal;
            const float3& n2 = cell->Planes()[op.p].normal;
            if (dot(n1, n2) > -0.03f) continue;
            float3 s = n1 + n2;
            // Faces folded flat onto each other have no direction between them.
            if (dot(s, s) < 1e-12f) continue;
            float3 bn = normalize(s);
            Plane bevel(bn, -dot(bn, cell->vertices[he.v]) - Extent(-bn));
            if (!ClipSegmentUnder(bevel, a, b, an, &a, &b, &an)) return 0;
        }
        if (impact) *impact = a;
        hitnormal = an;
        return 1;
    }
#endif
};

int HitCheckCylinder(float r, float h, BSPNode* node, const float3& v0, const float3& v1,
                     float3* impact, const float3& n) {
    if (!node) return 0;
    return SweepNode(CylinderShape{r, h}, node, RootSide(node), v0, v1, impact, n);
}

// ------------------------------------------------------------------ bodies

// The pose at time t, into out's start pose.
static void PoseAt(const BodyMotion& m, float t, BodyMotion* out) {
    out->w0 = Lerp(m.w0, m.w1, t);
    out->q0 = Slerp(m.q0, m.q1, t);
}

static float VertexValue(const Plane& plane, const float3& w, const Quaternion& q,
                         const float3& v) {
    return dot(plane.normal, w + q * v) + plane.dist;
}

// The descent meets each node's plane from both sides with the same motion,
// and most clips hand an end of the motion on unchanged, so the body's
// vertices are turned once for each orientation a query reaches and kept on
// a scratch stack that each level of the descent pops on its way out: a
// query allocates nothing once the stack has grown.
static std::vector<float3> turned;

// A motion and where its ends' turned vertices lie in turned (-1: not yet
// turned; most planes lie too far away to need them).
struct TurnedMotion {
    BodyMotion m;
    int at0 = -1, at1 = -1;
};

static int Turn(const Span<float3>& verts, const Quaternion& q) {
    int at = (int)turned.size();
    turned.resize(at + verts.num);
    float3* out = turned.data() + at;
    for (int i = 0; i < verts.num; i++)
        out[i] = q * verts[i];
    return at;
}

// The turned vertices of one end; valid until the next Turn.
static const float3* TurnedEnd(const Span<float3>& verts, TurnedMotion& tm, int end) {
    int& at = end ? tm.at1 : tm.at0;
    if (at < 0) at = Turn(verts, end ? tm.m.q1 : tm.m.q0);
    return turned.data() + at;
}

// The turned vertex reaching farthest under the plane.
static int DeepestVertex(const Plane& plane, const float3* rotated, int count) {
    int best = 0;
    float bestdot = dot(-plane.normal, rotated[0]);
    for (int i = 1; i < count; i++) {
        float d = dot(-plane.normal, rotated[i]);
        if (d > bestdot) best = i, bestdot = d;
    }
    return best;
}

// Whether the body at one end of the motion reaches under the plane, and
// (when it had to be found) its deepest vertex there. Bodies reach less than
// 5 units from their reference point, so a farther one counts as over
// without turning a vertex.
static bool UnderAt(const Plane& plane, const Span<float3>& verts, TurnedMotion& tm, int end,
                    int* deepest) {
    const float3& w = end ? tm.m.w1 : tm.m.w0;
    float s = dot(plane.normal, w) + plane.dist;
    if (s < 0) return true;
    if (s >= 5) return false;
    const float3* rotated = TurnedEnd(verts, tm, end);
    *deepest = DeepestVertex(plane, rotated, verts.num);
    return dot(plane.normal, w + rotated[*deepest]) + plane.dist < 0;
}

static int Deepest(const Plane& plane, const Span<float3>& verts, TurnedMotion& tm, int end,
                   int known) {
    if (known >= 0) return known;
    return DeepestVertex(plane, TurnedEnd(verts, tm, end), verts.num);
}

// A clip whose found start still has a vertex on or under the plane is
// repeated on the shorter motion; touching contacts could repeat forever,
// so the repetitions are bounded.
enum { CLIP_MOTION_REPEATS = 16 };

static int ClipMotion(const Plane& plane, const Span<float3>& verts, TurnedMotion& tm,
                      const float3& nin, int vin, TurnedMotion* part, float3* nout, int* vout,
                      int repeats) {
    const BodyMotion& m = tm.m;
    int deep0 = -1, deep1 = -1;
    bool under0 = UnderAt(plane, verts, tm, 0, &deep0);
    bool under1 = UnderAt(plane, verts, tm, 1, &deep1);
    if (!under0 && !under1) return 0;

    TurnedMotion result;
    float3 n = nin;
    int vertex = vin;
    if (under0) {
        result.m.w0 = m.w0;
        result.m.q0 = m.q0;
        result.at0 = tm.at0;
    } else {
        deep1 = Deepest(plane, verts, tm, 1, deep1);
        // Last time at which the end's deepest vertex is still over.
        float lo = 0, hi = 1;
        BodyMotion p;
        for (int i = 0; i < 10; i++) {
            float mid = (lo + hi) * 0.5f;
            PoseAt(m, mid, &p);
            if (VertexValue(plane, p.w0, p.q0, verts[deep1]) > 0)
                lo = mid;
            else
                hi = mid;
        }
        PoseAt(m, lo, &p);
        result.m.w0 = p.w0;
        result.m.q0 = p.q0;
        n = plane.normal;
        vertex = deep1;
#if TESSEL_BSP
        // A body touching the plane at the start (lo stays 0) has the end's
        // deepest vertex on the plane, not over it: a pose that resting
        // bodies reach every frame, so the check holds only where the search
        // moved off the start.
        if (lo > 0) {
            const float3* w0 = &result.m.w0;
            const Quaternion* wq0 = &result.m.q0;
            int closest1 = deep1;
            // clang-format off
            ZR_ASSERT(dot(plane.normal,*w0+*wq0*verts[closest1])+plane.dist >0);
            // clang-format on
        }
#endif
        // Another vertex may have reached the plane first. One lying on the
        // plane (or within rounding of it) is not over it, yet does not reach
        // under it either, as for a body resting on the plane when the motion
        // starts: the shorter motion then has no under part, and the start
        // found here is where the body enters.
        const float3* rotated = TurnedEnd(verts, result, 0);
        bool touching = false;
        for (int i = 0; i < verts.num && !touching; i++)
            touching = dot(plane.normal, result.m.w0 + rotated[i]) + plane.dist <= 0;
        if (touching && repeats > 0) {
            TurnedMotion shorter;
            shorter.m = {m.w0, m.q0, result.m.w0, result.m.q0};
            shorter.at0 = tm.at0;
            shorter.at1 = result.at0;
            if (ClipMotion(plane, verts, shorter, nin, vin, part, nout, vout, repeats - 1))
                return 1;
        }
    }
    if (under1) {
        result.m.w1 = m.w1;
        result.m.q1 = m.q1;
        result.at1 = tm.at1;
    } else {
        deep0 = Deepest(plane, verts, tm, 0, deep0);
        // First time after which the start's deepest vertex is over for good.
        float lo = 0, hi = 1;
        BodyMotion p;
        for (int i = 0; i < 5; i++) {
            float mid = (lo + hi) * 0.5f;
            PoseAt(m, mid, &p);
            if (VertexValue(plane, p.w0, p.q0, verts[deep0]) >= 0)
                hi = mid;
            else
                lo = mid;
        }
        PoseAt(m, hi, &p);
        result.m.w1 = p.w0;
        result.m.q1 = p.q0;
    }
    *part = result;
    *nout = n;
    *vout = vertex;
    return 1;
}

int ClipMotionUnder(const Plane& plane, const Span<float3>& verts, const BodyMotion& motion,
                    const float3& nin, int vin, BodyMotion* part, float3* nout, int* vout) {
    if (verts.num == 0) return 0;
    size_t mark = turned.size();
    TurnedMotion tm, result;
    tm.m = motion;
    int rc = ClipMotion(plane, verts, tm, nin, vin, &result, nout, vout, CLIP_MOTION_REPEATS);
    turned.resize(mark);
    if (rc) *part = result.m;
    return rc;
}

#if TESSEL_CSG
// Whether the body's bounding box (taken in body space, lo..hi) at the pose
// keeps off the cell: some axis has them apart, among the box's sides, the
// cell's faces and the crossings of a box side's direction with a cell edge
// (for a box, that is all the axes that can part two convex solids).
static bool BoxSeparatesCell(const float3& lo, const float3& hi, const Convex* cell,
                             const float3& w, const Quaternion& q) {
    float3 centre = w + q * ((lo + hi) * 0.5f), half = (hi - lo) * 0.5f;
    float3 axes[3] = {q * float3(1, 0, 0), q * float3(0, 1, 0), q * float3(0, 0, 1)};
    auto apart = [&](const float3& u) {
        float c = dot(centre, u);
        float r = half.x * std::fabs(dot(axes[0], u)) + half.y * std::fabs(dot(axes[1], u)) +
                  half.z * std::fabs(dot(axes[2], u));
        float mn = dot(cell->vertices[0], u), mx = mn;
        for (int i = 1; i < cell->vertices.num; i++) {
            float d = dot(cell->vertices[i], u);
            mn = std::min(mn, d);
            mx = std::max(mx, d);
        }
        return mn > c + r || mx < c - r;
    };
    for (const float3& a : axes)
        if (apart(a)) return true;
    for (int i = 0; i < cell->Planes().num; i++)
        if (apart(cell->Planes()[i].normal)) return true;
    for (int e = 0; e < cell->Edges().num; e++) {
        const HalfEdge& he = cell->Edges()[e];
        if (he.adj < e || he.adj >= cell->Edges().num) continue; // each edge once
        int v0 = he.v, v1 = cell->Edges()[he.adj].v;
        if (v0 >= cell->vertices.num || v1 >= cell->vertices.num) continue;
        float3 d = cell->vertices[v1] - cell->vertices[v0];
        for (const float3& a : axes) {
            float3 u = cross(d, a);
            float m = magnitude(u);
            if (m > 1e-6f * magnitude(d) && apart(u / m)) return true;
        }
    }
    return false;
}

// The descent met the leaf's planes one at a time: a body straddling two of
// them (its lower corners under the floor's plane inside a hole, its upper
// ones beyond the plane of the hole's slanted side) reaches the solid cell
// beside the hole without touching it, and would hang over the hole. With
// the leaf's cell at hand, the motion meets it only from the first of nine
// poses along it at which the body's own bounding box does not keep it off
// the cell (found closer by halving); false when no pose meets it.
// A vertex inside the cell at the end of the motion settles it at once: the
// body reaches the cell then, and the descent's start is where it began to
// (the common case of a body sinking onto the floor it rests on).
static bool VertexInCell(const Span<float3>& verts, const Convex* cell, const float3& w,
                         const Quaternion& q) {
    for (int i = 0; i < verts.num; i++) {
        float3 v = w + q * verts[i];
        bool inside = true;
        for (int k = 0; k < cell->Planes().num && inside; k++)
            inside = dot(cell->Planes()[k].normal, v) + cell->Planes()[k].dist < 0;
        if (inside) return true;
    }
    return false;
}

static bool MeetsCell(const Span<float3>& verts, const Convex* cell, TurnedMotion* tm) {
    if (!cell || cell->vertices.num == 0) return true;
    const BodyMotion& m = tm->m;
    if (VertexInCell(verts, cell, m.w1, m.q1)) return true;
    float3 lo = BoundsMin(verts), hi = BoundsMax(verts);
    if (!BoxSeparatesCell(lo, hi, cell, m.w0, m.q0)) return true;
    enum { SAMPLES = 8 };
    BodyMotion p;
    for (int k = 1; k <= SAMPLES; k++) {
        float t = (float)k / SAMPLES;
        PoseAt(m, t, &p);
        if (BoxSeparatesCell(lo, hi, cell, p.w0, p.q0)) continue;
        float a = (float)(k - 1) / SAMPLES, b = t;
        for (int i = 0; i < 8; i++) {
            float mid = 0.5f * (a + b);
            PoseAt(m, mid, &p);
            if (BoxSeparatesCell(lo, hi, cell, p.w0, p.q0))
                a = mid;
            else
                b = mid;
        }
        PoseAt(m, b, &p);
        tm->m.w0 = p.w0;
        tm->m.q0 = p.q0;
        tm->at0 = -1;
        return true;
    }
    return false;
}
#endif

static int BodyNode(const Span<float3>& verts, BSPNode* node, int side, TurnedMotion tm,
                    float3* impact, Quaternion* orientation, const float3& n, int vertex) {
    if (HitIsLeaf(node)) {
        if (HitLeafKind(node, side) != UNDER) return 0;
#if TESSEL_CSG
        if (!MeetsCell(verts, node->cell, &tm)) return 0;
#endif
        if (impact) *impact = tm.m.w0;
        if (orientation) *orientation = tm.m.q0;
        hitnormal = n;
        hitvertex = vertex;
        return 1;
    }
    size_t mark = turned.size();
    int hit = 0;
    TurnedMotion part;
    float3 pn;
    int pv;
    Plane plane(node->normal, node->dist);
    if (ClipMotion(plane, verts, tm, n, vertex, &part, &pn, &pv, CLIP_MOTION_REPEATS))
        hit = BodyNode(verts, node->under, UNDER, part, &tm.m.w1, &tm.m.q1, pn, pv);
    if (hit) tm.at1 = -1; // the end moved to the first contact
    if (ClipMotion(-plane, verts, tm, n, vertex, &part, &pn, &pv, CLIP_MOTION_REPEATS))
        hit |= BodyNode(verts, node->over, OVER, part, &tm.m.w1, &tm.m.q1, pn, pv);
    if (hit) {
        if (impact) *impact = tm.m.w1;
        if (orientation) *orientation = tm.m.q1;
    }
    turned.resize(mark);
    return hit;
}

int HitCheckBody(const Span<float3>& verts, BSPNode* node, const BodyMotion& motion, float3* impact,
                 Quaternion* orientation, const float3& n, int vertex) {
    if (!node || verts.num == 0) return 0;
    TurnedMotion tm;
    tm.m = motion;
    return BodyNode(verts, node, RootSide(node), tm, impact, orientation, n, vertex);
}
