// Corners are found through a uniform grid of the distinct polygon corners;
// each polygon looks only at the grid cells its box covers and at the
// corners in its own plane.
#include "bsp/bspweld.h"

#include "bsp/bsp.h"
#include "bsp/cornertable.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Welds polygon seams over a whole tree in two passes, then tidies up. Collect gathers raw
// pointers to every node's polygons. The first pass snaps their corners to one shared table, filed
// by grid cell, and removes repeats within a loop. The second uses that finished table to insert
// into each polygon the corners lying inside its edges. DropSlivers runs last, because it deletes
// polygons those pointers still refer to.
void Collect(BSPNode* node, std::vector<BrepFace*>& out) {
    // Looping along over and recursing only into under keeps stack depth to the number of under
    // steps on a path. A null node ends both.
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.Num(); i++)
            out.push_back(node->brep[i]);
        Collect(node->under, out);
    }
}

// The grid's cells: about one corner per cell on a level of boxes.
const float CELL = 1.0f;
// More cells than this in a polygon's box: look at every corner instead.
const long long MAX_CELLS = 20000;

long long Key(int x, int y, int z) {
    // Each axis keeps 21 bits, so -1 becomes 2097151. Cells 2097152 apart share a key, which only
    // adds candidates that the distance tests then reject.
    return ((long long)(x & 0x1fffff) << 42) | ((long long)(y & 0x1fffff) << 21) |
           (long long)(z & 0x1fffff);
}

int Cell(float v) {
    // Floor rather than truncation: -0.3 belongs to cell -1, whereas a plain cast would put it in
    // cell 0 along with 0.3.
    return (int)std::floor(v / CELL);
}

// A corner to insert: edge k runs from vertex k to the next one, wrapping at the end, and t is the
// fraction along it.
struct OnEdge {
    int edge;
    float t;
    float3 corner;
};

// A list grown one Add at a time holds room for 16: the level keeps its
// lists for as long as it lives, at the size they have.
template <class T> void Fit(List<T>& list) {
    if (list.num > 0 && list.array_size > list.num) list.Allocate(list.num);
}

// Polygons whose corners became fewer than three bound nothing.
void DropSlivers(BSPNode* node) {
    for (; node; node = node->over) {
        int kept = 0;
        for (int i = 0; i < node->brep.Num(); i++) {
            if (node->brep[i]->vertex.num >= 3) {
                Fit(node->brep[i]->vertex);
                node->brep[kept++] = node->brep[i];
            } else {
                delete node->brep[i];
            }
        }
        node->brep.SetNum(kept);
        if (kept == 0) node->brep.SetSize(0);
        node->brep.Fit();
        DropSlivers(node->under);
    }
}

} // namespace

