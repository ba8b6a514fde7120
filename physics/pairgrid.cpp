#include "physics/pairgrid.h"

#include "physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Cell coordinates are clamped far out; bodies there share cells: more
// pairs to test, none missed.
static const float COORD_LIMIT = 1e6f;

// Bodies whose grown sphere is more than this many times as wide as the
// median one are kept aside rather than widening every cell.
static const float LARGE_FACTOR = 2.0f;

// The block holds at most this many cells per anchor (and at least 27):
// a pile spread wider shares cells across the wrap instead.
static const int CELLS_PER_ANCHOR = 2;

static int CellCoord(float v, float side) {
    float c = std::floor(v / side);
    return (int)std::max(-COORD_LIMIT, std::min(COORD_LIMIT, c));
}

// Coordinate c on the axis, wrapped into the block.
static int Wrap(const PairGrid& grid, int axis, int c) {
    int d = grid.dim[axis];
    int w = (c - grid.lo[axis]) % d;
    return w < 0 ? w + d : w;
}

static int CellIndex(const PairGrid& grid, int x, int y, int z) {
    return x + grid.dim[0] * (y + grid.dim[1] * z);
}

static int CellOf(const PairGrid& grid, const float3& p) {
    return CellIndex(grid, Wrap(grid, 0, CellCoord(p.x, grid.side)),
                     Wrap(grid, 1, CellCoord(p.y, grid.side)),
                     Wrap(grid, 2, CellCoord(p.z, grid.side)));
}

// The block's corner and size: the cells the anchors in cells span, at
// least three a side (so that a cell's neighbours on an axis are three
// different cells), halved along the longest side while too many.
static void ChooseBlock(PairGrid& grid, int count) {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    for (const PairGrid::Anchor& a : grid.anchors) {
        if (a.large) continue;
        int c[3] = {CellCoord(a.centre.x, grid.side), CellCoord(a.centre.y, grid.side),
                    CellCoord(a.centre.z, grid.side)};
        for (int k = 0; k < 3; k++) {
            lo[k] = any ? std::min(lo[k], c[k]) : c[k];
            hi[k] = any ? std::max(hi[k], c[k]) : c[k];
        }
        any = true;
    }
    int64_t limit = std::max<int64_t>(27, (int64_t)CELLS_PER_ANCHOR * count);
    for (int k = 0; k < 3; k++) {
        grid.lo[k] = lo[k];
        grid.dim[k] =
            (int)std::min<int64_t>(std::max<int64_t>(3, (int64_t)hi[k] - lo[k] + 1), limit);
    }
    while ((int64_t)grid.dim[0] * grid.dim[1] * grid.dim[2] > limit) {
        int k = grid.dim[0] >= grid.dim[1] && grid.dim[0] >= grid.dim[2] ? 0
                : grid.dim[1] >= grid.dim[2]                             ? 1
                                                                         : 2;
        grid.dim[k] = std::max(3, (grid.dim[k] + 1) / 2);
    }
}

void PairGridBuild(PairGrid& grid, float slack) {
    grid.slack = slack;
    grid.anchors.clear();
    grid.large.clear();
    grid.loose.clear();
    grid.awake = 0;
    grid.anchorof.assign(bodies.num, -1);
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        // A sphere without a finite place or size never meets another.
        if (!b->collide || !std::isfinite(b->position.x) || !std::isfinite(b->position.y) ||
            !std::isfinite(b->position.z) || !std::isfinite(b->radius))
            continue;
        bool frozen = b->rest > dead;
        grid.anchorof[i] = (int)grid.anchors.size();
        grid.anchors.push_back(
            {b->position, b->radius + slack, i, -1, frozen, false, false, false});
        if (!frozen) grid.awake++;
    }
    // The cell side: the widest grown sphere among those not far wider than
    // the median one.
    grid.scratch.clear();
    for (const PairGrid::Anchor& a : grid.anchors)
        grid.scratch.push_back(2 * a.radius);
    float side = 0;
    if (!grid.scratch.empty()) {
        auto mid = grid.scratch.begin() + grid.scratch.size() / 2;
        std::nth_element(grid.scratch.begin(), mid, grid.scratch.end());
        float limit = *mid * LARGE_FACTOR;
        for (float d : grid.scratch)
            if (d <= limit) side = std::max(side, d);
    }
    grid.side = side > 0 ? side : 1.0f;
    int incells = 0;
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        if (2 * grid.anchors[a].radius > grid.side) {
            grid.anchors[a].large = true;
            grid.large.push_back((int)a);
        } else {
            incells++;
        }
    }
    ChooseBlock(grid, incells);

    // Counting sort by cell: counts, their running sums, then each anchor
    // into its cell's run, in body order.
    int cells = grid.dim[0] * grid.dim[1] * grid.dim[2];
    grid.cellstart.assign(cells + 1, 0);
    grid.cellof.resize(grid.anchors.size());
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        int c = grid.anchors[a].large ? -1 : CellOf(grid, grid.anchors[a].centre);
        grid.cellof[a] = c;
        if (c >= 0) grid.cellstart[c + 1]++;
    }
    for (int c = 0; c < cells; c++)
        grid.cellstart[c + 1] += grid.cellstart[c];
    grid.slots.resize(incells);
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        int c = grid.cellof[a];
        if (c < 0) continue;
        // cellstart[c] serves as the fill point and ends at the next
        // cell's start; it is moved back below.
        int s = grid.cellstart[c]++;
        PairGrid::Anchor& an = grid.anchors[a];
        an.slot = s;
        grid.slots[s] = {an.centre.x, an.centre.y, an.centre.z, an.radius, (int)a};
    }
    for (int c = cells; c > 0; c--)
        grid.cellstart[c] = grid.cellstart[c - 1];
    grid.cellstart[0] = 0;
}

