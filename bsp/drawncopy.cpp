#include "bsp/drawncopy.h"

#if TESSEL_CSG

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

DrawnTree drawn;

// ------------------------------------------------------------ ranges

namespace {

// Lengths up to 16 have a class each (a polygon's own and drawn corners
// share a range, so most are 6 to 16 long); longer ones go up by a third or
// a half at a time (24, 32, 48, ...), so a range wastes at most a third.
int RangeClass(int n, int* capacity) {
    int c = n, cap = n;
    if (n > 16)
        for (c = 16, cap = 16; cap < n; c++)
            cap = cap % 3 == 0 ? cap / 3 * 4 : cap / 2 * 3;
    *capacity = cap;
    return c;
}

} // namespace

template <class T> int DrawnRanges<T>::Take(int n) {
    if (n <= 0) return 0;
    int capacity;
    Slots<int>& free = freed[RangeClass(n, &capacity)];
    if (!free.empty()) {
        const int start = free.back();
        free.pop_back();
        return start;
    }
    const int start = (int)items.size();
    items.resize(items.size() + capacity);
    return start;
}

template <class T> void DrawnRanges<T>::Give(int start, int n) {
    int capacity;
    if (n > 0) freed[RangeClass(n, &capacity)].push_back(start);
}

template <class T> void DrawnRanges<T>::Clear() {
    items.clear();
    for (Slots<int>& f : freed)
        f.clear();
}

template struct DrawnRanges<DrawnFace>;
template struct DrawnRanges<int>;

// ------------------------------------------------------------ points

namespace {

const float kSeam = DRAWN_SEAM_WIDTH;

// Boxes of corners, without the library call that fmin is.
float3 Least(const float3& a, const float3& b) {
    return float3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
float3 Most(const float3& a, const float3& b) {
    return float3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

bool Near(const float3& a, const float3& b) {
    return std::fabs(a.x - b.x) <= kSeam && std::fabs(a.y - b.y) <= kSeam &&
           std::fabs(a.z - b.z) <= kSeam;
}

bool Less(const float3& a, const float3& b) {
    return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)));
}

// The cube a coordinate lies in, floor(v / cube) by a multiplication and
// without the library call (every lookup takes the same, so points and
// lookups agree).
int64_t CubeOf(float v, float cube) {
    const float x = v * (1.0f / cube);
    const int64_t i = (int64_t)x;
    return i - (x < (float)i);
}

