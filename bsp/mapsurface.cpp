/*
 * Turns the boundary polygons stored in a BSP tree into one triangle mesh. The box corners go in
 * first, then a walk over the nodes adds each polygon's corners, looked up by position in a table
 * that lasts for the whole build, so neighbouring polygons share vertex indices. Texture vertices
 * are computed per polygon corner and not shared. The caller receives a newly allocated
 * polyhedron.
 */
#include "bsp/mapsurface.h"

#include "bsp/bsp.h"
#include "bsp/cornertable.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// The plain average of the corners; the polygon must have at least one, since the sum is divided
// by their number.
float3 Centre(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return c / (float)f->vertex.num;
}

// A corner to fan a polygon's triangles from that keeps every edge of the
// polygon (so that welded seams stay shared): one that is a real corner with
// real corners on both sides, since the fan loses exactly the edges in line
// with its apex. -1 when there is none.
int FanApex(const Polyhedron* p, const std::vector<int>& v) {
    const int n = (int)v.size();
    auto straight = [&](int i) {
        const float3 &a = p->vertices[v[(i + n - 1) % n]], &b = p->vertices[v[i]],
                     &c = p->vertices[v[(i + 1) % n]];
        const float3 x = cross(b - a, c - b);
        // Compares squared lengths, so the test is on the sine of the turn (at most about 1e-5)
        // whatever the edge lengths; a zero-length edge also counts as straight.
        return dot(x, x) <= 1e-10f * dot(b - a, b - a) * dot(c - b, c - b);
    };
    for (int k = 0; k < n; k++)
        if (!straight(k) && !straight((k + 1) % n) && !straight((k + n - 1) % n)) return k;
    return -1;
}

// Loops along the over side and recurses only into under, so a null node simply ends the walk.
void AddSurface(const BSPNode* node, Polyhedron* p, CornerTable& index) {
    for (; node; node = node->over) {
        for (int i = 0; i < node->brep.Num(); i++) {
            const BrepFace* f = node->brep[i];
            std::vector<int> v, t;
            for (int k = 0; k < f->vertex.num; k++) {
                const float3& q = f->vertex[k];
                auto it = index.find(q);
                if (it == index.end()) {
                    it = index.emplace(q, p->vertices.num).first;
                    p->vertices.Add(q);
                }
                v.push_back(it->second);
                // The same position can have different texture coordinates in each polygon, so
                // every corner gets its own entry, parallel to v.
                t.push_back(p->tverts.num);
                p->tverts.Add(float3(dot(q, f->Surface().ugradient) + f->Surface().uvoffset.x,
                                     dot(q, f->Surface().vgradient) + f->Surface().uvoffset.y, 0));
            }
            const int n = (int)v.size();
            int apex = FanApex(p, v), centre = -1, tcentre = -1;
            if (apex < 0) {
                // Corners in line on every side: a fan about the centre.
                const float3 m = Centre(f);
                // This vertex stays out of index, as it belongs to this polygon alone. A triangle
                // with an extra corner midway along each side comes here: each real corner has
                // straight neighbours.
                centre = p->vertices.num;
                p->vertices.Add(m);
                tcentre = p->tverts.num;
                p->tverts.Add(float3(dot(m, f->Surface().ugradient) + f->Surface().uvoffset.x,
                                     dot(m, f->Surface().vgradient) + f->Surface().uvoffset.y, 0));
            }
            // From a corner, a square gives 2 triangles, (0,1,2) and (0,2,3) for apex 0; about a
            // centre, 6 corners give 6.
            const int triangles = centre < 0 ? n - 2 : n;
            for (int k = 0; k < triangles; k++) {
                int i0, i1, i2, t0, t1, t2;
                if (centre < 0) {
                    const int a = apex, b = (apex + 1 + k) % n, c = (apex + 2 + k) % n;
                    i0 = v[a], i1 = v[b], i2 = v[c], t0 = t[a], t1 = t[b], t2 = t[c];
                } else {
                    i0 = centre, i1 = v[k], i2 = v[(k + 1) % n];
                    t0 = tcentre, t1 = t[k], t2 = t[(k + 1) % n];
                }
                const float3 &a = p->vertices[i0], &b = p->vertices[i1], &c = p->vertices[i2];
                // A triangle without area is refused when the level is read back.
                if (cross(b - a, c - b) == float3()) continue;
                Face* face = new Face();
                face->group = p;
                face->vertex.Allocate(3), face->tverts.Allocate(3);
                face->vertex.Add(i0), face->vertex.Add(i1), face->vertex.Add(i2);
                face->tverts.Add(t0), face->tverts.Add(t1), face->tverts.Add(t2);
                face->material = f->Material();
                p->face.Add(face);
                face->ComputePlane();
                face->ComputeArea();
            }
        }
        AddSurface(node->under, p, index);
    }
}

} // namespace

Polyhedron* SurfaceShell(const BSPNode* root, const List<BrepFace*>& box) {
    Polyhedron* p = new Polyhedron();
    CornerTable index;
    for (int i = 0; i < box.num; i++)
        for (int k = 0; k < box[i]->vertex.num; k++)
            if (index.emplace(box[i]->vertex[k], p->vertices.num).second)
                p->vertices.Add(box[i]->vertex[k]);
    AddSurface(root, p, index);
    return p;
}