static bool Meet(const PairGrid::Anchor& a, const PairGrid::Anchor& b) {
    if (a.gone || b.gone) return false;
    float3 d = a.centre - b.centre;
    float r = a.radius + b.radius;
    return dot(d, d) <= r * r;
}

// The same test on two slots: the same floats in the same sums. A moved
// anchor's slot (x NaN) meets nothing.
static bool Meet(const PairGrid::Slot& a, const PairGrid::Slot& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    float r = a.r + b.r;
    return dx * dx + dy * dy + dz * dz <= r * r;
}

static void Report(const PairGrid::Anchor& a, const PairGrid::Anchor& b,
                   std::vector<std::pair<int, int>>& out) {
    if (a.frozen && b.frozen) return;
    if (!Meet(a, b)) return;
    out.push_back({std::min(a.body, b.body), std::max(a.body, b.body)});
}

// The cells along one axis that a span of coordinates [lo, hi] covers,
// each once: all of them when the span is as long as the block.
struct AxisRun {
    int first, count;
};
static AxisRun Run(const PairGrid& grid, int axis, int lo, int hi) {
    if ((int64_t)hi - lo + 1 >= grid.dim[axis]) return {0, grid.dim[axis]};
    return {Wrap(grid, axis, lo), hi - lo + 1};
}

// Calls f(anchor) once for every anchor in the cells that a sphere at p of
// grown radius r may reach, then the moved ones and those kept aside.
template <class F> static void ForEachNear(const PairGrid& grid, const float3& p, float r, F f) {
    // A sphere in the cells meets p's only if their centres are less than
    // r + side / 2 apart along each axis.
    float reach = r + grid.side * 0.5f;
    AxisRun run[3];
    for (int k = 0; k < 3; k++)
        run[k] =
            Run(grid, k, CellCoord(p[k] - reach, grid.side), CellCoord(p[k] + reach, grid.side));
    double cells = (double)run[0].count * run[1].count * run[2].count;
    if (cells > (double)grid.slots.size()) {
        // Wider than the whole crowd: cheaper to look at every slot.
        for (const PairGrid::Slot& s : grid.slots)
            if (!std::isnan(s.x)) f(s.anchor);
    } else {
        for (int k = 0; k < run[2].count; k++) {
            int z = (run[2].first + k) % grid.dim[2];
            for (int j = 0; j < run[1].count; j++) {
                int y = (run[1].first + j) % grid.dim[1];
                for (int i = 0; i < run[0].count; i++) {
                    int c = CellIndex(grid, (run[0].first + i) % grid.dim[0], y, z);
                    for (int s = grid.cellstart[c]; s < grid.cellstart[c + 1]; s++)
                        if (!std::isnan(grid.slots[s].x)) f(grid.slots[s].anchor);
                }
            }
        }
    }
    for (int a : grid.loose)
        f(a);
    for (int a : grid.large)
        f(a);
}

// The 13 neighbours of a cell that come after it, so that each pair of
// neighbouring cells is visited once (three cells or more a side keep the
// offsets apart across the wrap).
static const int FORWARD[13][3] = {{1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0}, {-1, -1, 1},
                                   {0, -1, 1}, {1, -1, 1}, {-1, 0, 1}, {0, 0, 1}, {1, 0, 1},
                                   {-1, 1, 1}, {0, 1, 1},  {1, 1, 1}};

