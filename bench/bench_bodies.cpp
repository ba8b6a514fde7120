// Bodies by the thousand, in the demo's world run headless as the program
// runs it: the time to make N boxes with spawnbox and to clear them again,
// and whole frames (picking, player, physics, camera holder) with 1,000 boxes
// at rest in the hall. Prints "bodies engine <key> <value>" lines.
//
// Usage: bench_bodies [N ...]   (default: 1000 3000 10000)

#include "bench/bench_report.h"
#include "bsp/area.h"
#include "console/zrconsole.h"
#include "physics/physics.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/zrclock.h"
#include "programs/shell/world.h"
#include "world/zrcamholder.h"
#include "world/spawnplace.h"
#include "world/zrobjcontrol.h"
#include "world/zrobject.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Now() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One frame as the program's loop runs it headless.
void Frame() {
    PumpMessages();
    WorldFrame();
    EndFrameGL();
    SwapMainBuffers();
}

// The camera moves over free places in the hall before each spawnbox, as a
// user walking about would drop boxes: each box has room where it is meant
// to go, and the time is that of making bodies, not of searching for room
// in a crowd. The places are a grid clear of the level, picked before the
// clock starts; the camera looks straight down at each from 2 above it.
static std::vector<float3> FreePlaces(int n) {
    std::vector<float3> places;
    const float3 half(0.5f, 0.3f, 0.1f);
    for (float z = 0.5f; z <= 5.05f && (int)places.size() < n; z += 0.25f)
        for (float y = -11.0f; y <= 11.0f && (int)places.size() < n; y += 0.65f)
            for (float x = -15.0f; x <= 15.0f && (int)places.size() < n; x += 1.05f)
                if (SpawnPlaceFree(float3(x, y, z), half)) places.push_back(float3(x, y, z));
    return places;
}

void Making(int n) {
    EvaluateCommand("clearbodies");
    EvaluateCommand("camera.orientation 0 0 0");
    std::vector<float3> places = FreePlaces(n);
    double t0 = Now();
    int made = 0, moved = 0;
    char line[128];
    for (const float3& p : places) {
        std::snprintf(line, sizeof line, "camera.position %g %g %g", p.x, p.y,
                      p.z + SPAWN_DISTANCE);
        EvaluateCommand(line);
        const char* answer = EvaluateCommand("spawnbox");
        made += std::strncmp(answer, "Spawned box", 11) == 0;
        moved += std::strstr(answer, "(") != nullptr;
    }
    double t1 = Now();
    EvaluateCommand("clearbodies");
    double t2 = Now();
    if ((int)places.size() < n)
        std::printf("# only %d free places for %d boxes\n", (int)places.size(), n);
    std::printf("bodies engine N=%d spawnbox_ms_total %.1f\n", n, t1 - t0);
    std::printf("bodies engine N=%d spawnbox_us_each %.2f\n", n, (t1 - t0) * 1000 / n);
    std::printf("bodies engine N=%d made %d\n", n, made);
    std::printf("bodies engine N=%d moved_or_without_room %d\n", n, moved);
    std::printf("bodies engine N=%d clearbodies_ms %.1f\n", n, t2 - t1);
    std::fflush(stdout);
}

// 1,000 boxes in ten layers of ten by ten, W1's pile, moved into the free
// middle of the hall (clear of the low wall, the pillars and the steps);
// the player stands aside. They fall, settle and sleep; then frames are timed.
void Resting() {
    const int n = 1000;
    EvaluateCommand("clearbodies");
    char line[128];
    for (int i = 0; i < n; i++) {
        EvaluateCommand("spawnbox b");
        const char* name = bodies[bodies.num - 1]->name;
        float x = -3.1f + 1.1f * (i % 10), y = ((i / 10) % 10 - 4.5f) * 0.9f;
        float z = 1.0f + (i / 100) * 0.5f;
        std::snprintf(line, sizeof line, "%s.position %g %g %g", name, x, y, z);
        EvaluateCommand(line);
        std::snprintf(line, sizeof line, "%s.orientation %d 0 0", name, (7 * i % 11) - 5);
        EvaluateCommand(line);
    }
    if (player) player->position = float3(-10, 6, 1);
    int settle = 0;
    auto awake = [] {
        int a = 0;
        for (int i = 0; i < bodies.num; i++)
            a += bodies[i]->dynamic && bodies[i]->rest <= dead;
        return a;
    };
    while (settle < 3000 && (settle < 100 || awake() > 0)) {
        Frame();
        settle++;
    }
    const int frames = 500;
    std::vector<double> ms;
    for (int f = 0; f < frames; f++) {
        double t0 = Now();
        Frame();
        ms.push_back(Now() - t0);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("bodies engine resting=%d settle_frames %d\n", n, settle);
    std::printf("bodies engine resting=%d awake %d\n", n, awake());
    double zsum = 0, zmax = -1e30;
    for (int i = 0; i < bodies.num; i++) {
        if (!bodies[i]->dynamic) continue;
        zsum += bodies[i]->position.z;
        zmax = std::max(zmax, (double)bodies[i]->position.z);
    }
    std::printf("bodies engine resting=%d mean_z %.4f\n", n, zsum / n);
    std::printf("bodies engine resting=%d max_z %.4f\n", n, zmax);
    std::printf("bodies engine resting=%d frame_ms_mean %.4f\n", n, sum / frames);
    std::printf("bodies engine resting=%d frame_ms_median %.4f\n", n, sorted[frames / 2]);
    std::printf("bodies engine resting=%d frame_ms_max %.4f\n", n, sorted.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    PrintBenchHeader("bodies: spawnbox N times and clearbodies; frames with 1000 boxes at rest");
    Headless = 1;
    if (!OpenWindow("bench_bodies")) return 1;
    InitSound();
    WorldStartUp();
    const char* loaded = AreaLoad(TESSEL_SOURCE_DIR "/data/hall.area");
    if (std::strcmp(loaded, "OK") != 0) {
        std::fprintf(stderr, "bench_bodies: %s\n", loaded);
        return 1;
    }
    FixDeltaT = 0.02f;
    Frame(); // the player is made in the first frame
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++)
        if (std::atoi(argv[i]) > 0) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 3000, 10000};
    for (int n : sizes)
        Making(n);
    Resting();
    WorldShutDown();
    ShutdownSound();
    DestroyMainWindow();
    return 0;
}
