// Workload W1, the physics pile: N boxes in rows of ten, ten rows a layer,
// dropped in a closed room [-10,10] x [-10,10] x [0,20] and stepped 1000
// times at DeltaT 0.02 with the engine's defaults. Only PhysicsStep is
// timed. Prints one "W1 engine shape=box N=<N> <key> <value>" line a figure.
//
// Usage: bench_physics_pile [N ...]   (default: 10 100 1000 3000)

#include "bench/pile_workload.h"
#include "tests/physics/physics_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace physicsfixture;

namespace {

// FNV-1a over every body's pose, momentum, angular momentum and rest count,
// bit for bit: a change meant to keep the simulation as it was must keep
// this number.
unsigned long long StateHash() {
    unsigned long long h = 1469598103934665603ull;
    auto add = [&](const void* p, size_t n) {
        const unsigned char* c = (const unsigned char*)p;
        for (size_t i = 0; i < n; i++)
            h = (h ^ c[i]) * 1099511628211ull;
    };
    for (int i = 0; i < bodies.num; i++) {
        BodyState s = GetBodyState(bodies[i]);
        float f[13] = {s.position.x,    s.position.y,    s.position.z,    s.orientation.x,
                       s.orientation.y, s.orientation.z, s.orientation.w, s.momentum.x,
                       s.momentum.y,    s.momentum.z,    s.rotation.x,    s.rotation.y,
                       s.rotation.z};
        add(f, sizeof f);
        add(&bodies[i]->rest, sizeof bodies[i]->rest);
    }
    return h;
}

// The pile's energy: height under gravity, motion and spin, each body's
// as the energy command counts it. A pile that settles only ever loses it.
double PileEnergy() {
    double e = 0;
    float3 g = gravity * gravity_multiplier;
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        float3 v = Velocity(b);
        float3x3 R = b->orientation.RotationMatrix();
        float3x3 I = R * b->tensor * Transpose(R);
        e += b->mass * (-dot(b->position, g) + 0.5f * dot(v, v)) + 0.5f * dot(I * b->spin, b->spin);
    }
    return e;
}

void RunPile(int n) {
    Scene scene;
    scene.Room(float3(pile::ROOM_LO[0], pile::ROOM_LO[1], pile::ROOM_LO[2]),
               float3(pile::ROOM_HI[0], pile::ROOM_HI[1], pile::ROOM_HI[2]));
    for (int i = 0; i < n; i++) {
        pile::Start st = pile::BoxStart(i);
        // Rz(az) Ry(ay) Rx(ax): x first, z last.
        Quaternion q = Quaternion(float3(0, 0, 1), st.az) * Quaternion(float3(0, 1, 0), st.ay) *
                       Quaternion(float3(1, 0, 0), st.ax);
        scene.Box("box", float3(pile::HALF[0], pile::HALF[1], pile::HALF[2]),
                  float3(st.centre[0], st.centre[1], st.centre[2]), q);
    }

    std::vector<double> ms;
    ms.reserve(pile::STEPS);
    double start = PileEnergy(), most = -1e300;
    for (int s = 0; s < pile::STEPS; s++) {
        DeltaT = pile::DT;
        GlobalTime += pile::DT;
        auto t0 = std::chrono::steady_clock::now();
        PhysicsStep();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        most = std::max(most, PileEnergy());
        if (s + 1 == (int)pile::AWAKE_STEPS)
            std::printf("# engine N=%d state_hash_after_%d %016llx\n", n, s + 1, StateHash());
    }
    std::printf("# engine N=%d state_hash_at_end %016llx\n", n, StateHash());
    std::printf("# engine N=%d energy_at_start %.3f energy_most_after_a_step %.3f energy_at_end "
                "%.3f\n",
                n, start, most, PileEnergy());

    pile::End end;
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        end.Add(b->position.x, b->position.y, b->position.z, b->rest > dead);
    }
    pile::PrintFigures("engine", n, ms, end);
}

} // namespace

int main(int argc, char** argv) {
    pile::PrintHeader("");
    for (int n : pile::Sizes(argc, argv))
        RunPile(n);
    return 0;
}
