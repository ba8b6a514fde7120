// Workload W1, the physics pile: N boxes in rows of ten, ten rows a layer,
// dropped in a closed room [-10,10] x [-10,10] x [0,20] and stepped 1000
// times at DeltaT 0.02 with the engine's defaults. Only PhysicsStep is
// timed. Prints one "W1 engine shape=box N=<N> <key> <value>" line a figure.
//
// Usage: bench_physics_pile [N ...]   (default: 10 100 1000)

#include "tests/physics/physics_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace physicsfixture;

namespace {

const float3 ROOM_LO(-10, -10, 0);
const float3 ROOM_HI(10, 10, 20);
const int STEPS = 1000;
const float DT = 0.02f;

bool InRoom(const float3& p) {
    return p.x >= ROOM_LO.x && p.x <= ROOM_HI.x && p.y >= ROOM_LO.y && p.y <= ROOM_HI.y &&
           p.z >= ROOM_LO.z && p.z <= ROOM_HI.z;
}

void RunPile(int n) {
    Scene scene;
    scene.Room(ROOM_LO, ROOM_HI);
    for (int i = 0; i < n; i++) {
        float3 centre(((i % 10) - 4.5f) * 1.3f, (((i / 10) % 10) - 4.5f) * 0.9f,
                      1.0f + (i / 100) * 0.5f);
        float az = 0.02f * ((7 * i % 11) - 5);
        float ay = 0.01f * ((5 * i % 11) - 5);
        float ax = 0.01f * ((3 * i % 11) - 5);
        // Rz(az) Ry(ay) Rx(ax): x first, z last.
        Quaternion q = Quaternion(float3(0, 0, 1), az) * Quaternion(float3(0, 1, 0), ay) *
                       Quaternion(float3(1, 0, 0), ax);
        scene.Box("box", float3(0.5f, 0.3f, 0.1f), centre, q);
    }

    std::vector<double> ms;
    ms.reserve(STEPS);
    for (int s = 0; s < STEPS; s++) {
        DeltaT = DT;
        GlobalTime += DT;
        auto t0 = std::chrono::steady_clock::now();
        PhysicsStep();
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
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        if (b->rest > dead) sleeping++;
        if (!InRoom(b->position)) escaped++;
        zsum += b->position.z;
        zmax = std::max(zmax, (double)b->position.z);
    }
    auto key = [n](const char* k, double v, const char* format) {
        std::printf("W1 engine shape=box N=%d %s ", n, k);
        std::printf(format, v);
        std::printf("\n");
    };
    key("step_ms_mean", sum / STEPS, "%.4f");
    key("step_ms_median", median, "%.4f");
    key("step_ms_last200", last / 200, "%.4f");
    key("step_ms_max", worst, "%.4f");
    key("sleeping_at_end", sleeping, "%.0f");
    key("active_at_end", bodies.num - sleeping, "%.0f");
    key("escaped_room", escaped, "%.0f");
    key("mean_z_at_end", bodies.num ? zsum / bodies.num : 0.0, "%.4f");
    key("max_z_at_end", bodies.num ? zmax : 0.0, "%.4f");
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
    std::printf("# %s, %u cores, load %.2f\n", date, (unsigned)sysconf(_SC_NPROCESSORS_ONLN), load);
    for (int n : sizes)
        if (n > 0) RunPile(n);
    return 0;
}
