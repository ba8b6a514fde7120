// Cells and boundary polygons of a tree, and the whole-tree transforms.
// The boundary of the solid is derived from the empty cells: every wall of
// an empty cell, turned to face into it and filed down the tree, survives
// exactly where solid lies behind it.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "geometry/brepface.h"

#include <cmath>
#include <initializer_list>

// ---------------------------------------------------- polygons of a cell

void ConvexFaces(const Convex* c, List<BrepFace*>& faces) {
    BrepFace* f = nullptr;
    int face = -1;
    for (int e = 0; e < c->Edges().num; e++) {
        const HalfEdge& h = c->Edges()[e];
        if (h.p != face) {
            face = h.p;
            f = new BrepFace();
            f->normal = c->Planes()[face].normal;
            f->dist = c->Planes()[face].dist;
            faces.Add(f);
        }
        f->vertex.Add(c->vertices[h.v]);
    }
}

void ConvexFacesInward(const Convex* c, List<BrepFace*>& faces) {
    BrepFace* f = nullptr;
    int face = -1;
    for (int e = c->Edges().num - 1; e >= 0; e--) {
        const HalfEdge& h = c->Edges()[e];
        if (h.p != face) {
            face = h.p;
            f = new BrepFace();
            f->normal = -c->Planes()[face].normal;
            f->dist = -c->Planes()[face].dist;
            faces.Add(f);
        }
        f->vertex.Add(c->vertices[h.v]);
    }
}

// ------------------------------------------------------------ filing

void BSPAssignCells(BSPNode* node, Convex* cell) {
    if (!node) {
        delete cell;
        return;
    }
    if (node->cell != cell) delete node->cell;
    node->cell = cell;
    if (node->isleaf) return;
    BSPAssignCells(node->under, ConvexCrop(cell, Plane(node->normal, node->dist)));
    BSPAssignCells(node->over, ConvexCrop(cell, Plane(-node->normal, -node->dist)));
}

namespace {

// The box around a polygon on its walk, for a plane test that needs no
// corner: where the box lies wholly on one side beyond every corner's paper,
// the corners' test can only say that side too.
struct FaceBox {
    double centre[3], half[3];
    float width; // the widest paper of any corner in the box, with room
};

void BoxOf(const BrepFace* f, FaceBox* box) {
    const int n = f->vertex.num;
    const float3* v = f->vertex.element;
    if (n == 0) {
        box->width = HUGE_VALF; // no answer: the corners' test says COPLANAR
        return;
    }
    float3 lo = v[0], hi = v[0];
    for (int i = 1; i < n; i++)
        for (int a = 0; a < 3; a++) {
            lo[a] = v[i][a] < lo[a] ? v[i][a] : lo[a];
            hi[a] = v[i][a] > hi[a] ? v[i][a] : hi[a];
        }
    for (int a = 0; a < 3; a++) {
        box->centre[a] = 0.5 * ((double)lo[a] + (double)hi[a]);
        box->half[a] = 0.5 * ((double)hi[a] - (double)lo[a]);
    }
    // The sums in double round by far less than this extra millionth of
    // the paper.
    box->width = WidthAt(float3(Larger(MaxAbs(lo), MaxAbs(hi)), 0, 0), PAPERWIDTH) * 1.000001f;
}

// UNDER or OVER when the box answers for the corners, else SPLIT (look at
// them). BrepFaceTest with PAPERWIDTH gives the same UNDER or OVER.
int BoxSide(const FaceBox& box, const float3& n, float dist) {
    const double centre = box.centre[0] * n.x + box.centre[1] * n.y + box.centre[2] * n.z + dist;
    const double reach =
        box.half[0] * std::fabs(n.x) + box.half[1] * std::fabs(n.y) + box.half[2] * std::fabs(n.z);
    if (centre - reach > box.width) return OVER;
    if (centre + reach < -box.width) return UNDER;
    return SPLIT;
}

// A piece going to child is deleted there without a look, when the walk
// keeps only pieces on leaves of another kind.
bool Dropped(const BSPNode* child, int how) {
    if (!(how & (WALK_KEEP_SOLID | WALK_KEEP_EMPTY))) return false;
    if (!child) return true;
    const int kept = how & WALK_KEEP_SOLID ? UNDER : OVER;
    return child->isleaf && child->isleaf != kept;
}

} // namespace

