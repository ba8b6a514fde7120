// Polyhedron crops, hulls and hull simplification: what spawning an object
// costs (hull of its mesh points, then simplification, which crops a box
// once per remaining face and round).
#include "geometry/polyhedron.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Points on the unit sphere (all on the hull) or in the cube [-1,1]^3 (most
// inside), the same on every run.
Polyhedron* PointCloud(int n, bool onsphere, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Polyhedron* p = new Polyhedron();
    while (p->vertices.num < n) {
        float3 v(u(rng), u(rng), u(rng));
        float m = magnitude(v);
        if (onsphere && (m < 0.1f || m > 1.0f)) continue;
        p->vertices.Add(onsphere ? v / m : v);
    }
    return p;
}

// The corners of a box whose twelve edges are bevelled 0.02 wide, as a
// modelled crate's mesh has them: 24 points, 26 faces, 20 of them shallow.
Polyhedron* BevelledBoxPoints() {
    Polyhedron* p = new Polyhedron();
    const float a = 0.5f, b = 0.5f - 0.014f;
    for (int k = 0; k < 8; k++) {
        float sx = k & 1 ? 1.0f : -1.0f, sy = k & 2 ? 1.0f : -1.0f, sz = k & 4 ? 1.0f : -1.0f;
        p->vertices.Add(float3(sx * a, sy * b, sz * b));
        p->vertices.Add(float3(sx * b, sy * a, sz * b));
        p->vertices.Add(float3(sx * b, sy * b, sz * a));
    }
    return p;
}

// A linked copy, so that each timed run consumes its own polyhedron.
Polyhedron* Copy(const Polyhedron* p) {
    Polyhedron* q = new Polyhedron();
    for (int i = 0; i < p->vertices.num; i++)
        q->vertices.Add(p->vertices[i]);
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        Face* g = new Face(q);
        g->normal = f->normal;
        g->dist = f->dist;
        g->area = f->area;
        for (int j = 0; j < f->vertex.num; j++)
            g->vertex.Add(f->vertex[j]);
    }
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        for (int j = 0; j < f->neighbor.num; j++)
            q->face[i]->neighbor.Add(q->face[p->face.IndexOf(f->neighbor[j])]);
    }
    return q;
}

// Crop through the middle: the box is the simplest solid, the hull of 60
// sphere points a typical object's collision shape with ~116 triangles.
void BM_PolyhedronCrop(benchmark::State& state) {
    Polyhedron* shape;
    if (state.range(0) == 0) {
        shape = BoxPolyhedron(float3(-1, -1, -1), float3(1, 1, 1));
    } else {
        Polyhedron* pts = PointCloud(60, true, 7);
        shape = ConvexHull(pts);
        delete pts;
    }
    const Plane plane(normalize(float3(0.3f, -0.5f, 0.8f)), -0.1f);
    for (auto _ : state) {
        state.PauseTiming();
        Polyhedron* p = Copy(shape);
        state.ResumeTiming();
        benchmark::DoNotOptimize(p->Crop(plane));
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "box" : "hull of 60 sphere points");
    delete shape;
}
BENCHMARK(BM_PolyhedronCrop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ConvexHull200(benchmark::State& state) {
    bool onsphere = state.range(0) == 1;
    Polyhedron* pts = PointCloud(200, onsphere, 11);
    int faces = 0;
    for (auto _ : state) {
        Polyhedron* hull = ConvexHull(pts);
        faces = hull->face.num;
        delete hull;
    }
    state.counters["faces"] = faces;
    state.SetLabel(onsphere ? "on a sphere" : "in a cube");
    delete pts;
}
BENCHMARK(BM_ConvexHull200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// SimplifyHull(ConvexHull(points), 0.03), as spawning does it; the hull is
// built outside the timing.
void BM_SimplifyHull(benchmark::State& state) {
    Polyhedron* pts = state.range(0) == 0 ? BevelledBoxPoints() : PointCloud(60, true, 7);
    Polyhedron* hull = ConvexHull(pts);
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Polyhedron* p = Copy(hull);
        state.ResumeTiming();
        SimplifyHull(&p, 0.03f);
        faces = p->face.num;
        state.PauseTiming();
        delete p;
        state.ResumeTiming();
    }
    state.counters["faces_before"] = hull->face.num;
    state.counters["faces_after"] = faces;
    state.SetLabel(state.range(0) == 0 ? "bevelled box" : "hull of 60 sphere points");
    delete hull;
    delete pts;
}
BENCHMARK(BM_SimplifyHull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
