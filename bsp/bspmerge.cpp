// Boolean merges of solid-leaf trees with cells, without going back to
// polygons: one tree is split by the other's planes using its cells, and the
// pieces are merged down the other tree. Boundary polygons travel with the
// solid leaves they are filed in. An intersection with a tree that is solid
// but for a few empty cells (a carving shape) sends only a hull of those
// cells down the other tree, and places the first tree where the hull
// meets solid.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "core/zrassert.h"
#include "geometry/brepface.h"

#include <cmath>
#include <utility>

#if TESSEL_CSG
int bspmergeallowswap = 0;
#endif

namespace {

// Deletes a node alone: its subtrees and polygons have moved elsewhere.
void DeleteNodeOnly(BSPNode* node) {
    node->under = nullptr;
    node->over = nullptr;
    node->brep.num = 0;
    delete node;
}

// Moves the polygons of from to the end of to, from the last to the first.
void TakePolygonsReversed(BSPNode* to, BSPNode* from) {
    for (int i = from->brep.num - 1; i >= 0; i--)
        to->brep.Add(from->brep[i]);
    from->brep.num = 0;
}

void TakePolygonsInOrder(BSPNode* to, BSPNode* from) {
    for (int i = 0; i < from->brep.num; i++)
        to->brep.Add(from->brep[i]);
    from->brep.num = 0;
}

// One half of a split internal node: drop it when a side went missing, and
// collapse it when both children are leaves of one kind.
BSPNode* TidyHalf(BSPNode* half) {
    if (!half->under) {
        BSPNode* keep = half->over;
        DeleteNodeOnly(half);
        half = keep;
    } else if (!half->over) {
        BSPNode* keep = half->under;
        DeleteNodeOnly(half);
        half = keep;
    }
    if (half && !half->isleaf && half->under && half->over && half->under->isleaf &&
        half->under->isleaf == half->over->isleaf) {
        half->isleaf = half->under->isleaf;
        TakePolygonsReversed(half, half->under);
        TakePolygonsReversed(half, half->over);
        delete half->under;
        delete half->over;
        half->under = nullptr;
        half->over = nullptr;
    }
    return half;
}

// Files every polygon of from into the solid leaves of to, in order.
void FilePolygons(BSPNode* from, BSPNode* to) {
    for (int i = 0; i < from->brep.num; i++)
        BSPFacePush(to, from->brep[i]);
    from->brep.num = 0;
}

// The result of a merge takes the place of `replaced` in its tree, so its
// cells must cover that region: a piece of the other tree knows only its own
// cells, which stop at that tree's root cell (a carving shape's cube, say).
// Its cells are made again from the region it now fills.
void TakeRegion(BSPNode* result, BSPNode* replaced) {
    if (!replaced->cell) return;
    Convex* region = replaced->cell;
    replaced->cell = nullptr;
    BSPAssignCells(result, region);
}

// The box around what an intersection changes, grown as the merge meets it:
// the solid taken away, and the walls of one tree filed into the other,
// which may repeat walls already there.
struct Removed {
    float3 lo, hi;
    bool any = false;
};

void AddBox(Removed* removed, const List<float3>& points) {
    if (points.num == 0) return;
    float3 lo = BoundsMin(points), hi = BoundsMax(points);
    removed->lo = removed->any ? Lower(removed->lo, lo) : lo;
    removed->hi = removed->any ? Upper(removed->hi, hi) : hi;
    removed->any = true;
}

// Adds the cells of node's leaves of the kind to the box.
void AddCells(Removed* removed, const BSPNode* node, int kind) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            if (node->isleaf == kind && node->cell) AddBox(removed, node->cell->vertices);
            return;
        }
        AddCells(removed, node->under, kind);
    }
}

// Adds the boundary polygons of node's solid leaves to the box.
void AddPolygons(Removed* box, const BSPNode* node) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            for (int i = 0; i < node->brep.num; i++)
                AddBox(box, node->brep[i]->vertex);
            return;
        }
        AddPolygons(box, node->under);
    }
}

