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

// A cell is this many times narrower than the widest grown sphere that is
// not kept aside: two spheres that meet lie at most this many cells apart
// along each axis, and smaller cells hold fewer bodies that are too far to
// meet.
static const int SPAN = 1;
static const int SPAN_CELLS = 2 * SPAN + 1; // the cells about one along an axis

static const float CELL_MARGIN = 1e-4f;

static const int FETCH_AHEAD = 6; // bodies

// The share of a coordinate a box is grown by beyond twice the slack, for
// the rounding of the vertices and moves it is made from.
static const float BOX_ROUNDING = 1e-5f;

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
    int w = c - grid.lo[axis];
    if (w >= 0 && w < d) return w; // nearly always: no division
    w %= d;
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
// least SPAN_CELLS a side (so that the cells about one on an axis are all
// different), halved along the longest side while too many.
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
        grid.dim[k] = (int)std::min<int64_t>(
            std::max<int64_t>(SPAN_CELLS, (int64_t)hi[k] - lo[k] + 1), limit);
    }
    grid.xwraps = (int64_t)hi[0] - lo[0] + 1 > grid.dim[0];
    while ((int64_t)grid.dim[0] * grid.dim[1] * grid.dim[2] > limit) {
        int k = grid.dim[0] >= grid.dim[1] && grid.dim[0] >= grid.dim[2] ? 0
                : grid.dim[1] >= grid.dim[2]                             ? 1
                                                                         : 2;
        grid.dim[k] = std::max(SPAN_CELLS, (grid.dim[k] + 1) / 2);
        if (k == 0) grid.xwraps = true;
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
        // A large pile is not in the cache: fetch a few bodies ahead.
        if (i + FETCH_AHEAD < bodies.num) PrefetchBody(bodies[i + FETCH_AHEAD]);
        const RigidBody* b = bodies[i];
        // A sphere without a finite place or size never meets another.
        if (!b->collide || !std::isfinite(b->position.x) || !std::isfinite(b->position.y) ||
            !std::isfinite(b->position.z) || !std::isfinite(b->radius))
            continue;
        bool frozen = b->rest > dead;
        grid.anchorof[i] = (int)grid.anchors.size();
        float3 lo = b->boundslo, hi = b->boundshi;
        for (int k = 0; k < 3; k++) {
            // Rounding in the box's making aside: a share of its size.
            float grow = 2 * slack + BOX_ROUNDING * std::max(std::fabs(lo[k]), std::fabs(hi[k]));
            lo[k] -= grow;
            hi[k] += grow;
        }
        grid.anchors.push_back(
            {b->position, b->radius + slack, lo, hi, i, -1, frozen, false, false, false});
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
    grid.widest = side > 0 ? side : 1.0f;
    // A hair wider than the widest sphere, so that the rounding of a
    // coordinate over the side never puts two spheres that meet two cells
    // apart.
    grid.side = grid.widest * (1.0f + CELL_MARGIN) / SPAN;
    int incells = 0;
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        if (2 * grid.anchors[a].radius > grid.widest) {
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
    grid.sx.resize(incells);
    grid.sy.resize(incells);
    grid.sz.resize(incells);
    grid.sr.resize(incells);
    for (std::vector<float>* v : {&grid.lox, &grid.loy, &grid.loz, &grid.hix, &grid.hiy, &grid.hiz})
        v->resize(incells);
    grid.slotanchor.resize(incells);
    grid.slotbody.resize(incells);
    grid.slotfrozen.resize(incells);
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        int c = grid.cellof[a];
        if (c < 0) continue;
        // cellstart[c] serves as the fill point and ends at the next
        // cell's start; it is moved back below.
        grid.slotanchor[grid.cellstart[c]++] = (int)a;
    }
    for (int c = cells; c > 0; c--)
        grid.cellstart[c] = grid.cellstart[c - 1];
    grid.cellstart[0] = 0;
    // Each cell's anchors by x, so that a row of cells is in x order too
    // and the sphere tests of a slot can keep to the stretch of the row
    // within reach along x. A cell holds a few: insertion.
    int* order = grid.slotanchor.data();
    for (int c = 0; c < cells; c++) {
        for (int s = grid.cellstart[c] + 1; s < grid.cellstart[c + 1]; s++) {
            int a = order[s];
            float x = grid.anchors[a].centre.x;
            int t = s;
            for (; t > grid.cellstart[c] && grid.anchors[order[t - 1]].centre.x > x; t--)
                order[t] = order[t - 1];
            order[t] = a;
        }
    }
    for (int s = 0; s < incells; s++) {
        PairGrid::Anchor& an = grid.anchors[order[s]];
        an.slot = s;
        grid.sx[s] = an.centre.x;
        grid.sy[s] = an.centre.y;
        grid.sz[s] = an.centre.z;
        grid.sr[s] = an.radius;
        grid.lox[s] = an.boxlo.x;
        grid.loy[s] = an.boxlo.y;
        grid.loz[s] = an.boxlo.z;
        grid.hix[s] = an.boxhi.x;
        grid.hiy[s] = an.boxhi.y;
        grid.hiz[s] = an.boxhi.z;
        grid.slotbody[s] = an.body;
        grid.slotfrozen[s] = an.frozen;
    }
}

