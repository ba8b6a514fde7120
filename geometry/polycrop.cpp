// Cutting polyhedra by planes: slicing a face's edges, cropping a face to the
// part under a plane, and cropping a whole polyhedron, which closes the cut
// with one new face linked to the faces around it.
#include "geometry/polyhedron.h"

#include <cmath>
#include <cstddef>

int count_edgessliced = 0;

namespace {

// Corners inserted on a plane lie on it by construction, but the rounded
// point can test a hair off it (more so far from the origin). Were it tested
// again, the same edge could be sliced twice, or a slice loop never end. So
// while one plane cuts one polyhedron, the corners it created count as
// COPLANAR: they are the vertices from firstnew on, as long as nothing else
// has appended vertices since (vertices.num is still lastnum).
struct CutPlane {
    const Polyhedron* group = nullptr;
    float3 normal;
    float dist = 0.0f;
    int firstnew = 0;
    int lastnum = 0;
};
CutPlane cut;

bool SameCut(const Polyhedron* group, const float3& normal, float dist) {
    return cut.group == group && cut.normal == normal && cut.dist == dist &&
           group->vertices.num == cut.lastnum;
}

void BeginCut(const Polyhedron* group, const float3& normal, float dist) {
    cut.group = group;
    cut.normal = normal;
    cut.dist = dist;
    cut.firstnew = cut.lastnum = group->vertices.num;
}

int CornerTest(const Face* f, int i, const float3& normal, float dist, float t) {
    if (f->group && SameCut(f->group, normal, dist) && f->vertex[i] >= cut.firstnew)
        return COPLANAR;
    return PlaneTest(normal, dist, f->Vertex(i), t);
}

// The crossing of edge p0 -> p1 with the plane, in double precision so that
// the rounded point sits as close to the plane as a float can.
float3 EdgePlanePoint(const float3& normal, float dist, const float3& p0, const float3& p1) {
    double s0 = (double)normal.x * p0.x + (double)normal.y * p0.y + (double)normal.z * p0.z + dist;
    double s1 = (double)normal.x * p1.x + (double)normal.y * p1.y + (double)normal.z * p1.z + dist;
    double t = s0 / (s0 - s1);
    float3 m((float)(p0.x + (p1.x - (double)p0.x) * t), (float)(p0.y + (p1.y - (double)p0.y) * t),
             (float)(p0.z + (p1.z - (double)p0.z) * t));
    // Far from the origin a float step is near the tolerance (7.6e-6 at
    // 100), and the plane test's own float sum rounds too: step to the
    // neighbouring floats while that brings the test nearer to zero.
    for (int pass = 0; pass < 4; pass++) {
        float best = std::fabs(dot(m, normal) + dist);
        if (best < 0.25f * PAPERWIDTH) break;
        float3 found = m;
        for (int k = 0; k < 27; k++) {
            float3 c = m;
            const int step[3] = {k % 3, k / 3 % 3, k / 9};
            for (int a = 0; a < 3; a++)
                if (step[a]) c[a] = std::nextafter(c[a], step[a] == 1 ? HUGE_VALF : -HUGE_VALF);
            float e = std::fabs(dot(c, normal) + dist);
            if (e < best) best = e, found = c;
        }
        if (found == m) break;
        m = found;
    }
    return m;
}

float3 TexLerp(const float3& a, const float3& b, float s) {
    return a * (1.0f - s) + b * s;
}

} // namespace

int Face::Classify(const float3& normal, float dist, float t) {
    flag = 0;
    for (int i = 0; i < vertex.num; i++)
        flag |= CornerTest(this, i, normal, dist, t);
    return flag;
}

