// Merging the boundary polygons of each plane: corners welded, corners of
// neighbours lying on an edge put into it, the edges two polygons share
// dropped; what is left are the region's outlines, whose corners in a
// straight line are dropped too. Each outline with the holes inside it is
// joined to them by bridges and cut by ear clipping.
#include "bench/coplanar_mesh.h"

#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

const float kWeld = 1e-4f;

// Welded corners, found through a grid of cells two weld widths wide.
struct Corners {
    std::vector<float3> points;
    std::unordered_map<uint64_t, std::vector<int>> grid;

    static uint64_t Key(int64_t x, int64_t y, int64_t z) {
        return (uint64_t)(x & 0x1fffff) | (uint64_t)(y & 0x1fffff) << 21 |
               (uint64_t)(z & 0x1fffff) << 42;
    }
    static int64_t Cell(float v) { return (int64_t)std::floor(v / (2 * kWeld)); }

    int Weld(const float3& p) {
        const int64_t x = Cell(p.x), y = Cell(p.y), z = Cell(p.z);
        for (int64_t i = x - 1; i <= x + 1; i++)
            for (int64_t j = y - 1; j <= y + 1; j++)
                for (int64_t k = z - 1; k <= z + 1; k++) {
                    auto it = grid.find(Key(i, j, k));
                    if (it == grid.end()) continue;
                    for (int c : it->second) {
                        const float3 d = points[c] - p;
                        if (std::fabs(d.x) <= kWeld && std::fabs(d.y) <= kWeld &&
                            std::fabs(d.z) <= kWeld)
                            return c;
                    }
                }
        points.push_back(p);
        grid[Key(x, y, z)].push_back((int)points.size() - 1);
        return (int)points.size() - 1;
    }
};

struct PlaneGroup {
    float3 normal;
    std::vector<std::vector<int>> polygons; // welded corners
};

void Collect(const BSPNode* node, Corners& corners,
             std::map<std::pair<int64_t, int64_t>, PlaneGroup>& groups) {
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.Num(); i++) {
            const BrepFace* f = node->brep[i];
            if (f->vertex.num < 3) continue;
            // The plane by its normal and offset, rounded.
            const int64_t n = (int64_t)std::lround(f->normal.x * 1000) * 1000000 +
                              (int64_t)std::lround(f->normal.y * 1000) * 1000 +
                              (int64_t)std::lround(f->normal.z * 1000);
            const int64_t d = (int64_t)std::lround(f->dist * 1000);
            PlaneGroup& g = groups[{n, d}];
            g.normal = f->normal;
            std::vector<int> loop;
            for (int j = 0; j < f->vertex.num; j++) {
                const int c = corners.Weld(f->vertex[j]);
                if (loop.empty() || (loop.back() != c && loop.front() != c)) loop.push_back(c);
            }
            if (loop.size() >= 3) g.polygons.push_back(loop);
        }
        if (node->isleaf) return;
        Collect(node->under, corners, groups);
    }
}

// The corners of the group lying inside the edge a-b, in order along it.
void OnEdge(const std::vector<float3>& pts, const std::vector<int>& candidates, int a, int b,
            std::vector<int>& out) {
    const float3 A = pts[a], AB = pts[b] - A;
    const float len2 = dot(AB, AB);
    std::vector<std::pair<float, int>> found;
    for (int c : candidates) {
        if (c == a || c == b) continue;
        const float3 AP = pts[c] - A;
        const float t = dot(AP, AB);
        if (t <= 0 || t >= len2) continue;
        const float3 off = AP - AB * (t / len2);
        if (dot(off, off) > kWeld * kWeld) continue;
        found.push_back({t, c});
    }
    std::sort(found.begin(), found.end());
    for (auto& f : found)
        out.push_back(f.second);
}

// 2D coordinates in the plane, counter-clockwise seen along the normal.
struct Flat {
    int u, v;
    float sign;
    Flat(const float3& n) {
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        u = (drop + 1) % 3;
        v = (drop + 2) % 3;
        sign = n[drop] >= 0 ? 1.0f : -1.0f;
    }
};

