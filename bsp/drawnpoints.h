// The drawn copy's points (bsp/drawncopy.h): the distinct corners of its
// polygons, each welded to the least point within the seam of it, and the
// lookups the copy makes its drawn corners with.
#pragma once

#if TESSEL_CSG

#include "bsp/slots.h"
#include "core/math3d.h"

#include <cstddef>
#include <vector>

// Corners closer than this (along every axis) are one drawn corner, and a
// corner closer than this to another polygon's edge is put into that edge.
const float DRAWN_SEAM_WIDTH = 0.0001f;

// The distinct corners of the copy's polygons, each once whatever number of
// polygons share it, filed in a grid of cubes by a hash that grows one
// bucket at a time (linear hashing), so that no frame rehashes them all.
struct DrawnPoints {
    // Where it is beside what a lookup reads next, so that a walk along a
    // bucket meets one cache line a point.
    struct Point {
        float3 at;
        unsigned refs : 31;  // polygons' corners at it
        unsigned welded : 1; // some point is drawn at it: it can lie on edges
        int weld;            // the point it is drawn at: the least within the seam
        int next;            // in its bucket
    };
    Slots<Point> point; // by point
    Slots<int> unused;
    Slots<int> buckets;
    size_t base = 0, split = 0, live = 0;
    float cube = 1;
};

// Boxes of corners, without the library call that fmin is.
inline float3 DrawnLeast(const float3& a, const float3& b) {
    return float3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline float3 DrawnMost(const float3& a, const float3& b) {
    return float3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// The order points weld by: x, then y, then z.
inline bool DrawnLess(const float3& a, const float3& b) {
    return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z)));
}

// Empties the grid, with cubes of that size and buckets for about expected
// points.
void ClearDrawnPoints(DrawnPoints& t, float cube, size_t expected);

// The point at p, made when there is none, with one corner more at it;
// touched lists the points whose corners came or went.
int AddDrawnCorner(DrawnPoints& t, const float3& p, std::vector<int>& touched);

inline void RemoveDrawnCorner(DrawnPoints& t, int id, std::vector<int>& touched) {
    if (--t.point[id].refs == 0) touched.push_back(id);
}

// Takes a point no corner is at any more out of the grid, for reuse.
void ForgetDrawnPoint(DrawnPoints& t, int id);

// The touched points (sorted and made unique here) and those within the
// seam of them welded again; whole: every point is new.
void ReweldDrawnPoints(DrawnPoints& t, std::vector<int>& touched, bool whole);

// Appends the welded points of other polygons that lie on the edge from
// point a to point b, within the seam of it, in order along it.
void DrawnPointsOnEdge(const DrawnPoints& t, int a, int b, std::vector<int>& out);

#endif
