/*
 * Keeps the world's named objects, their text properties and the polyhedra they use, and builds
 * new bodies from mesh files. An object joins the objects list when constructed and leaves it when
 * destroyed, while its collision shape goes into a separate owning list through KeepShape, so
 * bodies may share a shape. Properties are strings created on first use and offered to the console
 * as "object.property"; the typed getters and setters convert to and from that text. SpawnObject
 * ties these together: it reads a mesh, derives a convex hull for collision, checks it, then hands
 * hull and mesh to the lists that own them.
 */
#include "world/zrobject.h"

#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "geometry/volint.h"
#include "world/meshfile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_set>

List<Object*> objects;
// A mesh's handle is its index here plus one, so removing or reordering single entries would make
// stored "displaymesh" properties point at the wrong mesh.
List<Polyhedron*> displaymeshes;
static List<Polyhedron*> worldshapes;

// Takes ownership: the shape is deleted by ReleaseShapes or FreeBodiesAndShapes. Add a shape only
// once, since a second entry would be deleted a second time.
void KeepShape(Polyhedron* shape) {
    worldshapes.Add(shape);
}

// Deletes the listed shapes that no body holds any more. Shapes that were not given to KeepShape
// are left alone, and pointers in gone may dangle afterwards.
void ReleaseShapes(const List<Polyhedron*>& gone) {
    std::unordered_set<const Polyhedron*> drop;
    for (int i = 0; i < gone.num; i++)
        drop.insert(gone[i]);
    for (int i = 0; i < bodies.num; i++)
        drop.erase(bodies[i]->shape); // still held
    int kept = 0;
    // Compacts in place: kept never passes i, so no unread entry is overwritten. With A, B, C and
    // B dropped, C moves to index 1 and num becomes 2.
    for (int i = 0; i < worldshapes.num; i++) {
        if (drop.count(worldshapes[i]))
            delete worldshapes[i];
        else
            worldshapes[kept++] = worldshapes[i];
    }
    worldshapes.num = kept; // the capacity stays for the next boxes
}

Object::Object(const char* name, Polyhedron* polyhedron) : RigidBody(name, polyhedron) {
    dynamic = 0;
    render = 0;
    objects.Add(this);
}

Object::~Object() {
    // The property variables point into the pairs: drop them first.
    char prefix[RIGIDBODY_NAME_SIZE + 2];
    // The dot ends the match at the full object name: removing "box." leaves "box2.mass"
    // registered.
    std::snprintf(prefix, sizeof prefix, "%s.", name);
    RemoveConsoleFuncsWithPrefix(prefix);
    for (int i = properties.num - 1; i >= 0; i--)
        delete properties[i];
    properties.SetSize(0);
    for (int i = 0; i < objects.num; i++) {
        if (objects[i] == this) {
            objects.DelIndex(i);
            break;
        }
    }
}

void FreeBodiesAndShapes() {
    // Bodies go before the shapes they point to. The loop relies on each delete taking the body
    // out of bodies.
    while (bodies.num)
        delete bodies[bodies.num - 1];
    for (int i = worldshapes.num - 1; i >= 0; i--)
        delete worldshapes[i];
    worldshapes.SetSize(0);
    for (int i = displaymeshes.num - 1; i >= 0; i--)
        delete displaymeshes[i];
    displaymeshes.SetSize(0);
}

// The comparison ignores case. Names need not be unique, as spawning one file twice gives two
// objects of the same name; the first in the list is returned.
Object* FindObject(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < objects.num; i++)
        if (strcasecmp(objects[i]->name, name) == 0) return objects[i];
    return nullptr;
}

// Finds the property or creates it empty, so even a read adds it. The match is case-sensitive.
// Pairs are allocated one by one, so the returned reference survives later additions and lasts
// until the object is destroyed.
String& Property(Object* object, const char* name) {
    for (int i = 0; i < object->properties.num; i++)
        if (std::strcmp(object->properties[i]->name, name) == 0)
            return object->properties[i]->value;
    ObjectProperty* p = new ObjectProperty;
    p->name = name;
    p->value = "";
    object->properties.Add(p);
    // Larger than a console name, so an overlong name arrives still too long instead of being cut
    // to one that fits.
    char n[CONSOLE_NAME_SIZE * 2];
    std::snprintf(n, sizeof n, "%s.%s", object->name, name);
    // A name the table cannot take (too long, table full) leaves the
    // property usable from code, only not on the console.
    ConsoleFunc* f = new ConsoleFunc(n, &p->value);
    if (!f->Registered()) delete f;
    return p->value;
}

int PropertyInt(Object* object, const char* name) {
    const char* s = Property(object, name);
    // Stays 0 when the text is empty or does not start with a number; "2.7" reads as 2.
    int v = 0;
    if (s) std::sscanf(s, "%d", &v);
    return v;
}

