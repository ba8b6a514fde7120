// Workload W1, the physics pile: N boxes in rows of ten, ten rows a layer,
// dropped in a closed room [-10,10] x [-10,10] x [0,20] and stepped 1000
// times at DeltaT 0.02 with the engine's defaults. Only PhysicsStep is
// timed. Prints one "W1 engine shape=box N=<N> <key> <value>" line a figure.
//
// Usage: bench_physics_pile [N ...]   (default: 10 100 1000 3000)

#include "bench/pile_workload.h"
#include "tests/physics/physics_fixture.h"

#include <chrono>
#include <vector>

using namespace physicsfixture;

namespace {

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
    for (int s = 0; s < pile::STEPS; s++) {
        DeltaT = pile::DT;
        GlobalTime += pile::DT;
        auto t0 = std::chrono::steady_clock::now();
        PhysicsStep();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }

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