static bool Meet(const PairGrid::Anchor& a, const PairGrid::Anchor& b) {
    if (a.gone || b.gone) return false;
    float3 d = a.centre - b.centre;
    float r = a.radius + b.radius;
    return dot(d, d) <= r * r;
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
    // r + widest / 2 apart along each axis.
    float reach = r + grid.widest * 0.5f;
    AxisRun run[3];
    for (int k = 0; k < 3; k++)
        run[k] =
            Run(grid, k, CellCoord(p[k] - reach, grid.side), CellCoord(p[k] + reach, grid.side));
    double cells = (double)run[0].count * run[1].count * run[2].count;
    if (cells > (double)grid.sx.size()) {
        // Wider than the whole crowd: cheaper to look at every slot.
        for (size_t s = 0; s < grid.sx.size(); s++)
            if (!std::isnan(grid.sx[s])) f(grid.slotanchor[s]);
    } else {
        for (int k = 0; k < run[2].count; k++) {
            int z = (run[2].first + k) % grid.dim[2];
            for (int j = 0; j < run[1].count; j++) {
                int y = (run[1].first + j) % grid.dim[1];
                for (int i = 0; i < run[0].count; i++) {
                    int c = CellIndex(grid, (run[0].first + i) % grid.dim[0], y, z);
                    for (int s = grid.cellstart[c]; s < grid.cellstart[c + 1]; s++)
                        if (!std::isnan(grid.sx[s])) f(grid.slotanchor[s]);
                }
            }
        }
    }
    for (int a : grid.loose)
        f(a);
    for (int a : grid.large)
        f(a);
}

// Cell (x, y, z) of the block, x, y, z each at most SPAN cells outside it.
static int Neighbour(const PairGrid& grid, int x, int y, int z) {
    int c[3] = {x, y, z};
    for (int k = 0; k < 3; k++)
        c[k] = c[k] < 0 ? c[k] + grid.dim[k] : c[k] >= grid.dim[k] ? c[k] - grid.dim[k] : c[k];
    return CellIndex(grid, c[0], c[1], c[2]);
}

// Spheres further apart along x than this share of their reach (the sum
// of the one's radius and the widest in a cell) cannot meet, rounding
// included.
static const float REACH_MARGIN = 1e-5f;

// Whether the grown boxes of slots s and t lie apart along some axis.
static bool BoxesApart(const PairGrid& grid, int s, int t) {
    return grid.hix[s] < grid.lox[t] || grid.hix[t] < grid.lox[s] || grid.hiy[s] < grid.loy[t] ||
           grid.hiy[t] < grid.loy[s] || grid.hiz[s] < grid.loz[t] || grid.hiz[t] < grid.loz[s];
}

