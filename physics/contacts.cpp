// Contact between two convex bodies by separating planes, with a cache: each
// pair remembers the plane that last kept it apart, so that in the common
// case (apart and staying apart) one plane and one sphere test settle the
// question. Only when the remembered plane stops separating are all faces
// searched; when none separates the bodies touch, and the remembered plane,
// the one they came together through, gives the normal and the deepest
// vertex beyond it the point.

#include "core/zrassert.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <unordered_map>

namespace {
struct PairKey {
    const RigidBody* first; // the lower address
    const RigidBody* second;
    bool operator==(const PairKey& o) const { return first == o.first && second == o.second; }
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
        uintptr_t a = (uintptr_t)k.first, b = (uintptr_t)k.second;
        return std::hash<uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ (b + (a << 6) + (a >> 2)));
    }
};
} // namespace

List<Separator*> separators;

// The last outcome: its format and numbers, formatted when asked for (a
// pile tests thousands of pairs a step, and nothing reads most outcomes).
static const char* traceformat = "";
static int traceargs[4];

static void NoteTrace(const char* format, int a = 0, int b = 0, int c = 0, int d = 0) {
    traceformat = format;
    traceargs[0] = a;
    traceargs[1] = b;
    traceargs[2] = c;
    traceargs[3] = d;
}

const char* SeparatorTrace() {
    static char line[128];
    std::snprintf(line, sizeof line, traceformat, traceargs[0], traceargs[1], traceargs[2],
                  traceargs[3]);
    return line;
}

// The records by their unordered pair of bodies: a pile of bodies makes
// thousands of records, and every pair tested looks its record up.
static std::unordered_map<PairKey, Separator*, PairKeyHash> separatorindex;

