// Carving workload: 200 carves with the ten cutter shapes into the carving
// scene, each timed from copying the shape to the end of the intersection.
// Prints one line per figure: "W2 engine <key> <value>".
#include "bench/bench_report.h"
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/cutters.h"
#include "tests/scenes/carving_scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace carving;

// The volumes exact booleans give for the schedule (the holes being the
// cutters' point reflections, as boolop makes them).
static double ReferenceVolume(int after) {
    switch (after) {
    case 0:
        return 214020;
    case 20:
        return 214002.3905;
    case 100:
        return 213939.6502;
    // Only 0, 20, 100 and 200 have figures; any other count also gets the value for 200.
    default:
        return 213873.7903;
    }
}

static void Volume(int after) {
    // The offset printed below is measured minus exact, so a positive one means that more solid is
    // left than exact booleans would leave.
    const double v = SolidVolume(area.bsp);
    std::printf("W2 engine volume_after_%d %.4f\n", after, v);
    std::printf("# volume_after_%d reference %.4f, off by %.4f\n", after, ReferenceVolume(after),
                v - ReferenceVolume(after));
}

static void State(int after) {
    std::printf("W2 engine nodes_after_%d %d\n", after, CountNodes(area.bsp));
    std::printf("W2 engine polys_after_%d %d\n", after, CountPolygons(area.bsp));
    Volume(after);
}

// Both bounds are 1-based carve numbers and inclusive: 91 to 100 reads ms[90] to ms[99] and
// divides by 10. The bounds must lie within the recorded carves.
static void Window(const std::vector<double>& ms, int from, int to) {
    double sum = 0, most = 0;
    for (int k = from; k <= to; k++) {
        sum += ms[k - 1];
        most = std::max(most, ms[k - 1]);
    }
    std::printf("W2 engine carve_ms_%d-%d_mean %.3f\n", from, to, sum / (to - from + 1));
    std::printf("W2 engine carve_ms_%d-%d_max %.3f\n", from, to, most);
}

// boolop on the shipped test level: time per carve and tree growth after 1,
// 100 and 1,000 carves on its walls, floor and ceiling.
static void RoomCarving() {
    std::printf("# boolop on room.area: carves on the room's six sides\n");
    if (std::strcmp(AreaLoad(TESSEL_SOURCE_DIR "/data/room.area"), "OK") != 0) {
        std::printf("# room.area did not load\n");
        return;
    }
    const float3 lo(-8, -6, 0), hi(8, 6, 6);
    const double a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    double sum = 0;
    int reported = 0;
    const int marks[] = {1, 100, 1000};
    for (int k = 1; k <= 1000; k++) {
        // The point depends on k alone, so every run carves the same places.
        float u = (float)Frac(0.5 + a1 * k), v = (float)Frac(0.5 + a2 * k);
        // Successive carves cycle through the six sides, two per axis. For k = 4, side 4 gives
        // axis 2 and the low end, so the point lies on the floor at z = 0, with u along x and v
        // along y.
        int side = k % 6, axis = side / 2;
        float3 p;
        for (int a = 0; a < 3; a++)
            p[a] = lo[a] + (hi[a] - lo[a]) * (a == (axis + 1) % 3 ? u : v);
        // Overwrites the v-based value the loop left on this axis, which puts the point on the
        // side itself.
        p[axis] = side % 2 ? hi[axis] : lo[axis];
        // BoolOp receives only a size, so the place has to be set before each call.
        seepoint = p;
        auto start = std::chrono::steady_clock::now();
        BoolOp("0.8");
        sum += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
        // After the last mark, reported is 3, past the array. The loop ends at that same k, so the
        // last mark must stay equal to the loop bound.
        if (k == marks[reported]) {
            std::printf("room engine carves=%d carve_ms_mean %.3f nodes %d polys %d\n", k, sum / k,
                        CountNodes(area.bsp), CountPolygons(area.bsp));
            reported++;
        }
    }
    area.Clear();
}

int main() {
    PrintBenchHeader("W2 CSG carving: 200 boolop carves into the pillar room");
    // The shapes must exist before their volumes are read here and before the first carve.
    MakeCutterShapes();
    for (int i = 0; i < CUTTER_SHAPES; i++)
        std::printf("W2 engine shape%d_volume %.6f\n", i, EmptyVolume(CutterShape(i)));

    area.Clear();
    area.bsp = BuildLevel();
    State(0);
    std::vector<double> ms;
    for (int k = 1; k <= 200; k++) {
        Carve c = CarveNumber(k);
        seepoint = c.point;
        // The text is made before the clock starts, so formatting is not timed.
        std::string size = std::to_string(c.size);
        auto start = std::chrono::steady_clock::now();
        BoolOp(size.c_str());
        auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // Measuring falls between two timed carves and adds nothing to ms.
        if (k == 20) Volume(20);
        if (k == 100) State(100);
    }
    State(200);
    Window(ms, 1, 10);
    Window(ms, 91, 100);
    Window(ms, 191, 200);
    double total = 0;
    for (double m : ms)
        total += m;
    std::printf("W2 engine carve_ms_all_mean %.3f\n", total / ms.size());
    std::printf("W2 engine carve_s_total %.3f\n", total / 1000);
    // Read before the room run, so that run cannot raise the reported peak.
    std::printf("W2 engine peak_rss_MiB %.1f\n", PeakRssMiB());
    area.Clear();
    RoomCarving();
    return 0;
}
