// BSPCompile of generated levels (a room with a grid of boxes, as
// triangles) of about 100, 1,000 and 10,000 polygons: how the cost of
// choosing planes grows with the level.
#include "tests/bsp/bsp_fixture.h"

#include <benchmark/benchmark.h>

using namespace bspfixture;

static void BM_BSPCompile(benchmark::State& state) {
    List<BrepFace*> faces;
    GeneratedLevel((int)state.range(0), 1, faces);
    Box b = Bounds(faces);
    const float3 margin(10, 10, 10);
    List<BrepFace*> order(faces.num);
    TreeStats stats;
    for (auto _ : state) {
        // The compiler sorts the list it is given: start from the same order.
        order.num = 0;
        for (int i = 0; i < faces.num; i++)
            order.Add(faces[i]);
        BSPNode* t = BSPCompile(order, ConvexBox(b.lo - margin, b.hi + margin), UNDER);
        state.PauseTiming();
        stats = Stats(t);
        delete t;
        state.ResumeTiming();
    }
    state.counters["polygons"] = faces.num;
    state.counters["nodes"] = stats.internal;
    state.counters["leaves"] = stats.solid + stats.empty;
    FreeFaces(faces);
}
BENCHMARK(BM_BSPCompile)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