// The margin dwarfs the rounding of the crops, so no cell or polygon inside
// the box reaches the other side of a plane the box lies clear of.
const float REACH_MARGIN = 0.001f;

BSPNode* Intersect(BSPNode* a, BSPNode* b, Removed* removed, const Removed& reach);

} // namespace

namespace {

// What a node is classified by. A merge needs no cells on the leaves of the
// tree it splits: a leaf is classified by the part of its parent's cell on
// its side (without making that part), and where the pieces end up they are
// given the cells of the region they fill. So in a merge, leaves get no cells.
struct Parent {
    const Convex* cell; // null: the node's own cell classifies it
    Plane side;         // the node lies under this plane of the parent
};

// Which new nodes a split gives cells. A merge gives none to leaves, nor to
// a side whose part is about to be given the cells of the region it fills;
// the new nodes' cells are not read while the split goes on.
struct Cells {
    bool leaves, under, over;
};

// The partition proper. A null out-pointer means that side is not wanted:
// its part is deleted without being made, which spares the crops and the
// polygon clipping of a side the caller would throw away.
void Split(BSPNode* node, const Plane& plane, BSPNode** under, BSPNode** over, const Cells& cells,
           const Parent& parent) {
    if (under) *under = nullptr;
    if (over) *over = nullptr;
    if (!node) return;
    const bool bare = node->isleaf && !cells.leaves && parent.cell;
    // Without a cell there is nothing to split by; keep the node whole.
    ZR_ASSERT(bare || node->cell);
    int side = bare         ? ConvexTestCropped(parent.cell, parent.side, plane)
               : node->cell ? ConvexTest(node->cell, plane)
                            : UNDER;
    if (side == UNDER || side == OVER) {
        BSPNode** to = side == UNDER ? under : over;
        if (to)
            *to = node;
        else
            delete node;
        return;
    }
    BSPNode* u = under ? new BSPNode(node->normal, node->dist) : nullptr;
    BSPNode* o = over ? new BSPNode(node->normal, node->dist) : nullptr;
    const bool celled = !node->isleaf || cells.leaves;
    if (u) {
        u->isleaf = node->isleaf;
        if (celled && cells.under) u->cell = ConvexCrop(node->cell, plane);
    }
    if (o) {
        o->isleaf = node->isleaf;
        if (celled && cells.over)
            o->cell = ConvexCrop(node->cell, Plane(-plane.normal, -plane.dist));
    }
    if (node->isleaf == UNDER) {
        BSPNode unwanted; // takes the pieces on a side not made, and deletes them
        unwanted.isleaf = UNDER;
        BSPNode split(plane.normal, plane.dist);
        split.under = u ? u : &unwanted;
        split.over = o ? o : &unwanted;
        for (int i = node->brep.num - 1; i >= 0; i--)
            BSPFacePush(&split, node->brep[i]);
        node->brep.num = 0;
        split.under = nullptr;
        split.over = nullptr;
    }
    if (!node->isleaf) {
        const Parent below = {node->cell, Plane(node->normal, node->dist)};
        const Parent above = {node->cell, Plane(-node->normal, -node->dist)};
        Split(node->under, plane, u ? &u->under : nullptr, o ? &o->under : nullptr, cells, below);
        Split(node->over, plane, u ? &u->over : nullptr, o ? &o->over : nullptr, cells, above);
    }
    const bool wasleaf = node->isleaf != 0;
    DeleteNodeOnly(node);
    if (!wasleaf) {
        if (u) u = TidyHalf(u);
        if (o) o = TidyHalf(o);
    }
    if (under) *under = u;
    if (over) *over = o;
}

} // namespace

void BSPPartition(BSPNode* node, const float3& normal, float dist, BSPNode** under,
                  BSPNode** over) {
    Split(node, Plane(normal, dist), under, over, Cells{true, true, true},
          Parent{nullptr, Plane()});
}