float PropertyFloat(Object* object, const char* name) {
    const char* s = Property(object, name);
    float v = 0;
    if (s) std::sscanf(s, "%f", &v);
    // %f also accepts "inf" and "nan", which a user could type at the console; they must not reach
    // the motion code.
    return std::isfinite(v) ? v : 0.0f;
}

float3 PropertyFloat3(Object* object, const char* name) {
    const char* s = Property(object, name);
    float3 v;
    if (s) std::sscanf(s, "%f %f %f", &v.x, &v.y, &v.z);
    // Components are checked separately: "1 nan 3" gives 1 0 3.
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(v[i])) v[i] = 0.0f;
    return v;
}

void SetProperty(Object* object, const char* name, int v) {
    Property(object, name) = String(v);
}
void SetProperty(Object* object, const char* name, float v) {
    Property(object, name) = String(v);
}
void SetProperty(Object* object, const char* name, const float3& v) {
    Property(object, name) = String(v);
}

Polyhedron* DisplayMesh(int handle) {
    // Handles start at 1, so an object without a "displaymesh" property, which reads as 0, gets
    // null.
    if (handle < 1 || handle > displaymeshes.num) return nullptr;
    return displaymeshes[handle - 1];
}

// ------------------------------------------------------------------ spawn

// Signed volume by the divergence theorem over face fans; meaningful for a
// closed polyhedron with outward faces.
static float PolyhedronVolumeOf(const Polyhedron* p) {
    // Each fan triangle adds six times the signed volume of its tetrahedron with the origin. For a
    // unit cube with a corner at the origin, the three faces away from it add 2 each, and 6 / 6
    // gives 1.
    float v = 0.0f;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        for (int j = 2; j < f->vertex.num; j++)
            v += dot(f->Vertex(0), cross(f->Vertex(j - 1), f->Vertex(j)));
    }
    return v / 6.0f;
}

// True when the points span a solid: four of them make a tetrahedron of
// non-negligible volume against the cube of the points' extent.
static bool PointsSpanSolid(const List<float3>& pts) {
    if (pts.num < 4) return false;
    float3 lo = BoundsMin(pts), hi = BoundsMax(pts);
    float extent = magnitude(hi - lo);
    if (!(extent > 0.0f)) return false;
    // Picks greedily: b farthest from the first point, c farthest from the line ab, then the
    // largest offset from the plane abc. The limits use extent squared and cubed because the
    // values are an area and a volume, which makes the test independent of scale. A 1 x 1 plate
    // has an extent of about 1.41, so it passes only when thicker than about 0.0000028.
    int a = 0, b = 0;
    float best = 0;
    for (int i = 0; i < pts.num; i++) {
        float d = magnitude(pts[i] - pts[a]);
        if (d > best) best = d, b = i;
    }
    float3 ab = pts[b] - pts[a];
    int c = 0;
    best = 0;
    for (int i = 0; i < pts.num; i++) {
        float d = magnitude(cross(ab, pts[i] - pts[a]));
        if (d > best) best = d, c = i;
    }
    float3 n = cross(ab, pts[c] - pts[a]);
    if (!(best > 1e-6f * extent * extent)) return false;
    best = 0;
    for (int i = 0; i < pts.num; i++)
        best = std::fmax(best, std::fabs(dot(n, pts[i] - pts[a])));
    return best > 1e-6f * extent * extent * extent;
}

// Moves a polyhedron by -c: vertices shift and every face's plane is
// recomputed from its shifted corners.
static void ShiftPolyhedron(Polyhedron* p, const float3& c) {
    // All vertices must move before the first ComputePlane, which reads the corners.
    for (int i = 0; i < p->vertices.num; i++)
        p->vertices[i] -= c;
    for (int i = 0; i < p->face.num; i++) {
        // Planes satisfy dot(normal, x) + dist = 0. The face z = 3 has dist -3; with c = (0, 0, 1)
        // it becomes -2, the plane z = 2.
        p->face[i]->dist += dot(p->face[i]->normal, c);
        p->face[i]->ComputePlane();
    }
}

// The hull's least width across one of its faces: how thin the body is.
static float Thinnest(const Polyhedron* hull) {
    // For each face normal, measures the spread of all vertices along it and keeps the smallest: a
    // 2 x 1 x 0.1 box gives 0.1.
    float thinnest = INFINITY;
    for (int i = 0; i < hull->face.num; i++) {
        const float3& n = hull->face[i]->normal;
        float lo = INFINITY, hi = -INFINITY;
        for (int j = 0; j < hull->vertices.num; j++) {
            float d = dot(n, hull->vertices[j]);
            lo = std::fmin(lo, d);
            hi = std::fmax(hi, d);
        }
        thinnest = std::fmin(thinnest, hi - lo);
    }
    return thinnest;
}

