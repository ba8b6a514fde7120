// World objects: rigid bodies that also carry named text properties. Every
// property is a console String variable named object.property (player.headtilt,
// box2.displaymesh), so the world's per-object data can be read and edited
// on the console. `spawn` turns a mesh file into a simulated object whose
// collision shape is a simplified convex hull of the mesh.
#pragma once

#include "core/zrlist.h"
#include "core/zrstring.h"
#include "physics/physics.h"

class Polyhedron;

struct ObjectProperty {
    String name;  // compared exactly (case-sensitive)
    String value; // "%d", "%f" or "%f %f %f" text; empty reads as 0
};

// A body with properties. The constructor leaves it neither simulated nor
// drawn (dynamic 0, render 0; collide stays 1): the creator decides.
class Object : public RigidBody {
  public:
    List<ObjectProperty*> properties; // in creation order

    // The polyhedron is held, not copied; it must outlive the object.
    Object(const char* name, Polyhedron* polyhedron);
    // Objects live for the run; the world frees them at shut-down.
    ~Object() override;
};

extern List<Object*> objects; // in creation order; objects live for the run

// The first object whose name equals name ignoring case; null when none.
Object* FindObject(const char* name);

// The value of the named property, created empty (and exported to the
// console) when the object has none of that name.
String& Property(Object* object, const char* name);
// The value read with "%d", "%f" or "%f %f %f"; missing numbers read as 0.
int PropertyInt(Object* object, const char* name);
float PropertyFloat(Object* object, const char* name);
float3 PropertyFloat3(Object* object, const char* name);
void SetProperty(Object* object, const char* name, int v);
void SetProperty(Object* object, const char* name, float v);
void SetProperty(Object* object, const char* name, const float3& v);

// Display meshes of spawned objects live for the run; a handle is the
// 1-based index in this list, 0 meaning none.
extern List<Polyhedron*> displaymeshes;
// The mesh of a handle, or null for a handle that names none.
Polyhedron* DisplayMesh(int handle);

// Shapes of the bodies the world makes (bodies hold theirs without owning
// them); freed with the display meshes by FreeBodiesAndShapes.
void KeepShape(Polyhedron* shape);
// Frees the kept shapes among gone that no body holds any more (the shapes
// of bodies just deleted); the others stay.
void ReleaseShapes(const List<Polyhedron*>& gone);
// Deletes every body (objects included), then the kept shapes and the
// display meshes. The world's shut-down is FreeWorldBodies
// (world/worldshutdown.h), which also forgets who pointed at them.
void FreeBodiesAndShapes();

enum {
    SPAWN_NAME_LIMIT = 55,    // longest file/object name spawn accepts
    SPAWN_HULL_POINTS = 4096, // the hull is quadratic in the points: more are refused
    // Most bodies the world makes: each takes console entries and the pair
    // tests grow with the square of the count.
    WORLD_BODY_LIMIT = 2000,
};

// A body is seen by the level contacts only out to 5 from its origin; spawn
// refuses meshes that reach farther from their centre of mass.
const float SPAWN_MAX_REACH = 5.0f;
// Thinnest half-size of a body spawn and spawnbox make: a thinner one has
// so small a moment of inertia that one contact spins it to inf and nan.
const float BODY_MIN_HALF_SIZE = 0.01f;

// The spawn command: "<file>" -> "ok", or a text saying why nothing was made.
const char* SpawnObject(const char* argument);
