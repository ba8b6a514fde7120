#include "world/worldshutdown.h"

#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/zrobject.h"
#include "world/zrpick.h"

#include "console/zrconsole.h"
#include "physics/physics.h"

#include <cstdio>

void FreeWorldBodies() {
    FreeBodiesAndShapes();
    player = nullptr;
    camholder = nullptr;
    anchor = nullptr;
    selectedbody = nullptr;
}

// clearbodies: the boxes and debris go; objects (the spawned ones, the
// player, the camera holder) and the picking anchor stay.
static bool IsObject(const RigidBody* b) {
    for (int i = 0; i < objects.num; i++)
        if (static_cast<const RigidBody*>(objects[i]) == b) return true;
    return false;
}

static const char* ClearBodies(const char*) {
    static char result[64];
    int removed = 0;
    List<Polyhedron*> shapes;
    for (int i = bodies.num - 1; i >= 0; i--) {
        RigidBody* b = bodies[i];
        if (b == anchor || IsObject(b)) continue;
        if (b == selectedbody) {
            selectedbody = nullptr; // nothing held: the anchor is not drawn
            if (anchor) anchor->render = 0;
        }
        if (b->shape) shapes.Add(b->shape);
        delete b; // drops its springs, console names and contact records
        removed++;
    }
    ReleaseShapes(shapes); // a box's shape goes with it
    std::snprintf(result, sizeof result, "removed %d bod%s", removed, removed == 1 ? "y" : "ies");
    return result;
}

static ConsoleFunc cf_clearbodies("clearbodies", ClearBodies);
