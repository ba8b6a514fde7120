#include "physics/pairgrid.h"

#include "physics/physics.h"

#include <algorithm>
#include <cmath>

// A cell is named by its three coordinates, 21 bits each; far out they are
// clamped, and bodies there share cells: more pairs to test, none missed.
static const int COORD_BITS = 21;
static const float COORD_LIMIT = 1e6f; // below 2^20
static const uint64_t COORD_MASK = (1ull << COORD_BITS) - 1;

// Bodies whose grown sphere is more than this many times as wide as the
// median one are kept aside rather than widening every cell.
static const float LARGE_FACTOR = 2.0f;

namespace {
struct CellIndex {
    int x, y, z;
};
} // namespace

static int CellCoord(float v, float side) {
    float c = std::floor(v / side);
    return (int)std::max(-COORD_LIMIT, std::min(COORD_LIMIT, c));
}

static CellIndex CellOf(const float3& p, float side) {
    return {CellCoord(p.x, side), CellCoord(p.y, side), CellCoord(p.z, side)};
}

static uint64_t KeyOf(int x, int y, int z) {
    const int64_t bias = 1 << (COORD_BITS - 1);
    return (((uint64_t)(x + bias) & COORD_MASK) << (2 * COORD_BITS)) |
           (((uint64_t)(y + bias) & COORD_MASK) << COORD_BITS) |
           ((uint64_t)(z + bias) & COORD_MASK);
}

static size_t SlotOf(const PairGrid& grid, uint64_t key) {
    size_t mask = grid.cells.size() - 1;
    size_t s = (size_t)((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (grid.cells[s].taken && grid.cells[s].key != key)
        s = (s + 1) & mask;
    return s;
}

// The first anchor of a cell, -1 for an empty one.
static int FirstIn(const PairGrid& grid, int x, int y, int z) {
    const PairGrid::Cell& c = grid.cells[SlotOf(grid, KeyOf(x, y, z))];
    return c.first;
}

static void Rehash(PairGrid& grid, size_t capacity);

static void Insert(PairGrid& grid, int a) {
    PairGrid::Anchor& an = grid.anchors[a];
    CellIndex c = CellOf(an.centre, grid.side);
    uint64_t key = KeyOf(c.x, c.y, c.z);
    size_t s = SlotOf(grid, key);
    if (!grid.cells[s].taken) {
        // Half full at most, so that a search soon meets an empty slot.
        if (2 * (grid.taken + 1) > grid.cells.size()) {
            // Every anchor in a cell goes in again, this one too.
            Rehash(grid, grid.cells.size() * 2);
            return;
        }
        grid.taken++;
        grid.cells[s] = PairGrid::Cell{key, -1, true};
    }
    an.next = grid.cells[s].first;
    grid.cells[s].first = a;
}

// The cells made again, larger, from the anchors (their order within a cell
// may change: the pairs found do not depend on it).
static void Rehash(PairGrid& grid, size_t capacity) {
    grid.cells.assign(capacity, PairGrid::Cell{0, -1, false});
    grid.taken = 0;
    for (size_t a = 0; a < grid.anchors.size(); a++)
        if (!grid.anchors[a].large && !grid.anchors[a].gone) Insert(grid, (int)a);
}

static void Unlink(PairGrid& grid, int a) {
    CellIndex c = CellOf(grid.anchors[a].centre, grid.side);
    PairGrid::Cell& cell = grid.cells[SlotOf(grid, KeyOf(c.x, c.y, c.z))];
    int* link = &cell.first;
    while (*link >= 0 && *link != a)
        link = &grid.anchors[*link].next;
    if (*link == a) *link = grid.anchors[a].next;
}

void PairGridBuild(PairGrid& grid, float slack) {
    grid.slack = slack;
    grid.anchors.clear();
    grid.large.clear();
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
        grid.anchors.push_back({b->position, b->radius + slack, i, -1, frozen, false, false});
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
    size_t capacity = 16;
    while (capacity < 2 * grid.anchors.size() + 2)
        capacity *= 2;
    for (size_t a = 0; a < grid.anchors.size(); a++) {
        if (2 * grid.anchors[a].radius > grid.side) {
            grid.anchors[a].large = true;
            grid.large.push_back((int)a);
        }
    }
    Rehash(grid, capacity);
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

// Calls f(anchor) for every anchor in the cells that a sphere at p of grown
// radius r may reach, the anchors kept aside included.
template <class F> static void ForEachNear(const PairGrid& grid, const float3& p, float r, F f) {
    // A sphere in the cells meets p's only if their centres are less than
    // r + side / 2 apart along each axis.
    float reach = r + grid.side * 0.5f;
    CellIndex lo = CellOf(p - float3(reach, reach, reach), grid.side);
    CellIndex hi = CellOf(p + float3(reach, reach, reach), grid.side);
    double cells = (double)(hi.x - lo.x + 1) * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
    if (cells > (double)grid.anchors.size()) {
        // Wider than the whole crowd: cheaper to look at every anchor.
        for (size_t a = 0; a < grid.anchors.size(); a++)
            if (!grid.anchors[a].large) f((int)a);
    } else {
        for (int z = lo.z; z <= hi.z; z++)
            for (int y = lo.y; y <= hi.y; y++)
                for (int x = lo.x; x <= hi.x; x++)
                    for (int a = FirstIn(grid, x, y, z); a >= 0; a = grid.anchors[a].next)
                        f(a);
    }
    for (int a : grid.large)
        f(a);
}

// The 13 neighbours of a cell that come after it, so that each pair of
// neighbouring cells is visited once.
static const int FORWARD[13][3] = {{1, 0, 0},  {-1, 1, 0}, {0, 1, 0},  {1, 1, 0}, {-1, -1, 1},
                                   {0, -1, 1}, {1, -1, 1}, {-1, 0, 1}, {0, 0, 1}, {1, 0, 1},
                                   {-1, 1, 1}, {0, 1, 1},  {1, 1, 1}};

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
    for (const PairGrid::Cell& cell : grid.cells) {
        if (cell.first < 0) continue;
        for (int a = cell.first; a >= 0; a = an[a].next)
            for (int b = an[a].next; b >= 0; b = an[b].next)
                Report(an[a], an[b], out);
        CellIndex c = CellOf(an[cell.first].centre, grid.side);
        for (const int* d : FORWARD) {
            int first = FirstIn(grid, c.x + d[0], c.y + d[1], c.z + d[2]);
            for (int b = first; b >= 0; b = an[b].next)
                for (int a = cell.first; a >= 0; a = an[a].next)
                    Report(an[a], an[b], out);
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
    if (!an.large) Unlink(grid, a);
    an.centre = b->position;
    an.frozen = b->rest > dead;
    if (!std::isfinite(b->position.x + b->position.y + b->position.z)) {
        // Out of every cell; the list of large ones still holds it, and
        // every test with it fails.
        an.gone = true;
        return;
    }
    if (!an.large) Insert(grid, a);
    ForEachNear(grid, an.centre, an.radius, [&](int m) {
        if (m != a && Meet(grid.anchors[a], grid.anchors[m])) out.push_back(grid.anchors[m].body);
    });
}
