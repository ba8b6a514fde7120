// The broad phase of the pair loop: which bodies may meet this step. Every
// body that takes part in pair tests is anchored at its place, its bounding
// sphere grown by a slack, in a grid of cubic cells as wide as the grown
// spheres of nearly all bodies; a pair of such bodies can only meet across
// neighbouring cells. The few bodies far larger than the rest are kept
// aside and tested against everything. The grid is made again every step:
// piles stir, and a grid costs about what sorting the bodies would.
//
// Bodies are named by their index in `bodies`; pairs are (i, j), i < j.
#pragma once

#include "core/math3d.h"

#include <cstdint>
#include <utility>
#include <vector>

struct PairGrid {
    // One anchored body: its centre and grown radius where it was anchored,
    // the next body in its cell, and whether it was frozen then.
    struct Anchor {
        float3 centre;
        float radius;
        int body;
        int next; // the next anchor in the same cell, -1 at the end
        bool frozen;
        bool large; // kept aside, not in a cell
        bool gone;  // its place turned non-finite: it meets nothing
    };
    // One hash slot: a cell's key and its first anchor. A slot once taken
    // stays taken until the next build, even when its cell empties.
    struct Cell {
        uint64_t key;
        int first; // -1: no anchor in the cell
        bool taken;
    };
    float slack = 0;
    float side = 1; // cell side
    std::vector<Anchor> anchors;
    std::vector<int> anchorof; // body index -> anchor, -1 for bodies not anchored
    std::vector<int> large;    // anchors kept aside
    std::vector<Cell> cells;   // open addressing, a power of two long
    size_t taken = 0;          // slots taken
    int awake = 0;             // anchored bodies not frozen
    std::vector<float> scratch;
};

// Anchors every body that collides and has a finite place and radius.
void PairGridBuild(PairGrid& grid, float slack);
// Every pair of anchored bodies, not both frozen, whose grown spheres meet,
// appended in no particular order.
void PairGridPairs(const PairGrid& grid, std::vector<std::pair<int, int>>& out);
// Moves body k's anchor to where it is now (its frozen flag too), and appends
// the anchored bodies whose grown spheres meet its grown sphere there. A body
// not anchored meets none.
void PairGridReanchor(PairGrid& grid, int k, std::vector<int>& out);
