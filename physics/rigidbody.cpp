#include "physics/rigidbody.h"

#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "geometry/volint.h"
#if TESSEL_CSG
#include "bsp/convex.h"
#include "geometry/brepface.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

List<RigidBody*> bodies;
static BodyRemoval bodyRemoval = nullptr;

void SetBodyRemoval(BodyRemoval hook) {
    bodyRemoval = hook;
}

// Per-body console names are built here: N, ".", then the member.
static char membername[CONSOLE_NAME_SIZE];

// Every body by its name (names are unique), so that neither finding a
// body nor naming a new one walks all of them. Never freed: bodies may go
// while the program's statics are taken down.
static std::unordered_map<std::string, RigidBody*>& BodiesByName() {
    static auto* byname = new std::unordered_map<std::string, RigidBody*>;
    return *byname;
}

// For each base name, the counter its next numbered name starts looking
// at: all below were taken when it was set. Names only come free when a body
// goes, and then every base starts at 2 again.
static std::unordered_map<std::string, int>& FirstCounters() {
    static auto* first = new std::unordered_map<std::string, int>;
    return *first;
}

RigidBody* FindRigidBody(const char* name) {
    if (!name) return nullptr;
    auto it = BodiesByName().find(name);
    return it == BodiesByName().end() ? nullptr : it->second;
}

// The base name, then base2, base3, ... until no body has it. A base too
// long for its suffix is cut so that the suffix always fits: otherwise a
// 63-character base would come back unchanged for every counter.
static void UniqueName(char* out, const char* base) {
    std::snprintf(out, RIGIDBODY_NAME_SIZE, "%s", base);
    if (!FindRigidBody(out)) return;
    int& first = FirstCounters()[base];
    if (first < 2) first = 2;
    for (int counter = first;; counter++) {
        char suffix[16];
        int n = std::snprintf(suffix, sizeof suffix, "%d", counter);
        int keep = (int)std::strlen(base);
        if (keep > RIGIDBODY_NAME_SIZE - 1 - n) keep = RIGIDBODY_NAME_SIZE - 1 - n;
        std::snprintf(out, RIGIDBODY_NAME_SIZE, "%.*s%s", keep, base, suffix);
        if (!FindRigidBody(out)) {
            first = counter + 1;
            return;
        }
    }
}

template <class T> static void Export(const char* body, const char* member, T* field) {
    std::snprintf(membername, sizeof membername, "%s.%s", body, member);
    ConsoleFunc* f = new ConsoleFunc(membername, field);
    // An entry the table refused is not in it, so the prefix removal would
    // never free it.
    if (!f->Registered()) delete f;
}

void RigidBody::Register(const char* basename) {
    UniqueName(name, basename ? basename : "thing");
    BodiesByName()[name] = this;
    if (!name[0]) return;
    Export(name, "position", &position);
    Export(name, "orientation", &orientation);
#if TESSEL_CSG
    Export(name, "momentum", &momentum);
#else
    Export(name, "velocity", &momentum);
#endif
    Export(name, "rotation", &rotation);
    Export(name, "mass", &mass);
    Export(name, "massinv", &massinv);
#if TESSEL_BSP
    Export(name, "constrain", &constrain);
#endif
    Export(name, "rest", &rest);
    Export(name, "render", &render);
}

RigidBody::RigidBody(const char* basename, Polyhedron* polyhedron) {
    shape = polyhedron;
    Register(basename);
    mass = 1.0f;
    massinv = 1.0f;
    radius = 0.0f;
    if (shape) {
        for (int i = 0; i < shape->vertices.num; i++) {
            float m = magnitude(shape->vertices[i]);
            if (m > radius) radius = m;
        }
        tensor = InertiaTensor(shape);
        tensorinv = Inverse(tensor);
    }
    position = float3(0, 0, -3);
    rest = 0;
    lastimpact = NO_IMPACT_YET;
    bodies.Add(this);
    dynamic = render = collide = 1;
#if TESSEL_CSG
    impactsound = 1;
#endif
}