uint64_t Mix(int64_t x, int64_t y, int64_t z) {
    uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full ^
                 (uint64_t)z * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

size_t Bucket(const DrawnPoints& t, uint64_t h) {
    size_t b = h & (t.base - 1);
    if (b < t.split) b = h & (2 * t.base - 1);
    return b;
}

uint64_t HashOf(const DrawnPoints& t, const float3& p) {
    return Mix(CubeOf(p.x, t.cube), CubeOf(p.y, t.cube), CubeOf(p.z, t.cube));
}

void ClearPoints(DrawnPoints& t, float cube, size_t expected) {
    t.at.clear();
    t.point.clear();
    t.unused.clear();
    t.buckets.clear();
    for (t.base = 1024; t.base < expected / 2;)
        t.base *= 2;
    t.buckets.resize(t.base);
    for (size_t b = 0; b < t.base; b++)
        t.buckets[b] = -1;
    t.split = 0;
    t.live = 0;
    t.cube = cube;
}

// One bucket more: the points of the bucket at split are shared out between
// it and the new one.
void GrowBuckets(DrawnPoints& t) {
    const size_t from = t.split;
    t.buckets.push_back(-1);
    int chain = t.buckets[from];
    t.buckets[from] = -1;
    const uint64_t mask = 2 * t.base - 1;
    while (chain >= 0) {
        const int next = t.point[chain].next;
        const size_t b = HashOf(t, t.at[chain]) & mask;
        t.point[chain].next = t.buckets[b];
        t.buckets[b] = chain;
        chain = next;
    }
    if (++t.split == t.base) {
        t.base *= 2;
        t.split = 0;
    }
}

void Link(DrawnPoints& t, int id) {
    const size_t b = Bucket(t, HashOf(t, t.at[id]));
    t.point[id].next = t.buckets[b];
    t.buckets[b] = id;
    if (++t.live > 2 * t.buckets.size()) GrowBuckets(t);
}

void Unlink(DrawnPoints& t, int id) {
    int* link = &t.buckets[Bucket(t, HashOf(t, t.at[id]))];
    while (*link != id)
        link = &t.point[*link].next;
    *link = t.point[id].next;
    t.live--;
}

// The point at p, made when there is none, with one corner more at it;
// touched lists the points whose corners came or went.
int AddCorner(DrawnPoints& t, const float3& p, std::vector<int>& touched) {
    int id = -1;
    for (int k = t.buckets[Bucket(t, HashOf(t, p))]; k >= 0 && id < 0; k = t.point[k].next)
        if (t.at[k].x == p.x && t.at[k].y == p.y && t.at[k].z == p.z) id = k;
    if (id < 0) {
        if (t.unused.empty()) {
            id = (int)t.at.size();
            t.at.push_back(p);
            t.point.push_back({});
        } else {
            id = t.unused.back();
            t.unused.pop_back();
            t.at[id] = p;
        }
        t.point[id] = {0, 0, -1, -1};
        Link(t, id);
    }
    if (t.point[id].refs++ == 0) touched.push_back(id);
    return id;
}

void RemoveCorner(DrawnPoints& t, int id, std::vector<int>& touched) {
    if (--t.point[id].refs == 0) touched.push_back(id);
}

// Each point in the buckets of the cubes that the boxes in cubes reach,
// once.
std::vector<size_t> bucketlist;
template <class Visit> void VisitBuckets(const DrawnPoints& t, Visit visit) {
    std::sort(bucketlist.begin(), bucketlist.end());
    bucketlist.erase(std::unique(bucketlist.begin(), bucketlist.end()), bucketlist.end());
    for (size_t b : bucketlist)
        for (int k = t.buckets[b]; k >= 0; k = t.point[k].next)
            visit(k);
}

void AddBoxBuckets(const DrawnPoints& t, const float3& lo, const float3& hi) {
    const int64_t x1 = CubeOf(hi.x, t.cube), y1 = CubeOf(hi.y, t.cube), z1 = CubeOf(hi.z, t.cube);
    for (int64_t x = CubeOf(lo.x, t.cube); x <= x1; x++)
        for (int64_t y = CubeOf(lo.y, t.cube); y <= y1; y++)
            for (int64_t z = CubeOf(lo.z, t.cube); z <= z1; z++)
                bucketlist.push_back(Bucket(t, Mix(x, y, z)));
}

// Each live point within the seam of p. The seam seldom crosses a cube's
// side: then one bucket holds them all.
template <class Visit> void NearPoints(const DrawnPoints& t, const float3& p, Visit visit) {
    const float3 seam(kSeam, kSeam, kSeam), lo = p - seam, hi = p + seam;
    const int64_t x = CubeOf(lo.x, t.cube), y = CubeOf(lo.y, t.cube), z = CubeOf(lo.z, t.cube);
    auto near = [&](int k) {
        if (t.point[k].refs > 0 && Near(t.at[k], p)) visit(k);
    };
    if (x == CubeOf(hi.x, t.cube) && y == CubeOf(hi.y, t.cube) && z == CubeOf(hi.z, t.cube)) {
        for (int k = t.buckets[Bucket(t, Mix(x, y, z))]; k >= 0; k = t.point[k].next)
            near(k);
        return;
    }
    bucketlist.clear();
    AddBoxBuckets(t, lo, hi);
    VisitBuckets(t, near);
}

// Each point in the cubes near the edge a..b: the pieces of it, each at most
// a cube long and widened by twice the seam, reach every point within the
// seam of the edge.
template <class Visit>
void EdgePoints(const DrawnPoints& t, const float3& a, const float3& b, Visit visit) {
    const float3 ab = b - a;
    const int pieces = std::max(1, (int)std::ceil(std::sqrt(dot(ab, ab)) / t.cube));
    const float3 margin(2 * kSeam, 2 * kSeam, 2 * kSeam);
    bucketlist.clear();
    if (pieces == 1) {
        // Within one cube, as most short edges are: its bucket alone.
        const float3 lo = Least(a, b) - margin, hi = Most(a, b) + margin;
        const int64_t x = CubeOf(lo.x, t.cube), y = CubeOf(lo.y, t.cube), z = CubeOf(lo.z, t.cube);
        if (x == CubeOf(hi.x, t.cube) && y == CubeOf(hi.y, t.cube) && z == CubeOf(hi.z, t.cube)) {
            for (int k = t.buckets[Bucket(t, Mix(x, y, z))]; k >= 0; k = t.point[k].next)
                visit(k);
            return;
        }
    }
    for (int i = 0; i < pieces; i++) {
        const float3 p = a + ab * ((float)i / pieces), q = a + ab * ((float)(i + 1) / pieces);
        AddBoxBuckets(t, Least(p, q) - margin, Most(p, q) + margin);
    }
    VisitBuckets(t, visit);
}

// Each point is drawn at the least point (by x, then y, then z) within the
// seam of it: a choice of the points alone, not of the order they came in.
// Only the points within the seam of one that came or went can choose
// again.
std::vector<int> affected, lost;
void Reweld(DrawnPoints& t, std::vector<int>& touched, bool whole) {
    lost.clear();
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int x : touched) {
        DrawnPoints::Point& gone = t.point[x];
        if (gone.refs > 0 || gone.weld < 0) continue;
        lost.push_back(gone.weld);
        gone.weld = -1;
    }
    affected.clear();
    if (whole) {
        affected = touched; // every point is new
    } else {
        for (int x : touched)
            NearPoints(t, t.at[x], [](int q) { affected.push_back(q); });
        std::sort(affected.begin(), affected.end());
        affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    }
    for (int q : affected) {
        int least = q;
        NearPoints(t, t.at[q], [&](int k) {
            if (Less(t.at[k], t.at[least])) least = k;
        });
        DrawnPoints::Point& p = t.point[q];
        if (least == p.weld) continue;
        if (p.weld >= 0) lost.push_back(p.weld);
        p.weld = least;
        t.point[least].welded = 1;
    }
    // A point that lost one drawn at it may have others yet: they lie
    // within the seam of it.
    std::sort(lost.begin(), lost.end());
    lost.erase(std::unique(lost.begin(), lost.end()), lost.end());
    for (int x : lost) {
        bool any = false;
        if (t.point[x].refs > 0)
            NearPoints(t, t.at[x], [&](int k) { any = any || t.point[k].weld == x; });
        t.point[x].welded = any;
    }
}