BSPNode* BSPUnion(BSPNode* a, BSPNode* b) {
    if (!a) return b;
    if (!b) return a;
    if (b->isleaf == UNDER || a->isleaf == OVER) {
        delete a;
        return b;
    }
    if (a->isleaf == UNDER || b->isleaf == OVER) {
        TakeRegion(a, b);
        delete b;
        return a;
    }
    BSPNode *au, *ao;
    BSPPartition(a, b->normal, b->dist, &au, &ao);
    b->under = BSPUnion(au, b->under);
    b->over = BSPUnion(ao, b->over);
    return b;
}

namespace {

BSPNode* Intersect(BSPNode* a, BSPNode* b, Removed* removed, const Removed& reach) {
    if (!a) return b;
    if (!b) return a;
    if (a->isleaf == UNDER) {
        for (int i = 0; i < a->brep.num; i++)
            AddBox(removed, a->brep[i]->vertex);
        FilePolygons(a, b);
        delete a;
        return b;
    }
    if (b->isleaf == OVER) {
        delete a;
        return b;
    }
    if (b->isleaf == UNDER) {
        FilePolygons(b, a);
        TakeRegion(a, b);
        delete b;
        AddCells(removed, a, OVER); // a's empty cells were b's solid
        return a;
    }
    if (a->isleaf == OVER) {
        AddCells(removed, b, UNDER);
        TakeRegion(a, b);
        delete b;
        return a;
    }
#if TESSEL_CSG
    if (bspmergeallowswap && b->cell) {
        int side = ConvexTest(b->cell, Plane(a->normal, a->dist));
        if (side == UNDER || side == OVER) {
            // a now fills b's place; its side away from b covers nothing.
            Convex* region = ConvexCopy(b->cell);
            if (side == UNDER)
                a->under = Intersect(a->under, b, removed, reach);
            else
                a->over = Intersect(a->over, b, removed, reach);
            BSPAssignCells(a, region);
            return a;
        }
    }
#endif
    // Beyond the reach of a's empty cells and polygons a is plain solid, so
    // the side of b's plane that the reach misses stays as it is: only the
    // other side of a is made.
    const int side =
        reach.any ? BoxPlaneSide(reach.lo, reach.hi, b->normal, b->dist, REACH_MARGIN) : SPLIT;
    // A part that would go into an empty leaf is thrown away there, and one
    // that goes into a solid leaf is given that leaf's region: the first is
    // not made, the second needs no cells.
    const bool under = side != OVER && !(b->under && b->under->isleaf == OVER);
    const bool over = side != UNDER && !(b->over && b->over->isleaf == OVER);
    const Cells cells = {false, !(b->under && b->under->isleaf == UNDER),
                         !(b->over && b->over->isleaf == UNDER)};
    BSPNode *au, *ao;
    Split(a, Plane(b->normal, b->dist), under ? &au : nullptr, over ? &ao : nullptr, cells,
          Parent{nullptr, Plane()});
    if (under) b->under = Intersect(au, b->under, removed, reach);
    if (over) b->over = Intersect(ao, b->over, removed, reach);
    if (b->over && b->under && b->over->isleaf && b->over->isleaf == b->under->isleaf) {
        b->isleaf = b->over->isleaf;
        TakePolygonsInOrder(b, b->over);
        TakePolygonsInOrder(b, b->under);
        delete b->under;
        delete b->over;
        b->under = nullptr;
        b->over = nullptr;
    }
    return b;
}

// ------------------------------------------------ carving by the hull

// The intersection takes another road when a has empty cells to go by (a
// carving shape: solid everywhere but in its small hole, yet its solid
// cells reach far). Rather than every node of a being split by each plane
// of b on the way down, only a convex hull of a's empty cells goes down b,
// cut where b's planes cross it, with a's boundary polygons. Where b's
// planes pass by the hull a is plain solid, so b stays as it is there; a is
// placed as a tree only in the solid leaves of b that the hull reaches,
// pruned to the leaf's region as its pieces would have been.
struct Carried {
    bool reached = false;        // a's empty cells may reach here
    Convex* hull = nullptr;      // owned: where they lie, when wanted
    bool wanthull = true;        // ahead lies more than a leaf
    bool keeppolygons = true;    // ahead lies more than an empty leaf
    List<BrepFace*> polygons;    // owned pieces of a's boundary polygons
    List<const BSPNode*> owners; // the leaf of a each piece came from
    Removed box;                 // around the polygons
};

void Free(Carried& c) {
    delete c.hull;
    c.hull = nullptr;
    for (int i = 0; i < c.polygons.num; i++)
        delete c.polygons[i];
    c.polygons.num = 0;
    c.owners.num = 0;
}

void Carry(Carried& c, BrepFace* f, const BSPNode* owner) {
    c.polygons.Add(f);
    c.owners.Add(owner);
    AddBox(&c.box, f->vertex);
}

template <class T> void Swap(List<T>& x, List<T>& y) {
    std::swap(x.element, y.element);
    std::swap(x.num, y.num);
    std::swap(x.array_size, y.array_size);
}

// The leaves of a placed copy and the leaves of a they stand for.
struct Placed {
    List<const BSPNode*> from;
    List<BSPNode*> to;
};

// A copy of the structure of src over region (owned, given to the copy's
// root): a node whose plane passes by the region is left out for the side
// the region lies on, and a node whose two sides come out as leaves of one
// kind becomes one, so no node of the copy divides nothing. Every node of
// the copy gets its cell; no polygons are copied.
BSPNode* Place(const BSPNode* src, Convex* region, Placed& placed) {
    while (src && !src->isleaf) {
        const Plane plane(src->normal, src->dist);
        const int side = ConvexTest(region, plane);
        if (side != SPLIT) {
            src = side == OVER ? src->over : src->under;
            continue;
        }
        BSPNode* node = new BSPNode(src->normal, src->dist);
        node->cell = region;
        node->under = Place(src->under, ConvexCrop(region, plane), placed);
        node->over =
            Place(src->over, ConvexCrop(region, Plane(-plane.normal, -plane.dist)), placed);
        if (node->under && node->over && node->under->isleaf &&
            node->under->isleaf == node->over->isleaf) {
            for (int i = 0; i < placed.to.num; i++)
                if (placed.to[i] == node->under || placed.to[i] == node->over) placed.to[i] = node;
            node->isleaf = node->under->isleaf;
            delete node->under;
            delete node->over;
            node->under = nullptr;
            node->over = nullptr;
        }
        return node;
    }
    if (!src) {
        delete region;
        return nullptr;
    }
    BSPNode* leaf = new BSPNode();
    leaf->isleaf = src->isleaf;
    leaf->cell = region;
    placed.from.Add(src);
    placed.to.Add(leaf);
    return leaf;
}

// The hull cut by plane into the two sides. A side where the hull does not
// reach gets nothing; one where it does is marked reached, and gets the
// hull's part only if it asks for it (a leaf does not need the shape of
// what reaches it). A crop the cell code refuses leaves the whole hull on
// that side, which still holds what lies there.
void CutHull(Convex* hull, const Plane& plane, Carried* sides[2]) {
    const int side = ConvexTest(hull, plane);
    if (side == UNDER || side == OVER) {
        Carried* to = sides[side == UNDER ? 0 : 1];
        to->reached = true;
        if (to->wanthull)
            to->hull = hull;
        else
            delete hull;
        return;
    }
    const Plane planes[2] = {plane, Plane(-plane.normal, -plane.dist)};
    for (int k = 0; k < 2; k++) {
        sides[k]->reached = true;
        if (!sides[k]->wanthull) continue;
        bool refused = false;
        Convex* part = ConvexCrop(hull, planes[k], &refused);
        if (refused) {
            delete part;
            part = ConvexCopy(hull);
        }
        if (part->vertices.num == 0) {
            delete part;
            part = nullptr;
            sides[k]->reached = false;
        }
        sides[k]->hull = part;
    }
    delete hull;
}

// The polygons cut by plane, each piece going the way BSPFacePush takes it,
// which is the way the leaf of a it lies on goes. A side that is an empty
// leaf would delete what comes to it, so its pieces are not made.
void CutPolygons(Carried& from, const Plane& plane, Carried* sides[2]) {
    if (from.polygons.num == 0) return;
    const int side = BoxPlaneSide(from.box.lo, from.box.hi, plane.normal, plane.dist, REACH_MARGIN);
    if (side == UNDER || side == OVER) {
        Carried* to = sides[side == UNDER ? 0 : 1];
        if (!to->keeppolygons) {
            Free(from);
            return;
        }
        // All of them, with their box: the lists change hands.
        Swap(to->polygons, from.polygons);
        Swap(to->owners, from.owners);
        to->box = from.box;
        return;
    }
    for (int i = 0; i < from.polygons.num; i++) {
        BrepFace* f = from.polygons[i];
        const BSPNode* owner = from.owners[i];
        int to;
        switch (BrepFaceTest(f, plane.normal, plane.dist, PAPERWIDTH)) {
        case UNDER:
            to = 0;
            break;
        case OVER:
            to = 1;
            break;
        case COPLANAR:
            to = dot(plane.normal, f->normal) > 0 ? 0 : 1;
            break;
        default: {
            BrepFace* o = sides[1]->keeppolygons
                              ? BrepFaceClip(BrepFaceClone(f), -plane.normal, -plane.dist)
                              : nullptr;
            if (sides[0]->keeppolygons) {
                if (BrepFace* u = BrepFaceClip(f, plane.normal, plane.dist))
                    Carry(*sides[0], u, owner);
            } else {
                delete f;
            }
            if (o) Carry(*sides[1], o, owner);
            continue;
        }
        }
        if (sides[to]->keeppolygons)
            Carry(*sides[to], f, owner);
        else
            delete f;
    }
    from.polygons.num = from.owners.num = 0;
}

// What a carve reads on its way down: the tree placed, the other tree's
// root cell and the box of what changes.
struct Carving {
    const BSPNode* a;
    const Convex* bounds;
    Removed* removed;
};

bool OnBounds(const Plane& q, const Convex* bounds) {
    for (int i = 0; bounds && i < bounds->planes.num; i++) {
        const Plane& p = bounds->planes[i];
        if (p.normal == q.normal && p.dist == q.dist) return true;
    }
    return false;
}

// a placed in a solid leaf of b, its cells tiling the leaf's region. It is
// pruned by what its pieces would have been on the way down: a's root cell
// cut by the leaf's sides. A leaf inside a's root cell and clear of b's
// root cell's sides is that region itself.
BSPNode* PlaceInLeaf(const Carving& k, Convex* region, Placed& placed) {
    const Convex* root = k.a->cell;
    bool inside = true;
    for (int i = 0; i < region->planes.num && inside; i++)
        inside = !OnBounds(region->planes[i], k.bounds);
    for (int i = 0; i < root->planes.num && inside; i++)
        inside = !(ConvexTest(region, root->planes[i]) & OVER);
    if (inside) return Place(k.a, region, placed);
    Convex* reach = ConvexCopy(root);
    for (int i = 0; i < region->planes.num; i++) {
        if (OnBounds(region->planes[i], k.bounds)) continue;
        Convex* cropped = ConvexCrop(reach, region->planes[i]);
        delete reach;
        reach = cropped;
    }
    BSPNode* piece = Place(k.a, reach, placed);
    BSPAssignCells(piece, region);
    return piece;
}

// Replaces the solid leaf b by a placed in it. The pieces of a's polygons
// go to the copies of their leaves, b's polygons are filed into the copy.
BSPNode* PlaceInSolid(const Carving& k, Carried& c, BSPNode* b) {
    delete c.hull;
    c.hull = nullptr;
    Convex* region = b->cell;
    b->cell = nullptr;
    Placed placed;
    BSPNode* piece =
        region ? PlaceInLeaf(k, region, placed) : Place(k.a, ConvexCopy(k.a->cell), placed);
    for (int i = 0; i < c.polygons.num; i++) {
        BrepFace* f = c.polygons[i];
        AddBox(k.removed, f->vertex);
        int j = 0;
        while (j < placed.from.num && placed.from[j] != c.owners[i])
            j++;
        if (j < placed.from.num && placed.to[j]->isleaf == UNDER)
            placed.to[j]->brep.Add(f);
        else
            BSPFacePush(piece, f);
    }
    c.polygons.num = c.owners.num = 0;
    FilePolygons(b, piece);
    delete b;
    AddCells(k.removed, piece, OVER); // its empty cells were b's solid
    return piece;
}

BSPNode* Carve(const Carving& k, Carried& c, BSPNode* b) {
    if (!b || b->isleaf == OVER) {
        Free(c);
        return b;
    }
    if (!c.reached) {
        // a is solid here: only its polygons are filed.
        for (int i = 0; i < c.polygons.num; i++) {
            AddBox(k.removed, c.polygons[i]->vertex);
            BSPFacePush(b, c.polygons[i]);
        }
        c.polygons.num = c.owners.num = 0;
        return b;
    }
    if (b->isleaf == UNDER) return PlaceInSolid(k, c, b);
    const Plane plane(b->normal, b->dist);
    Carried under, over;
    Carried* sides[2] = {&under, &over};
    BSPNode* children[2] = {b->under, b->over};
    for (int i = 0; i < 2; i++) {
        sides[i]->wanthull = children[i] && !children[i]->isleaf;
        sides[i]->keeppolygons = children[i] && children[i]->isleaf != OVER;
    }
    if (c.hull) CutHull(c.hull, plane, sides);
    c.hull = nullptr;
    CutPolygons(c, plane, sides);
    if (under.reached || under.polygons.num) b->under = Carve(k, under, b->under);
    if (over.reached || over.polygons.num) b->over = Carve(k, over, b->over);
    if (b->over && b->under && b->over->isleaf && b->over->isleaf == b->under->isleaf) {
        b->isleaf = b->over->isleaf;
        TakePolygonsInOrder(b, b->over);
        TakePolygonsInOrder(b, b->under);
        delete b->under;
        delete b->over;
        b->under = nullptr;
        b->over = nullptr;
    }
    return b;
}

// The empty leaves of a tree: how many, the last one met, the box around
// their cells and whether each has a cell.
struct EmptyLeaves {
    int count = 0;
    const BSPNode* last = nullptr;
    bool celled = true;
    Removed box;
};

void FindEmpty(const BSPNode* node, EmptyLeaves& out) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            if (node->isleaf != OVER) return;
            out.count++;
            out.last = node;
            if (node->cell)
                AddBox(&out.box, node->cell->vertices);
            else
                out.celled = false;
            return;
        }
        FindEmpty(node->under, out);
    }
}

