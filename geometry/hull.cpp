// Building polyhedra: boxes, convex hulls of point sets and the hull
// simplification that drops shallow faces; and the silhouette of a convex
// polyhedron seen from a point.
#include "geometry/polyhedron.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------------------- box

Polyhedron* BoxPolyhedron(const float3& min, const float3& max) {
    Polyhedron* group = new Polyhedron();
    for (int k = 0; k < 8; k++)
        group->vertices.Add(
            float3(k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z));
    static const int corners[6][4] = {
        {0, 2, 3, 1}, // z = min.z
        {4, 5, 7, 6}, // z = max.z
        {0, 1, 5, 4}, // y = min.y
        {2, 6, 7, 3}, // y = max.y
        {0, 4, 6, 2}, // x = min.x
        {1, 3, 7, 5}, // x = max.x
    };
    for (int i = 0; i < 6; i++) {
        Face* f = new Face(group);
        for (int j = 0; j < 4; j++)
            f->vertex.Add(corners[i][j]);
        ZR_ASSERT(f->vertex.num==4);
        f->ComputePlane();
        f->ComputeArea();
    }
    for (int i = 0; i < group->face.num; i++)
        LinkNeighbors(group->face, group->face[i]);
    ZR_ASSERT(group->face.num==6);
    ZR_ASSERT(group->vertices.num==8);
#if ZR_CHECKED
    for (int i = 0; i < group->face.num; i++) {
        ZR_ASSERT(group->face[i]->Intact(0));
        ZR_ASSERT(!group->face[i]->OffPlaneCheck());
        group->face[i]->CheckInvariants();
    }
#endif
    return group;
}

// ------------------------------------------------------------------ hull

namespace {

// Whether a, b, c are too close to one line to span a triangle: the sine of
// the angle at a is below 1e-6 (or a side has no length).
bool Collinear(const float3& a, const float3& b, const float3& c) {
    float3 ab = b - a, ac = c - a;
    float lab = magnitude(ab), lac = magnitude(ac);
    if (!(lab > 0.0f) || !(lac > 0.0f)) return true;
    return !(magnitude(cross(ab, ac)) > 1e-6f * lab * lac);
}

// The seed triangle: points 0, 1, 2 unless they are on one line; then a
// triangle of the widest spread that starts at point 0. False when every
// point lies on one line.
bool SeedTriangle(const List<float3>& p, int seed[3]) {
    seed[0] = 0, seed[1] = 1, seed[2] = 2;
    if (!Collinear(p[0], p[1], p[2])) return true;
    int far = 0;
    float best = 0.0f;
    for (int i = 1; i < p.num; i++) {
        float d = magnitude(p[i] - p[0]);
        if (d > best) best = d, far = i;
    }
    if (far == 0) return false;
    float3 axis = p[far] - p[0];
    int wide = 0;
    best = 0.0f;
    for (int i = 1; i < p.num; i++) {
        float d = magnitude(cross(axis, p[i] - p[0]));
        if (d > best) best = d, wide = i;
    }
    if (wide == 0 || Collinear(p[0], p[far], p[wide])) return false;
    seed[1] = far, seed[2] = wide;
    return true;
}

// The point farthest from the seed triangle's plane, which the hull takes
// first: once the hull has volume, a point outside it is in front of some
// face, however it lines up with the others. A hull that grew flat first
// would never see the points that lie in its plane outside it (the points
// of a mesh's flat side). -1 when every point lies in that plane.
int Apex(const List<float3>& p, const int seed[3]) {
    float3 n = cross(p[seed[1]] - p[seed[0]], p[seed[2]] - p[seed[0]]);
    float scale = magnitude(n);
    int apex = -1;
    float best = 0.0f;
    for (int i = 0; i < p.num; i++) {
        float d = std::fabs(dot(n, p[i] - p[seed[0]]));
        if (d > best) best = d, apex = i;
    }
    // Thinner than a millionth of the triangle's size: flat.
    if (!(best > 1e-6f * scale * std::sqrt(scale))) return -1;
    return apex;
}

bool IsSeed(const int seed[3], int i) {
    return i == seed[0] || i == seed[1] || i == seed[2];
}

// A point at the same place as a point that is, or will be, in the hull adds
// only triangles without area: skip it.
bool Duplicate(const List<float3>& p, const int seed[3], int n) {
    for (int j = 0; j < n; j++)
        if (p[j] == p[n]) return true;
    for (int s = 0; s < 3; s++)
        if (p[seed[s]] == p[n]) return true;
    return false;
}

// The same triangle, facing the other way: f's corners are a rotation of
// (g0, g2, g1).
bool Opposite(const Face* f, const Face* g) {
    if (f->vertex.num != 3 || g->vertex.num != 3) return false;
    const int r[3] = {g->vertex[0], g->vertex[2], g->vertex[1]};
    for (int s = 0; s < 3; s++)
        if (f->vertex[0] == r[s] && f->vertex[1] == r[(s + 1) % 3] &&
            f->vertex[2] == r[(s + 2) % 3])
            return true;
    return false;
}

} // namespace