// ------------------------------------------------------------ the copy

// What an update works through.
struct Update {
    Update(DrawnTree& c, bool w) : copy(c), whole(w) {}
    DrawnTree& copy;
    bool whole;
    std::vector<int> touched; // points whose corners came or went
    std::vector<int> dirty;   // faces whose drawn corners are to be made
    std::vector<float3> near; // the touched points below the node being looked at
    float3 nearlo, nearhi;    // their box
    std::vector<int> kept;    // nodes marked kept, cleared at the end
};

// Steps of the summaries' grid, rounded outwards by a step more than the
// division needs, so that a box read back holds what was put in.
short StepBelow(const DrawnTree& c, float v, int a) {
    const float q = std::floor((v - c.boxorigin[a]) / c.boxstep) - 1;
    if (!(q > -32767)) return -32768;
    return (short)std::min(q, 32766.0f);
}
short StepAbove(const DrawnTree& c, float v, int a) {
    const float q = std::ceil((v - c.boxorigin[a]) / c.boxstep) + 1;
    if (!(q < 32767)) return 32767;
    return (short)std::max(q, -32766.0f);
}

const float3 kNoLow(FLT_MAX, FLT_MAX, FLT_MAX), kNoHigh(-FLT_MAX, -FLT_MAX, -FLT_MAX);

int NewNode(Update& u, const BSPNode* node) {
    DrawnTree& c = u.copy;
    int i;
    if (c.unusednodes.empty()) {
        i = (int)c.nodes.size();
        c.nodes.push_back(DrawnNode());
        c.from.push_back(nullptr);
    } else {
        i = c.unusednodes.back();
        c.unusednodes.pop_back();
    }
    c.nodes[i] = DrawnNode();
    c.nodes[i].under = c.nodes[i].over = -1;
    c.nodes[i].isleaf = node->isleaf;
    if (!node->isleaf) {
        // Its summary's place, in first.
        int s;
        if (c.unusedsubtrees.empty()) {
            s = (int)c.subtrees.size();
            c.subtrees.push_back(DrawnSummary());
        } else {
            s = c.unusedsubtrees.back();
            c.unusedsubtrees.pop_back();
        }
        c.subtrees[s] = DrawnSummary();
        c.subtrees[s].nodes = 1;
        c.nodes[i].first = s;
    }
    c.from[i] = node;
    c.nodes[i].kept = 1;
    u.kept.push_back(i);
    return i;
}

// The old copy's face k, when it has the corners of f, bit for bit: its
// drawn corners are f's. Its tree polygon may be gone, so only the corners
// are compared; the copy then points at f for the surface.
bool SameFace(const DrawnTree& c, int k, const BrepFace* f) {
    const DrawnFace& d = c.faces.items[k];
    // The first corner tells most polygons of a leaf apart.
    if (d.corners == 0 || d.corners != f->vertex.num ||
        !(c.points.at[c.ids.items[d.origin]] == f->vertex[0]))
        return false;
    for (int j = 1; j < d.corners; j++)
        if (!(c.points.at[c.ids.items[d.origin + j]] == f->vertex[j])) return false;
    return true;
}

