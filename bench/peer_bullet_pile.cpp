// Workload W1 in Bullet, the peer of bench_physics_pile: the same room,
// boxes, start poses, gravity, restitution, friction and steps, with
// Bullet's own box shapes and solver. Only stepSimulation is timed. Prints
// one "W1 bullet shape=box N=<N> <key> <value>" line a figure.
//
// Usage: peer_bullet_pile [N ...]   (default: 10 100 1000)

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int STEPS = 1000;
const btScalar DT = 0.02f;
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
    w.shapes.emplace_back(new btBoxShape(btVector3(0.5f, 0.3f, 0.1f)));
    btCollisionShape* box = w.shapes.back().get();
    std::vector<btRigidBody*> boxes;
    for (int i = 0; i < n; i++) {
        btVector3 centre(((i % 10) - 4.5f) * 1.3f, (((i / 10) % 10) - 4.5f) * 0.9f,
                         1.0f + (i / 100) * 0.5f);
        btScalar az = 0.02f * ((7 * i % 11) - 5);
        btScalar ay = 0.01f * ((5 * i % 11) - 5);
        btScalar ax = 0.01f * ((3 * i % 11) - 5);
        btQuaternion q = btQuaternion(btVector3(0, 0, 1), az) *
                         btQuaternion(btVector3(0, 1, 0), ay) *
                         btQuaternion(btVector3(1, 0, 0), ax);
        boxes.push_back(w.Add(box, 1, btTransform(q, centre)));
    }

    std::vector<double> ms;
    ms.reserve(STEPS);
    for (int s = 0; s < STEPS; s++) {
        auto t0 = std::chrono::steady_clock::now();
        w.world.stepSimulation(DT, 1, DT);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

    double sum = 0, last = 0, worst = 0;
    for (int s = 0; s < STEPS; s++) {
        sum += ms[s];
        if (s >= STEPS - 200) last += ms[s];
        worst = std::max(worst, ms[s]);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double median = (sorted[STEPS / 2 - 1] + sorted[STEPS / 2]) * 0.5;
    int sleeping = 0, escaped = 0;
    double zsum = 0, zmax = -1e30;
    for (btRigidBody* b : boxes) {
        if (b->getActivationState() == ISLAND_SLEEPING) sleeping++;
        const btVector3& p = b->getCenterOfMassPosition();
        if (!(p.x() >= -10 && p.x() <= 10 && p.y() >= -10 && p.y() <= 10 && p.z() >= 0 &&
              p.z() <= 20))
            escaped++;
        zsum += p.z();
        zmax = std::max(zmax, (double)p.z());
    }
    auto key = [n](const char* k, double v, const char* format) {
        std::printf("W1 bullet shape=box N=%d %s ", n, k);
        std::printf(format, v);
        std::printf("\n");
    };
    key("step_ms_mean", sum / STEPS, "%.4f");
    key("step_ms_median", median, "%.4f");
    key("step_ms_last200", last / 200, "%.4f");
    key("step_ms_max", worst, "%.4f");
    key("sleeping_at_end", sleeping, "%.0f");
    key("active_at_end", n - sleeping, "%.0f");
    key("escaped_room", escaped, "%.0f");
    key("mean_z_at_end", n ? zsum / n : 0.0, "%.4f");
    key("max_z_at_end", n ? zmax : 0.0, "%.4f");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10, 100, 1000};

    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("# %s, %u cores, load %.2f, Bullet %d\n", date,
                (unsigned)sysconf(_SC_NPROCESSORS_ONLN), load, btGetVersion());
    for (int n : sizes)
        if (n > 0) RunPile(n);
    return 0;
}
