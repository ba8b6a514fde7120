// Scenes of boxes for the BSP tests and benchmarks: polygons of boxes, trees
// built the way the level loader builds them, point classification against
// the tree and against the box description, and the boundary invariants.
#pragma once

#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "core/math3d.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bspfixture {

struct Box {
    float3 lo, hi;
    bool Contains(const float3& p) const {
        return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
    }
    float Volume() const { return (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z); }
    float Area() const {
        float3 s = hi - lo;
        return 2 * (s.x * s.y + s.y * s.z + s.z * s.x);
    }
};

inline float3 BoxCorner(const Box& b, int i) {
    return float3((i & 4) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 1) ? b.hi.z : b.lo.z);
}

// The six sides of a box as quads (or as twelve triangles), counter-
// clockwise seen from outside; inward turns them to face into the box, which
// makes the box a room: empty inside, solid around it.
inline void BoxFaces(List<BrepFace*>& out, const Box& b, int material = 1, bool inward = false,
                     bool triangles = false) {
    static const int loops[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                    {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float3 normals[6] = {float3(-1, 0, 0), float3(1, 0, 0),  float3(0, -1, 0),
                                      float3(0, 1, 0),  float3(0, 0, -1), float3(0, 0, 1)};
    for (int f = 0; f < 6; f++) {
        float3 c[4];
        for (int k = 0; k < 4; k++)
            c[inward ? 3 - k : k] = BoxCorner(b, loops[f][k]);
        float3 n = inward ? -normals[f] : normals[f];
        float d = -dot(n, c[0]);
        if (triangles) {
            for (int t = 0; t < 2; t++) {
                BrepFace* p = new BrepFace(n, d, material);
                p->vertex.Add(c[0]);
                p->vertex.Add(c[1 + t]);
                p->vertex.Add(c[2 + t]);
                out.Add(p);
            }
        } else {
            BrepFace* p = new BrepFace(n, d, material);
            for (int k = 0; k < 4; k++)
                p->vertex.Add(c[k]);
            out.Add(p);
        }
    }
}

inline void FreeFaces(List<BrepFace*>& faces) {
    for (int i = 0; i < faces.num; i++)
        delete faces[i];
    faces.num = 0;
}

// A solid described by boxes: each either added to or cut from what the
// earlier ones made. The reference that trees are compared with.
struct BoxOp {
    Box box;
    bool add;
};
inline bool SolidAt(const std::vector<BoxOp>& ops, const float3& p) {
    bool solid = false;
    for (const BoxOp& op : ops)
        if (op.box.Contains(p)) solid = op.add;
    return solid;
}
// Points closer than this to a box side are not compared.
inline bool NearBoxSide(const std::vector<BoxOp>& ops, const float3& p, float eps) {
    for (const BoxOp& op : ops)
        for (int a = 0; a < 3; a++)
            if (std::fabs(p[a] - op.box.lo[a]) < eps || std::fabs(p[a] - op.box.hi[a]) < eps)
                return true;
    return false;
}

// Leaf kind reached by a point; a point on a plane counts as under.
inline int LeafAt(const BSPNode* node, const float3& p) {
    while (node && !node->isleaf)
        node = (dot(node->normal, p) + node->dist > 0) ? node->over : node->under;
    return node ? node->isleaf : 0;
}
inline bool TreeSolidAt(const BSPNode* node, const float3& p) {
    return LeafAt(node, p) == UNDER;
}

// Compiles polygons into a tree inside the box, then gives it cells from
// the cube and its boundary polygons, as the level loader does.
inline BSPNode* BuildTree(List<BrepFace*>& faces, const Box& box, float cubelo, float cubehi) {
    BSPNode* t = BSPCompile(faces, ConvexBox(box.lo, box.hi), UNDER);
    BSPAssignCells(t, ConvexCube(cubelo, cubehi));
    BSPExtractBrep(t, faces);
    return t;
}

// Non-touching boxes with corners on a grid of 1/4 inside [lo, hi]^3.
inline std::vector<Box> RandomBoxes(std::mt19937& rng, int count, float lo, float hi) {
    std::vector<Box> boxes;
    std::uniform_int_distribution<int> cell(0, (int)((hi - lo) * 4) - 1);
    std::uniform_int_distribution<int> size(2, 12);
    int attempts = 0;
    while ((int)boxes.size() < count && attempts++ < count * 200) {
        Box b;
        for (int a = 0; a < 3; a++) {
            b.lo[a] = lo + cell(rng) * 0.25f;
            b.hi[a] = b.lo[a] + size(rng) * 0.25f;
        }
        if (b.hi.x > hi || b.hi.y > hi || b.hi.z > hi) continue;
        bool apart = true;
        for (const Box& o : boxes) {
            bool overlap = true;
            for (int a = 0; a < 3; a++)
                if (b.hi[a] + 0.25f <= o.lo[a] || o.hi[a] + 0.25f <= b.lo[a]) overlap = false;
            if (overlap) apart = false;
        }
        if (apart) boxes.push_back(b);
    }
    return boxes;
}

// A generated level of about `polygons` triangles: a solid cube with a room
// cut out of it, and a grid of non-touching boxes standing in the room.
// The reference solid goes to ops when given.
inline void GeneratedLevel(int polygons, unsigned seed, List<BrepFace*>& faces,
                           std::vector<BoxOp>* ops = nullptr) {
    std::mt19937 rng(seed);
    const int boxes = std::max(0, (polygons - 24) / 12);
    int g = 1;
    while (g * g * g < boxes)
        g++;
    const float cellsize = 4;
    Box room{float3(0, 0, 0), float3(g * cellsize, g * cellsize, g * cellsize)};
    Box shell{room.lo - float3(4, 4, 4), room.hi + float3(4, 4, 4)};
    BoxFaces(faces, shell, 1, false, true);
    BoxFaces(faces, room, 2, true, true);
    if (ops) {
        ops->push_back({shell, true});
        ops->push_back({room, false});
    }
    std::uniform_int_distribution<int> quarter(1, 14); // in steps of 1/4
    int made = 0;
    for (int i = 0; i < g * g * g && made < boxes; i++, made++) {
        float3 corner((float)(i % g), (float)((i / g) % g), (float)(i / (g * g)));
        Box b;
        for (int a = 0; a < 3; a++) {
            int lo = quarter(rng), hi = quarter(rng);
            if (lo > hi) std::swap(lo, hi);
            if (lo == hi) hi++;
            b.lo[a] = corner[a] * cellsize + lo * 0.25f;
            b.hi[a] = corner[a] * cellsize + hi * 0.25f;
        }
        BoxFaces(faces, b, 3, false, true);
        if (ops) ops->push_back({b, true});
    }
}

inline Box Bounds(const List<BrepFace*>& faces) {
    Box b{faces[0]->vertex[0], faces[0]->vertex[0]};
    for (int i = 0; i < faces.num; i++)
        for (int j = 0; j < faces[i]->vertex.num; j++)
            for (int a = 0; a < 3; a++) {
                b.lo[a] = std::min(b.lo[a], faces[i]->vertex[j][a]);
                b.hi[a] = std::max(b.hi[a], faces[i]->vertex[j][a]);
            }
    return b;
}

// ------------------------------------------------------------ tree walks

// The region of a node: its own cell, or for a node of a lean tree without
// one (bsp/bsp.h) the crop of its parent's region by the parent's plane on
// its side, made into made. Null when there is neither.
inline const Convex* RegionOf(const BSPNode* n, const Convex* parent, const Plane& side,
                              std::unique_ptr<Convex>& made) {
    if (n->cell || !parent) return n->cell;
    made.reset(ConvexCrop(parent, side));
    return made.get();
}

// The sides of a node, as RegionOf takes them for its children.
inline Plane UnderSide(const BSPNode* n) {
    return Plane(n->normal, n->dist);
}
inline Plane OverSide(const BSPNode* n) {
    return Plane(-n->normal, -n->dist);
}

struct TreeStats {
    int internal = 0, solid = 0, empty = 0, polygons = 0, cellless = 0;
    double solidvolume = 0, leafvolume = 0, polygonarea = 0;
};
// Cellless counts the nodes without a cell of their own; the volumes are
// those of the leaves' regions.
inline void Gather(const BSPNode* n, TreeStats& s, const Convex* parent = nullptr,
                   const Plane& side = Plane()) {
    if (!n) return;
    if (!n->cell) s.cellless++;
    std::unique_ptr<Convex> made;
    const Convex* region = RegionOf(n, parent, side, made);
    if (!n->isleaf) {
        s.internal++;
        Gather(n->under, s, region, UnderSide(n));
        Gather(n->over, s, region, OverSide(n));
        return;
    }
    double v = region ? ConvexVolume(region) : 0;
    s.leafvolume += v;
    if (n->isleaf == UNDER) {
        s.solid++;
        s.solidvolume += v;
    } else {
        s.empty++;
    }
    s.polygons += n->brep.Num();
    for (int i = 0; i < n->brep.Num(); i++)
        s.polygonarea += BrepFaceArea(n->brep[i]);
}
inline TreeStats Stats(const BSPNode* n) {
    TreeStats s;
    Gather(n, s);
    return s;
}

template <class F> void ForEachLeaf(BSPNode* n, F f) {
    if (!n) return;
    if (n->isleaf) {
        f(n);
        return;
    }
    ForEachLeaf(n->under, f);
    ForEachLeaf(n->over, f);
}

inline float3 Centroid(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return c / (float)f->vertex.num;
}

// The root and every solid leaf have a cell, and so has every other node
// unless the tree is lean (bsp/bsp.h); every boundary polygon sits in a
// solid leaf, lies on a wall of the leaf's cell and faces out of it. With
// probe > 0, also: just behind the polygon's centre is solid and just in
// front is empty. Returns the problems found, one per line (empty when
// there are none).
inline std::string CheckBoundary(BSPNode* root, float probe, float tol = 2e-3f) {
    std::ostringstream out;
    int problems = 0;
    auto report = [&](const std::string& what) {
        if (problems++ < 10) out << what << "\n";
    };
    if (root && !root->cell) report("root without cell");
    std::vector<const BSPNode*> stack{root};
    while (!stack.empty()) {
        const BSPNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->brep.Num() && n->isleaf != UNDER) report("polygons outside a solid leaf");
        if (!n->isleaf) {
            stack.push_back(n->under);
            stack.push_back(n->over);
            continue;
        }
        if (n->isleaf == UNDER && !n->cell) report("solid leaf without cell");
        if (!n->cell) continue;
        const Convex* cell = n->cell;
        for (int i = 0; i < n->brep.Num(); i++) {
            const BrepFace* f = n->brep[i];
            if (f->vertex.num < 3) {
                report("polygon with fewer than 3 corners");
                continue;
            }
            bool inside = true;
            for (int j = 0; j < f->vertex.num; j++)
                for (int k = 0; k < cell->Planes().num; k++)
                    if (dot(cell->Planes()[k].normal, f->vertex[j]) + cell->Planes()[k].dist > tol)
                        inside = false;
            if (!inside) report("polygon corner outside its cell");
            bool onwall = false;
            for (int k = 0; k < cell->Planes().num && !onwall; k++) {
                const Plane& w = cell->Planes()[k];
                if (dot(w.normal, f->normal) < 0.9999f) continue;
                bool on = true;
                for (int j = 0; j < f->vertex.num; j++)
                    if (std::fabs(dot(w.normal, f->vertex[j]) + w.dist) > tol) on = false;
                onwall = on;
            }
            if (!onwall) report("polygon not on an outward wall of its cell");
            if (probe > 0) {
                float3 c = Centroid(f);
                if (!TreeSolidAt(root, c - f->normal * probe)) report("polygon with empty behind");
                if (TreeSolidAt(root, c + f->normal * probe)) report("polygon with solid in front");
            }
        }
    }
    if (problems > 10) out << (problems - 10) << " more\n";
    return out.str();
}

// Counts random points in [lo, hi]^3 where the tree and the box solid
// disagree (points near a box side are skipped).
inline int Disagreements(const BSPNode* tree, const std::vector<BoxOp>& ops, float lo, float hi,
                         int points, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    int bad = 0;
    for (int i = 0; i < points; i++) {
        float3 p(u(rng), u(rng), u(rng));
        if (NearBoxSide(ops, p, 1e-3f)) continue;
        if (TreeSolidAt(tree, p) != SolidAt(ops, p)) bad++;
    }
    return bad;
}

// ------------------------------------------------------- hand-made trees

// A leaf of the kind, owning the cell when one is given.
inline BSPNode* Leaf(int kind, Convex* cell = nullptr) {
    BSPNode* n = new BSPNode();
    n->isleaf = kind;
    n->cell = cell;
    return n;
}

inline BSPNode* Node(const float3& normal, float dist, BSPNode* under, BSPNode* over) {
    BSPNode* n = new BSPNode(normal, dist);
    n->under = under;
    n->over = over;
    return n;
}

} // namespace bspfixture