#if TESSEL_CSG
RigidBody::RigidBody(const char* basename, Convex* hull, const List<BrepFace*>& polygons) {
    position = float3(0, 0, 0);
    shape = nullptr;
    convex = hull;
    worldconvex = ConvexCopy(hull);
    for (int i = 0; i < polygons.num; i++)
        brep.Add(polygons[i]);
    Register(basename);
    mass = 1.0f;
    massinv = 1.0f;
    radius = 0.0f;
    for (int i = 0; i < convex->vertices.num; i++) {
        float m = magnitude(convex->vertices[i]);
        if (m > radius) radius = m;
    }
    if (convex->vertices.num) {
        float3 extents = BoundsMax(convex->vertices) - BoundsMin(convex->vertices);
        tensor = BoxInertia(extents, mass);
        tensorinv = Inverse(tensor);
    }
    rest = 0;
    lastimpact = NO_IMPACT_YET;
    bodies.Add(this);
    dynamic = render = 1;
    collide = impactsound = 0;
}
#endif

RigidBody::~RigidBody() {
    while (springs.num)
        DeleteSpring(springs[springs.num - 1]);
    // From the end: bodies are mostly cleared last first.
    for (int i = bodies.num - 1; i >= 0; i--) {
        if (bodies[i] == this) {
            bodies.DelIndex(i);
            break;
        }
    }
    auto named = BodiesByName().find(name);
    if (named != BodiesByName().end() && named->second == this) BodiesByName().erase(named);
    FirstCounters().clear();
    if (name[0]) {
        std::snprintf(membername, sizeof membername, "%s.", name);
        RemoveConsoleFuncsWithPrefix(membername);
    }
    if (bodyRemoval) bodyRemoval(this);
#if TESSEL_CSG
    for (int i = brep.num - 1; i >= 0; i--)
        delete brep[i];
    delete worldconvex;
    delete convex;
#endif
}

// Made before any code runs (the list's constructor is constexpr), so the
// lookup below, asked for twice in every pair test, checks no first use.
static const List<float3> novertices;

const Span<float3>& BodyVertices(const RigidBody* body) {
#if TESSEL_CSG
    if (!body->shape && body->convex) return body->convex->vertices;
#endif
    return body->shape ? body->shape->vertices : novertices;
}

static float ReachSquare(const Span<float3>& verts) {
    float r2 = 0.0f;
    for (int i = 0; i < verts.num; i++)
        r2 = std::max(r2, dot(verts[i], verts[i]));
    return r2;
}

// The body's table of faces from its shape's, planes not yet built.
static void MakeBodyFaces(RigidBody* body) {
    const Polyhedron* shape = body->shape;
    body->faces.SetSize(0);
    if (shape->face.num > 0) body->faces.SetSize(shape->face.num);
    for (int i = 0; i < shape->face.num; i++) {
        const Face* f = shape->face[i];
        BodyFace& out = body->faces[i];
        for (int k = 0; k < 3; k++)
            out.corner[k] = k < f->vertex.num ? f->vertex[k] : -1;
    }
    body->facesof = shape;
    body->facesrevision = shape->revision;
}

// The box of the world vertices (unbounded for none), each side moved out
// by the body's move since its step began along that axis and by
// BOUNDS_MARGIN: a pair whose boxes are already apart by the margin before
// they meet is still tested in the steps before it does, so that its record
// keeps the plane the two come together through.
static const float BOUNDS_MARGIN = 0.003f;

// The box lo..hi of the world vertices, grown and kept.
static void SetBounds(RigidBody* body, float3 lo, float3 hi) {
    for (int k = 0; k < 3; k++) {
        float grow = std::fabs(body->position[k] - body->oldposition[k]) + BOUNDS_MARGIN;
        lo[k] -= grow;
        hi[k] += grow;
    }
    body->boundslo = lo;
    body->boundshi = hi;
}

