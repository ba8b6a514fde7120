// The broad phase of the pair loop: which bodies may meet this step. Every
// body that takes part in pair tests is anchored at its place, its bounding
// sphere grown by a slack, in a grid of cubic cells as wide as the grown
// spheres of nearly all bodies; a pair of such bodies can only meet across
// neighbouring cells. The few bodies far larger than the rest are kept
// aside and tested against everything. The grid is made again every step:
// piles stir, and a grid costs about what sorting the bodies would.
//
// The grid is a fixed block of cells around the bodies, at least three on
// every axis, whose cell coordinates wrap around: bodies far outside share
// cells with bodies inside (more pairs to test, none missed). The anchors
// are sorted by cell with a counting pass, so that each cell's are
// contiguous and nothing is allocated once the arrays have grown.
//
// Bodies are named by their index in `bodies`; pairs are (i, j), i < j.
#pragma once

#include "core/math3d.h"

#include <utility>
#include <vector>

struct PairGrid {
    // One anchored body: its centre and grown radius where it was anchored,
    // and whether it was frozen then.
    struct Anchor {
        float3 centre;
        float radius;
        float3 boxlo, boxhi; // the body's box, grown by twice the slack
        int body;
        int slot; // its place in slots, -1 when kept aside or moved since the build
        bool frozen;
        bool large; // kept aside, not in a cell
        bool gone;  // its place turned non-finite: it meets nothing
        bool loose; // anchored again since the build: in `loose`, not in a cell
    };
    float slack = 0;
    float widest = 1;      // the widest grown sphere in a cell
    float side = 1;        // cell side
    int lo[3] = {0, 0, 0}; // cell coordinates of the block's first cell
    int dim[3] = {3, 3, 3};
    bool xwraps = false; // some anchors in cells lie outside the block along x
    std::vector<Anchor> anchors;
    std::vector<int> anchorof;  // body index -> anchor, -1 for bodies not anchored
    std::vector<int> large;     // anchors kept aside
    std::vector<int> loose;     // anchors moved since the build
    std::vector<int> cellstart; // cell c's slots: [cellstart[c], cellstart[c + 1])
    // The anchors in cells, by cell, a slot each: their centres and grown
    // radii in arrays of their own, for sphere tests many at a time. A moved
    // anchor leaves a slot whose x is NaN, which meets nothing.
    std::vector<float> sx, sy, sz, sr;
    // Their grown boxes, lower and upper corners.
    std::vector<float> lox, loy, loz, hix, hiy, hiz;
    std::vector<int> slotanchor;
    // Each slot's body and whether it was frozen, as its anchor has them at
    // the build (read by the pair search made right after it).
    std::vector<int> slotbody;
    std::vector<unsigned char> slotfrozen;
    std::vector<int> cellof; // anchor -> cell, -1 outside every cell
    int awake = 0;           // anchored bodies not frozen
    std::vector<float> scratch;
};

// Anchors every body that collides and has a finite place and radius.
void PairGridBuild(PairGrid& grid, float slack);
// Every pair of anchored bodies, not both frozen, whose grown spheres meet,
// appended in no particular order. Of two bodies awake, only those whose
// grown boxes meet too may be left: a body's box moves by at most twice
// what the body does (its vertices' box and the move it is grown by), so
// the boxes of two bodies that stay within the slack of their anchors and
// awake stay apart.
void PairGridPairs(const PairGrid& grid, std::vector<std::pair<int, int>>& out);
// Moves body k's anchor to where it is now (its frozen flag too), and appends
// the anchored bodies whose grown spheres meet its grown sphere there, each
// once. A body not anchored meets none.
void PairGridReanchor(PairGrid& grid, int k, std::vector<int>& out);
