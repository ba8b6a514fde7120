// Workload W1 in Bullet, the peer of bench_physics_pile: the same room,
// boxes, start poses, gravity, restitution, friction and steps, with
// Bullet's own box shapes and solver. Only stepSimulation is timed. Prints
// one "W1 bullet shape=box N=<N> <key> <value>" line a figure.
//
// Usage: peer_bullet_pile [N ...]   (default: 10 100 1000 3000)

#include "bench/pile_workload.h"

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Bullet multiplies the two bodies' coefficients of a contact: each body
// gets the square root, so every contact has restitution 0.4, friction 0.3.
const btScalar RESTITUTION = std::sqrt(0.4f);
const btScalar FRICTION = std::sqrt(0.3f);

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    btRigidBody* Add(btCollisionShape* shape, btScalar mass, const btTransform& pose) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        states.emplace_back(new btDefaultMotionState(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        info.m_restitution = RESTITUTION;
        info.m_friction = FRICTION;
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    }
    ~World() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
    }
};

// The room [-10,10] x [-10,10] x [0,20]: six static slabs 1 thick around it.
void Room(World& w) {
    struct Slab {
        btVector3 half, centre;
    } slabs[] = {
        {btVector3(11, 11, 0.5f), btVector3(0, 0, -0.5f)},
        {btVector3(11, 11, 0.5f), btVector3(0, 0, 20.5f)},
        {btVector3(0.5f, 11, 11), btVector3(-10.5f, 0, 10)},
        {btVector3(0.5f, 11, 11), btVector3(10.5f, 0, 10)},
        {btVector3(11, 0.5f, 11), btVector3(0, -10.5f, 10)},
        {btVector3(11, 0.5f, 11), btVector3(0, 10.5f, 10)},
    };
    for (const Slab& s : slabs) {
        w.shapes.emplace_back(new btBoxShape(s.half));
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(s.centre);
        w.Add(w.shapes.back().get(), 0, pose);
    }
}

void RunPile(int n) {
    World w;
    w.world.setGravity(btVector3(0, 0, -5));
    Room(w);
    w.shapes.emplace_back(new btBoxShape(btVector3(pile::HALF[0], pile::HALF[1], pile::HALF[2])));
    btCollisionShape* box = w.shapes.back().get();
    std::vector<btRigidBody*> boxes;
    for (int i = 0; i < n; i++) {
        pile::Start st = pile::BoxStart(i);
        btQuaternion q = btQuaternion(btVector3(0, 0, 1), st.az) *
                         btQuaternion(btVector3(0, 1, 0), st.ay) *
                         btQuaternion(btVector3(1, 0, 0), st.ax);
        btVector3 centre(st.centre[0], st.centre[1], st.centre[2]);
        boxes.push_back(w.Add(box, 1, btTransform(q, centre)));
    }

    std::vector<double> ms;
    ms.reserve(pile::STEPS);
    for (int s = 0; s < pile::STEPS; s++) {
        auto t0 = std::chrono::steady_clock::now();
        w.world.stepSimulation(pile::DT, 1, pile::DT);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    pile::End end;
    for (btRigidBody* b : boxes) {
        const btVector3& p = b->getCenterOfMassPosition();
        end.Add(p.x(), p.y(), p.z(), b->getActivationState() == ISLAND_SLEEPING);
    }
    pile::PrintFigures("bullet", n, ms, end);
}

} // namespace

int main(int argc, char** argv) {
    char version[32];
    std::snprintf(version, sizeof version, ", Bullet %d", btGetVersion());
    pile::PrintHeader(version);
    for (int n : pile::Sizes(argc, argv))
        RunPile(n);
    return 0;
}