int Face::SliceEdges(const float3& splitnormal, float splitdist) {
    count_edgessliced = 0;
    if (group) group->revision++;
    if (!SameCut(group, splitnormal, splitdist)) BeginCut(group, splitnormal, splitdist);
    flag = 0;
    int i = 0;
    while (i < vertex.num) {
        int j = (i + 1) % vertex.num;
        int a = CornerTest(this, i, splitnormal, splitdist, PAPERWIDTH);
        int b = CornerTest(this, j, splitnormal, splitdist, PAPERWIDTH);
        if ((a == OVER && b == UNDER) || (a == UNDER && b == OVER)) {
            int v0 = vertex[i], v2 = vertex[j];
            float3 p0 = Vertex(i), p2 = Vertex(j);
            float3 vec = EdgePlanePoint(splitnormal, splitdist, p0, p2);
            float check = dot(vec, splitnormal) + splitdist;
            ZR_ASSERT(check<PAPERWIDTH && check > -PAPERWIDTH);
            ZR_ASSERT(COPLANAR==PlaneTest(splitnormal,splitdist,vec));
            (void)check;
            group->vertices.Add(vec);
            int v = group->vertices.num - 1;
            cut.lastnum = group->vertices.num;
            float s = magnitude(vec - p0) / magnitude(p2 - p0);

            int ti = 0, tj = 0;
            bool textured = tverts.num == vertex.num;
            if (textured) ti = tverts[i], tj = tverts[j];
            Face* n = neighbor.num == vertex.num ? neighbor[i] : nullptr;
            bool linked = neighbor.num == vertex.num;

            vertex.Insert(v, j);
            if (textured) {
                group->tverts.Add(TexLerp(group->tverts[ti], group->tverts[tj], s));
                tverts.Insert(group->tverts.num - 1, j);
            }
            if (linked) neighbor.Insert(n, j);

            // The face across the edge takes the same corner at once, so that
            // slicing it by this plane later finds its edge already cut.
            int k = n ? n->IndexOfEdge(v2, v0) : -1;
            if (n && k >= 0) {
                int nn = n->vertex.num;
                if (n->tverts.num == nn) {
                    float3 t2 = TexLerp(group->tverts[n->tverts[(k + 1) % nn]],
                                        group->tverts[n->tverts[k]], s);
                    if (!(group->tverts.num > 0 && group->tverts[group->tverts.num - 1] == t2))
                        group->tverts.Add(t2);
                    n->tverts.Insert(group->tverts.num - 1, k + 1);
                }
                if (n->neighbor.num == nn) n->neighbor.Insert(this, k + 1);
                n->vertex.Insert(v, k + 1);
                // clang-format off
                ZR_ASSERT(n->HasEdge(v2,v ));
                ZR_ASSERT(n->HasEdge(v ,v0));
                // clang-format on
            }
            count_edgessliced++;
            // clang-format off
            ZR_ASSERT(HasEdge(v0,v ));
            ZR_ASSERT(HasEdge(v ,v2));
            // clang-format on
            ZR_ASSERT(count_edgessliced<=2);
            i = 0;
        }
        flag |= a;
        i++;
    }
    return flag;
}

int Face::Crop(const float3& crop_normal, float crop_dist) {
    Classify(crop_normal, crop_dist, PAPERWIDTH);
    if (!(flag & UNDER)) {
        delete this;
        return -1;
    }
    SliceEdges(crop_normal, crop_dist);

    int n = vertex.num;
    int countunder = 0, countover = 0, u = 0;
    for (int i = 0; i < n; i++) {
        int c = CornerTest(this, i, crop_normal, crop_dist, PAPERWIDTH);
        if (c == UNDER) countunder++, u = i;
        if (c == OVER) countover++;
    }
    if (countunder >= n - 1) {
        // clang-format off
        ZR_ASSERT(countover ==0);
        // clang-format on
        (void)countover;
        return 0;
    }

    // The under corners form one run; vfirst and vlast are the corners on
    // the plane that bound it.
    int vfirst = u, vlast = u;
    while (CornerTest(this, vfirst, crop_normal, crop_dist, PAPERWIDTH) == UNDER)
        vfirst = (vfirst + n - 1) % n;
    while (CornerTest(this, vlast, crop_normal, crop_dist, PAPERWIDTH) == UNDER)
        vlast = (vlast + 1) % n;
    ZR_ASSERT(vlast != vfirst);
    ZR_ASSERT(COPLANAR == PlaneTest(crop_normal,crop_dist,Vertex(vlast)));
    ZR_ASSERT(COPLANAR == PlaneTest(crop_normal,crop_dist,Vertex(vfirst)));
    int m = (vlast - vfirst + n) % n + 1; // corners kept, both ends included

    if (neighbor.num == n) {
        // The edges over the plane go: their neighbours become open there.
        for (int k = vlast; k != vfirst; k = (k + 1) % n) {
            Face* nb = neighbor[k];
            if (!nb) continue;
            int back = nb->IndexOfEdge(vertex[(k + 1) % n], vertex[k]);
            if (back >= 0 && back < nb->neighbor.num) nb->neighbor[back] = nullptr;
            neighbor[k] = nullptr;
        }
        ZR_ASSERT(neighbor[vlast]==NULL);
        List<Face*> kept(m);
        for (int k = 0; k < m - 1; k++)
            kept.Add(neighbor[(vfirst + k) % n]);
        kept.Add(nullptr);
        for (int k = 0; k < m; k++)
            neighbor[k] = kept[k];
        neighbor.num = m;
    }
    List<int> corners(m);
    for (int k = 0; k < m; k++)
        corners.Add(vertex[(vfirst + k) % n]);
    if (tverts.num == n) {
        List<int> tkept(m);
        for (int k = 0; k < m; k++)
            tkept.Add(tverts[(vfirst + k) % n]);
        for (int k = 0; k < m; k++)
            tverts[k] = tkept[k];
        tverts.num = m;
    }
    for (int k = 0; k < m; k++)
        vertex[k] = corners[k];
    vertex.num = m;
    ZR_ASSERT(neighbor.num==0 || neighbor.num==vertex.num);
    ComputeArea();
    return 1;
}

int Face::CropAndLink(Face* crop) {
    int r = Crop(crop->normal, crop->dist);
    if (r <= 0) return r;
    ZR_ASSERT(neighbor[neighbor.num-1] == NULL);
    if (neighbor.num == 0) return 1; // an unlinked face cannot be linked to the cut
    neighbor[neighbor.num - 1] = crop;
    crop->neighbor.Add(this);
    return 1;
}