// The node's polygons, their own corners filed as points; their drawn
// corners are made once every polygon is in. A carve makes every polygon of
// a leaf beside it again, most of them as they were: a polygon that the
// old copy of the node (was, or -1) holds as it is moves over whole, drawn
// corners and all, and is made again only if a point near it came or went.
void CopyFaces(Update& u, int i, const BSPNode* node, int was, int donor) {
    DrawnTree& c = u.copy;
    const int n = node->brep.Num(), start = c.faces.Take(n);
    const int from = was >= 0 ? was : donor;
    const int oldfirst = from >= 0 ? c.nodes[from].first : 0,
              oldcount = from >= 0 ? c.nodes[from].count : 0;
    for (int k = 0; k < n; k++) {
        const BrepFace* f = node->brep[k];
        // Polygons mostly keep their order: the one in the same place first.
        int same = k < oldcount && SameFace(c, oldfirst + k, f) ? oldfirst + k : -1;
        for (int o = oldfirst; o < oldfirst + oldcount && same < 0; o++)
            if (SameFace(c, o, f)) same = o;
        if (same >= 0 && was >= 0) {
            DrawnFace& old = c.faces.items[same];
            c.faces.items[start + k] = old;
            old.corners = old.drawn = 0; // freeing the old node leaves it alone
            continue;
        }
        if (same >= 0) {
            // From the node this one took the place of, which may still be
            // in the tree elsewhere: a copy, with corners of its own.
            DrawnFace d = c.faces.items[same];
            d.origin = c.ids.Take(DrawnLength(d));
            const DrawnFace& old = c.faces.items[same];
            for (int j = 0; j < d.corners; j++) {
                const int id = c.ids.items[old.origin + j];
                c.ids.items[d.origin + j] = id;
                c.points.point[id].refs++; // the old one holds it yet: not touched
            }
            for (int j = d.corners; j < DrawnLength(d); j++)
                c.ids.items[d.origin + j] = c.ids.items[old.origin + j];
            c.faces.items[start + k] = d;
            continue;
        }
        DrawnFace d = {c.ids.Take(f->vertex.num), f->vertex.num, 0};
        for (int j = 0; j < f->vertex.num; j++)
            c.ids.items[d.origin + j] = AddCorner(c.points, f->vertex[j], u.touched);
        c.faces.items[start + k] = d;
        u.dirty.push_back(start + k);
    }
    c.nodes[i].first = start;
    c.nodes[i].count = n;
}

// The copy of node: the node of the old copy that was made from it (one of
// was0, was1) when the tree node is unmarked, subtree and all; else made
// again, its children looked for among the old node's, and its polygons
// among those of the old node or else of donor, the old node in its place.
int CopyNode(Update& u, BSPNode* node, int was0, int was1, int donor) {
    if (!node) return -1;
    DrawnTree& c = u.copy;
    int was = -1;
    if (!u.whole)
        for (int w : {was0, was1})
            if (w >= 0 && c.from[w] == node) was = w;
    if (was >= 0 && !node->drawstale) {
        c.nodes[was].kept = 1;
        u.kept.push_back(was);
        c.nodes[was].abovenodes = c.nodes[was].aboveunfaced = 0;
        return was;
    }
    node->drawstale = false;
    if (node->isleaf && node->brep.Num() == 0)
        return DrawnFacelessIndex(1, node->isleaf == UNDER ? 1 : 0);
    // Polygons live in solid leaves alone.
    if (node->isleaf) {
        const int i = NewNode(u, node);
        CopyFaces(u, i, node, was, donor);
        return i;
    }
    // The old nodes below a node left out of the copy were its parent's.
    const int wu = was >= 0 ? c.nodes[was].under : was0, wo = was >= 0 ? c.nodes[was].over : was1;
    // A new node below may hold polygons of the old node in its place: a
    // carve files a solid leaf's polygons into the piece that replaces it,
    // and a split leaf's go to its halves.
    const bool split = was >= 0 && c.nodes[was].isleaf;
    const int under = CopyNode(u, node->under, wu, wo, split ? was : was >= 0 ? wu : donor);
    const int over = CopyNode(u, node->over, wu, wo, split ? was : was >= 0 ? wo : donor);
    int nu, uu, no, uo;
    if (DrawnFaceless(under, &nu, &uu) && DrawnFaceless(over, &no, &uo) &&
        1 + nu + no <= DRAWN_FACELESS_MOST)
        return DrawnFacelessIndex(1 + nu + no, uu + uo);
    const int side = under >= 0 && DrawnFaceless(over, &no, &uo)   ? under
                     : over >= 0 && DrawnFaceless(under, &no, &uo) ? over
                                                                   : -1;
    // Counts too large for the node's fields keep the node in the copy.
    if (side >= 0 && c.nodes[side].abovenodes + 1 + no <= DRAWN_ABOVE_MOST &&
        c.nodes[side].aboveunfaced + uo <= DRAWN_ABOVE_MOST) {
        c.nodes[side].abovenodes += 1 + no;
        c.nodes[side].aboveunfaced += uo;
        return side;
    }
    const int i = NewNode(u, node);
    c.nodes[i].under = under;
    c.nodes[i].over = over;
    DrawnSummary& sum = c.subtrees[c.nodes[i].first];
    for (int k : {under, over}) {
        int nodes, unfaced;
        if (DrawnFaceless(k, &nodes, &unfaced)) {
            sum.nodes += nodes;
            sum.unfaced += unfaced;
        }
        if (k >= 0) {
            const DrawnSummary below = DrawnSummaryOf(c, k);
            for (int a = 0; a < 3; a++) {
                sum.lo[a] = std::min(sum.lo[a], below.lo[a]);
                sum.hi[a] = std::max(sum.hi[a], below.hi[a]);
            }
            sum.nodes += below.nodes + c.nodes[k].abovenodes;
            sum.faces += below.faces;
            sum.unfaced += below.unfaced + c.nodes[k].aboveunfaced;
        }
    }
    return i;
}