// The pairs of slots in [a0, a1) x [b0, b1) that meet (a0 == b0: each pair
// within the one run once).
static void RunPairs(const PairGrid& grid, int a0, int a1, int b0, int b1,
                     std::vector<std::pair<int, int>>& out) {
    const PairGrid::Slot* slots = grid.slots.data();
    const std::vector<PairGrid::Anchor>& an = grid.anchors;
    bool same = a0 == b0;
    for (int s = a0; s < a1; s++) {
        const PairGrid::Slot& a = slots[s];
        for (int t = same ? s + 1 : b0; t < b1; t++) {
            if (!Meet(a, slots[t])) continue;
            const PairGrid::Anchor& x = an[a.anchor];
            const PairGrid::Anchor& y = an[slots[t].anchor];
            if (x.frozen && y.frozen) continue;
            out.push_back({std::min(x.body, y.body), std::max(x.body, y.body)});
        }
    }
}

void PairGridPairs(const PairGrid& grid, std::vector<std::pair<int, int>>& out) {
    if (grid.awake == 0) return;
    const std::vector<PairGrid::Anchor>& an = grid.anchors;
    if ((size_t)grid.awake * 8 < an.size()) {
        // Few awake among many asleep: only the awake look around. A pair
        // of two awake is reported by the one made first.
        for (size_t a = 0; a < an.size(); a++) {
            if (an[a].frozen) continue;
            ForEachNear(grid, an[a].centre, an[a].radius, [&](int b) {
                if ((size_t)b == a || (!an[b].frozen && an[b].body < an[a].body)) return;
                Report(an[a], an[b], out);
            });
        }
        return;
    }
    const int* start = grid.cellstart.data();
    for (int z = 0; z < grid.dim[2]; z++) {
        for (int y = 0; y < grid.dim[1]; y++) {
            for (int x = 0; x < grid.dim[0]; x++) {
                int c = CellIndex(grid, x, y, z);
                if (start[c] == start[c + 1]) continue;
                RunPairs(grid, start[c], start[c + 1], start[c], start[c + 1], out);
                for (const int* d : FORWARD) {
                    int e = CellIndex(grid, Wrap(grid, 0, grid.lo[0] + x + d[0]),
                                      Wrap(grid, 1, grid.lo[1] + y + d[1]),
                                      Wrap(grid, 2, grid.lo[2] + z + d[2]));
                    if (start[e] < start[e + 1])
                        RunPairs(grid, start[c], start[c + 1], start[e], start[e + 1], out);
                }
            }
        }
    }
    // The moved ones against those in cells and each other, each pair once;
    // the large ones come below.
    for (int a : grid.loose) {
        ForEachNear(grid, an[a].centre, an[a].radius, [&](int b) {
            if (b == a || an[b].large || (an[b].loose && b < a)) return;
            Report(an[a], an[b], out);
        });
    }
    // The large ones against all others, each pair once.
    for (size_t k = 0; k < grid.large.size(); k++) {
        const PairGrid::Anchor& a = an[grid.large[k]];
        for (size_t b = 0; b < an.size(); b++)
            if (!an[b].large || b > (size_t)grid.large[k]) Report(a, an[b], out);
    }
}

void PairGridReanchor(PairGrid& grid, int k, std::vector<int>& out) {
    if (k < 0 || k >= (int)grid.anchorof.size() || grid.anchorof[k] < 0) return;
    int a = grid.anchorof[k];
    const RigidBody* b = bodies[k];
    PairGrid::Anchor& an = grid.anchors[a];
    if (an.gone) return;
    // Out of its cell for good: its slot meets nothing from now on.
    if (an.slot >= 0) grid.slots[an.slot].x = NAN;
    an.slot = -1;
    an.centre = b->position;
    an.frozen = b->rest > dead;
    if (!std::isfinite(b->position.x + b->position.y + b->position.z)) {
        // Out of every cell; a list may still hold it, and every test with
        // it fails.
        an.gone = true;
        return;
    }
    if (!an.large && !an.loose) {
        an.loose = true;
        grid.loose.push_back(a);
    }
    ForEachNear(grid, an.centre, an.radius, [&](int m) {
        if (m != a && Meet(grid.anchors[a], grid.anchors[m])) out.push_back(grid.anchors[m].body);
    });
}