void BSPDropSpareCells(BSPNode* node) {
    for (; node; node = node->over) {
        if (node->isleaf == UNDER) return;
        delete node->cell;
        node->cell = nullptr;
        if (node->isleaf) return;
        BSPDropSpareCells(node->under);
    }
}

void BSPWalkFace(BSPNode* node, BrepFace* face, int how, FaceReach reach, void* data) {
    const bool overFirst = how & WALK_OVER_FIRST;
    const bool mark = how & WALK_MARK_DRAWN;
    FaceBox box;
    if (face) BoxOf(face, &box);
    while (face && node && !node->isleaf) {
        if (mark) node->drawstale = true;
        int side = BoxSide(box, node->normal, node->dist);
        if (side == SPLIT) side = BrepFaceTest(face, node->normal, node->dist, PAPERWIDTH);
        switch (side) {
        case UNDER:
            node = node->under;
            break;
        case OVER:
            node = node->over;
            break;
        case COPLANAR: {
            // A wall facing the way the plane does bounds the solid below it.
            bool toUnder = dot(node->normal, face->normal) > 0;
            if (how & WALK_COPLANAR_FACED) toUnder = !toUnder;
            node = toUnder ? node->under : node->over;
            break;
        }
        default: {
            // A piece that only goes to be deleted is not cut out.
            BrepFace* over = Dropped(node->over, how)
                                 ? nullptr
                                 : BrepFaceClip(BrepFaceClone(face), -node->normal, -node->dist);
            if (!Dropped(node->under, how)) {
                face = BrepFaceClip(face, node->normal, node->dist);
            } else {
                delete face;
                face = nullptr;
            }
            // One piece goes down the near side now, the other follows on.
            BSPNode* first = overFirst ? node->over : node->under;
            BrepFace* firstPiece = overFirst ? over : face;
            if (firstPiece) BSPWalkFace(first, firstPiece, how, reach, data);
            face = overFirst ? face : over;
            node = overFirst ? node->under : node->over;
            if (face) BoxOf(face, &box);
            break;
        }
        }
    }
    if (face && node && mark) node->drawstale = true;
    if (face) reach(node, face, data);
}

// A polygon kept in a leaf holds its corners in an array of their number:
// clipping leaves room for more, and a carved level keeps many polygons.
template <class T> static void FitList(List<T>& list) {
    if (list.num && list.array_size > list.num) list.SetSize(list.num);
}

// A sliver with fewer than three corners bounds nothing (and no reader
// takes it back).
static void KeepOnSolid(BSPNode* leaf, BrepFace* piece, void*) {
    if (leaf && leaf->isleaf == UNDER && piece->vertex.num >= 3) {
        FitList(piece->vertex);
        leaf->brep.Add(piece);
    } else {
        delete piece;
    }
}

void BSPFacePush(BSPNode* node, BrepFace* face) {
    BSPWalkFace(node, face, WALK_KEEP_SOLID | WALK_MARK_DRAWN, KeepOnSolid, nullptr);
}

// ------------------------------------------------------ boundary polygons

