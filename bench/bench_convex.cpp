// ConvexCrop, the hot operation of compiling and carving: every compile
// candidate crops its cell twice, every CSG step crops every cell it meets.
#include "bsp/convex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A cell like the CSG cutters: a box cut by n planes at random directions
// and distances, the same on every run.
Convex* CutterCell(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g;
    std::uniform_real_distribution<float> d(0.6f, 0.95f);
    Convex* c = ConvexCube(-0.5f, 0.5f);
    for (int i = 0; i < n; i++) {
        float3 normal(g(rng), g(rng), g(rng));
        if (magnitude(normal) < 0.01f) continue;
        Convex* next = ConvexCrop(c, Plane(normalize(normal), -0.5f * d(rng)));
        delete c;
        c = next;
    }
    return c;
}

// Planes through points near the middle of the cell, so that nearly all cut.
std::vector<Plane> CuttingPlanes(int n, unsigned seed, float spread) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> g;
    std::vector<Plane> planes;
    while ((int)planes.size() < n) {
        float3 normal(g(rng), g(rng), g(rng));
        if (magnitude(normal) < 0.01f) continue;
        normal.normalize();
        float3 point(g(rng) * spread, g(rng) * spread, g(rng) * spread);
        planes.push_back(Plane(normal, -dot(normal, point)));
    }
    return planes;
}

void BM_CropCubeHalf(benchmark::State& state) {
    Convex* cube = ConvexCube(0, 1);
    const Plane half(float3(0, 0, 1), -0.5f);
    for (auto _ : state) {
        Convex* r = ConvexCrop(cube, half);
        benchmark::DoNotOptimize(r);
        delete r;
    }
    delete cube;
}
BENCHMARK(BM_CropCubeHalf);

// A plane that misses the cell: the result is a copy.
void BM_CropCubeMiss(benchmark::State& state) {
    Convex* cube = ConvexCube(0, 1);
    const Plane miss(float3(0, 0, 1), -2);
    for (auto _ : state) {
        Convex* r = ConvexCrop(cube, miss);
        benchmark::DoNotOptimize(r);
        delete r;
    }
    delete cube;
}
BENCHMARK(BM_CropCubeMiss);

// The allocation floor: a copy of the cube.
void BM_CopyCube(benchmark::State& state) {
    Convex* cube = ConvexCube(0, 1);
    for (auto _ : state) {
        Convex* r = ConvexCopy(cube);
        benchmark::DoNotOptimize(r);
        delete r;
    }
    delete cube;
}
BENCHMARK(BM_CopyCube);

// A cutter-like cell of range(0) random planes, cropped by planes through
// its middle.
void BM_CropCutter(benchmark::State& state) {
    Convex* cell = CutterCell((int)state.range(0), 7);
    const std::vector<Plane> planes = CuttingPlanes(64, 11, 0.1f);
    size_t i = 0;
    for (auto _ : state) {
        Convex* r = ConvexCrop(cell, planes[i++ % planes.size()]);
        benchmark::DoNotOptimize(r);
        delete r;
    }
    state.counters["planes"] = cell->Planes().num;
    state.counters["halfedges"] = cell->Edges().num;
    delete cell;
}
BENCHMARK(BM_CropCutter)->Arg(4)->Arg(12)->Arg(40);

// What one compile candidate costs in cell work: both halves and their
// volumes.
void BM_CandidateCellWork(benchmark::State& state) {
    Convex* cell = CutterCell(12, 3);
    const std::vector<Plane> planes = CuttingPlanes(64, 5, 0.1f);
    size_t i = 0;
    for (auto _ : state) {
        const Plane& p = planes[i++ % planes.size()];
        Convex* under = ConvexCrop(cell, p);
        Convex* over = ConvexCrop(cell, -p);
        benchmark::DoNotOptimize(ConvexVolume(under) + ConvexVolume(over));
        delete under;
        delete over;
    }
    delete cell;
}
BENCHMARK(BM_CandidateCellWork);

} // namespace

BENCHMARK_MAIN();