// Moves the polygons of node's leaves into c.
void TakeAll(BSPNode* node, Carried& c) {
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.num; i++)
            Carry(c, node->brep[i], node);
        node->brep.num = 0;
        TakeAll(node->under, c);
    }
}

} // namespace

BSPNode* BSPIntersect(BSPNode* a, BSPNode* b) {
    Removed removed;
    BSPNode* result;
    EmptyLeaves empty;
    const bool trees = a && b && !a->isleaf && !b->isleaf && a->cell;
    if (trees) FindEmpty(a, empty);
    bool byHull = trees && empty.celled;
#if TESSEL_CSG
    byHull = byHull && !bspmergeallowswap; // the swap descends a's own nodes
#endif
    if (byHull) {
        Carried c;
        if (empty.count == 1)
            c.hull = ConvexCopy(empty.last->cell);
        else if (empty.box.any)
            c.hull = ConvexBox(empty.box.lo, empty.box.hi);
        c.reached = c.hull != nullptr;
        TakeAll(a, c);
        result = Carve(Carving{a, b->cell, &removed}, c, b);
        delete a;
    } else {
        Removed reach;
        AddCells(&reach, a, OVER);
        AddPolygons(&reach, a);
        result = Intersect(a, b, &removed, reach);
    }
    if (removed.any) {
        // A little wider, so that the leaves merely touching the new empty
        // space are rebuilt too.
        const float3 margin(0.01f, 0.01f, 0.01f);
        BSPRebuildBrep(result, removed.lo - margin, removed.hi + margin);
    }
    return result;
}