namespace {

void TakeSurface(const BrepFace* s, BrepFace* f) {
    f->surface = s->surface;
}

// region: the node's cell, or in a lean tree the part of its parent's
// region on its side, made here.
void PushEmptyCellWalls(BSPNode* root, BSPNode* node, const Convex* region) {
    if (!node || node->isleaf == UNDER) return;
    if (node->isleaf == OVER) {
        if (!region) return;
        List<BrepFace*> walls;
        ConvexFacesInward(region, walls);
        for (int i = 0; i < walls.num; i++)
            BSPFacePush(root, walls[i]);
        return;
    }
    for (BSPNode* child : {node->under, node->over}) {
        Convex* made = nullptr;
        const Convex* part = child ? child->cell : nullptr;
        if (child && !part && region && child->isleaf != UNDER) {
            const Plane plane(node->normal, node->dist);
            part = made = ConvexCrop(
                region, child == node->under ? plane : Plane(-plane.normal, -plane.dist));
        }
        PushEmptyCellWalls(root, child, part);
        delete made;
    }
}

// A boundary polygon takes the source's surface when it lies in the source's
// plane, faces nearly the same way and its centre is inside the source.
bool OfferSource(const BrepFace* s, BrepFace* f) {
    if (dot(f->normal, s->normal) < 0.95f) return false;
    if (BrepFaceTest(f, s->normal, s->dist, PAPERWIDTH) != COPLANAR) return false;
    if (f->vertex.num == 0) return false;
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    c /= (float)f->vertex.num;
    if (!SegmentPolygonHit(s->vertex.element, s->vertex.num, c + f->normal, c - f->normal, nullptr,
                           nullptr))
        return false;
    TakeSurface(s, f);
    return true;
}

// The source is carried whole down every side it touches.
void CarrySource(BSPNode* node, const BrepFace* s) {
    while (node) {
        for (int i = 0; i < node->brep.Num(); i++)
            OfferSource(s, node->brep[i]);
        if (node->isleaf) return;
        int side = BrepFaceTest(s, node->normal, node->dist, PAPERWIDTH);
        if (side == COPLANAR) {
            node = dot(node->normal, s->normal) > 0 ? node->under : node->over;
            continue;
        }
        if (side & UNDER) {
            if (side & OVER) {
                CarrySource(node->under, s);
            } else {
                node = node->under;
                continue;
            }
        }
        if (!(side & OVER)) return;
        node = node->over;
    }
}

} // namespace

void BSPExtractBrep(BSPNode* root, List<BrepFace*>& sources) {
    PushEmptyCellWalls(root, root, root ? root->cell : nullptr);
    for (int i = 0; i < sources.num; i++)
        CarrySource(root, sources[i]);
}

// ------------------------------------------------------------ transforms

int BSPLevels(const BSPNode* node) {
    // Down the over side without recursion, as the savers walk; a missing
    // child of an internal node is saved as a leaf, so it counts as one.
    int deepest = 0;
    for (int level = 1; node; node = node->over, level++) {
        if (level > deepest) deepest = level;
        if (node->isleaf) break;
        const int below = node->under ? BSPLevels(node->under) : 1;
        if (level + below > deepest) deepest = level + below;
        if (!node->over && level + 1 > deepest) deepest = level + 1;
    }
    return deepest;
}

BSPNode* BSPCopy(const BSPNode* node) {
    if (!node) return nullptr;
    BSPNode* copy = new BSPNode(node->normal, node->dist);
    copy->isleaf = node->isleaf;
    if (node->cell) copy->cell = ConvexCopy(node->cell);
    for (int i = 0; i < node->brep.Num(); i++)
        copy->brep.Add(BrepFaceClone(node->brep[i]));
    copy->under = BSPCopy(node->under);
    copy->over = BSPCopy(node->over);
    return copy;
}

void BSPTranslate(BSPNode* node, const float3& offset) {
    BSPTreeChanged();
    for (; node; node = node->over) {
        node->dist = MovedDist(node->normal, node->dist, offset);
        if (node->cell) ConvexTranslate(node->cell, offset);
        for (int i = 0; i < node->brep.Num(); i++) {
            BrepFace* f = node->brep[i];
            for (int j = 0; j < f->vertex.num; j++)
                f->vertex[j] += offset;
            f->dist = MovedDist(f->normal, f->dist, offset);
        }
        BSPTranslate(node->under, offset);
    }
}

void BSPScale(BSPNode* node, float s) {
    BSPTreeChanged();
    for (; node; node = node->over) {
        node->dist *= s;
        if (Convex* c = node->cell) {
            for (int i = 0; i < c->vertices.num; i++)
                c->vertices[i] *= s;
            for (int i = 0; i < c->Planes().num; i++)
                c->Planes()[i].dist *= s;
        }
        for (int i = 0; i < node->brep.Num(); i++) {
            BrepFace* f = node->brep[i];
            f->dist *= s;
            for (int j = 0; j < f->vertex.num; j++)
                f->vertex[j] *= s;
        }
        BSPScale(node->under, s);
    }
}

