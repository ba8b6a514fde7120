// Cells and boundary polygons of a tree, and the whole-tree transforms.
// The boundary of the solid is derived from the empty cells: every wall of
// an empty cell, turned to face into it and filed down the tree, survives
// exactly where solid lies behind it.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "geometry/brepface.h"

// ---------------------------------------------------- polygons of a cell

void ConvexFaces(const Convex* c, List<BrepFace*>& faces) {
    BrepFace* f = nullptr;
    int face = -1;
    for (int e = 0; e < c->edges.num; e++) {
        const HalfEdge& h = c->edges[e];
        if (h.p != face) {
            face = h.p;
            f = new BrepFace();
            f->normal = c->planes[face].normal;
            f->dist = c->planes[face].dist;
            faces.Add(f);
        }
        f->vertex.Add(c->vertices[h.v]);
    }
}

void ConvexFacesInward(const Convex* c, List<BrepFace*>& faces) {
    BrepFace* f = nullptr;
    int face = -1;
    for (int e = c->edges.num - 1; e >= 0; e--) {
        const HalfEdge& h = c->edges[e];
        if (h.p != face) {
            face = h.p;
            f = new BrepFace();
            f->normal = -c->planes[face].normal;
            f->dist = -c->planes[face].dist;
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

void BSPWalkFace(BSPNode* node, BrepFace* face, bool overFirst, FaceReach reach, void* data) {
    while (face && node && !node->isleaf) {
        switch (BrepFaceTest(face, node->normal, node->dist, PAPERWIDTH)) {
        case UNDER:
            node = node->under;
            break;
        case OVER:
            node = node->over;
            break;
        case COPLANAR:
            // A wall facing the way the plane does bounds the solid below it.
            node = dot(node->normal, face->normal) > 0 ? node->under : node->over;
            break;
        default: {
            BrepFace* over = BrepFaceClip(BrepFaceClone(face), -node->normal, -node->dist);
            face = BrepFaceClip(face, node->normal, node->dist);
            // One piece goes down the near side now, the other follows on.
            BSPNode* first = overFirst ? node->over : node->under;
            BrepFace* firstPiece = overFirst ? over : face;
            if (firstPiece) BSPWalkFace(first, firstPiece, overFirst, reach, data);
            face = overFirst ? face : over;
            node = overFirst ? node->under : node->over;
            break;
        }
        }
    }
    if (face) reach(node, face, data);
}

static void KeepOnSolid(BSPNode* leaf, BrepFace* piece, void*) {
    if (leaf && leaf->isleaf == UNDER)
        leaf->brep.Add(piece);
    else
        delete piece;
}

void BSPFacePush(BSPNode* node, BrepFace* face) {
    BSPWalkFace(node, face, false, KeepOnSolid, nullptr);
}

// ------------------------------------------------------ boundary polygons

namespace {

void PushEmptyCellWalls(BSPNode* root, BSPNode* node) {
    if (!node) return;
    if (node->isleaf == OVER) {
        if (!node->cell) return;
        List<BrepFace*> walls;
        ConvexFacesInward(node->cell, walls);
        for (int i = 0; i < walls.num; i++)
            BSPFacePush(root, walls[i]);
        return;
    }
    if (node->isleaf) return;
    PushEmptyCellWalls(root, node->under);
    PushEmptyCellWalls(root, node->over);
}

// A boundary polygon takes the source's surface when it lies in the source's
// plane, faces nearly the same way and its centre is inside the source.
void OfferSource(const BrepFace* s, BrepFace* f) {
    if (dot(f->normal, s->normal) < 0.95f) return;
    if (BrepFaceTest(f, s->normal, s->dist, PAPERWIDTH) != COPLANAR) return;
    if (f->vertex.num == 0) return;
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    c /= (float)f->vertex.num;
    if (!SegmentPolygonHit(s->vertex.element, s->vertex.num, c + f->normal, c - f->normal, nullptr,
                           nullptr))
        return;
    f->material = s->material;
    f->ugradient = s->ugradient;
    f->vgradient = s->vgradient;
    f->uvoffset = s->uvoffset;
}

// The source is carried whole down every side it touches.
void CarrySource(BSPNode* node, const BrepFace* s) {
    while (node) {
        for (int i = 0; i < node->brep.num; i++)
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
    PushEmptyCellWalls(root, root);
    for (int i = 0; i < sources.num; i++)
        CarrySource(root, sources[i]);
}

// ------------------------------------------------------------ transforms

BSPNode* BSPCopy(const BSPNode* node) {
    if (!node) return nullptr;
    BSPNode* copy = new BSPNode(node->normal, node->dist);
    copy->isleaf = node->isleaf;
    if (node->cell) copy->cell = ConvexCopy(node->cell);
    for (int i = 0; i < node->brep.num; i++)
        copy->brep.Add(BrepFaceClone(node->brep[i]));
    copy->under = BSPCopy(node->under);
    copy->over = BSPCopy(node->over);
    return copy;
}

void BSPTranslate(BSPNode* node, const float3& offset) {
    BSPTreeChanged();
    for (; node; node = node->over) {
        node->dist -= dot(node->normal, offset);
        if (node->cell) ConvexTranslate(node->cell, offset);
        for (int i = 0; i < node->brep.num; i++) {
            BrepFace* f = node->brep[i];
            for (int j = 0; j < f->vertex.num; j++)
                f->vertex[j] += offset;
            f->dist -= dot(f->normal, offset);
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
            for (int i = 0; i < c->planes.num; i++)
                c->planes[i].dist *= s;
        }
        for (int i = 0; i < node->brep.num; i++) {
            BrepFace* f = node->brep[i];
            f->dist *= s;
            for (int j = 0; j < f->vertex.num; j++)
                f->vertex[j] *= s;
        }
        BSPScale(node->under, s);
    }
}