static PairKey KeyOf(const RigidBody* a, const RigidBody* b) {
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

Separator* FindSeparator(RigidBody* a, RigidBody* b) {
    auto found = separatorindex.find(KeyOf(a, b));
    if (found != separatorindex.end()) return found->second;
    Separator* s = new Separator;
    s->object1 = a;
    s->object2 = b;
    separators.Add(s);
    separatorindex.emplace(KeyOf(a, b), s);
    return s;
}

int separatorsremoved = 0;

void RemoveSeparators(RigidBody* body) {
    separatorsremoved++;
    // One pass, the others moved up in their order: a body in a crowd has
    // many records, and closing the gap after each would go over the rest
    // as often.
    int kept = 0;
    for (int i = 0; i < separators.num; i++) {
        Separator* s = separators[i];
        if (s->object1 == body || s->object2 == body) {
            separatorindex.erase(KeyOf(s->object1, s->object2));
            delete s;
        } else {
            separators[kept++] = s;
        }
    }
    separators.num = kept;
}

// A body leaves the separator cache as it is destroyed.
static struct SeparatorsFollowBodies {
    SeparatorsFollowBodies() { SetBodyRemoval(RemoveSeparators); }
} separatorsFollowBodies;

void ClearSeparators() {
    separatorsremoved++;
    for (int i = 0; i < separators.num; i++)
        delete separators[i];
    separators.SetSize(0);
    separatorindex.clear();
}

int DeepestVertex(const float3& n, float dist, const List<float3>& vertices, float3* point,
                  float* depth) {
    if (vertices.num == 0) {
        if (depth) *depth = 0.0f;
        return 0;
    }
    int deepest = 0;
    float smallest = dot(vertices[0], n) + dist;
    for (int i = 1; i < vertices.num; i++) {
        float s = dot(vertices[i], n) + dist;
        if (s < smallest) {
            smallest = s;
            deepest = i;
        }
    }
    if (depth) *depth = smallest;
    if (smallest >= 0.0f) return 0;
    if (point) {
        const float3& p = vertices[deepest];
        if (dot(gravity, n) >= 0.0f)
            *point = p - n * 0.0001f;
        else
            *point = p + n * (0.0001f - smallest);
    }
    return 1;
}

float3 ContactPoint(const float3& n, float dist, const List<float3>& vertices,
                    const float3& deepest, int* countout) {
    float depth = dot(deepest, n) + dist;
    float3 sum;
    int count = 0;
    for (int i = 0; i < vertices.num; i++) {
        float s = dot(vertices[i], n) + dist;
        if (s <= depth + CONTACT_BAND) {
            sum += vertices[i] - n * (s - depth);
            count++;
        }
    }
    if (countout) *countout = count;
    return count ? sum / (float)count : deepest;
}

// Bodies placed face to face touch only to rounding: on the first test of a
// pair a face separates that the other body reaches through by less than
// this, so they start out touching rather than inside each other.
static const float FIRST_TOUCH = 0.001f;

// ------------------------------------------------------------ face planes

// The faces of the body's table, which the plane tests use: the shape's
// as of the body's last world geometry.
static int FaceCount(const RigidBody* body) {
    return body->shape ? body->faces.num : 0;
}
// The shape's own faces, for the searches that walk their edges.
static int ShapeFaceCount(const RigidBody* body) {
    return body->shape ? body->shape->face.num : 0;
}

// A body that was never integrated (an object that is paired but not
// simulated) has no world vertices yet. A body with a shape knows without
// reading it whether they were made from it.
static void EnsureWorldGeometry(RigidBody* body) {
    bool made =
        body->shape ? body->facesof == body->shape : body->worldverts.num == BodyVertices(body).num;
    if (!made) UpdateWorldGeometry(body);
}

// World vertex k of face f; faces with indices outside the shape give the
// body origin rather than reading outside the vertex list.
static float3 FaceCorner(const RigidBody* body, const Face* f, int k) {
    if (k < 0 || k >= f->vertex.num) return body->position;
    int v = f->vertex[k];
    if (v < 0 || v >= body->worldverts.num) return body->position;
    return body->worldverts[v];
}

// The face's world plane, rebuilt from the world vertices: the stored
// planes of the shape are in body space. A body meets several others in a
// step, so its planes are kept for the pose; each is built when first asked
// for, as most pairs ask only for the face that kept them apart. A plane not
// yet built for this pose has a NaN distance.
// World vertex v of the body, the body origin for an index outside them
// (FaceCorner's rule, for the corners of the body's face table).
static float3 TableCorner(const RigidBody* body, int v) {
    if (v < 0 || v >= body->worldverts.num) return body->position;
    return body->worldverts[v];
}

static void FacePlane(RigidBody* body, int face, float3* n, float* d) {
    List<BodyFace>& faces = body->faces;
    if (!body->faceplanesvalid) {
        for (int i = 0; i < faces.num; i++)
            faces[i].dist = NAN;
        body->faceplanesvalid = 1;
    }
    BodyFace& f = faces[face];
    if (std::isnan(f.dist)) {
        float3 p0 = TableCorner(body, f.corner[0]);
        f.normal =
            TriangleNormal(p0, TableCorner(body, f.corner[1]), TableCorner(body, f.corner[2]));
        f.dist = -dot(f.normal, p0);
    }
    *n = f.normal;
    *d = f.dist;
}

// Whether the face still separates: the sphere test first, then all
// vertices of the other body; the contact point is found on the way.
static int CachedFaceSeparates(RigidBody* owner, int face, RigidBody* other, int which, float3* n,
                               float3* point) {
    float d;
    FacePlane(owner, face, n, &d);
    if (dot(other->position, *n) + d > other->radius) {
        NoteTrace("separator object %d face %d (bounding sphere test)", which, face);
        return 1;
    }
    float depth;
    if (!DeepestVertex(*n, d, other->worldverts, point, &depth)) {
        NoteTrace("separator object %d face %d (all vertices tested)", which, face);
        return 1;
    }
    // The point keeps DeepestVertex's offset along n from the deepest
    // vertex, moved to the middle of the vertices as deep as it.
    float3 deepest = *point - *n * (dot(*point, *n) + d - depth);
    *point += ContactPoint(*n, d, other->worldverts, deepest) - deepest;
    return 0;
}

// The first face of owner, in list order, that has the other body wholly on
// or above its plane; -1 when none does.
static int SeparatingFace(RigidBody* owner, const RigidBody* other, float3* normal, float slack) {
    int faces = FaceCount(owner);
    for (int i = 0; i < faces; i++) {
        float3 n;
        float d;
        FacePlane(owner, i, &n, &d);
        float depth;
        if (!DeepestVertex(n, d, other->worldverts, nullptr, &depth) || depth >= -slack) {
            *normal = n;
            return i;
        }
    }
    return -1;
}

// ------------------------------------------------------------- edge pairs
#if TESSEL_BSP

static void FaceEdge(const RigidBody* body, int face, int edge, float3* start, float3* dir) {
    const Face* f = body->shape->face[face];
    int n = f->vertex.num;
    *start = FaceCorner(body, f, edge);
    *dir = FaceCorner(body, f, n ? (edge + 1) % n : 0) - *start;
}

// The plane through both edges, normal along the cross product of their
// directions, through the midpoint of their closest points. False for
// parallel edges, which span no plane.
static bool EdgePlane(const RigidBody* o1, int ef1, int e1, const RigidBody* o2, int ef2, int e2,
                      float3* n, float* d, float3* mid) {
    float3 s1, d1, s2, d2;
    FaceEdge(o1, ef1, e1, &s1, &d1);
    FaceEdge(o2, ef2, e2, &s2, &d2);
    float3 c = cross(d1, d2);
    float m = magnitude(c);
    if (!(m > 1e-6f * magnitude(d1) * magnitude(d2)) || m == 0.0f) return false;
    *n = c / m;
    float3 c1, c2;
    LineLineClosest(s1, d1, s2, d2, &c1, &c2);
    *mid = (c1 + c2) * 0.5f;
    *d = -dot(*n, *mid);
    return true;
}

// Object 1 on or above the plane and object 2 on or below it.
static bool EdgePlaneSeparates(const RigidBody* o1, const RigidBody* o2, const float3& n, float d) {
    for (int i = 0; i < o1->worldverts.num; i++)
        if (dot(o1->worldverts[i], n) + d < 0.0f) return false;
    for (int i = 0; i < o2->worldverts.num; i++)
        if (dot(o2->worldverts[i], n) + d > 0.0f) return false;
    return true;
}

static int EdgeCount(const RigidBody* body, int face) {
    return body->shape->face[face]->vertex.num;
}

// Every edge of every face of object 1 against every edge of every face of
// object 2; the first pair whose plane separates becomes the separator.
static bool EdgeSearch(Separator* sep) {
    RigidBody* o1 = sep->object1;
    RigidBody* o2 = sep->object2;
    int faces1 = ShapeFaceCount(o1), faces2 = ShapeFaceCount(o2);
    for (int f1 = 0; f1 < faces1; f1++) {
        for (int e1 = 0; e1 < EdgeCount(o1, f1); e1++) {
            for (int f2 = 0; f2 < faces2; f2++) {
                for (int e2 = 0; e2 < EdgeCount(o2, f2); e2++) {
                    float3 n, mid;
                    float d;
                    if (!EdgePlane(o1, f1, e1, o2, f2, e2, &n, &d, &mid)) continue;
                    if (!EdgePlaneSeparates(o1, o2, n, d)) continue;
                    sep->kind = 3;
                    sep->f1 = sep->f2 = -1;
                    sep->ef1 = f1;
                    sep->e1 = e1;
                    sep->ef2 = f2;
                    sep->e2 = e2;
                    sep->normal = n;
                    NoteTrace("separator object 1 %d %d  2:  %d %d", f1, e1, f2, e2);
                    return true;
                }
            }
        }
    }
    return false;
}
#endif

// ---------------------------------------------------------------- contact

// Bodies that no face ever separated were made (or dropped) inside each
// other. Left so, they would pass through each other for good; instead
// they touch through the face, of either body, that the other reaches
// least far through: the way out that is shortest, which the response's
// push then takes. The face is kept as the pair's separator, as if they
// had come together through it.
// The world directions of the body's edges, each face's loop in turn (an
// edge shared by two faces comes twice, which only repeats a test).
static void EdgeDirections(const RigidBody* body, List<float3>& out) {
    out.num = 0;
    for (int f = 0; f < ShapeFaceCount(body); f++) {
        const Face* face = body->shape->face[f];
        int n = face->vertex.num;
        for (int k = 0; k < n; k++)
            out.Add(FaceCorner(body, face, (k + 1) % n) - FaceCorner(body, face, k));
    }
}

static void Extent(const List<float3>& verts, const float3& u, float* lo, float* hi) {
    *lo = *hi = verts.num ? dot(verts[0], u) : 0.0f;
    for (int i = 1; i < verts.num; i++) {
        float d = dot(verts[i], u);
        *lo = std::min(*lo, d);
        *hi = std::max(*hi, d);
    }
}

// Whether some crossing of an edge of one body with an edge of the other
// has the two apart: convex bodies that no face plane parts may still be
// apart edge to edge, and those do not touch.
static bool EdgesPart(const RigidBody* a, const RigidBody* b) {
    static List<float3> ea, eb;
    EdgeDirections(a, ea);
    EdgeDirections(b, eb);
    for (int i = 0; i < ea.num; i++) {
        for (int j = 0; j < eb.num; j++) {
            float3 u = cross(ea[i], eb[j]);
            if (!(dot(u, u) > 1e-12f)) continue;
            float alo, ahi, blo, bhi;
            Extent(a->worldverts, u, &alo, &ahi);
            Extent(b->worldverts, u, &blo, &bhi);
            if (alo >= bhi || blo >= ahi) return true;
        }
    }
    return false;
}

static int ShallowestFace(Separator* sep, float3* point, float3* normal) {
    if (EdgesPart(sep->object1, sep->object2)) return 0;
    int best = -1, bestkind = 0;
    float bestdepth = 0.0f;
    for (int kind = 1; kind <= 2; kind++) {
        RigidBody* owner = kind == 1 ? sep->object1 : sep->object2;
        RigidBody* other = kind == 1 ? sep->object2 : sep->object1;
        for (int i = 0; i < FaceCount(owner); i++) {
            float3 n;
            float d, depth;
            FacePlane(owner, i, &n, &d);
            DeepestVertex(n, d, other->worldverts, nullptr, &depth);
            if (best < 0 || -depth < bestdepth) {
                best = i;
                bestkind = kind;
                bestdepth = -depth;
            }
        }
    }
    if (best < 0) return 0;
    RigidBody* owner = bestkind == 1 ? sep->object1 : sep->object2;
    RigidBody* other = bestkind == 1 ? sep->object2 : sep->object1;
    float3 n;
    if (CachedFaceSeparates(owner, best, other, bestkind, &n, point)) return 0;
    sep->kind = bestkind;
    sep->f1 = bestkind == 1 ? best : -1;
    sep->f2 = bestkind == 2 ? best : -1;
    sep->normal = n;
    *normal = bestkind == 1 ? -n : n;
    NoteTrace("separator object %d face %d (shallowest way out)", bestkind, best);
    return 1;
}

int BodyContact(RigidBody* a, RigidBody* b, float3* pointout, float3* normalout) {
    return SeparatorContact(FindSeparator(a, b), pointout, normalout);
}

int SeparatorContact(Separator* sep, float3* pointout, float3* normalout) {
    RigidBody* o1 = sep->object1;
    RigidBody* o2 = sep->object2;
    EnsureWorldGeometry(o1);
    EnsureWorldGeometry(o2);
    // A shape that lost faces since the face was cached forgets it.
    if (sep->f1 >= FaceCount(o1)) sep->f1 = -1;
    if (sep->f2 >= FaceCount(o2)) sep->f2 = -1;
    if (timeToGoBallistic + sep->lastcontact < PhysicsTime()) sep->contactcount = 0;

    float3 n1, p1, n2, p2;
    if (sep->f1 >= 0) {
#if TESSEL_BSP
        // clang-format off
        ZR_ASSERT(sep->f2==-1);
        ZR_ASSERT(sep->e1==-1);
        ZR_ASSERT(sep->e2==-1);
        // clang-format on
#endif
        if (CachedFaceSeparates(o1, sep->f1, o2, 1, &n1, &p1)) return 0;
    }
    if (sep->f2 >= 0) {
#if TESSEL_BSP
        // clang-format off
        ZR_ASSERT(sep->f1==-1);
        ZR_ASSERT(sep->e1==-1);
        ZR_ASSERT(sep->e2==-1);
        // clang-format on
#endif
        if (CachedFaceSeparates(o2, sep->f2, o1, 2, &n2, &p2)) return 0;
    }
#if TESSEL_BSP
    float3 edgepoint, edgenormal;
    bool edgecached = false;
    if (sep->e1 >= 0) {
        // clang-format off
        ZR_ASSERT(sep->e2>=0);
        ZR_ASSERT(sep->ef1>=0);
        ZR_ASSERT(sep->ef2>=0);
        // clang-format on
        bool valid = sep->e2 >= 0 && sep->ef1 >= 0 && sep->ef1 < ShapeFaceCount(o1) &&
                     sep->ef2 >= 0 && sep->ef2 < ShapeFaceCount(o2) &&
                     sep->e1 < EdgeCount(o1, sep->ef1) && sep->e2 < EdgeCount(o2, sep->ef2);
        float3 n, mid;
        float d;
        if (valid && EdgePlane(o1, sep->ef1, sep->e1, o2, sep->ef2, sep->e2, &n, &d, &mid)) {
            if (dot(n, sep->normal) < 0.0f) {
                n = -n;
                d = -d;
            }
            edgecached = true;
            edgepoint = mid;
            edgenormal = sep->normal;
            if (EdgePlaneSeparates(o1, o2, n, d)) {
                NoteTrace("separator object 1: %d %d  2:  %d %d", sep->ef1, sep->e1, sep->ef2,
                          sep->e2);
                return 0;
            }
        }
    }
#endif

    // A face of object 1 (kind 1), else of object 2 (kind 2), that has the
    // other object wholly in front of it.
    float slack = sep->kind < 0 ? FIRST_TOUCH : 0.0f;
    for (int kind = 1; kind <= 2; kind++) {
        float3 n;
        int i = kind == 1 ? SeparatingFace(o1, o2, &n, slack) : SeparatingFace(o2, o1, &n, slack);
        if (i < 0) continue;
        sep->kind = kind;
        sep->f1 = kind == 1 ? i : -1;
        sep->f2 = kind == 2 ? i : -1;
#if TESSEL_BSP
        sep->e1 = sep->e2 = sep->ef1 = sep->ef2 = -1;
#endif
        sep->normal = n;
        NoteTrace("separator object %d face %d", kind, i);
        return 0;
    }
#if TESSEL_BSP
    if (o1->worldverts.num + FaceCount(o1) < edgelimit &&
        o2->worldverts.num + FaceCount(o2) < edgelimit && EdgeSearch(sep))
        return 0;
#endif

    sep->contactcount++;
    sep->lastcontact = PhysicsTime();
    float3 point, normal;
    if (sep->f1 >= 0) {
        normal = -n1;
        point = p1;
    } else if (sep->f2 >= 0) {
        normal = n2;
        point = p2;
    }
#if TESSEL_BSP
    else if (sep->e1 >= 0 && edgecached) {
        normal = edgenormal;
        point = edgepoint;
    }
#endif
    else if (!ShallowestFace(sep, &point, &normal)) {
        NoteTrace("no separator: bodies interpenetrate");
        return 0;
    }
#if TESSEL_BSP
    if (sep->contactcount > 10 && sep->kind != 3) {
        float s = std::min((float)(sep->contactcount - 10) / 20.0f, 0.9f);
        sep->average = sep->average * s + point * (1.0f - s);
        if (filterimpact) point = sep->average;
    } else {
        sep->average = point;
    }
#endif
    if (pointout) *pointout = point;
    if (normalout) *normalout = normal;
    return 1;
}