namespace {

// CancelOppositePairs over the faces from index first on.
int CancelOppositePairsFrom(Polyhedron* p, int first) {
    List<Face*>& face = p->face;
    int deleted = 0;
    for (int i = face.num - 1; i >= first; i--) {
        for (int k = i + 1; k < face.num && i < face.num; k++) {
            if (!Opposite(face[i], face[k])) continue;
            delete face[k];
            delete face[i];
            deleted += 2;
        }
    }
    return deleted;
}

} // namespace

int CancelOppositePairs(Polyhedron* p) {
    return CancelOppositePairsFrom(p, 0);
}

namespace {

// Incremental: each point outside the hull so far replaces every face it
// sees by the cone of triangles from the point over that face; the cones
// over neighbouring visible faces meet in opposite triangle pairs along the
// shared edges, which cancel, leaving the cone over the horizon. A face is
// seen when the point is more than tol in front of it.
// False as soon as the faces outnumber what a sound hull of the points can
// have (2m - 4 triangles): the cones are then piling up over a fold.
bool BuildHull(Polyhedron* polyhedron, const int seed[3], int apex, float tol) {
    const List<float3>& p = polyhedron->vertices;
    List<Face*>& face = polyhedron->face;
    new Face(polyhedron, seed[0], seed[1], seed[2]);
    new Face(polyhedron, seed[0], seed[2], seed[1]);
    for (int step = p.num; step >= 0; step--) {
        // The apex first, then the others from the last to the first.
        int n = step == p.num ? apex : step;
        if (n < 0 || (step < p.num && n == apex)) continue;
        if (IsSeed(seed, n) || Duplicate(p, seed, n)) continue;
        int c = face.num;
        int kept = c; // faces from before this point that are still there
        for (int i = c - 1; i >= 0; i--) {
            Face* f = face[i];
            if (f->vertex.Contains(n)) continue;
            if (!(dot(f->normal, p[n]) + f->dist > tol)) continue;
            int a = f->vertex[0], b = f->vertex[1], d = f->vertex[2];
            new Face(polyhedron, n, a, b);
            new Face(polyhedron, n, b, d);
            new Face(polyhedron, n, d, a);
            delete f;
            kept--;
        }
        // Only the new triangles, which all hold point n, can cancel: start
        // the scan there. The result is that of scanning every face.
        if (face.num > 2) CancelOppositePairsFrom(polyhedron, kept);
        if (face.num > 2 * p.num) return false;
    }
    return true;
}

// Every edge a -> b belongs to exactly one face, and so does b -> a: linking
// then pairs every edge with exactly one other.
bool EdgesPair(const Polyhedron* p) {
    List<unsigned long long> keys;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        int n = f->vertex.num;
        for (int j = 0; j < n; j++)
            keys.Add((unsigned long long)(unsigned)f->vertex[j] << 32 |
                     (unsigned)f->vertex[(j + 1) % n]);
    }
    unsigned long long* first = keys.element;
    unsigned long long* last = keys.element + keys.num;
    std::sort(first, last);
    for (int i = 1; i < keys.num; i++)
        if (keys[i] == keys[i - 1]) return false;
    for (int i = 0; i < keys.num; i++) {
        unsigned long long reversed = keys[i] << 32 | keys[i] >> 32;
        if (!std::binary_search(first, last, reversed)) return false;
    }
    return true;
}

// No point lies more than tol in front of any face: the hull is convex and
// holds them all.
bool Encloses(const Polyhedron* p, float tol) {
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        for (int j = 0; j < p->vertices.num; j++)
            if (!(dot(f->normal, p->vertices[j]) + f->dist <= tol)) return false;
    }
    return true;
}

} // namespace

