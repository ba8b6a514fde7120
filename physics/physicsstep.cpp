// The frame's physics, in a fixed order: every dynamic body takes its time
// step, then every pair of bodies is tested and answered, then every dynamic
// body is swept against the level. Creation order decides who goes first.

#include "physics/physics.h"

// Whether the bounding spheres of two bodies meet.
static bool SpheresMeet(const RigidBody* a, const RigidBody* b) {
    float3 d = a->position - b->position;
    float r = a->radius + b->radius;
    return dot(d, d) <= r * r;
}

void PhysicsStep() {
    for (int i = 0; i < bodies.num; i++)
        if (bodies[i]->dynamic) Integrate(bodies[i]);

    // Every pair, in creation order; two frozen bodies are not tested.
    for (int i = 0; i < bodies.num; i++) {
        RigidBody* a = bodies[i];
        if (!a->collide) continue;
        for (int j = i + 1; j < bodies.num; j++) {
            RigidBody* b = bodies[j];
            if (!b->collide) continue;
            if (a->rest > dead && b->rest > dead) continue;
            if (!SpheresMeet(a, b)) continue;
            float3 point, normal;
            if (!BodyContact(a, b, &point, &normal)) continue;
            // The normal points from object 2 of the pair's record towards
            // object 1, which may be b and a.
            Separator* sep = FindSeparator(a, b);
            BodyImpulse(sep->object1, sep->object2, point, normal);
            // Let the cache see the pose after the response.
            BodyContact(a, b, nullptr, nullptr);
        }
    }

    for (int i = 0; i < bodies.num; i++)
        if (bodies[i]->dynamic) LevelContacts(bodies[i]);
}
