#include "bsp/drawnpoints.h"

#if TESSEL_CSG

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

const float kSeam = DRAWN_SEAM_WIDTH;

bool Near(const float3& a, const float3& b) {
    return std::fabs(a.x - b.x) <= kSeam && std::fabs(a.y - b.y) <= kSeam &&
           std::fabs(a.z - b.z) <= kSeam;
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
        const size_t b = HashOf(t, t.point[chain].at) & mask;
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
    const size_t b = Bucket(t, HashOf(t, t.point[id].at));
    t.point[id].next = t.buckets[b];
    t.buckets[b] = id;
    if (++t.live > 2 * t.buckets.size()) GrowBuckets(t);
}

void Unlink(DrawnPoints& t, int id) {
    int* link = &t.buckets[Bucket(t, HashOf(t, t.point[id].at))];
    while (*link != id)
        link = &t.point[*link].next;
    *link = t.point[id].next;
    t.live--;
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
        if (t.point[k].refs > 0 && Near(t.point[k].at, p)) visit(k);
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

// Each point in the cubes near the edge a..b, cube by cube along its
// longest axis: within a slab of cubes across that axis the piece of the
// edge there, widened by twice the seam, reaches every point within the
// seam of the edge, and seldom leaves one cube. Two cubes may share a
// bucket: a point can come twice.
template <class Visit>
void EdgePoints(const DrawnPoints& t, const float3& a, const float3& b, Visit visit) {
    const float m = 2 * kSeam;
    const float3 ab = b - a;
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (std::fabs(ab[k]) > std::fabs(ab[axis])) axis = k;
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    const float lo = std::min(a[axis], b[axis]), hi = std::max(a[axis], b[axis]);
    const int64_t i1 = CubeOf(hi + m, t.cube);
    for (int64_t i = CubeOf(lo - m, t.cube); i <= i1; i++) {
        // The part of the edge whose coordinate along axis is within the
        // slab widened by the margin and a cube's rounding.
        float t0 = 0, t1 = 1;
        if (ab[axis] != 0) {
            const float s0 = (float)i * t.cube - m, s1 = (float)(i + 1) * t.cube + m;
            t0 = (s0 - a[axis]) / ab[axis];
            t1 = (s1 - a[axis]) / ab[axis];
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::max(t0, 0.0f);
            t1 = std::min(t1, 1.0f);
        }
        const float3 p = a + ab * t0, q = a + ab * t1;
        const int64_t j0 = CubeOf(std::min(p[a1], q[a1]) - m, t.cube),
                      j1 = CubeOf(std::max(p[a1], q[a1]) + m, t.cube),
                      k0 = CubeOf(std::min(p[a2], q[a2]) - m, t.cube),
                      k1 = CubeOf(std::max(p[a2], q[a2]) + m, t.cube);
        for (int64_t j = j0; j <= j1; j++)
            for (int64_t k = k0; k <= k1; k++) {
                int64_t c[3];
                c[axis] = i;
                c[a1] = j;
                c[a2] = k;
                for (int id = t.buckets[Bucket(t, Mix(c[0], c[1], c[2]))]; id >= 0;
                     id = t.point[id].next)
                    visit(id);
            }
    }
}

std::vector<int> affected, lost;
std::vector<std::pair<float, int>> onedge;

} // namespace

void ClearDrawnPoints(DrawnPoints& t, float cube, size_t expected) {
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

int AddDrawnCorner(DrawnPoints& t, const float3& p, std::vector<int>& touched) {
    int id = -1;
    for (int k = t.buckets[Bucket(t, HashOf(t, p))]; k >= 0 && id < 0; k = t.point[k].next)
        if (t.point[k].at.x == p.x && t.point[k].at.y == p.y && t.point[k].at.z == p.z) id = k;
    if (id < 0) {
        if (t.unused.empty()) {
            id = (int)t.point.size();
            t.point.push_back({});
        } else {
            id = t.unused.back();
            t.unused.pop_back();
        }
        t.point[id] = {p, 0, 0, -1, -1};
        Link(t, id);
    }
    if (t.point[id].refs++ == 0) touched.push_back(id);
    return id;
}

void ForgetDrawnPoint(DrawnPoints& t, int id) {
    Unlink(t, id);
    t.unused.push_back(id);
}

// Each point is drawn at the least point (by x, then y, then z) within the
// seam of it: a choice of the points alone, not of the order they came in.
// Only the points within the seam of one that came or went can choose
// again.
void ReweldDrawnPoints(DrawnPoints& t, std::vector<int>& touched, bool whole) {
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
            NearPoints(t, t.point[x].at, [](int q) { affected.push_back(q); });
        std::sort(affected.begin(), affected.end());
        affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    }
    for (int q : affected) {
        int least = q;
        NearPoints(t, t.point[q].at, [&](int k) {
            if (DrawnLess(t.point[k].at, t.point[least].at)) least = k;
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
            NearPoints(t, t.point[x].at, [&](int k) { any = any || t.point[k].weld == x; });
        t.point[x].welded = any;
    }
}

// Points on the edge by how far along it, points at the same place by
// their order: the order of their ids (which a patch and a whole copy give
// out differently) does not show.
void DrawnPointsOnEdge(const DrawnPoints& t, int ia, int ib, std::vector<int>& out) {
    const float3 &a = t.point[ia].at, &b = t.point[ib].at;
    const float3 ab = b - a;
    const float len2 = dot(ab, ab);
    onedge.clear();
    EdgePoints(t, a, b, [&](int ip) {
        if (ip == ia || ip == ib || t.point[ip].welded == 0 || t.point[ip].refs == 0) return;
        const float3 ap = t.point[ip].at - a;
        const float s = dot(ap, ab);
        if (s <= 0 || s >= len2) return;
        const float3 off = ap - ab * (s / len2);
        if (dot(off, off) > kSeam * kSeam) return;
        onedge.push_back({s, ip});
    });
    std::sort(onedge.begin(), onedge.end(), [&](const auto& p, const auto& q) {
        return p.first < q.first ||
               (p.first == q.first && DrawnLess(t.point[p.second].at, t.point[q.second].at));
    });
    // A point twice (its cube's bucket shared with another's) is once.
    onedge.erase(std::unique(onedge.begin(), onedge.end()), onedge.end());
    for (const auto& e : onedge)
        out.push_back(e.second);
}

#endif