void FreeFaces(Update& u, int start, int n) {
    DrawnTree& c = u.copy;
    for (int k = start; k < start + n; k++) {
        const DrawnFace& f = c.faces.items[k];
        for (int j = 0; j < f.corners; j++)
            RemoveCorner(c.points, c.ids.items[f.origin + j], u.touched);
        c.ids.Give(f.origin, DrawnLength(f));
    }
    c.faces.Give(start, n);
}

// Frees the nodes of the old copy from i down that this update did not
// keep: their tree nodes were copied again or are gone.
void FreeUnkept(Update& u, int i) {
    DrawnTree& c = u.copy;
    if (i < 0 || c.nodes[i].kept) return;
    const DrawnNode n = c.nodes[i];
    if (n.isleaf)
        FreeFaces(u, n.first, n.count);
    else
        c.unusedsubtrees.push_back(n.first);
    c.from[i] = nullptr;
    c.unusednodes.push_back(i);
    FreeUnkept(u, n.under);
    FreeUnkept(u, n.over);
}

bool InBox(const float3& p, const float3& lo, const float3& hi) {
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// A kept polygon's drawn corners change only where a point came or went
// within a few seams of it: its own corners may weld elsewhere, and points
// on its edges may come or go. Its box (of its own corners) widened by ten
// seams holds every such point. u.near[from, to) are the touched points
// that node i's box may hold.
void FindDirty(Update& u, int i, size_t from, size_t to) {
    if (i < 0) return;
    DrawnTree& c = u.copy;
    const float3 margin(10 * kSeam, 10 * kSeam, 10 * kSeam);
    const DrawnNode n = c.nodes[i];
    if (n.isleaf) {
        // Its polygons' boxes are its box in pieces: each is looked at alone.
        for (int k = n.first; k < n.first + n.count; k++) {
            const DrawnFace& f = c.faces.items[k];
            float3 flo = kNoLow, fhi = kNoHigh;
            for (int j = 0; j < f.corners; j++) {
                const float3& p = c.points.at[c.ids.items[f.origin + j]];
                flo = Least(flo, p);
                fhi = Most(fhi, p);
            }
            for (size_t x = from; x < to; x++)
                if (InBox(u.near[x], flo - margin, fhi + margin)) {
                    u.dirty.push_back(k);
                    break;
                }
        }
        return;
    }
    const VisBox box = DrawnBox(c, c.subtrees[n.first]);
    const float3 lo = box.lo - margin, hi = box.hi + margin;
    // Near the root a node's box holds all of them: they pass as they are.
    size_t start = from, end = to;
    if (!InBox(u.nearlo, lo, hi) || !InBox(u.nearhi, lo, hi)) {
        start = u.near.size();
        float3 nlo = kNoLow, nhi = kNoHigh;
        for (size_t k = from; k < to; k++) {
            const float3 p = u.near[k];
            if (!InBox(p, lo, hi)) continue;
            u.near.push_back(p);
            nlo = Least(nlo, p);
            nhi = Most(nhi, p);
        }
        end = u.near.size();
        if (start == end) return;
        u.nearlo = nlo;
        u.nearhi = nhi;
    }
    const float3 keptlo = u.nearlo, kepthi = u.nearhi;
    FindDirty(u, n.under, start, end);
    u.nearlo = keptlo;
    u.nearhi = kepthi;
    FindDirty(u, n.over, start, end);
    u.near.resize(to);
}

// The face's drawn corners: its own corners welded, and after each the
// welded points of other polygons that lie on the edge to the next, in
// order along it.
std::vector<int> corners;
std::vector<std::pair<float, int>> onedge;
void MakeCorners(DrawnTree& c, int face) {
    const DrawnPoints& t = c.points;
    DrawnFace& f = c.faces.items[face];
    corners.clear();
    for (int j = 0; j < f.corners; j++) {
        const int ia = t.point[c.ids.items[f.origin + j]].weld;
        const int ib = t.point[c.ids.items[f.origin + (j + 1) % f.corners]].weld;
        if (ia == ib) continue; // welded away
        corners.push_back(ia);
        const float3 &a = t.at[ia], &b = t.at[ib];
        const float3 ab = b - a;
        const float len2 = dot(ab, ab);
        onedge.clear();
        EdgePoints(t, a, b, [&](int ip) {
            if (ip == ia || ip == ib || t.point[ip].welded == 0 || t.point[ip].refs == 0) return;
            const float3 ap = t.at[ip] - a;
            const float s = dot(ap, ab);
            if (s <= 0 || s >= len2) return;
            const float3 off = ap - ab * (s / len2);
            if (dot(off, off) > kSeam * kSeam) return;
            onedge.push_back({s, ip});
        });
        std::sort(onedge.begin(), onedge.end(), [&](const auto& p, const auto& q) {
            return p.first < q.first ||
                   (p.first == q.first && Less(t.at[p.second], t.at[q.second]));
        });
        for (const auto& e : onedge)
            corners.push_back(e.second);
    }
    // Most polygons are drawn at their own corners: those keep no second list.
    int n = (int)corners.size();
    if (n == 0)
        n = -1;
    else if (n == f.corners && std::equal(corners.begin(), corners.end(), &c.ids.items[f.origin]))
        n = 0;
    const int length = f.corners + std::max(n, 0);
    int had, has;
    if (RangeClass(DrawnLength(f), &had) != RangeClass(length, &has)) {
        const int origin = c.ids.Take(length);
        std::copy(&c.ids.items[f.origin], &c.ids.items[f.origin] + f.corners, &c.ids.items[origin]);
        c.ids.Give(f.origin, DrawnLength(f));
        f.origin = origin;
    }
    f.drawn = n;
    if (n > 0) std::copy(corners.begin(), corners.end(), &c.ids.items[f.origin + f.corners]);
}

// The touched points welded again, the polygons near them given their drawn
// corners, and the points no corner is at any more forgotten.
void Finish(Update& u) {
    DrawnTree& c = u.copy;
    Reweld(c.points, u.touched, u.whole);
    if (!u.whole) {
        u.near.clear();
        u.nearlo = kNoLow;
        u.nearhi = kNoHigh;
        for (int x : u.touched) {
            u.near.push_back(c.points.at[x]);
            u.nearlo = Least(u.nearlo, c.points.at[x]);
            u.nearhi = Most(u.nearhi, c.points.at[x]);
        }
        FindDirty(u, c.top, 0, u.near.size());
    }
    std::sort(u.dirty.begin(), u.dirty.end());
    u.dirty.erase(std::unique(u.dirty.begin(), u.dirty.end()), u.dirty.end());
    for (int face : u.dirty)
        MakeCorners(c, face);
    for (int x : u.touched)
        if (c.points.point[x].refs == 0) {
            Unlink(c.points, x);
            c.points.unused.push_back(x);
        }
    c.whole = u.whole;
    c.made_polygons = (int)u.dirty.size();
}

void CornerBox(const BSPNode* node, float3& lo, float3& hi, size_t& count) {
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.Num(); i++)
            for (int j = 0; j < node->brep[i]->vertex.num; j++) {
                lo = Least(lo, node->brep[i]->vertex[j]);
                hi = Most(hi, node->brep[i]->vertex[j]);
                count++;
            }
        CornerBox(node->under, lo, hi, count);
    }
}