// ------------------------------------------------ rebuilding after a merge

namespace {

struct Region {
    float3 lo, hi;
};

bool PointsMeetBox(const Span<float3>& points, const Region& box) {
    if (points.num == 0) return false;
    float3 lo = BoundsMin(points), hi = BoundsMax(points);
    return lo.x <= box.hi.x && lo.y <= box.hi.y && lo.z <= box.hi.z && hi.x >= box.lo.x &&
           hi.y >= box.lo.y && hi.z >= box.lo.z;
}

// The way down to each leaf found is marked drawstale: the leaf's polygons
// are about to be made again.
bool SolidLeavesInBox(BSPNode* node, const Region& box, List<BSPNode*>& out) {
    if (!node) return false;
    bool found = false;
    if (node->isleaf) {
        found = node->isleaf == UNDER && node->cell && PointsMeetBox(node->cell->vertices, box);
        if (found) out.Add(node);
    } else {
        const int side = BoxPlaneSide(box.lo, box.hi, node->normal, node->dist, PAPERWIDTH);
        if (side & UNDER) found |= SolidLeavesInBox(node->under, box, out);
        if (side & OVER) found |= SolidLeavesInBox(node->over, box, out);
    }
    if (found) node->drawstale = true;
    return found;
}

static void KeepOnEmpty(BSPNode* leaf, BrepFace* piece, void* data) {
    if (leaf && leaf->isleaf == OVER)
        static_cast<List<BrepFace*>*>(data)->Add(piece);
    else
        delete piece;
}

// Files a face of a solid leaf's cell, facing out of it, into the empty
// leaves it borders: where it lies in a plane it goes on to the side it
// faces. The pieces reaching empty leaves are the leaf's boundary there.
void CollectBorder(BSPNode* node, BrepFace* face, List<BrepFace*>& out) {
    BSPWalkFace(node, face, WALK_COPLANAR_FACED | WALK_KEEP_EMPTY, KeepOnEmpty, &out);
}

// A polygon lying in one of the sides (the cell's faces, facing out of it)
// and facing out through it.
bool OnASide(const BrepFace* f, const List<BrepFace*>& sides) {
    for (int i = 0; i < sides.num; i++) {
        const BrepFace* p = sides[i];
        if (dot(f->normal, p->normal) > 0.95f && BrepFaceTest(f, p->normal, p->dist) == COPLANAR)
            return true;
    }
    return false;
}

float3 Centre(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return f->vertex.num ? c / (float)f->vertex.num : c;
}

// The centre of f lies inside s, seen along s's normal (edges included).
bool CentreInside(const BrepFace* s, const float3& c) {
    const int n = s->vertex.num;
    if (n < 3) return false;
    const float width = WidthAt(c, PAPERWIDTH);
    for (int i = 0; i < n; i++) {
        const float3& e0 = s->vertex[i];
        const float3& e1 = s->vertex[i + 1 < n ? i + 1 : 0];
        if (dot(s->normal, cross(e1 - e0, c - e0)) < -width * magnitude(e1 - e0)) return false;
    }
    return true;
}

// The surface of the last source that f lies in (facing its way, its
// centre inside), as extraction hands surfaces on; false when none.
bool OfferAll(const List<BrepFace*>& sources, BrepFace* f) {
    const float3 c = Centre(f);
    const float fuzzy = WidthAt(c, FUZZYWIDTH);
    for (int i = sources.num - 1; i >= 0; i--) {
        const BrepFace* s = sources[i];
        if (dot(f->normal, s->normal) < 0.95f ||
            std::fabs(PlaneValue(s->normal, s->dist, c)) > fuzzy)
            continue;
        if (!CentreInside(s, c) || BrepFaceTest(f, s->normal, s->dist) != COPLANAR) continue;
        TakeSurface(s, f);
        return true;
    }
    return false;
}

// The nearest surface in the polygon's plane facing its way, for a polygon
// whose centre lies on the seam between two sources. With textured, only
// polygons with a material count. False when the plane holds none.
bool TakeNearest(const List<BrepFace*>& sources, BrepFace* f, bool textured) {
    const float3 c = Centre(f);
    const BrepFace* best = nullptr;
    float bestd = 0;
    for (int i = 0; i < sources.num; i++) {
        const BrepFace* s = sources[i];
        if (s == f || (textured && s->Material() == 0) || dot(f->normal, s->normal) < 0.95f ||
            BrepFaceTest(f, s->normal, s->dist) != COPLANAR)
            continue;
        float d = magnitude(Centre(s) - c);
        if (!best || d < bestd) best = s, bestd = d;
    }
    if (best) TakeSurface(best, f);
    return best != nullptr;
}

// No surface in the polygon's plane at all: the nearest polygon with a
// material lends it, its texture gradients turned into the polygon's plane
// so the texture lies on it rather than along its normal.
void TakeNearestAnyPlane(const List<BrepFace*>& held, BrepFace* f) {
    const float3 c = Centre(f);
    const BrepFace* best = nullptr;
    float bestd = 0;
    for (int i = 0; i < held.num; i++) {
        const BrepFace* s = held[i];
        if (s == f || s->Material() == 0) continue;
        float d = magnitude(Centre(s) - c);
        if (!best || d < bestd) best = s, bestd = d;
    }
    if (!best) return;
    BrepSurface turned = best->Surface();
    turned.ugradient -= f->normal * dot(f->normal, turned.ugradient);
    turned.vgradient -= f->normal * dot(f->normal, turned.vgradient);
    f->SetSurface(turned);
}

} // namespace