// Rounding can make a point that lies on the hull's surface (on a flat side
// of a mesh, along an edge, or on top of another point) appear to be just in
// front of some faces and not of their neighbours. The faces it is taken to
// see then do not form one patch, and the cones over them leave edges with
// more than two faces or triangles folded over each other. So the hull is
// first built as exact as floats allow, then, if its edges do not pair up or
// it is not convex, again with points that close to a face counting as on
// it, at a few growing margins; if none gives a sound hull, no faces.
Polyhedron* ConvexHull(const Polyhedron* points) {
    Polyhedron* polyhedron = new Polyhedron();
    if (!points) return polyhedron;
    const List<float3>& p = points->vertices;
    int m = p.num;
    for (int i = 0; i < m; i++)
        polyhedron->vertices.Add(p[i]);
    int seed[3];
    if (m < 3 || !SeedTriangle(p, seed)) return polyhedron;

    float scale = 0.0f; // the coordinates' size, which sets their rounding
    for (int i = 0; i < m; i++)
        scale = std::fmax(
            scale, std::fmax(std::fabs(p[i].x), std::fmax(std::fabs(p[i].y), std::fabs(p[i].z))));
    int apex = Apex(p, seed);
    const float margins[] = {0.0f, 1e-6f, 1e-5f, 1e-4f};
    List<Face*>& face = polyhedron->face;
    for (float margin : margins) {
        if (BuildHull(polyhedron, seed, apex, margin * scale) && EdgesPair(polyhedron) &&
            (apex < 0 || Encloses(polyhedron, 1e-4f * scale)))
            break;
        for (int i = face.num - 1; i >= 0; i--)
            delete face[i];
    }
    for (int i = 0; i < face.num; i++)
        LinkNeighbors(face, face[i]);
#if ZR_CHECKED
    // (Not CheckInvariants: the two faces of a flat hull share all three
    // edges, which its one-neighbour-per-face index test cannot tell apart.)
    for (int i = 0; i < face.num; i++)
        ZR_ASSERT(polyhedron->face[i]->Intact(0));
#endif
    return polyhedron;
}

// ---------------------------------------------------------- simplifying

float3 ThreePlanePoint(const Plane& a, const Plane& b, const Plane& c) {
    float3x3 m(a.normal, b.normal, c.normal);
    return Inverse(Transpose(m)) * float3(-a.dist, -b.dist, -c.dist);
}

float FaceGrowth(const Face* f) {
    const List<Face*>& n = f->neighbor;
    int k = n.num;
    float result = 0.0f;
    for (int i = 0; i < k; i++) {
        const Face* q = n[i];
        const Face* r = n[(i + 1) % k];
        float a = 1e9f;
        for (int j = 0; j < k && q && r; j++) {
            if (j == i || j == (i + 1) % k || !n[j]) continue;
            const Face* s = n[j];
            float3x3 m(q->normal, r->normal, s->normal);
            if (Determinant(Transpose(m)) == 0.0f) continue;
            float3 x = ThreePlanePoint(*q, *r, *s);
            float h = dot(x, f->normal) + f->dist;
            if (h >= 0.0f && h <= a) a = h;
        }
        if (a > result) result = a;
    }
    return result;
}

float ShallowestFace(const Polyhedron* p, int* index) {
    float value = 1e8f;
    int k = 0;
    for (int i = 0; i < p->face.num; i++) {
        float g = FaceGrowth(p->face[i]);
        if (g < value) value = g, k = i;
    }
    if (index) *index = k;
    return value;
}

namespace {

// Whether a face before i (other than the one left out) lies in nearly the
// same plane as face i. A hull keeps a mesh's flat sides as many triangles
// whose planes differ only by rounding; cropping the large box by each of
// them in turn would cut slivers, far out, thinner than the plane test can
// tell apart. One crop per plane gives the same solid and merges the
// triangles into one face.
bool SamePlaneBefore(const List<Face*>& face, int i, int skip) {
    const Face* f = face[i];
    for (int j = 0; j < i; j++) {
        if (j == skip) continue;
        const Face* g = face[j];
        if (dot(f->normal, g->normal) > 0.0f && magnitude(cross(f->normal, g->normal)) < 1e-4f &&
            std::fabs(f->dist - g->dist) < 1e-4f * (1.0f + std::fabs(f->dist)))
            return true;
    }
    return false;
}

// The solid's smallest width across one of its own faces.
float Thickness(const Polyhedron* p) {
    float thin = 1e30f;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        float depth = 0.0f;
        for (int j = 0; j < p->face.num; j++)
            for (int k = 0; k < p->face[j]->vertex.num; k++)
                depth = std::fmax(depth, -(dot(f->normal, p->face[j]->Vertex(k)) + f->dist));
        thin = std::fmin(thin, depth);
    }
    return thin;
}