void MakeWhole(DrawnTree& c, BSPNode* root) {
    c.nodes.clear();
    c.from.clear();
    c.subtrees.clear();
    c.unusedsubtrees.clear();
    c.unusednodes.clear();
    c.faces.Clear();
    c.ids.Clear();
    // Cubes of the grid a 64th of the level wide: on a carved level a few
    // points each, and an edge crosses at most a few hundred. A tree in the
    // same root cell as the one measured last (the level made whole again
    // after a piece was knocked loose) keeps its cubes without a walk to
    // measure it: they make the lookups quick or slow, never the answers
    // different.
    float3 celllo = kNoLow, cellhi = kNoHigh;
    if (root && root->cell && root->cell->vertices.num) {
        celllo = BoundsMin(root->cell->vertices);
        cellhi = BoundsMax(root->cell->vertices);
    }
    if (!c.made || !(celllo == c.celllo) || !(cellhi == c.cellhi) || celllo.x > cellhi.x) {
        c.celllo = celllo;
        c.cellhi = cellhi;
        float3 lo = kNoLow, hi = kNoHigh;
        size_t count = 0;
        CornerBox(root, lo, hi, count);
        const float extent = count ? std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) : 0.0f;
        ClearPoints(c.points, std::max(extent / 64, 16 * kSeam), count);
    } else {
        ClearPoints(c.points, c.points.cube, c.points.at.size());
    }
    // The summaries' grid, of the root cell alone, so that any copy of
    // the tree has the same one.
    c.boxorigin = float3();
    c.boxstep = 1.0f / 256;
    if (celllo.x <= cellhi.x) {
        c.boxorigin = (celllo + cellhi) * 0.5f;
        const float extent =
            std::max({cellhi.x - celllo.x, cellhi.y - celllo.y, cellhi.z - celllo.z});
        c.boxstep = std::max(extent / 64000, 1e-6f);
    }
    Update u(c, true);
    c.top = CopyNode(u, root, -1, -1, -1);
    Finish(u);
    for (int i : u.kept)
        c.nodes[i].kept = 0;
}