// The pairs of each slot in [s0, s1) with those in [b0, b1) that meet (two
// awake ones only when their boxes do too); with same, [s0, s1) with itself,
// each pair once. The slots [b0, b1) are in x
// order (no slot moved since the build), so only the stretch of them
// within reach along x is tested.
static void SlotPairs(const PairGrid& grid, int s0, int s1, int b0, int b1, bool same,
                      std::vector<std::pair<int, int>>& out) {
    const float *x = grid.sx.data(), *y = grid.sy.data(), *z = grid.sz.data(), *r = grid.sr.data();
    const int* body = grid.slotbody.data();
    const unsigned char* frozen = grid.slotfrozen.data();
    const float widest = grid.widest * 0.5f;
    for (int s = s0; s < s1; s++) {
        const float ax = x[s], ay = y[s], az = z[s], ar = r[s];
        const float reach = (ar + widest) * (1.0f + REACH_MARGIN);
        int t = same ? s + 1 : b0;
        while (t < b1 && ax - x[t] > reach)
            t++;
        for (; t < b1 && x[t] - ax <= reach; t++) {
            // Meet's test, on the same floats in the same sums.
            float dx = ax - x[t], dy = ay - y[t], dz = az - z[t];
            float rr = ar + r[t];
            if (!(dx * dx + dy * dy + dz * dz <= rr * rr)) continue;
            if (frozen[s] ? frozen[t] : !frozen[t] && BoxesApart(grid, s, t)) continue;
            out.push_back({std::min(body[s], body[t]), std::max(body[s], body[t])});
        }
    }
}

// The slots [s0, s1) against the cells x0 .. x1 of row (y, z) of the block
// (x0, x1 at most SPAN cells outside it): one run of slots, or a run a cell
// where the row wraps (the cells of a row in x order hold slots in x order
// only when no anchor lies outside the block along x).
static void RowPairs(const PairGrid& grid, int s0, int s1, int x0, int x1, int y, int z,
                     std::vector<std::pair<int, int>>& out) {
    const int* start = grid.cellstart.data();
    if (x0 >= 0 && x1 < grid.dim[0] && !grid.xwraps) {
        int b0 = start[Neighbour(grid, x0, y, z)];
        int b1 = start[Neighbour(grid, x1, y, z) + 1];
        if (b0 < b1) SlotPairs(grid, s0, s1, b0, b1, false, out);
        return;
    }
    for (int x = x0; x <= x1; x++) {
        int e = Neighbour(grid, x, y, z);
        if (start[e] < start[e + 1]) SlotPairs(grid, s0, s1, start[e], start[e + 1], false, out);
    }
}

void PairGridPairs(const PairGrid& grid, std::vector<std::pair<int, int>>& out) {
    if (grid.awake == 0) return;
    const std::vector<PairGrid::Anchor>& an = grid.anchors;
    if ((size_t)grid.awake * 8 < an.size() || !grid.loose.empty()) {
        // Few awake among many asleep: only the awake look around. A pair
        // of two awake is reported by the one made first. So too once an
        // anchor has moved: the cells' runs are no longer in x order.
        for (size_t a = 0; a < an.size(); a++) {
            if (an[a].frozen) continue;
            ForEachNear(grid, an[a].centre, an[a].radius, [&](int b) {
                if ((size_t)b == a || (!an[b].frozen && an[b].body < an[a].body)) return;
                Report(an[a], an[b], out);
            });
        }
        return;
    }
    // Each cell with itself and the cells within SPAN of it that come after
    // it, so that each pair of cells is visited once (SPAN_CELLS or more a
    // side keep them apart across the wrap): the rest of its row, the next
    // rows of its layer, and the rows of the next layers, SPAN cells about x.
    const int* start = grid.cellstart.data();
    for (int z = 0; z < grid.dim[2]; z++) {
        for (int y = 0; y < grid.dim[1]; y++) {
            for (int x = 0; x < grid.dim[0]; x++) {
                int c = CellIndex(grid, x, y, z);
                int s0 = start[c], s1 = start[c + 1];
                if (s0 == s1) continue;
                SlotPairs(grid, s0, s1, s0, s1, true, out);
                RowPairs(grid, s0, s1, x + 1, x + SPAN, y, z, out);
                for (int dz = 0; dz <= SPAN; dz++)
                    for (int dy = dz ? -SPAN : 1; dy <= SPAN; dy++)
                        RowPairs(grid, s0, s1, x - SPAN, x + SPAN, y + dy, z + dz, out);
            }
        }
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
    if (an.slot >= 0) grid.sx[an.slot] = NAN;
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
