// Boolean merges of solid-leaf trees with cells, without going back to
// polygons: one tree is split by the other's planes using its cells, and the
// pieces are merged down the other tree. Boundary polygons travel with the
// solid leaves they are filed in. An intersection with a tree that is solid
// but for a few empty cells (a carving shape) takes the hull road instead
// (bsp/bspcarve.cpp).
#include "bsp/bsp.h"
#include "bsp/bspmergeparts.h"

#include "bsp/convex.h"
#include "core/zrassert.h"
#include "geometry/brepface.h"

#include <cmath>

#if TESSEL_CSG
int bspmergeallowswap = 0;
#endif

namespace bspmerge {

void TakePolygonsInOrder(BSPNode* to, BSPNode* from) {
    for (int i = 0; i < from->brep.Num(); i++)
        to->brep.Add(from->brep[i]);
    from->brep.SetNum(0);
}

bool JoinsLeaves(const BSPNode* b) {
    return b->over && b->under && b->over->isleaf && b->over->isleaf == b->under->isleaf;
}

void JoinLeaves(BSPNode* b, const Convex* region) {
    if (!JoinsLeaves(b)) return;
    b->isleaf = b->over->isleaf;
    // A solid leaf keeps its cell; a lean tree's node had none to keep.
    if (b->isleaf == UNDER && !b->cell && region) b->cell = ConvexCopy(region);
    TakePolygonsInOrder(b, b->over);
    TakePolygonsInOrder(b, b->under);
    delete b->under;
    delete b->over;
    b->under = nullptr;
    b->over = nullptr;
}

void FilePolygons(BSPNode* from, BSPNode* to) {
    for (int i = 0; i < from->brep.Num(); i++)
        BSPFacePush(to, from->brep[i]);
    from->brep.SetNum(0);
}

void AddBox(Removed* removed, const Span<float3>& points) {
    if (points.num == 0) return;
    float3 lo = BoundsMin(points), hi = BoundsMax(points);
    removed->lo = removed->any ? Lower(removed->lo, lo) : lo;
    removed->hi = removed->any ? Upper(removed->hi, hi) : hi;
    removed->any = true;
}

void AddCells(Removed* removed, const BSPNode* node, int kind) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            if (node->isleaf == kind && node->cell) AddBox(removed, node->cell->vertices);
            return;
        }
        AddCells(removed, node->under, kind);
    }
}

} // namespace bspmerge

using namespace bspmerge;

namespace {

// Deletes a node alone: its subtrees and polygons have moved elsewhere.
void DeleteNodeOnly(BSPNode* node) {
    node->under = nullptr;
    node->over = nullptr;
    node->brep.SetNum(0);
    delete node;
}

// Moves the polygons of from to the end of to, from the last to the first.
void TakePolygonsReversed(BSPNode* to, BSPNode* from) {
    for (int i = from->brep.Num() - 1; i >= 0; i--)
        to->brep.Add(from->brep[i]);
    from->brep.SetNum(0);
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

// The result of a merge takes the place of `replaced` in its tree, so its
// cells must cover that region: a piece of the other tree knows only its own
// cells, which stop at that tree's root cell (a carving shape's cube, say).
// Its cells are made again from the region it now fills.
// A node of a lean tree has no cell of its own: region is the one its way
// down gives it.
void TakeRegion(BSPNode* result, BSPNode* replaced, const Convex* region) {
    Convex* cell = replaced->cell;
    replaced->cell = nullptr;
    if (!cell && region) cell = ConvexCopy(region);
    if (cell) BSPAssignCells(result, cell);
}

// The region of b's child on the given side: its own cell, or for a lean
// tree's node the crop of b's region, made into *made (the caller deletes it).
const Convex* ChildRegion(const BSPNode* child, const Convex* region, const Plane& side,
                          Convex** made) {
    *made = nullptr;
    if (!child || child->cell || !region) return child ? child->cell : nullptr;
    return *made = ConvexCrop(region, side);
}

// Adds the boundary polygons of node's solid leaves to the box.
void AddPolygons(Removed* box, const BSPNode* node) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            for (int i = 0; i < node->brep.Num(); i++)
                AddBox(box, node->brep[i]->vertex);
            return;
        }
        AddPolygons(box, node->under);
    }
}