void Face::BuildCropLoop() {
    Face* crop = this;
    List<Face*> tmp(neighbor.num);
    for (int i = 0; i < neighbor.num; i++)
        tmp.Add(neighbor[i]);
    neighbor.SetSize(0);
    if (tmp.num == 0) return;
    Face* n = tmp[0];
    // Each cut face is met once on a closed loop; more steps than all the
    // edges of all the faces mean broken links, and the walk stops.
    int steps = 0, limit = 0;
    for (int i = 0; i < group->face.num; i++)
        limit += group->face[i]->neighbor.num + 1;
    while (tmp.num) {
        int j2 = n->IndexOfNeighbor(crop);
        ZR_ASSERT(j2>=0);
        if (j2 < 0) break;
        int m = n->neighbor.num;
        vertex.Add(n->vertex[(j2 + 1) % m]);
        neighbor.Add(n);
        // Turn round the corner n->vertex[j2] to the next face cut.
        Face* f = crop;
        for (;;) {
            Face* g = n->NeighborBefore(f);
            if (g == crop || !g || ++steps > limit) break;
            f = n;
            n = g;
        }
        ZR_ASSERT(tmp.Contains(n));
        if (!tmp.Contains(n) || steps > limit) break;
        tmp.Remove(n);
    }
#if ZR_CHECKED
    for (int i = 0; i < neighbor.num; i++) {
        Face* n = neighbor[i];
        int j2 = n->IndexOfNeighbor(crop);
        int j1 = (j2 + 1) % n->neighbor.num;
        int i2 = (i + 1) % neighbor.num;
        // clang-format off
        ZR_ASSERT(vertex[i ]==n->vertex[j1]);
        ZR_ASSERT(vertex[i2]==n->vertex[j2]);
        // clang-format on
    }
#endif
}

namespace {

// Two cut faces whose new edges are one edge run both ways: the plane runs
// along an edge between two faces that both stay (its corners test as on
// the plane, the faces as under it), while it cuts the solid elsewhere. That
// edge is not part of the cut; the two faces keep each other across it, as
// when the plane only touches the solid along an edge.
void PairCutFaces(Face* crop) {
    List<Face*>& cut = crop->neighbor;
    for (int a = 0; a < cut.num; a++) {
        for (int b = a + 1; b < cut.num; b++) {
            Face* fa = cut[a];
            Face* fb = cut[b];
            int na = fa->vertex.num, nb = fb->vertex.num;
            if (fa->vertex[na - 1] != fb->vertex[0] || fa->vertex[0] != fb->vertex[nb - 1])
                continue;
            fa->neighbor[na - 1] = fb;
            fb->neighbor[nb - 1] = fa;
            cut.DelIndex(b);
            cut.DelIndex(a);
            a--;
            break;
        }
    }
}

} // namespace

Face* Polyhedron::Crop(const float3& normal, float dist) {
    BeginCut(this, normal, dist);
    Face* crop = new Face(this);
    crop->normal = normal;
    crop->dist = dist;
    ZR_ASSERT(face[face.num-1]==crop);
    int chk = face.num;
    (void)chk;
    // Downwards, so that a face deleting itself leaves the indices still to
    // visit in place.
    for (int i = face.num - 2; i >= 0; i--)
        face[i]->CropAndLink(crop);
    cut.group = nullptr;

    if (face.num == 1) {
        delete crop;
        return nullptr;
    }
    if (crop->neighbor.num == 2) {
        // The plane only touches the solid along the edge of A and B.
        Face* a = crop->neighbor[0];
        Face* b = crop->neighbor[1];
        int ia = a->IndexOfNeighbor(crop), ib = b->IndexOfNeighbor(crop);
        if (ia >= 0) a->neighbor[ia] = b;
        if (ib >= 0) b->neighbor[ib] = a;
        crop->neighbor.SetSize(0);
        delete crop;
        RemoveUnusedVertices(this);
        return nullptr;
    }
    PairCutFaces(crop);
    if (crop->neighbor.num == 0) {
        ZR_ASSERT(chk==face.num);
        delete crop;
        RemoveUnusedVertices(this);
        return nullptr;
    }
    ZR_ASSERT(face.num>=4);
    // clang-format off
    ZR_ASSERT(crop->neighbor.num >=3);
    // clang-format on
    ZR_ASSERT(crop->vertex.num==0);
    if (crop->neighbor.num < 3) {
        // A single cut face (broken input): leave it open rather than build
        // a face of fewer than three corners.
        for (int i = 0; i < crop->neighbor.num; i++) {
            Face* f = crop->neighbor[i];
            int k = f->IndexOfNeighbor(crop);
            if (k >= 0) f->neighbor[k] = nullptr;
        }
        crop->neighbor.SetSize(0);
        delete crop;
        RemoveUnusedVertices(this);
        return nullptr;
    }
    crop->BuildCropLoop();
    crop->ComputeArea();
    RemoveUnusedVertices(this);
#if ZR_CHECKED
    for (int i = 0; i < face.num; i++) {
        ZR_ASSERT(face[i]->Intact(0));
        face[i]->CheckInvariants();
    }
#endif
    return crop;
}