double Area(const std::vector<int>& loop, const std::vector<float3>& pts, const Flat& f) {
    double a = 0;
    for (size_t i = 0; i < loop.size(); i++) {
        const float3 &p = pts[loop[i]], &q = pts[loop[(i + 1) % loop.size()]];
        a += (double)p[f.u] * q[f.v] - (double)q[f.u] * p[f.v];
    }
    return 0.5 * a * f.sign;
}

double Cross(const float3& a, const float3& b, const float3& c, const Flat& f) {
    return ((double)b[f.u] - a[f.u]) * ((double)c[f.v] - a[f.v]) -
           ((double)b[f.v] - a[f.v]) * ((double)c[f.u] - a[f.u]);
}

bool InsideLoop(const float3& p, const std::vector<int>& loop, const std::vector<float3>& pts,
                const Flat& f) {
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const float3 &a = pts[loop[i]], &b = pts[loop[j]];
        if ((a[f.v] > p[f.v]) != (b[f.v] > p[f.v]) &&
            p[f.u] < (b[f.u] - a[f.u]) * (p[f.v] - a[f.v]) / (b[f.v] - a[f.v]) + a[f.u])
            in = !in;
    }
    return in;
}

// Corners in a straight line with their neighbours are dropped.
void DropStraight(std::vector<int>& loop, const std::vector<float3>& pts, const Flat& f) {
    bool dropped = true;
    while (dropped && loop.size() > 3) {
        dropped = false;
        for (size_t i = 0; i < loop.size() && loop.size() > 3; i++) {
            const float3 &a = pts[loop[(i + loop.size() - 1) % loop.size()]], &b = pts[loop[i]],
                         &c = pts[loop[(i + 1) % loop.size()]];
            const double len = magnitude(c - a);
            if (std::fabs(Cross(a, b, c, f)) <= 1e-5 * len) {
                loop.erase(loop.begin() + i);
                dropped = true;
            }
        }
    }
}

// Joins a hole to the outline: its corner farthest along u is bridged to
// the nearest corner of the outline that it sees through the region: the
// bridge crosses no edge of the outline or of any hole, and its middle lies
// in the region.
void Bridge(std::vector<int>& outline, size_t which, const std::vector<std::vector<int>>& holes,
            const std::vector<int>& original, const std::vector<float3>& pts, const Flat& f) {
    const std::vector<int>& hole = holes[which];
    size_t h = 0;
    for (size_t i = 1; i < hole.size(); i++)
        if (pts[hole[i]][f.u] > pts[hole[h]][f.u]) h = i;
    const float3 H = pts[hole[h]];
    auto crossesLoop = [&](const float3& a, const float3& b, const std::vector<int>& loop) {
        for (size_t i = 0; i < loop.size(); i++) {
            const float3 &P = pts[loop[i]], &Q = pts[loop[(i + 1) % loop.size()]];
            const double d1 = Cross(a, b, P, f), d2 = Cross(a, b, Q, f);
            const double d3 = Cross(P, Q, a, f), d4 = Cross(P, Q, b, f);
            if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) &&
                ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
                return true;
        }
        return false;
    };
    // A corner of any loop on the bridge (other than its ends) would join
    // the bridge to that loop: the bridge passes through it.
    auto touchesLoop = [&](const float3& a, const float3& b, const std::vector<int>& loop) {
        const double len = magnitude(b - a);
        for (int c : loop) {
            const float3& p = pts[c];
            if (p == a || p == b) continue;
            if (std::fabs(Cross(a, b, p, f)) > 1e-7 * len) continue;
            const double t = ((double)p[f.u] - a[f.u]) * ((double)b[f.u] - a[f.u]) +
                             ((double)p[f.v] - a[f.v]) * ((double)b[f.v] - a[f.v]);
            if (t > 0 && t < len * len) return true;
        }
        return false;
    };
    auto sees = [&](const float3& O) {
        if (touchesLoop(H, O, outline)) return false;
        for (const auto& other : holes)
            if (touchesLoop(H, O, other)) return false;
        if (crossesLoop(H, O, outline)) return false;
        for (const auto& other : holes)
            if (crossesLoop(H, O, other)) return false;
        const float3 mid = (H + O) * 0.5f;
        if (!InsideLoop(mid, original, pts, f)) return false;
        for (const auto& other : holes)
            if (InsideLoop(mid, other, pts, f)) return false;
        return true;
    };
    // A corner that a bridge already met is met twice in the outline, and a
    // second bridge would have to pick the right one of the two: such
    // corners are not taken.
    std::unordered_map<int, int> met;
    for (int c : outline)
        met[c]++;
    std::vector<std::pair<double, size_t>> order;
    for (size_t i = 0; i < outline.size(); i++)
        if (met[outline[i]] == 1) order.push_back({magnitude(pts[outline[i]] - H), i});
    std::sort(order.begin(), order.end());
    size_t best = order.empty() ? 0 : order[0].second;
    for (const auto& o : order)
        if (sees(pts[outline[o.second]])) {
            best = o.second;
            break;
        }
    std::vector<int> joined(outline.begin(), outline.begin() + best + 1);
    for (size_t i = 0; i <= hole.size(); i++)
        joined.push_back(hole[(h + i) % hole.size()]);
    joined.insert(joined.end(), outline.begin() + best, outline.end());
    outline.swap(joined);
}