// The result counts insertions, so one corner added to three polygons counts three; merged corners
// are not included. A null root gives 0.
int BSPWeldSeams(BSPNode* root) {
    std::vector<BrepFace*> polygons;
    Collect(root, polygons);
    const float e = BSP_WELD_TOLERANCE;
    // Corners that cells cropped apart put a hair from each other become
    // one: the first of them met.
    std::vector<float3> corners;
    std::unordered_map<long long, std::vector<int>> grid;
    CornerTable index;
    int moved = 0;
    for (BrepFace* f : polygons) {
        for (int i = 0; i < f->vertex.num; i++) {
            float3& v = f->vertex[i];
            auto known = index.find(v);
            if (known != index.end()) {
                v = corners[known->second];
                continue;
            }
            int found = -1;
            // A corner is filed only under its own cell, so the search widens by the tolerance
            // instead. For x = 3.0001 it visits cells 2 and 3, finding a partner at 2.99995.
            for (int x = Cell(v.x - e); x <= Cell(v.x + e) && found < 0; x++)
                for (int y = Cell(v.y - e); y <= Cell(v.y + e) && found < 0; y++)
                    for (int z = Cell(v.z - e); z <= Cell(v.z + e) && found < 0; z++) {
                        auto it = grid.find(Key(x, y, z));
                        if (it == grid.end()) continue;
                        for (int c : it->second) {
                            const float3 d = corners[c] - v;
                            if (dot(d, d) <= e * e) {
                                found = c;
                                break;
                            }
                        }
                    }
            if (found < 0) {
                found = (int)corners.size();
                corners.push_back(v);
                grid[Key(Cell(v.x), Cell(v.y), Cell(v.z))].push_back(found);
            } else {
                moved++;
            }
            // The key must be the position before snapping, so this precedes the assignment to v.
            // Later corners at that position then skip the grid search.
            index.emplace(v, found);
            v = corners[found];
        }
        // Corners that became one leave the polygon once.
        int kept = 0;
        for (int i = 0; i < f->vertex.num; i++) {
            const float3& v = f->vertex[i];
            if (kept > 0 && CornerSame()(f->vertex[kept - 1], v)) continue;
            f->vertex[kept++] = v;
        }
        // The loop is closed, so the last corner can also repeat the first.
        while (kept > 1 && CornerSame()(f->vertex[kept - 1], f->vertex[0]))
            kept--;
        f->vertex.num = kept;
    }

    int added = 0;
    std::vector<int> candidates;
    std::vector<OnEdge> found;
    for (BrepFace* f : polygons) {
        const int n = f->vertex.num;
        if (n < 3) continue;
        float3 lo = BoundsMin(f->vertex), hi = BoundsMax(f->vertex);
        const int x0 = Cell(lo.x - e), y0 = Cell(lo.y - e), z0 = Cell(lo.z - e);
        const int x1 = Cell(hi.x + e), y1 = Cell(hi.y + e), z1 = Cell(hi.z + e);
        candidates.clear();
        // The cast makes the product 64-bit. A flat 100 by 100 polygon touches about 10,000 cells
        // and uses the grid; a slanted one spanning 30 on each axis touches about 30,000 and scans
        // all corners.
        const long long cells = (long long)(x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1);
        if (cells > MAX_CELLS) {
            for (int i = 0; i < (int)corners.size(); i++)
                candidates.push_back(i);
        } else {
            for (int x = x0; x <= x1; x++)
                for (int y = y0; y <= y1; y++)
                    for (int z = z0; z <= z1; z++) {
                        auto it = grid.find(Key(x, y, z));
                        if (it != grid.end())
                            candidates.insert(candidates.end(), it->second.begin(),
                                              it->second.end());
                    }
        }
        found.clear();
        for (int c : candidates) {
            const float3& p = corners[c];
            if (std::fabs(dot(f->normal, p) + f->dist) > e) continue;
            if (p.x < lo.x - e || p.y < lo.y - e || p.z < lo.z - e || p.x > hi.x + e ||
                p.y > hi.y + e || p.z > hi.z + e)
                continue;
            for (int k = 0; k < n; k++) {
                const float3& a = f->vertex[k];
                const float3& b = f->vertex[k + 1 < n ? k + 1 : 0];
                const float3 ab = b - a;
                const float len2 = dot(ab, ab);
                // At a length of 2e or less the margin below reaches one half, leaving no valid t.
                // This also avoids dividing by zero.
                if (len2 <= 4 * e * e) continue;
                const float t = dot(p - a, ab) / len2;
                const float margin = e / std::sqrt(len2);
                // Keeps out the edge's own ends and anything within e of them along the edge. On
                // an edge of length 2 the margin is 0.0001.
                if (t <= margin || t >= 1 - margin) continue;
                const float3 off = p - (a + ab * t);
                if (dot(off, off) > e * e) continue;
                // Stores the shared corner itself, not its projection on the edge, so both sides
                // of a seam get identical coordinates.
                found.push_back({k, t, p});
                break;
            }
        }
        if (found.empty()) continue;
        // Edge order, then distance along the edge, lets the single index next feed the rebuild
        // below and keeps the loop's winding.
        std::sort(found.begin(), found.end(), [](const OnEdge& a, const OnEdge& b) {
            return a.edge != b.edge ? a.edge < b.edge : a.t < b.t;
        });
        List<float3> welded;
        size_t next = 0;
        for (int k = 0; k < n; k++) {
            welded.Add(f->vertex[k]);
            for (; next < found.size() && found[next].edge == k; next++)
                welded.Add(found[next].corner);
        }
        added += welded.num - n;
        f->vertex.SetSize(0);
        for (int i = 0; i < welded.num; i++)
            f->vertex.Add(welded[i]);
    }
    DropSlivers(root);
    if (added || moved) BSPTreeChanged();
    return added;
}
