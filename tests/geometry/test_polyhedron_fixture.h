// Shapes and checks shared by the polyhedron tests.
#pragma once

#include "geometry/polyhedron.h"
#include "geometry/volint.h"
#include "tests/core/check_recorder.h"
#include "tests/core/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using PolyPtr = std::unique_ptr<Polyhedron>;

inline PolyPtr UnitCube() {
    return PolyPtr(BoxPolyhedron(float3(0, 0, 0), float3(1, 1, 1)));
}

// The solid's volume, from the mass-properties module.
inline double Volume(const Polyhedron* p) {
    return VolumeIntegrals(p).volume;
}

// Volume by the divergence theorem over each face's fan of triangles, in
// double. The random solids' cut faces have many corners, often with the
// first three nearly on a line; the mass-properties module takes its normal
// from those three and drifts there, so the sums over random cuts use this.
inline double FanVolume(const Polyhedron* p) {
    double v = 0.0;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        for (int j = 2; j < f->vertex.num; j++) {
            float3 a = f->Vertex(0), b = f->Vertex(j - 1), c = f->Vertex(j);
            v += (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) +
                 (double)a.y * ((double)b.z * c.x - (double)b.x * c.z) +
                 (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
        }
    }
    return v / 6.0;
}

// Closed and consistently linked: every face belongs to p, has a full
// neighbour list without open edges, each link comes back, and the surface
// has Euler characteristic 2 over the vertices the faces use.
inline ::testing::AssertionResult Closed(const Polyhedron* p) {
    int corners = 0;
    std::vector<int> used(p->vertices.num, 0);
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        if (f->group != p)
            return ::testing::AssertionFailure() << "face " << i << " has another group";
        if (f->vertex.num < 3)
            return ::testing::AssertionFailure()
                   << "face " << i << " has " << f->vertex.num << " corners";
        if (f->neighbor.num != f->vertex.num)
            return ::testing::AssertionFailure() << "face " << i << " neighbour list length";
        for (int j = 0; j < f->neighbor.num; j++) {
            if (!f->neighbor[j])
                return ::testing::AssertionFailure() << "face " << i << " edge " << j << " open";
            if (!p->face.Contains(f->neighbor[j]))
                return ::testing::AssertionFailure()
                       << "face " << i << " links a face not in the list";
        }
        if (!f->Intact(0)) return ::testing::AssertionFailure() << "face " << i << " not Intact(0)";
        for (int j = 0; j < f->vertex.num; j++) {
            int v = f->vertex[j];
            if (v < 0 || v >= p->vertices.num)
                return ::testing::AssertionFailure() << "face " << i << " corner out of range";
            used[v] = 1;
        }
        corners += f->vertex.num;
    }
    int nv = 0;
    for (int u : used)
        nv += u;
    int euler = nv - corners / 2 + p->face.num;
    if (p->face.num && euler != 2)
        return ::testing::AssertionFailure() << "Euler characteristic " << euler;
    return ::testing::AssertionSuccess();
}

// The face whose normal is nearest to n.
inline Face* FaceFacing(const Polyhedron* p, const float3& n) {
    Face* best = nullptr;
    float d = -2.0f;
    for (int i = 0; i < p->face.num; i++) {
        float s = dot(p->face[i]->normal, n);
        if (s > d) d = s, best = p->face[i];
    }
    return best;
}

// For the length of a scope: no check may fail (the default report does
// not stop the test, so this is what makes a failed check fail it).
class NoFailedChecks {
  public:
    ~NoFailedChecks() {
        const std::vector<std::string>& failed = CheckRecorder::Failed();
        EXPECT_TRUE(failed.empty()) << failed.size() << " failed checks, the first: " << failed[0];
    }

  private:
    CheckRecorder recorder;
};

inline Plane PlaneThrough(const float3& normal, const float3& point) {
    float3 n = normalize(normal);
    return Plane(n, -dot(n, point));
}
