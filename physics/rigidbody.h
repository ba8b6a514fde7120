// Rigid bodies: convex solids with a pose, momentum, mass properties and a
// rest counter, the registry `bodies` every physics loop walks, and the
// springs that tie two bodies together.
//
// A body's shape is given in body coordinates; `position` is where the body
// origin lies in the world and `orientation` turns body space into world
// space (a body vertex v sits at position + orientation * v). The inertia
// tensor is taken about the body origin, so the origin is the centre of mass
// only when the shape was built around it.
//
// tesselbsp keeps the linear velocity, not the momentum, in the third state
// field (console name N.velocity); linear motion there behaves as for unit
// mass whatever `mass` and `massinv` hold.
#pragma once

#include <cfloat>

#include "core/math3d.h"
#include "core/zrlist.h"

class Polyhedron;
class ConsoleFunc;
#if TESSEL_CSG
class Convex;
class BrepFace;
#endif

struct Spring;

// One face of a body's shape as the contacts see it: its world plane for
// the body's pose, built from the world vertices when first asked for after
// a change of pose (dist is NaN until then), and the shape's corners the
// plane is made from, so that a contact test reads none of the shape's own
// faces (in a pile of a thousand bodies they are rarely still in the cache).
struct BodyFace {
    float3 normal;
    float dist = 0;
    int corner[3] = {-1, -1, -1}; // the face's first three corners; -1 for a missing one
};

enum { RIGIDBODY_NAME_SIZE = 64 }; // names hold at most 63 characters

// The lastimpact of a body that never touched anything: long before any
// clock reading, so that no body counts as touching in the first second.
const float NO_IMPACT_YET = -FLT_MAX;

class RigidBody {
  public:
    // The integration state: these four fields, in this order, are what
    // BodyState copies in and out.
    float3 position = float3(0, 0, -3);
    Quaternion orientation;
    float3 momentum; // tesselbsp: the linear velocity
    float3 rotation; // angular momentum, world space

    // What each step reads comes first, packed into as few cache lines as
    // may be: a large pile does not stay in the cache between its passes.
    float massinv = 1.0f; // what integration and impulses use
    float3x3 tensorinv;
    float3x3 worldtensorinv; // R * tensorinv * R^T, refreshed by each step
    float3 spin;             // angular velocity, worldtensorinv * rotation
    float radius = 0.0f;     // bounding sphere about position
    // The box about worldverts as they were last made, grown on each axis
    // by the body's move since its step began and a margin: two awake
    // bodies whose boxes are apart are apart, and the pair loop passes them
    // by. Unbounded until the world vertices are first made.
    float3 boundslo = float3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    float3 boundshi = float3(FLT_MAX, FLT_MAX, FLT_MAX);
    Polyhedron* shape = nullptr; // ordinary bodies: the solid, not owned
    List<float3> worldverts;     // the shape's vertices in world space, in its order
    // The largest squared distance of a vertex from the body origin (body
    // space), found as worldverts are made; -1 before they are first made.
    float reachsquare = -1.0f;
    float lastimpact = NO_IMPACT_YET; // GlobalTime of the previous impact
    int rest = 0;                     // 0 moving; raised by impacts; > dead frozen
    // A full state copy taken at the start of each step; only the player
    // fills the momentum and rotation parts.
    float3 oldposition;
    Quaternion oldorientation;
    float3 oldmomentum;
    float3 oldrotation;
    int collide = 1;       // take part in body-against-body tests
    int dynamic = 1;       // integrate and test against the level
    List<Spring*> springs; // attached springs, in attachment order
    // The shape's faces, in its order, made again by UpdateWorldGeometry when
    // the shape or its revision is not the one they were made from.
    List<BodyFace> faces;
    const Polyhedron* facesof = nullptr; // the shape they were made from
    int facesrevision = -1;              // and its revision then
    int faceplanesvalid = 0;             // cleared by UpdateWorldGeometry

    // What the steps rarely or never read.
    char name[RIGIDBODY_NAME_SIZE] = "";
    float mass = 1.0f; // read by the debris box inertia and the energy report only
    float3x3 tensor;   // body-space inertia about the body origin
    int render = 1;
#if TESSEL_CSG
    int impactsound = 1;           // hard level impacts play a sound
    Convex* convex = nullptr;      // debris only: body-space hull, owned
    Convex* worldconvex = nullptr; // debris only: the hull in world space, owned
    List<BrepFace*> brep;          // debris only: boundary polygons in body space, owned
#else
    int constrain = 0; // exported; nothing reads it
#endif

    // An ordinary body. A null name means "thing". The polyhedron is held,
    // not copied, and must outlive the body.
    RigidBody(const char* name, Polyhedron* polyhedron);
#if TESSEL_CSG
    // A debris body: takes over the convex and the polygons (the pointers are
    // copied in order) and keeps a world-space copy of the convex.
    RigidBody(const char* name, Convex* convex, const List<BrepFace*>& polygons);
#endif
    // Deletes the springs, leaves `bodies`, drops the console names and
    // tells the removal hook (the contacts drop their separators).
    virtual ~RigidBody();
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

  private:
    void Register(const char* basename);
};

// Called for every body being destroyed, before its parts go. The contacts
// install theirs (physics/contacts.cpp): the separators of the body's pairs
// are freed.
typedef void (*BodyRemoval)(RigidBody* body);
void SetBodyRemoval(BodyRemoval hook);

// A spring between two attachment points, each in its body's space. It has
// no rest length and no damping: it pulls the points together with force
// (b - a) * k. Both bodies list it; it belongs to its creator.
struct Spring {
    RigidBody* body0 = nullptr;
    float3 point0;
    RigidBody* body1 = nullptr;
    float3 point1;
    float k = 0.0f;
};

extern List<RigidBody*> bodies; // in creation order

// The first body whose name equals name exactly (case-sensitive), or null.
RigidBody* FindRigidBody(const char* name);

// Asks the processor to fetch the cache lines of the body that its step
// reads, for a loop over many bodies to call a few bodies ahead.
inline void PrefetchBody(const RigidBody* body) {
    __builtin_prefetch(&body->position);
    __builtin_prefetch(&body->tensorinv.y);
    __builtin_prefetch(&body->shape);
    __builtin_prefetch(&body->oldmomentum);
    __builtin_prefetch(&body->faces);
}

// Recomputes worldverts (and a debris body's worldconvex) from the pose.
void UpdateWorldGeometry(RigidBody* body);
// The largest distance of a vertex from the body origin: from the vertices
// as the body's world geometry was last made, so that the shape is not
// read again (a large pile rarely keeps it in the cache).
float BodyReach(const RigidBody* body);

// Appends the spring to body0's springs, then to body1's.
Spring* CreateSpring(RigidBody* body0, const float3& point0, RigidBody* body1, const float3& point1,
                     float k);
// Removes the spring from both bodies' lists (first match) and frees it.
void DeleteSpring(Spring* spring);

// The body's vertices in body space: the shape's or the debris hull's.
const Span<float3>& BodyVertices(const RigidBody* body);
