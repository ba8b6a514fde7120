// Boolean merges of solid-leaf trees with cells, without going back to
// polygons: one tree is split by the other's planes using its cells, and the
// pieces are merged down the other tree. Boundary polygons travel with the
// solid leaves they are filed in.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "core/zrassert.h"
#include "geometry/brepface.h"

#include <cmath>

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

float3 Lower(const float3& a, const float3& b) {
    return float3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}
float3 Upper(const float3& a, const float3& b) {
    return float3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}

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

BSPNode* Intersect(BSPNode* a, BSPNode* b, Removed* removed);

} // namespace

void BSPPartition(BSPNode* node, const float3& normal, float dist, BSPNode** under,
                  BSPNode** over) {
    *under = nullptr;
    *over = nullptr;
    if (!node) return;
    // Without a cell there is nothing to split by; keep the node whole.
    ZR_ASSERT(node->cell);
    if (!node->cell) {
        *under = node;
        return;
    }
    int side = ConvexTest(node->cell, Plane(normal, dist));
    if (side == UNDER) {
        *under = node;
        return;
    }
    if (side == OVER) {
        *over = node;
        return;
    }
    BSPNode* u = new BSPNode(node->normal, node->dist);
    BSPNode* o = new BSPNode(node->normal, node->dist);
    u->isleaf = o->isleaf = node->isleaf;
    u->cell = ConvexCrop(node->cell, Plane(normal, dist));
    o->cell = ConvexCrop(node->cell, Plane(-normal, -dist));
    if (node->isleaf == UNDER) {
        BSPNode split(normal, dist);
        split.under = u;
        split.over = o;
        for (int i = node->brep.num - 1; i >= 0; i--)
            BSPFacePush(&split, node->brep[i]);
        node->brep.num = 0;
        split.under = nullptr;
        split.over = nullptr;
    }
    BSPPartition(node->under, normal, dist, &u->under, &o->under);
    BSPPartition(node->over, normal, dist, &u->over, &o->over);
    const bool wasleaf = node->isleaf != 0;
    DeleteNodeOnly(node);
    if (!wasleaf) {
        u = TidyHalf(u);
        o = TidyHalf(o);
    }
    *under = u;
    *over = o;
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

BSPNode* Intersect(BSPNode* a, BSPNode* b, Removed* removed) {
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
                a->under = Intersect(a->under, b, removed);
            else
                a->over = Intersect(a->over, b, removed);
            BSPAssignCells(a, region);
            return a;
        }
    }
#endif
    BSPNode *au, *ao;
    BSPPartition(a, b->normal, b->dist, &au, &ao);
    b->under = Intersect(au, b->under, removed);
    b->over = Intersect(ao, b->over, removed);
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

} // namespace

BSPNode* BSPIntersect(BSPNode* a, BSPNode* b) {
    Removed removed;
    BSPNode* result = Intersect(a, b, &removed);
    if (removed.any) {
        // A little wider, so that the leaves merely touching the new empty
        // space are rebuilt too.
        const float3 margin(0.01f, 0.01f, 0.01f);
        BSPRebuildBrep(result, removed.lo - margin, removed.hi + margin);
    }
    return result;
}