// Closed and linked both ways, tested without the checks' reports.
bool Sound(const Polyhedron* p) {
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        int n = f->vertex.num;
        if (n < 3 || f->neighbor.num != n) return false;
        for (int j = 0; j < n; j++) {
            const Face* g = f->neighbor[j];
            if (!g || !g->HasEdge(f->vertex[(j + 1) % n], f->vertex[j])) return false;
            int k = 0;
            while (k < g->vertex.num && g->vertex[k] != f->vertex[(j + 1) % n])
                k++;
            if (k >= g->neighbor.num || g->neighbor[k] != f) return false;
        }
    }
    return true;
}

} // namespace

// Solids thinner than this are left as they are: their side faces are
// slivers whose planes are mostly rounding, and cutting the large box by
// them goes below what the plane tolerance can resolve.
const float SIMPLIFY_MIN_THICKNESS = 100 * PAPERWIDTH;

Polyhedron* SimplifyHull(Polyhedron** p, float threshold) {
    if (!*p || (*p)->face.num == 0 || Thickness(*p) < SIMPLIFY_MIN_THICKNESS) return *p;
    // Each round takes one face of the original away, so there are at most
    // as many rounds as it had faces. The bound also ends the rare case where
    // a face of the box itself is the shallowest: it comes back every round.
    int rounds = (*p)->face.num;
    while (rounds-- > 0) {
        int k = 0;
        float v = ShallowestFace(*p, &k);
        if (v >= threshold) break;
        Polyhedron* b = BoxPolyhedron(float3(-100, -100, -100), float3(100, 100, 100));
        const List<Face*>& face = (*p)->face;
        bool sound = true;
        for (int i = 0; i < face.num && sound; i++) {
            if (i == k || SamePlaneBefore(face, i, k)) continue;
            b->Crop(face[i]->normal, face[i]->dist);
            sound = Sound(b);
        }
        if (!sound || b->face.num == 0) {
            // A cut the tolerance could not resolve: keep the last sound shape.
            delete b;
            break;
        }
        delete *p;
        *p = b;
    }
    return *p;
}

// ------------------------------------------------------------ silhouette

bool FirstSilhouetteEdge(const Polyhedron* p, const float3& e, Face** face, int* edge) {
    Face* f = p->face[0];
    // Moving on only to a face whose plane is strictly nearer to e keeps the
    // walk from ever coming back.
    for (int i = 0; i < f->neighbor.num; i++) {
        float a = dot(e, f->normal) + f->dist;
        Face* g = f->neighbor[i];
        if (!g) continue;
        float c = dot(e, g->normal) + g->dist;
        if (a * c < 0.0f) {
            if (a > 0.0f) {
                i = g->IndexOfNeighbor(f);
                f = g;
                if (i < 0) return false;
            }
            *face = f;
            *edge = i;
            return true;
        }
        if (std::fabs(a) > std::fabs(c)) {
            f = g;
            i = -1;
        }
    }
    return false;
}

int Silhouette(const Polyhedron* p, const float3& e, List<float3>& out) {
    out.num = 0;
    if (!p || p->face.num == 0) return 0;
    Face* f0 = nullptr;
    int i0 = 0;
    if (!FirstSilhouetteEdge(p, e, &f0, &i0)) {
#if ZR_CHECKED
        ZrAssertFailed("ERROR: Math Library - Can't find first sihoulete edge", __FILE__, __LINE__);
#endif
        return 0;
    }
    // A closed loop comes back to its first edge after fewer steps than
    // there are edges; broken links end the walk instead.
    int limit = 0;
    for (int i = 0; i < p->face.num; i++)
        limit += p->face[i]->neighbor.num;
    Face* f = f0;
    int i = i0;
    int steps = 0;
    while (out.num == 0 || f != f0 || i != i0) {
        Face* s = f->neighbor[i];
        if (!s) break;
        i = s->IndexOfNeighbor(f);
        while (i >= 0 && dot(e, s->normal) + s->dist > 0.0f && ++steps <= limit) {
            Face* t = s->neighbor[(i + 1) % s->neighbor.num];
            if (!t) {
                i = -1;
                break;
            }
            i = t->IndexOfNeighbor(s);
            s = t;
        }
        if (i < 0 || ++steps > limit) {
            out.num = 0;
            break;
        }
        out.Add(s->Vertex(i));
        f = s;
    }
    return out.num;
}
