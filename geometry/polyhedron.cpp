// The face and polyhedron data model: construction, queries, neighbour
// linking and the clean-ups that keep a polyhedron consistent.
#include "geometry/polyhedron.h"

// ------------------------------------------------------------------ Face

Face::Face(Polyhedron* group) : group(group) {
    if (group) {
        group->face.Add(this);
        group->revision++;
    }
}

Face::Face(Polyhedron* group, int a, int b, int c) : Face(group) {
    vertex.Add(a);
    vertex.Add(b);
    vertex.Add(c);
    ComputePlane();
    ComputeArea();
}

Face::~Face() {
    // The faces across our edges become open there.
    int m = neighbor.num;
    if (m == vertex.num) {
        for (int i = 0; i < m; i++) {
            Face* n = neighbor[i];
            if (!n) continue;
            int k = n->IndexOfEdge(vertex[(i + 1) % m], vertex[i]);
            if (k >= 0 && k < n->neighbor.num) n->neighbor[k] = nullptr;
        }
    } else {
        // A neighbour list that does not match the corners cannot name
        // edges; drop every link back to this face instead.
        for (int i = 0; i < m; i++) {
            Face* n = neighbor[i];
            if (!n) continue;
            for (int k = 0; k < n->neighbor.num; k++)
                if (n->neighbor[k] == this) n->neighbor[k] = nullptr;
        }
    }
    if (group) {
        group->revision++;
        // From the end: a whole polyhedron is deleted last face first, so
        // that the search is short (level shells hold tens of thousands).
        List<Face*>& faces = group->face;
        for (int i = faces.num - 1; i >= 0; i--) {
            if (faces[i] == this) {
                faces.DelIndex(i);
                break;
            }
        }
    }
}

float3 Face::Vertex(int i) const {
    ZR_ASSERT(i>=0 && i<vertex.num);
    return group->vertices[vertex[i]];
}

void Face::ComputePlane() {
    int n = vertex.num;
    ZR_ASSERT(n>=3);
    if (n < 3) return;
    float3 p0 = Vertex(0);
    if (n == 3) {
        normal = TriangleNormal(p0, Vertex(1), Vertex(2));
    } else {
        // Sum of the fan's cross products: the polygon's area vector, which
        // tolerates a few collinear corners.
        float3 sum;
        for (int i = 1; i < n - 1; i++) {
            float3 pi = Vertex(i);
            sum += cross(pi - p0, Vertex(i + 1) - pi);
        }
        normal = normalize(sum);
    }
    dist = -dot(p0, normal);
}

float Face::ComputeArea() {
    int n = vertex.num;
    float a = 0.0f;
    if (n > 0) {
        float3 p0 = Vertex(0);
        for (int i = 0; i < n; i++) {
            float3 p1 = Vertex((i + 1) % n);
            float3 p2 = Vertex((i + 2) % n);
            a += 0.5f * dot(normal, cross(p1 - p0, p2 - p1));
        }
    }
    area = a;
    return area;
}

bool Face::HasEdge(int a, int b) const {
    int n = vertex.num;
    for (int i = 0; i < n; i++)
        if (vertex[i] == a && vertex[(i + 1) % n] == b) return true;
    return false;
}

int Face::IndexOfEdge(int a, int b) const {
    int n = vertex.num;
    for (int i = 0; i < n; i++)
        if (vertex[i] == a && vertex[(i + 1) % n] == b) return i;
    ZR_ASSERT(0);
    return -1;
}

int Face::IndexOfNeighbor(const Face* f) const {
    for (int i = 0; i < neighbor.num; i++)
        if (neighbor[i] == f) return i;
    ZR_ASSERT(0);
    return -1;
}

Face* Face::NeighborBefore(const Face* g) const {
    int n = neighbor.num;
    int i = 0;
    while (i < n && neighbor[i] != g)
        i++;
    ZR_ASSERT(i<neighbor.num);
    if (n == 0) return nullptr;
    return neighbor[(i + n - 1) % n];
}

bool Face::Intact(int allowopen) const {
    int n = vertex.num;
    // An unlinked face, or one whose list does not match its corners, is not
    // closed.
    if (neighbor.num != n) return allowopen && neighbor.num == 0;
    for (int i = 0; i < n; i++) {
        if (!neighbor[i]) {
            if (!allowopen) return false;
            continue;
        }
        int i1 = (i + 1) % n;
        ZR_ASSERT(neighbor[i]->HasEdge(vertex[i1],vertex[i]));
        if (!neighbor[i]->HasEdge(vertex[i1], vertex[i])) return false;
        const Face* nb = neighbor[i];
        int k = 0;
        while (k < nb->vertex.num && nb->vertex[k] != vertex[i1])
            k++;
        if (k >= nb->neighbor.num) return false;
        ZR_ASSERT(neighbor[i]->neighbor[k] == this);
        if (nb->neighbor[k] != this) return false;
    }
    return true;
}