const char* SpawnObject(const char* argument) {
    // Formatted replies share this buffer, so a reply holds only until the next call.
    static char result[CONSOLE_RESULT_SIZE];
    // The width 56 in the format below is SPAWN_NAME_LIMIT + 1 written out; change both together,
    // or the read can overrun this array or miss long names.
    char word[SPAWN_NAME_LIMIT + 2];
    int n = 0;
    // One character more than accepted, to tell a long name from a fitting one.
    if (!argument || std::sscanf(argument, "%56s%n", word, &n) != 1)
        return "spawn: give the name of a mesh file";
    if ((int)std::strlen(word) > SPAWN_NAME_LIMIT) {
        std::snprintf(result, sizeof result, "spawn: name longer than %d characters",
                      SPAWN_NAME_LIMIT);
        return result;
    }

    if (bodies.num >= WORLD_BODY_LIMIT) {
        std::snprintf(result, sizeof result, "spawn: already %d bodies, nothing spawned",
                      bodies.num);
        return result;
    }

    bool opened, found;
    char message[MESHFILE_MESSAGE_SIZE];
    Polyhedron* mesh = ReadMeshFile(word, "polyhedron", &opened, &found, message);
    if (!opened) return "no such object available";
    if (!mesh) {
        if (message[0]) {
            std::snprintf(result, sizeof result, "%s", message);
            return result;
        }
        std::snprintf(result, sizeof result, "no polyhedron in %s: nothing spawned", word);
        return result;
    }
    if (mesh->vertices.num > SPAWN_HULL_POINTS) {
        delete mesh;
        std::snprintf(result, sizeof result,
                      "%s: more than %d vertices for a hull: nothing spawned", word,
                      SPAWN_HULL_POINTS);
        return result;
    }
    if (!PointsSpanSolid(mesh->vertices)) {
        delete mesh;
        std::snprintf(result, sizeof result, "%s: mesh too flat for a hull: nothing spawned", word);
        return result;
    }

    // From here two polyhedra are owned, and every refusal must delete both. SimplifyHull takes
    // the pointer's address and may replace the hull, so keep no earlier copy of it.
    Polyhedron* hull = ConvexHull(mesh);
    SimplifyHull(&hull, 0.03f);
    // The simplification crops to a box of half-size 100: a mesh far outside
    // it leaves no solid.
    if (hull->face.num < 4 || !(PolyhedronVolumeOf(hull) > 1e-9f)) {
        delete hull;
        delete mesh;
        std::snprintf(result, sizeof result, "%s: mesh too flat for a hull: nothing spawned", word);
        return result;
    }

    // Puts the body's origin at its centre of mass. The mesh shifts by the hull's centre, not its
    // own, so that the drawn and colliding shapes stay aligned.
    float3 c = CentreOfMass(hull);
    ShiftPolyhedron(hull, c);
    ShiftPolyhedron(mesh, c);

    // The level contacts see a body only out to 5 from its origin.
    float reach = 0;
    for (int i = 0; i < hull->vertices.num; i++)
        reach = std::fmax(reach, magnitude(hull->vertices[i]));
    if (!(reach < SPAWN_MAX_REACH)) {
        delete hull;
        delete mesh;
        std::snprintf(result, sizeof result,
                      "%s: mesh reaches %.2f from its centre, bodies at most %.0f: nothing spawned",
                      word, reach, SPAWN_MAX_REACH);
        return result;
    }

    if (!(Thinnest(hull) >= 2 * BODY_MIN_HALF_SIZE)) {
        delete hull;
        delete mesh;
        std::snprintf(result, sizeof result, "%s: mesh thinner than %.2f across: nothing spawned",
                      word, 2 * BODY_MIN_HALF_SIZE);
        return result;
    }

    // Past the last refusal, ownership passes to the lists: the hull here, the mesh to
    // displaymeshes below.
    KeepShape(hull);
    Object* o = new Object(word, hull);
    o->render = 1;
    o->dynamic = 1;
    o->collide = 1;
    // Adding c back restores the place the file gave, raised by 2: with c = (4, 0, 0), a file
    // vertex at (4, 0, 1) is stored as (0, 0, 1) and appears at (4, 0, 3).
    o->position = c + float3(0, 0, 2);
    UpdateWorldGeometry(o);
    displaymeshes.Add(mesh);
    // Read after the Add, the count is the new mesh's handle.
    SetProperty(o, "displaymesh", displaymeshes.num);
    return "ok";
}

static ConsoleFunc cf_spawn("spawn", SpawnObject);