void BSPRebuildBrep(BSPNode* root, const float3& lo, const float3& hi) {
    const Region box{lo, hi};
    List<BSPNode*> leaves;
    SolidLeavesInBox(root, box, leaves);
    List<BrepFace*> sources, unsourced;
    for (int l = 0; l < leaves.num; l++) {
        BSPNode* leaf = leaves[l];
        // Only the sides that reach into the box can border what the merge
        // changed: beyond it every side borders the leaves it bordered, so
        // its polygons stay. Polygons in the sides walked are replaced; any
        // other polygon the leaf was given stays as it is.
        List<BrepFace*> sides;
        ConvexFaces(leaf->cell, sides);
        int walked = 0;
        for (int i = 0; i < sides.num; i++) {
            if (PointsMeetBox(sides[i]->vertex, box))
                sides[walked++] = sides[i];
            else
                delete sides[i];
        }
        sides.num = walked;
        List<BrepFace*> own;
        int kept = 0;
        for (int i = 0; i < leaf->brep.Num(); i++) {
            BrepFace* f = leaf->brep[i];
            if (OnASide(f, sides))
                own.Add(f);
            else
                leaf->brep[kept++] = f;
        }
        leaf->brep.SetNum(kept);
        for (int i = 0; i < sides.num; i++) {
            List<BrepFace*> pieces;
            CollectBorder(root, sides[i], pieces);
            for (int k = 0; k < pieces.num; k++) {
                // A sliver with fewer than three corners bounds nothing.
                if (pieces[k]->vertex.num < 3) {
                    delete pieces[k];
                    continue;
                }
                FitList(pieces[k]->vertex);
                leaf->brep.Add(pieces[k]);
                if (!OfferAll(own, pieces[k])) unsourced.Add(pieces[k]);
            }
        }
        leaf->brep.Fit();
        for (int i = 0; i < own.num; i++)
            sources.Add(own[i]);
    }
    // A piece whose own leaf held no surface for it: what the neighbours
    // held, else the nearest surface in its plane among those replaced, else
    // among the polygons the leaves hold now (the wall of an earlier carve,
    // kept whole in a leaf beside it), else the nearest surface of all.
    List<BrepFace*> held;
    for (int l = 0; l < leaves.num; l++)
        for (int i = 0; i < leaves[l]->brep.Num(); i++)
            held.Add(leaves[l]->brep[i]);
    for (int i = 0; i < unsourced.num; i++) {
        BrepFace* f = unsourced[i];
        if (OfferAll(sources, f) || TakeNearest(sources, f, false) || TakeNearest(held, f, true))
            continue;
        TakeNearestAnyPlane(held, f);
    }
    for (int i = sources.num - 1; i >= 0; i--)
        delete sources[i];
}