int Face::OffPlaneCheck() const {
    int code = 0;
    for (int i = 0; i < vertex.num; i++)
        code |= PlaneTest(normal, dist, Vertex(i), PAPERWIDTH);
    return code;
}

bool Face::SegmentHit(const float3& v0, const float3& v1, float3* impact) const {
    int n = vertex.num;
    if (n < 3) return false;
    List<float3> corners(n);
    for (int i = 0; i < n; i++)
        corners.Add(Vertex(i));
    return SegmentPolygonHit(corners.element, n, v0, v1, impact, nullptr) != 0;
}

void Face::CheckInvariants() {
#if ZR_CHECKED
    ZR_ASSERT(neighbor.num==0 || neighbor.num==vertex.num);
    int tn = tverts.num;
    ZR_ASSERT(!tn || tverts.num==vertex.num);
    ZR_ASSERT(group->face.Contains(this));
    if (neighbor.num != vertex.num) return;
    for (int i = 0; i < neighbor.num; i++) {
        Face* n = neighbor[i];
        if (!n) continue;
        int i1 = (i + 1) % vertex.num;
        ZR_ASSERT(n->HasEdge(vertex[i1],vertex[i]));
        if (!n->HasEdge(vertex[i1], vertex[i])) continue;
        int k = n->IndexOfEdge(vertex[i1], vertex[i]);
        ZR_ASSERT(k==n->IndexOfNeighbor(this));
        if (k >= n->neighbor.num) continue;
        ZR_ASSERT(n->neighbor[k] == this);
    }
#endif
}

// ------------------------------------------------------------ Polyhedron

Polyhedron::~Polyhedron() {
    // All faces go, so nothing needs unlinking; dropping the links first
    // also keeps a face from following a link that broken input left one-way.
    for (int i = 0; i < face.num; i++)
        face[i]->neighbor.SetSize(0);
    // Each face leaves the list as it goes, so walk from the end.
    for (int i = face.num - 1; i >= 0; i--)
        delete face[i];
    face.SetSize(0);
}

// ------------------------------------------------- linking and clean-ups

Face* FaceWithEdge(const List<Face*>& faces, int a, int b) {
    Face* f = nullptr;
    for (int i = 0; i < faces.num; i++) {
        if (faces[i]->HasEdge(a, b)) {
            ZR_ASSERT(!f);
            f = faces[i];
        }
    }
    return f;
}

void LinkNeighbors(const List<Face*>& faces, Face* f) {
    ZR_ASSERT(f->neighbor.num==0);
    f->neighbor.SetSize(0);
    int n = f->vertex.num;
    for (int i = 0; i < n; i++)
        f->neighbor.Add(FaceWithEdge(faces, f->vertex[(i + 1) % n], f->vertex[i]));
}

void LinkNeighbors(Polyhedron* p) {
    for (int i = 0; i < p->face.num; i++)
        if (p->face[i]->neighbor.num == 0) LinkNeighbors(p->face, p->face[i]);
}

void RemoveUnusedVertices(Polyhedron* p) {
    List<float3>& vertices = p->vertices;
    List<Face*>& face = p->face;
    int nv = vertices.num;
    if (nv == 0) return;
    p->revision++;
    List<int> used(nv);
    List<int> map(nv);
    for (int i = 0; i < nv; i++) {
        used.Add(0);
        map.Add(-1);
    }
    for (int i = 0; i < face.num; i++) {
        for (int j = 0; j < face[i]->vertex.num; j++) {
            int v = face[i]->vertex[j];
            if (v >= 0 && v < nv) used[v]++;
        }
    }
    int count = 0;
    for (int i = 0; i < nv; i++) {
        if (!used[i]) continue;
        ZR_ASSERT(i>=count);
        vertices[count] = vertices[i];
        map[i] = count++;
    }
    vertices.num = count;
    for (int i = 0; i < face.num; i++) {
        for (int j = 0; j < face[i]->vertex.num; j++) {
            int v = face[i]->vertex[j];
            if (v < 0 || v >= nv) continue; // already out of range: left for the caller to see
            ZR_ASSERT(map[face[i]->vertex[j]]!=-1);
            face[i]->vertex[j] = map[v];
        }
    }
}

bool SegmentHit(const Polyhedron* p, const float3& v0, float3 v1, float3* impact) {
    if (!p) return false;
    // Each hit shortens the segment, so a later face only counts when it is
    // nearer to v0: the last hit is the nearest.
    bool hit = false;
    for (int i = 0; i < p->face.num; i++) {
        float3 h;
        if (p->face[i]->SegmentHit(v0, v1, &h)) {
            v1 = h;
            hit = true;
        }
    }
    if (hit && impact) *impact = v1;
    return hit;
}