void Patch(DrawnTree& c, BSPNode* root) {
    Update u(c, false);
    const int old = c.top;
    c.top = CopyNode(u, root, old, -1, old);
    FreeUnkept(u, old);
    for (int i : u.kept)
        c.nodes[i].kept = 0;
    Finish(u);
}

} // namespace

VisBox DrawnBox(const DrawnTree& c, const DrawnSummary& s) {
    VisBox box;
    for (int a = 0; a < 3; a++) {
        box.lo[a] = s.lo[a] == -32768 ? -1e30f : c.boxorigin[a] + s.lo[a] * c.boxstep;
        box.hi[a] = s.hi[a] == 32767 ? 1e30f : c.boxorigin[a] + s.hi[a] * c.boxstep;
    }
    return box;
}

DrawnSummary DrawnSummaryOf(const DrawnTree& c, int i) {
    const DrawnNode& n = c.nodes[i];
    if (!n.isleaf) return c.subtrees[n.first];
    // A leaf's: the box of its polygons' own corners.
    float3 lo = kNoLow, hi = kNoHigh;
    for (int k = n.first; k < n.first + n.count; k++) {
        const DrawnFace& f = c.faces.items[k];
        for (int j = 0; j < f.corners; j++) {
            const float3& p = c.points.at[c.ids.items[f.origin + j]];
            lo = Least(lo, p);
            hi = Most(hi, p);
        }
    }
    DrawnSummary s;
    if (n.count) {
        const float3 seams(2 * kSeam, 2 * kSeam, 2 * kSeam);
        lo = lo - seams;
        hi = hi + seams;
        for (int a = 0; a < 3; a++) {
            s.lo[a] = StepBelow(c, lo[a], a);
            s.hi[a] = StepAbove(c, hi[a], a);
        }
    }
    s.nodes = 1;
    s.faces = n.count;
    s.unfaced = n.isleaf == UNDER && n.count == 0;
    return s;
}

const BrepFace& DrawnSurface(const DrawnTree& c, int i, int k) {
    return *c.from[i]->brep[k];
}

float3 DrawnCentroid(const DrawnTree& copy, const DrawnFace& f) {
    float3 sum;
    for (int j = 0; j < f.corners; j++)
        sum = sum + copy.points.at[copy.ids.items[f.origin + j]];
    return f.corners ? sum * (1.0f / f.corners) : sum;
}

