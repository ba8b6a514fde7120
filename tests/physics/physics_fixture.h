// Scenes for the physics tests and the pile benchmark: a floor or a closed
// room as the level's tree, boxes placed in it, and a clock that steps the
// physics. A Scene puts the physics back to its defaults when it starts and
// removes what it made when it ends.
#pragma once

#include "core/math3d.h"
// area.h uses float3 without including math3d.h.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "platform/sound.h"
#include "platform/zrclock.h"

namespace physicsfixture {

// The physics variables, gravity and the clock as the programs start them.
// The physics runs on the platform's clock and plays its impacts, handed in
// here as the world hands them in.
inline void ResetPhysicsDefaults() {
    SetPhysicsClock(&DeltaT, &GlobalTime);
    SetImpactReport(PlayImpactSound);
#if TESSEL_CSG
    rungekutta = 1;
    restitution = 0.4f;
    coloumb = 0.3f;
    usetimeloss = 1;
#else
    precise = 1;
    elasticity = 0.4f;
    lateral = 0.0f;
    filterslow = 1;
    edgelimit = 30;
    filterimpact = 0;
#endif
    begindeath = 10;
    dead = 99;
    nudge = 1;
    timeToGoBallistic = 1.0f;
    gravity_multiplier = 0.5f;
    hack_impulse = 0.0f;
    gravity = float3(0, 0, -10);
    GlobalTime = 0.0f;
    DeltaT = 0.02f;
}

// The sides of the box lo..hi as quads, counter-clockwise seen from
// outside; inward turns them round, which makes the box a room (empty
// inside, solid around it).
inline void BoxSides(List<BrepFace*>& out, const float3& lo, const float3& hi, bool inward) {
    static const int loops[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                    {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float3 normals[6] = {float3(-1, 0, 0), float3(1, 0, 0),  float3(0, -1, 0),
                                      float3(0, 1, 0),  float3(0, 0, -1), float3(0, 0, 1)};
    for (int f = 0; f < 6; f++) {
        float3 c[4];
        for (int k = 0; k < 4; k++) {
            int i = loops[f][k];
            c[inward ? 3 - k : k] =
                float3((i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z);
        }
        float3 n = inward ? -normals[f] : normals[f];
        BrepFace* p = new BrepFace(n, -dot(n, c[0]), 1);
        for (int k = 0; k < 4; k++)
            p->vertex.Add(c[k]);
        out.Add(p);
    }
}

// A level tree compiled from the box's sides inside the level box, with
// cells and boundary polygons, as the level loader makes one.
inline BSPNode* BoxTree(const float3& lo, const float3& hi, bool inward, const float3& levello,
                        const float3& levelhi) {
    List<BrepFace*> faces;
    BoxSides(faces, lo, hi, inward);
    BSPNode* tree = BSPCompile(faces, ConvexBox(levello, levelhi), UNDER);
    BSPAssignCells(tree, ConvexBox(levello, levelhi));
    BSPExtractBrep(tree, faces);
    for (int i = 0; i < faces.num; i++)
        delete faces[i];
    return tree;
}

class Scene {
  public:
    Scene() {
        ResetPhysicsDefaults();
        SetLevel(nullptr);
    }
    ~Scene() {
        while (bodies.num)
            delete bodies[bodies.num - 1];
        ClearSeparators();
        for (int i = 0; i < shapes.num; i++)
            delete shapes[i];
        SetLevel(nullptr);
        ResetPhysicsDefaults();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Solid below z = 0: a slab 100 wide and 5 deep.
    void Floor() {
        SetLevel(BoxTree(float3(-50, -50, -5), float3(50, 50, 0), false, float3(-60, -60, -60),
                         float3(60, 60, 60)));
    }
    // Solid everywhere outside the box lo..hi.
    void Room(const float3& lo, const float3& hi) {
        float3 margin(2, 2, 2);
        SetLevel(BoxTree(lo, hi, true, lo - margin, hi + margin));
    }

    // A box body with the given half extents, centred on its origin, placed
    // at the pose given and ready for its first step.
    RigidBody* Box(const char* name, const float3& half, const float3& position,
                   const Quaternion& orientation = Quaternion()) {
        Polyhedron* shape = BoxPolyhedron(-half, half);
        shapes.Add(shape);
        RigidBody* body = new RigidBody(name, shape);
        Place(body, position, orientation);
        return body;
    }
    static void Place(RigidBody* body, const float3& position,
                      const Quaternion& orientation = Quaternion()) {
        body->position = body->oldposition = position;
        body->orientation = body->oldorientation = orientation;
        float3x3 R = orientation.RotationMatrix();
        body->worldtensorinv = R * body->tensorinv * Transpose(R);
        body->spin = body->worldtensorinv * body->rotation;
        UpdateWorldGeometry(body);
    }

    // One frame: the clock advances by dt, then the physics runs.
    void Step(float dt) {
        DeltaT = dt;
        GlobalTime += dt;
        PhysicsStep();
    }
    // Frames of dt for the given simulated time; f(frame) after each.
    template <class F> void Simulate(float seconds, float dt, F each) {
        int frames = (int)(seconds / dt + 0.5f);
        for (int i = 0; i < frames; i++) {
            Step(dt);
            each(i);
        }
    }
    void Simulate(float seconds, float dt) {
        Simulate(seconds, dt, [](int) {});
    }

  private:
    List<Polyhedron*> shapes;

    static void SetLevel(BSPNode* tree) {
        delete area.bsp;
        area.bsp = tree;
    }
};

// The lowest and highest world z of a body's vertices, from its pose (the
// world vertices are not refreshed after the level sweep's last move).
inline float LowestZ(const RigidBody* b) {
    const Span<float3>& v = BodyVertices(b);
    float z = b->position.z;
    for (int i = 0; i < v.num; i++) {
        float vz = (b->position + b->orientation * v[i]).z;
        if (i == 0 || vz < z) z = vz;
    }
    return z;
}
inline float HighestZ(const RigidBody* b) {
    const Span<float3>& v = BodyVertices(b);
    float z = b->position.z;
    for (int i = 0; i < v.num; i++) {
        float vz = (b->position + b->orientation * v[i]).z;
        if (i == 0 || vz > z) z = vz;
    }
    return z;
}

// The linear velocity of a body, whichever form its third field holds.
inline float3 Velocity(const RigidBody* b) {
#if TESSEL_CSG
    return b->momentum * b->massinv;
#else
    return b->momentum;
#endif
}
inline void SetVelocity(RigidBody* b, const float3& v) {
#if TESSEL_CSG
    b->momentum = v * (1.0f / b->massinv);
#else
    b->momentum = v;
#endif
}

} // namespace physicsfixture
