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
#include <string>
#include <vector>

using namespace carving;

static void State(int after) {
    std::printf("W2 engine nodes_after_%d %d\n", after, CountNodes(area.bsp));
    std::printf("W2 engine polys_after_%d %d\n", after, CountPolygons(area.bsp));
    std::printf("W2 engine volume_after_%d %.4f\n", after, SolidVolume(area.bsp));
}

static void Window(const std::vector<double>& ms, int from, int to) {
    double sum = 0, most = 0;
    for (int k = from; k <= to; k++) {
        sum += ms[k - 1];
        most = std::max(most, ms[k - 1]);
    }
    std::printf("W2 engine carve_ms_%d-%d_mean %.3f\n", from, to, sum / (to - from + 1));
    std::printf("W2 engine carve_ms_%d-%d_max %.3f\n", from, to, most);
}

int main() {
    PrintBenchHeader("W2 CSG carving: 200 boolop carves into the pillar room");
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
        std::string size = std::to_string(c.size);
        auto start = std::chrono::steady_clock::now();
        BoolOp(size.c_str());
        auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        if (k == 20) std::printf("W2 engine volume_after_20 %.4f\n", SolidVolume(area.bsp));
        if (k == 100) State(100);
    }
    State(200);
    Window(ms, 1, 10);
    Window(ms, 91, 100);
    Window(ms, 191, 200);
    double total = 0;
    for (double m : ms) total += m;
    std::printf("W2 engine carve_ms_all_mean %.3f\n", total / ms.size());
    std::printf("W2 engine carve_s_total %.3f\n", total / 1000);
    std::printf("W2 engine peak_rss_MiB %.1f\n", PeakRssMiB());
    area.Clear();
    return 0;
}