static void MakeBounds(RigidBody* body) {
    const List<float3>& v = body->worldverts;
    if (v.num == 0) {
        body->boundslo = float3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        body->boundshi = float3(FLT_MAX, FLT_MAX, FLT_MAX);
        return;
    }
    float3 lo = v[0], hi = v[0];
    for (int i = 1; i < v.num; i++) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], v[i][k]);
            hi[k] = std::max(hi[k], v[i][k]);
        }
    }
    SetBounds(body, lo, hi);
}

void UpdateWorldGeometry(RigidBody* body) {
    body->faceplanesvalid = 0;
#if TESSEL_CSG
    if (!body->shape && body->convex && body->worldconvex) {
        const Convex* c = body->convex;
        Convex* w = body->worldconvex;
        float3x3 R = body->orientation.RotationMatrix();
        for (int i = 0; i < c->vertices.num && i < w->vertices.num; i++)
            w->vertices[i] = body->position + R * c->vertices[i];
        for (int i = 0; i < c->Planes().num && i < w->Planes().num; i++) {
            float3 n = R * c->Planes()[i].normal;
            w->Planes()[i] = Plane(n, c->Planes()[i].dist - dot(body->position, n));
        }
        body->worldverts.num = 0;
        for (int i = 0; i < w->vertices.num; i++)
            body->worldverts.Add(w->vertices[i]);
        body->reachsquare = ReachSquare(c->vertices);
        MakeBounds(body);
        return;
    }
#endif
    // Refilled in place: the array keeps its capacity from step to step.
    body->worldverts.num = 0;
    body->reachsquare = 0.0f;
    if (!body->shape) {
        MakeBounds(body);
        return;
    }
    if (body->facesof != body->shape || body->facesrevision != body->shape->revision)
        MakeBodyFaces(body);
    const List<float3>& v = body->shape->vertices;
    if (body->worldverts.array_size < v.num) body->worldverts.Allocate(v.num);
    // The rotation's matrix once, in locals: q * v computes the same
    // products and sums, and the stores could not be kept from reloading
    // the body's pose for every vertex.
    const float3x3 R = body->orientation.RotationMatrix();
    const float3 p = body->position;
    float3* out = body->worldverts.element;
    float r2 = 0.0f;
    // The box of the vertices on the way, as MakeBounds makes it.
    float3 lo, hi;
    for (int i = 0; i < v.num; i++) {
        float3 w = p + R * v[i];
        out[i] = w;
        r2 = std::max(r2, dot(v[i], v[i]));
        if (i == 0) lo = hi = w;
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], w[k]);
            hi[k] = std::max(hi[k], w[k]);
        }
    }
    body->worldverts.num = v.num;
    body->reachsquare = r2;
    if (v.num == 0)
        MakeBounds(body);
    else
        SetBounds(body, lo, hi);
}

// The root of the largest square is the largest root (the root is correctly
// rounded and never falls as its argument grows): one root instead of one a
// vertex.
float BodyReach(const RigidBody* body) {
    float r2 = body->reachsquare >= 0.0f ? body->reachsquare : ReachSquare(BodyVertices(body));
    return std::sqrt(r2);
}

Spring* CreateSpring(RigidBody* body0, const float3& point0, RigidBody* body1, const float3& point1,
                     float k) {
    Spring* s = new Spring;
    s->body0 = body0;
    s->point0 = point0;
    s->body1 = body1;
    s->point1 = point1;
    s->k = k;
    // Both bodies must be non-null. A spring from a body to itself is listed there twice, and
    // DeleteSpring removes both entries.
    body0->springs.Add(s);
    body1->springs.Add(s);
    return s;
}

// The first entry only, order kept; a list without the spring stays as it is.
static void Unlist(List<Spring*>& list, Spring* s) {
    for (int i = 0; i < list.num; i++) {
        if (list[i] == s) {
            list.DelIndex(i);
            return;
        }
    }
}

void DeleteSpring(Spring* spring) {
    if (!spring) return;
    if (spring->body0) Unlist(spring->body0->springs, spring);
    if (spring->body1) Unlist(spring->body1->springs, spring);
    delete spring;
}
