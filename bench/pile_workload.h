// Workload W1, shared by the engine's program and its Bullet peer: the
// room, the boxes' start poses, the step count, and the figures printed at
// the end. Plain numbers only, so that either library's types wrap them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace pile {

const int STEPS = 1000;
// Steps 1-50: every body still moves, the cost of a pile that is awake.
const size_t AWAKE_STEPS = 50;
const float DT = 0.02f;
const float HALF[3] = {0.5f, 0.3f, 0.1f}; // the boxes' half-extents
const float ROOM_LO[3] = {-10, -10, 0};
const float ROOM_HI[3] = {10, 10, 20};

// Box i: rows of ten along x, ten rows along y, layers of a hundred, turned
// by Rz(az) Ry(ay) Rx(ax) (radians).
struct Start {
    float centre[3];
    float az, ay, ax;
};

inline Start BoxStart(int i) {
    Start s;
    s.centre[0] = ((i % 10) - 4.5f) * 1.3f;
    s.centre[1] = (((i / 10) % 10) - 4.5f) * 0.9f;
    s.centre[2] = 1.0f + (i / 100) * 0.5f;
    s.az = 0.02f * ((7 * i % 11) - 5);
    s.ay = 0.01f * ((5 * i % 11) - 5);
    s.ax = 0.01f * ((3 * i % 11) - 5);
    return s;
}

inline bool InRoom(float x, float y, float z) {
    return x >= ROOM_LO[0] && x <= ROOM_HI[0] && y >= ROOM_LO[1] && y <= ROOM_HI[1] &&
           z >= ROOM_LO[2] && z <= ROOM_HI[2];
}

// Where the boxes ended, gathered by the caller from its own bodies.
struct End {
    int bodies = 0, sleeping = 0, escaped = 0;
    double zsum = 0, zmax = -1e30;
    void Add(float x, float y, float z, bool asleep) {
        bodies++;
        sleeping += asleep;
        escaped += !InRoom(x, y, z);
        zsum += z;
        zmax = std::max(zmax, (double)z);
    }
};

// The first comment line: date, cores, load, and what else the program
// wants said (its library's version, say).
inline void PrintHeader(const char* extra) {
    char date[64];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("# %s, %u cores, load %.2f%s\n", date, (unsigned)sysconf(_SC_NPROCESSORS_ONLN),
                load, extra);
}

// The "W1 <library> shape=box N=<n> <key> <value>" lines of one run, from
// the time of each step in milliseconds.
inline void PrintFigures(const char* library, int n, const std::vector<double>& ms,
                         const End& end) {
    double sum = 0, last = 0, worst = 0, awake = 0;
    for (size_t s = 0; s < ms.size(); s++) {
        sum += ms[s];
        if (s < AWAKE_STEPS) awake += ms[s];
        if (s + 200 >= ms.size()) last += ms[s];
        worst = std::max(worst, ms[s]);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    size_t half = sorted.size() / 2;
    double median = sorted.empty() ? 0 : (sorted[half - 1] + sorted[half]) * 0.5;
    auto key = [&](const char* k, double v, const char* format) {
        std::printf("W1 %s shape=box N=%d %s ", library, n, k);
        std::printf(format, v);
        std::printf("\n");
    };
    key("step_ms_1-50_mean", awake / AWAKE_STEPS, "%.4f");
    key("step_ms_mean", sum / ms.size(), "%.4f");
    key("step_ms_median", median, "%.4f");
    key("step_ms_last200", last / 200, "%.4f");
    key("step_ms_max", worst, "%.4f");
    key("sleeping_at_end", end.sleeping, "%.0f");
    key("active_at_end", end.bodies - end.sleeping, "%.0f");
    key("escaped_room", end.escaped, "%.0f");
    key("mean_z_at_end", end.bodies ? end.zsum / end.bodies : 0.0, "%.4f");
    key("max_z_at_end", end.bodies ? end.zmax : 0.0, "%.4f");
    std::fflush(stdout);
}

// The sizes named on the command line, or 10, 100, 1000 and 3000.
inline std::vector<int> Sizes(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++)
        if (std::atoi(argv[i]) > 0) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10, 100, 1000, 3000};
    return sizes;
}

} // namespace pile