size_t DrawnCopyBytes(const DrawnTree& c) {
    size_t bytes = c.nodes.size() * (sizeof(DrawnNode) + sizeof(const BSPNode*)) +
                   c.subtrees.size() * sizeof(DrawnSummary) +
                   (c.unusednodes.size() + c.unusedsubtrees.size()) * sizeof(int) +
                   c.faces.items.size() * sizeof(DrawnFace) + c.ids.items.size() * sizeof(int) +
                   c.points.at.size() * (sizeof(float3) + sizeof(DrawnPoints::Point)) +
                   (c.points.unused.size() + c.points.buckets.size()) * sizeof(int);
    for (int k = 0; k < 80; k++)
        bytes += (c.faces.freed[k].size() + c.ids.freed[k].size()) * sizeof(int);
    return bytes;
}

void UpdateDrawnTree(DrawnTree& copy, BSPNode* root) {
    if (copy.made && copy.root == root && copy.changes == bsptreechanges) {
        copy.whole = false;
        copy.made_polygons = 0;
        if (!copy.stale) return;
        Patch(copy, root);
    } else {
        MakeWhole(copy, root);
    }
    copy.made = true;
    copy.stale = false;
    copy.root = root;
    copy.changes = bsptreechanges;
}

void LevelDrawDataChangedAlong(const BSPNode* root, unsigned long long before) {
    // Only a copy of that tree up to date before the change can be patched.
    if (!drawn.made || drawn.root != root || drawn.changes != before) return;
    drawn.changes = bsptreechanges;
    drawn.stale = true;
}

// ------------------------------------------------------------ for tests

namespace {

std::string Difference(const DrawnTree& a, int ia, const DrawnTree& b, int ib,
                       const std::string& path) {
    if (ia < 0 || ib < 0)
        return ia == ib ? "" : path + ": a node in one copy, another or none in the other";
    const DrawnNode &na = a.nodes[ia], &nb = b.nodes[ib];
    const BSPNode &ta = *a.from[ia], &tb = *b.from[ib];
    if (na.isleaf != nb.isleaf || !(ta.normal == tb.normal) || ta.dist != tb.dist ||
        na.count != nb.count || na.abovenodes != nb.abovenodes ||
        na.aboveunfaced != nb.aboveunfaced)
        return path + ": the nodes differ";
    const DrawnSummary sa = DrawnSummaryOf(a, ia), sb = DrawnSummaryOf(b, ib);
    if (!std::equal(sa.lo, sa.lo + 3, sb.lo) || !std::equal(sa.hi, sa.hi + 3, sb.hi) ||
        !(a.boxorigin == b.boxorigin) || a.boxstep != b.boxstep || sa.nodes != sb.nodes ||
        sa.faces != sb.faces || sa.unfaced != sb.unfaced)
        return path + ": the subtrees' boxes or counts differ";
    for (int k = 0; k < na.count; k++) {
        const DrawnFace &fa = a.faces.items[na.first + k], &fb = b.faces.items[nb.first + k];
        const std::string at = path + " polygon " + std::to_string(k);
        const BrepFace &ta = DrawnSurface(a, ia, k), &tb = DrawnSurface(b, ib, k);
        const BrepSurface &sa = ta.Surface(), &sb = tb.Surface();
        if (sa.material != sb.material || !(ta.normal == tb.normal) ||
            !(sa.ugradient == sb.ugradient) || !(sa.vgradient == sb.vgradient) ||
            !(sa.uvoffset == sb.uvoffset) || !(DrawnCentroid(a, fa) == DrawnCentroid(b, fb)))
            return at + ": surface differs";
        if (DrawnCount(fa) != DrawnCount(fb))
            return at + ": " + std::to_string(DrawnCount(fa)) + " drawn corners against " +
                   std::to_string(DrawnCount(fb));
        for (int j = 0; j < DrawnCount(fa); j++) {
            const float3 &p = a.points.at[a.ids.items[DrawnFirst(fa) + j]],
                         &q = b.points.at[b.ids.items[DrawnFirst(fb) + j]];
            if (p == q) continue;
            char text[160];
            std::snprintf(text, sizeof text, " corner %d: %.7g %.7g %.7g against %.7g %.7g %.7g", j,
                          p.x, p.y, p.z, q.x, q.y, q.z);
            return at + text;
        }
    }
    std::string d = Difference(a, na.under, b, nb.under, path + "u");
    return d.empty() ? Difference(a, na.over, b, nb.over, path + "o") : d;
}

} // namespace

std::string DrawnCopyAgainstWhole() {
    UpdateDrawnTree(drawn, area.bsp);
    DrawnTree whole;
    UpdateDrawnTree(whole, area.bsp);
    return Difference(drawn, area.bsp ? drawn.top : -1, whole, area.bsp ? whole.top : -1, "root ");
}

#endif
