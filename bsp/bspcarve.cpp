// Carving by a hull: the intersection of a carving shape with the level.
#include "bsp/bsp.h"
#include "bsp/bspmergeparts.h"
#include "bsp/convex.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bspmerge {

namespace {

// The intersection takes another road when a has empty cells to go by (a
// carving shape: solid everywhere but in its small hole, yet its solid
// cells reach far). Rather than every node of a being split by each plane
// of b on the way down, only a convex hull of a's empty cells goes down b,
// cut where b's planes cross it, with a's boundary polygons. Where b's
// planes pass by the hull a is plain solid, so b stays as it is there; a is
// placed as a tree only in the solid leaves of b that the hull reaches,
// pruned to the leaf's region as its pieces would have been.
struct Carried {
    bool reached = false;          // a's empty cells may reach here
    Convex* hull = nullptr;        // owned: where they lie, when wanted
    const Convex* uncut = nullptr; // or: the hull above, still to be cut by
    Plane cut;                     // this plane (the crop made when needed)
    bool wanthull = true;          // ahead lies more than a leaf
    bool keeppolygons = true;      // ahead lies more than an empty leaf
    List<BrepFace*> polygons;      // owned pieces of a's boundary polygons
    List<const BSPNode*> owners;   // the leaf of a each piece came from
    Removed box;                   // around the polygons
};

void FreePolygons(Carried& c) {
    for (int i = 0; i < c.polygons.num; i++)
        delete c.polygons[i];
    c.polygons.num = 0;
    c.owners.num = 0;
}

void Free(Carried& c) {
    delete c.hull;
    c.hull = nullptr;
    FreePolygons(c);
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

// A leaf of the copy standing for the leaf src of a.
BSPNode* PlacedLeaf(const BSPNode* src, Convex* cell, Placed& placed) {
    BSPNode* leaf = new BSPNode();
    leaf->isleaf = src->isleaf;
    leaf->cell = cell;
    placed.from.Add(src);
    placed.to.Add(leaf);
    return leaf;
}

// A convex hole is a chain: each node has a solid leaf on its way out and
// the rest of the chain on the other side, down to the empty leaf inside.
// Whatever the order of its planes, a point is solid when it lies out of
// any of them, so a chain placed in a region asks first about the plane
// that what is left of the region reaches farthest out of: that leaves one
// large solid piece and small ones near the hole, which later holes nearby
// split less.
struct Link {
    const BSPNode* node;
    int out; // the side of the way out
};

enum { CHAIN_LINKS = 64 };

// The chain from src, at most CHAIN_LINKS long; 0 when src is no chain.
int ChainOf(const BSPNode* src, Link* links, const BSPNode** inside) {
    int n = 0;
    for (const BSPNode* node = src; node && !node->isleaf; n++) {
        const BSPNode* under = node->under;
        const BSPNode* over = node->over;
        if (n == CHAIN_LINKS || !under || !over) return 0;
        int out;
        if (under->isleaf == UNDER && !(over->isleaf == UNDER))
            out = UNDER;
        else if (over->isleaf == UNDER && !(under->isleaf == UNDER))
            out = OVER;
        else
            return 0;
        links[n] = {node, out};
        node = out == UNDER ? over : under;
        if (node->isleaf) {
            if (node->isleaf != OVER) return 0;
            *inside = node;
            return n + 1;
        }
    }
    return 0;
}

// How far the cell reaches out of the link's plane.
float OutReach(const Link& link, const Convex* cell) {
    const float sign = link.out == OVER ? 1.0f : -1.0f;
    float reach = -HUGE_VALF;
    for (int v = 0; v < cell->vertices.num; v++)
        reach =
            std::fmax(reach, sign * (dot(link.node->normal, cell->vertices[v]) + link.node->dist));
    return reach;
}

BSPNode* PlaceChain(const BSPNode* src, Convex* region, Placed& placed) {
    Link links[CHAIN_LINKS];
    const BSPNode* inside = nullptr;
    const int n = ChainOf(src, links, &inside);
    if (n < 2) return nullptr;
    BSPNode* root = nullptr;
    BSPNode** at = &root;
    Convex* cell = region;
    // How far the cell reaches out of each link's plane, kept beside the
    // links until the cell is cut.
    float reaches[CHAIN_LINKS];
    bool measured = false;
    for (int i = 0; i < n; i++) {
        if (!measured)
            for (int j = i; j < n; j++)
                reaches[j] = OutReach(links[j], cell);
        measured = true;
        // The link that what is left reaches farthest out of goes next.
        float farthest = -HUGE_VALF;
        for (int j = i; j < n; j++) {
            if (reaches[j] > farthest) {
                farthest = reaches[j];
                std::swap(links[i], links[j]);
                std::swap(reaches[i], reaches[j]);
            }
        }
        const BSPNode* node = links[i].node;
        const bool outunder = links[i].out == UNDER;
        const Plane plane(node->normal, node->dist);
        const int side = ConvexTest(cell, plane);
        const BSPNode* way = outunder ? node->under : node->over;
        if (side == links[i].out) { // the rest of the region is out of the hole
            *at = PlacedLeaf(way, cell, placed);
            return root;
        }
        if (side != SPLIT) continue; // all of it on the hole's side
        BSPNode* link = new BSPNode(node->normal, node->dist);
        link->cell = cell;
        Convex* under = ConvexCrop(cell, plane);
        Convex* over = ConvexCrop(cell, Plane(-plane.normal, -plane.dist));
        (outunder ? link->under : link->over) = PlacedLeaf(way, outunder ? under : over, placed);
        cell = outunder ? over : under;
        measured = false;
        *at = link;
        at = outunder ? &link->over : &link->under;
    }
    *at = PlacedLeaf(inside, cell, placed);
    return root;
}

// A copy of the structure of src over region (owned, given to the copy's
// root): a node whose plane passes by the region is left out for the side
// the region lies on, and a node whose two sides come out as leaves of one
// kind becomes one, so no node of the copy divides nothing. Every node of
// the copy gets its cell; no polygons are copied. A hole is placed as a
// chain (PlaceChain).
BSPNode* Place(const BSPNode* src, Convex* region, Placed& placed) {
    if (BSPNode* chain = PlaceChain(src, region, placed)) return chain;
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
    return PlacedLeaf(src, region, placed);
}

// The hull cut by plane into the two sides, side being the hull's side of
// it. A side where the hull does not reach gets nothing; one where it does
// is marked reached, and gets the hull's part only if it asks for it (a
// leaf does not need the shape of what reaches it). The part of a split
// hull is not cut out here: the side gets the hull with the plane to cut it
// by, and a node below cuts it only where a plane of its own splits it, so
// a part that lies on one side of every plane below is never made. The
// hull of a split stays with c until both sides are carved.
void CutHull(Carried& c, int side, const Plane& plane, Carried* sides[2]) {
    if (side == UNDER || side == OVER) {
        Carried* to = sides[side == UNDER ? 0 : 1];
        to->reached = true;
        if (to->wanthull) {
            to->hull = c.hull;
            to->uncut = c.uncut;
            to->cut = c.cut;
        } else {
            delete c.hull;
        }
        c.hull = nullptr;
        c.uncut = nullptr;
        return;
    }
    const Plane planes[2] = {plane, Plane(-plane.normal, -plane.dist)};
    for (int k = 0; k < 2; k++) {
        sides[k]->reached = true;
        if (!sides[k]->wanthull) continue;
        sides[k]->uncut = c.hull;
        sides[k]->cut = planes[k];
    }
}

// The side of plane the hull reaching b lies on. A hull still to be cut
// lies on the side its whole lies on, when that is one side; otherwise it
// is cut now if a side below wants its part (a crop the cell code refuses
// leaves the whole hull, which still holds what lies there, and a crop
// that leaves nothing means the hull does not reach b), else its corners
// are classified where the crop would put them.
int HullSide(Carried& c, const Plane& plane, bool wanted) {
    if (!c.uncut) return c.hull ? ConvexTest(c.hull, plane) : COPLANAR;
    const int whole = ConvexTest(c.uncut, plane);
    if (whole == UNDER || whole == OVER) return whole;
    if (!wanted) return ConvexTestCropped(c.uncut, c.cut, plane);
    bool refused = false;
    Convex* part = ConvexCrop(c.uncut, c.cut, &refused);
    if (refused) {
        delete part;
        part = ConvexCopy(c.uncut);
    }
    c.uncut = nullptr;
    if (part->vertices.num == 0) {
        delete part;
        c.reached = false;
        return COPLANAR;
    }
    c.hull = part;
    return ConvexTest(part, plane);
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
            FreePolygons(from);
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

// The nodes of b on the way down to where the carve is, for the region of a
// node without a cell (a lean tree's): its parent's region cut by the
// parent's plane on its side, down from the root's cell. Made only when a
// node that becomes a solid leaf needs it, and kept while the carve is below.
class Way {
  public:
    ~Way() {
        while (!steps.empty())
            Pop();
    }
    void Push(const BSPNode* node) { steps.push_back({node, nullptr}); }
    void Pop() {
        delete steps.back().made;
        steps.pop_back();
    }
    // The region of the last node pushed; null when the root has no cell.
    const Convex* Region() {
        size_t known = steps.size();
        while (known > 0 && !RegionAt(known - 1))
            known--;
        if (known == 0) return nullptr;
        for (size_t d = known; d < steps.size(); d++) {
            const BSPNode* parent = steps[d - 1].node;
            const Plane plane(parent->normal, parent->dist);
            steps[d].made = ConvexCrop(RegionAt(d - 1), parent->under == steps[d].node
                                                            ? plane
                                                            : Plane(-plane.normal, -plane.dist));
        }
        return RegionAt(steps.size() - 1);
    }

  private:
    struct Step {
        const BSPNode* node;
        Convex* made; // owned
    };
    const Convex* RegionAt(size_t d) const {
        return steps[d].node->cell ? steps[d].node->cell : steps[d].made;
    }
    std::vector<Step> steps;
};

// What a carve reads on its way down: the tree placed, the other tree's
// root cell and the box of what changes, and the way down b.
struct Carving {
    const BSPNode* a;
    const Convex* bounds;
    Removed* removed;
    Way* way;
};

bool OnBounds(const Plane& q, const Convex* bounds) {
    for (int i = 0; bounds && i < bounds->Planes().num; i++) {
        const Plane& p = bounds->Planes()[i];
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
    for (int i = 0; i < region->Planes().num && inside; i++)
        inside = !OnBounds(region->Planes()[i], k.bounds);
    for (int i = 0; i < root->Planes().num && inside; i++)
        inside = !(ConvexTest(region, root->Planes()[i]) & OVER);
    if (inside) return Place(k.a, region, placed);
    Convex* reach = ConvexCopy(root);
    for (int i = 0; i < region->Planes().num; i++) {
        if (OnBounds(region->Planes()[i], k.bounds)) continue;
        Convex* cropped = ConvexCrop(reach, region->Planes()[i]);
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
    BSPDropSpareCells(piece);
    return piece;
}

BSPNode* Carve(const Carving& k, Carried& c, BSPNode* b) {
    if (!b || b->isleaf == OVER) {
        Free(c);
        return b;
    }
    const Plane plane(b->normal, b->dist);
    BSPNode* children[2] = {b->under, b->over};
    bool wanthull[2] = {false, false};
    for (int i = 0; i < 2; i++)
        wanthull[i] = !b->isleaf && children[i] && !children[i]->isleaf;
    int side = COPLANAR;
    if (c.reached && !b->isleaf) side = HullSide(c, plane, wanthull[0] || wanthull[1]);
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
    b->hitstale = b->drawstale = true; // what lies below may change
    Carried under, over;
    Carried* sides[2] = {&under, &over};
    for (int i = 0; i < 2; i++) {
        sides[i]->wanthull = wanthull[i];
        sides[i]->keeppolygons = children[i] && children[i]->isleaf != OVER;
    }
    if (c.hull || c.uncut) CutHull(c, side, plane, sides);
    CutPolygons(c, plane, sides);
    k.way->Push(b);
    if (under.reached || under.polygons.num) b->under = Carve(k, under, b->under);
    if (over.reached || over.polygons.num) b->over = Carve(k, over, b->over);
    delete c.hull; // what the sides' parts were to be cut from
    c.hull = nullptr;
    if (JoinsLeaves(b)) JoinLeaves(b, b->over->isleaf == UNDER ? k.way->Region() : nullptr);
    k.way->Pop();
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
        for (int i = 0; i < node->brep.Num(); i++)
            Carry(c, node->brep[i], node);
        node->brep.SetNum(0);
        TakeAll(node->under, c);
    }
}

} // namespace

BSPNode* IntersectByHull(BSPNode* a, BSPNode* b, Removed* removed) {
    if (!a || !b || a->isleaf || b->isleaf || !a->cell) return nullptr;
    EmptyLeaves empty;
    FindEmpty(a, empty);
    if (!empty.celled) return nullptr;
    Carried c;
    if (empty.count == 1)
        c.hull = ConvexCopy(empty.last->cell);
    else if (empty.box.any)
        c.hull = ConvexBox(empty.box.lo, empty.box.hi);
    c.reached = c.hull != nullptr;
    TakeAll(a, c);
    Way way;
    BSPNode* result = Carve(Carving{a, b->cell, removed, &way}, c, b);
    delete a;
    return result;
}

} // namespace bspmerge