BSPNode* Intersect(BSPNode* a, BSPNode* b, const Convex* region, Removed* removed,
                   const Removed& reach);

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
    // A node of a lean tree is split by the part of its parent's cell on its
    // side, made for the split alone.
    Convex* made = nullptr;
    const Convex* cell = node->cell;
    if (!bare && !cell && parent.cell) cell = made = ConvexCrop(parent.cell, parent.side);
    // Without a cell there is nothing to split by; keep the node whole.
    ZR_ASSERT(bare || cell);
    int side = bare   ? ConvexTestCropped(parent.cell, parent.side, plane)
               : cell ? ConvexTest(cell, plane)
                      : UNDER;
    if (side == UNDER || side == OVER) {
        delete made;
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
        if (celled && cells.under) u->cell = ConvexCrop(cell, plane);
    }
    if (o) {
        o->isleaf = node->isleaf;
        if (celled && cells.over) o->cell = ConvexCrop(cell, Plane(-plane.normal, -plane.dist));
    }
    if (node->isleaf == UNDER) {
        BSPNode unwanted; // takes the pieces on a side not made, and deletes them
        unwanted.isleaf = UNDER;
        BSPNode split(plane.normal, plane.dist);
        split.under = u ? u : &unwanted;
        split.over = o ? o : &unwanted;
        for (int i = node->brep.Num() - 1; i >= 0; i--)
            BSPFacePush(&split, node->brep[i]);
        node->brep.SetNum(0);
        split.under = nullptr;
        split.over = nullptr;
    }
    if (!node->isleaf) {
        const Parent below = {cell, Plane(node->normal, node->dist)};
        const Parent above = {cell, Plane(-node->normal, -node->dist)};
        Split(node->under, plane, u ? &u->under : nullptr, o ? &o->under : nullptr, cells, below);
        Split(node->over, plane, u ? &u->over : nullptr, o ? &o->over : nullptr, cells, above);
    }
    delete made;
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

namespace {

// region: b's cell, or the one its way down gives it in a lean tree.
BSPNode* Union(BSPNode* a, BSPNode* b, const Convex* region) {
    if (!a) return b;
    if (!b) return a;
    if (b->isleaf == UNDER || a->isleaf == OVER) {
        delete a;
        return b;
    }
    if (a->isleaf == UNDER || b->isleaf == OVER) {
        TakeRegion(a, b, region);
        delete b;
        return a;
    }
    BSPNode *au, *ao;
    BSPPartition(a, b->normal, b->dist, &au, &ao);
    const Plane plane(b->normal, b->dist);
    Convex* made;
    const Convex* under = ChildRegion(b->under, region, plane, &made);
    b->under = Union(au, b->under, under);
    delete made;
    const Convex* over = ChildRegion(b->over, region, Plane(-plane.normal, -plane.dist), &made);
    b->over = Union(ao, b->over, over);
    delete made;
    return b;
}

} // namespace

BSPNode* BSPUnion(BSPNode* a, BSPNode* b) {
    return Union(a, b, b ? b->cell : nullptr);
}

namespace {

// region: b's cell, or the one its way down gives it in a lean tree.
BSPNode* Intersect(BSPNode* a, BSPNode* b, const Convex* region, Removed* removed,
                   const Removed& reach) {
    if (!a) return b;
    if (!b) return a;
    if (a->isleaf == UNDER) {
        for (int i = 0; i < a->brep.Num(); i++)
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
        TakeRegion(a, b, region);
        delete b;
        AddCells(removed, a, OVER); // a's empty cells were b's solid
        return a;
    }
    if (a->isleaf == OVER) {
        AddCells(removed, b, UNDER);
        TakeRegion(a, b, region);
        delete b;
        return a;
    }
#if TESSEL_CSG
    if (bspmergeallowswap && region) {
        int side = ConvexTest(region, Plane(a->normal, a->dist));
        if (side == UNDER || side == OVER) {
            // a now fills b's place; its side away from b covers nothing.
            Convex* filled = ConvexCopy(region);
            if (side == UNDER)
                a->under = Intersect(a->under, b, region, removed, reach);
            else
                a->over = Intersect(a->over, b, region, removed, reach);
            BSPAssignCells(a, filled);
            return a;
        }
    }
#endif
    b->hitstale = b->drawstale = true; // what lies below may change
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
    const Plane plane(b->normal, b->dist);
    Convex* made;
    if (under) {
        const Convex* part = ChildRegion(b->under, region, plane, &made);
        b->under = Intersect(au, b->under, part, removed, reach);
        delete made;
    }
    if (over) {
        const Convex* part = ChildRegion(b->over, region, Plane(-plane.normal, -plane.dist), &made);
        b->over = Intersect(ao, b->over, part, removed, reach);
        delete made;
    }
    JoinLeaves(b, region);
    return b;
}

} // namespace

BSPNode* BSPIntersect(BSPNode* a, BSPNode* b) {
    Removed removed;
    BSPNode* result = nullptr;
    bool byhull = true;
#if TESSEL_CSG
    byhull = !bspmergeallowswap; // the swap descends a's own nodes
#endif
    if (byhull) result = IntersectByHull(a, b, &removed);
    if (!result) {
        Removed reach;
        AddCells(&reach, a, OVER);
        AddPolygons(&reach, a);
        result = Intersect(a, b, b ? b->cell : nullptr, &removed, reach);
    }
    if (removed.any) {
        // A little wider, so that the leaves merely touching the new empty
        // space are rebuilt too.
        const float3 margin(0.01f, 0.01f, 0.01f);
        BSPRebuildBrep(result, removed.lo - margin, removed.hi + margin);
        BSPSplitCrowdedLeaves(result, removed.lo - margin, removed.hi + margin);
    }
    return result;
}
