#include "bsp/drawncopy.h"

#if TESSEL_CSG

#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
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

// ------------------------------------------------------------ the copy

namespace {

const float kSeam = DRAWN_SEAM_WIDTH;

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
        !(c.points.point[c.ids.items[d.origin]].at == f->vertex[0]))
        return false;
    for (int j = 1; j < d.corners; j++)
        if (!(c.points.point[c.ids.items[d.origin + j]].at == f->vertex[j])) return false;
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
        const int own = f->vertex.num <= DRAWN_CORNERS_MOST ? f->vertex.num : 0;
        DrawnFace d = {c.ids.Take(own), (short)own, DRAWN_TO_MAKE};
        for (int j = 0; j < own; j++)
            c.ids.items[d.origin + j] = AddDrawnCorner(c.points, f->vertex[j], u.touched);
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
            RemoveDrawnCorner(c.points, c.ids.items[f.origin + j], u.touched);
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
            if (f.drawn == DRAWN_TO_MAKE) continue; // new: to be made anyway
            float3 flo = kNoLow, fhi = kNoHigh;
            for (int j = 0; j < f.corners; j++) {
                const float3& p = c.points.point[c.ids.items[f.origin + j]].at;
                flo = DrawnLeast(flo, p);
                fhi = DrawnMost(fhi, p);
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
            nlo = DrawnLeast(nlo, p);
            nhi = DrawnMost(nhi, p);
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
void MakeCorners(DrawnTree& c, int face) {
    const DrawnPoints& t = c.points;
    DrawnFace& f = c.faces.items[face];
    corners.clear();
    for (int j = 0; j < f.corners; j++) {
        const int ia = t.point[c.ids.items[f.origin + j]].weld;
        const int ib = t.point[c.ids.items[f.origin + (j + 1) % f.corners]].weld;
        if (ia == ib) continue; // welded away
        corners.push_back(ia);
        DrawnPointsOnEdge(t, ia, ib, corners);
    }
    // Most polygons are drawn at their own corners: those keep no second list.
    int n = (int)corners.size();
    if (n == 0)
        n = -1;
    else if (n > DRAWN_CORNERS_MOST ||
             (n == f.corners && std::equal(corners.begin(), corners.end(), &c.ids.items[f.origin])))
        n = 0;
    const int length = f.corners + std::max(n, 0);
    int had, has;
    if (RangeClass(DrawnLength(f), &had) != RangeClass(length, &has)) {
        const int origin = c.ids.Take(length);
        std::copy(&c.ids.items[f.origin], &c.ids.items[f.origin] + f.corners, &c.ids.items[origin]);
        c.ids.Give(f.origin, DrawnLength(f));
        f.origin = origin;
    }
    f.drawn = (short)n;
    if (n > 0) std::copy(corners.begin(), corners.end(), &c.ids.items[f.origin + f.corners]);
}

// The touched points welded again, the polygons near them given their drawn
// corners, and the points no corner is at any more forgotten.
void Finish(Update& u) {
    DrawnTree& c = u.copy;
    ReweldDrawnPoints(c.points, u.touched, u.whole);
    if (!u.whole) {
        u.near.clear();
        u.nearlo = kNoLow;
        u.nearhi = kNoHigh;
        for (int x : u.touched) {
            u.near.push_back(c.points.point[x].at);
            u.nearlo = DrawnLeast(u.nearlo, c.points.point[x].at);
            u.nearhi = DrawnMost(u.nearhi, c.points.point[x].at);
        }
        FindDirty(u, c.top, 0, u.near.size());
    }
    std::sort(u.dirty.begin(), u.dirty.end());
    u.dirty.erase(std::unique(u.dirty.begin(), u.dirty.end()), u.dirty.end());
    for (int face : u.dirty)
        MakeCorners(c, face);
    for (int x : u.touched)
        if (c.points.point[x].refs == 0) {
            ForgetDrawnPoint(c.points, x);
        }
    c.whole = u.whole;
    c.made_polygons = (int)u.dirty.size();
}

void CornerBox(const BSPNode* node, float3& lo, float3& hi, size_t& count) {
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.Num(); i++)
            for (int j = 0; j < node->brep[i]->vertex.num; j++) {
                lo = DrawnLeast(lo, node->brep[i]->vertex[j]);
                hi = DrawnMost(hi, node->brep[i]->vertex[j]);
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
    // Cubes of the grid a 128th of the level wide: a welding lookup or a
    // new corner walks one cube's bucket, an edge's search the cubes along
    // it, and this size measured quickest for both on the carved hall. A tree in the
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
        ClearDrawnPoints(c.points, std::max(extent / 128, 16 * kSeam), count);
    } else {
        ClearDrawnPoints(c.points, c.points.cube, c.points.point.size());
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
            const float3& p = c.points.point[c.ids.items[f.origin + j]].at;
            lo = DrawnLeast(lo, p);
            hi = DrawnMost(hi, p);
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
        sum = sum + copy.points.point[copy.ids.items[f.origin + j]].at;
    return f.corners ? sum * (1.0f / f.corners) : sum;
}

size_t DrawnCopyBytes(const DrawnTree& c) {
    size_t bytes = c.nodes.size() * (sizeof(DrawnNode) + sizeof(const BSPNode*)) +
                   c.subtrees.size() * sizeof(DrawnSummary) +
                   (c.unusednodes.size() + c.unusedsubtrees.size()) * sizeof(int) +
                   c.faces.items.size() * sizeof(DrawnFace) + c.ids.items.size() * sizeof(int) +
                   c.points.point.size() * sizeof(DrawnPoints::Point) +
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

#endif