// The segments a-b and p-q cross each other away from their ends.
bool Crosses(const float3& a, const float3& b, const float3& p, const float3& q, const Flat& f) {
    const double d1 = Cross(a, b, p, f), d2 = Cross(a, b, q, f);
    const double d3 = Cross(p, q, a, f), d4 = Cross(p, q, b, f);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Inside the triangle, or with its edges when edges is set.
bool InTriangle(const float3& p, const float3& a, const float3& b, const float3& c, const Flat& f,
                bool edges) {
    const double x = Cross(a, b, p, f) * f.sign, y = Cross(b, c, p, f) * f.sign,
                 z = Cross(c, a, p, f) * f.sign;
    return edges ? x >= 0 && y >= 0 && z >= 0 : x > 0 && y > 0 && z > 0;
}

// Cuts ears off the loop: a convex corner whose triangle holds no other
// corner. Where none is left, corners on a triangle's edges are allowed
// (bridges and touching holes put them there).
void EarClip(std::vector<int> loop, const std::vector<float3>& pts, const Flat& f,
             std::vector<unsigned>& out) {
    bool edges = true;
    while (loop.size() > 3) {
        bool cut = false;
        for (size_t i = 0; i < loop.size() && !cut; i++) {
            const size_t ip = (i + loop.size() - 1) % loop.size(), in = (i + 1) % loop.size();
            const float3 &a = pts[loop[ip]], &b = pts[loop[i]], &c = pts[loop[in]];
            if (Cross(a, b, c, f) * f.sign <= 0) continue; // reflex or flat
            bool empty = true;
            for (size_t j = 0; j < loop.size() && empty; j++) {
                const int q = loop[j];
                if (q == loop[ip] || q == loop[i] || q == loop[in]) continue;
                empty = !InTriangle(pts[q], a, b, c, f, edges);
            }
            // A corner met twice (a bridge's end) may have an edge across
            // the ear that no corner inside shows.
            for (size_t j = 0; j < loop.size() && empty; j++) {
                const size_t k = (j + 1) % loop.size();
                if (j == ip || j == i || k == i || k == in) continue;
                empty = !Crosses(a, c, pts[loop[j]], pts[loop[k]], f);
            }
            if (!empty) continue;
            out.insert(out.end(), {(unsigned)loop[ip], (unsigned)loop[i], (unsigned)loop[in]});
            loop.erase(loop.begin() + i);
            cut = true;
        }
        // A flat corner (a spike of a bridge, a straight run) covers nothing
        // and may hold the ears up: it goes.
        for (size_t i = 0; i < loop.size() && !cut; i++) {
            const float3 &a = pts[loop[(i + loop.size() - 1) % loop.size()]], &b = pts[loop[i]],
                         &c = pts[loop[(i + 1) % loop.size()]];
            if (std::fabs(Cross(a, b, c, f)) > 1e-9 * (1 + magnitude(c - a))) continue;
            loop.erase(loop.begin() + i);
            cut = true;
        }
        if (cut) {
            edges = true;
        } else if (edges) {
            edges = false;
        } else {
            // Flat corners only (a degenerate loop): they cover nothing.
            return;
        }
    }
    if (loop.size() == 3)
        out.insert(out.end(), {(unsigned)loop[0], (unsigned)loop[1], (unsigned)loop[2]});
}

void MergeGroup(const PlaneGroup& g, const std::vector<float3>& pts, std::vector<unsigned>& out) {
    std::vector<int> candidates;
    for (const auto& p : g.polygons)
        candidates.insert(candidates.end(), p.begin(), p.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // Directed edges, neighbours' corners put into them.
    std::map<std::pair<int, int>, int> edges;
    for (const auto& p : g.polygons)
        for (size_t i = 0; i < p.size(); i++) {
            std::vector<int> run = {p[i]};
            OnEdge(pts, candidates, p[i], p[(i + 1) % p.size()], run);
            run.push_back(p[(i + 1) % p.size()]);
            for (size_t k = 0; k + 1 < run.size(); k++)
                edges[{run[k], run[k + 1]}]++;
        }
    std::multimap<int, int> next; // outline edges: those no neighbour shares
    for (const auto& e : edges)
        if (!edges.count({e.first.second, e.first.first})) next.insert(e.first);
    const Flat f(g.normal);
    std::vector<std::vector<int>> outlines, holes;
    while (!next.empty()) {
        std::vector<int> loop;
        auto it = next.begin();
        const int start = it->first;
        int at = start;
        while (it != next.end()) {
            loop.push_back(at);
            const int from = at;
            at = it->second;
            next.erase(it);
            if (at == start) break;
            // Where outlines touch at a corner, the way on is the one that
            // turns most to the right, which keeps each outline to itself.
            auto range = next.equal_range(at);
            it = range.first;
            double least = HUGE_VAL;
            const float3 in = pts[at] - pts[from];
            for (auto k = range.first; k != range.second; ++k) {
                const float3 out = pts[k->second] - pts[at];
                const double x = (double)in[f.u] * out[f.u] + (double)in[f.v] * out[f.v];
                const double y = ((double)in[f.u] * out[f.v] - (double)in[f.v] * out[f.u]) * f.sign;
                const double turn = std::atan2(y, x);
                if (turn < least) least = turn, it = k;
            }
            if (range.first == range.second) it = next.end();
        }
        DropStraight(loop, pts, f);
        if (loop.size() < 3) continue;
        const double a = Area(loop, pts, f);
        if (std::fabs(a) < 1e-9) continue;
        (a > 0 ? outlines : holes).push_back(loop);
    }
    // Each hole goes with the smallest outline around it.
    std::vector<std::vector<std::vector<int>>> inside(outlines.size());
    for (const auto& h : holes) {
        int best = -1;
        double bestarea = 0;
        for (size_t o = 0; o < outlines.size(); o++) {
            if (!InsideLoop(pts[h[0]], outlines[o], pts, f)) continue;
            const double a = Area(outlines[o], pts, f);
            if (best < 0 || a < bestarea) best = (int)o, bestarea = a;
        }
        if (best >= 0) inside[best].push_back(h);
    }
    for (size_t o = 0; o < outlines.size(); o++) {
        std::vector<int> loop = outlines[o];
        // Holes farthest along u first, so that later bridges see earlier ones.
        std::sort(inside[o].begin(), inside[o].end(), [&](const auto& x, const auto& y) {
            float mx = -HUGE_VALF, my = -HUGE_VALF;
            for (int c : x)
                mx = std::max(mx, pts[c][f.u]);
            for (int c : y)
                my = std::max(my, pts[c][f.u]);
            return mx > my;
        });
        for (size_t h = 0; h < inside[o].size(); h++)
            Bridge(loop, h, inside[o], outlines[o], pts, f);
        EarClip(loop, pts, f, out);
    }
}

} // namespace

TriangleMesh CoplanarMesh(const BSPNode* tree) {
    Corners corners;
    std::map<std::pair<int64_t, int64_t>, PlaneGroup> groups;
    Collect(tree, corners, groups);
    TriangleMesh mesh;
    std::vector<unsigned> triangles;
    for (const auto& g : groups)
        MergeGroup(g.second, corners.points, triangles);
    // Only the corners the triangles use.
    std::vector<int> index(corners.points.size(), -1);
    for (unsigned c : triangles) {
        if (index[c] < 0) {
            index[c] = (int)(mesh.vertices.size() / 3);
            const float3& p = corners.points[c];
            mesh.vertices.insert(mesh.vertices.end(), {p.x, p.y, p.z});
        }
        mesh.triangles.push_back((unsigned)index[c]);
    }
    return mesh;
}
