// The carving scene shared by the tests and the benchmarks: a level built
// the way the level loader builds it, and the fixed schedule of carves and
// segment queries that the carving and query benchmarks run.
//
// The level: the cube [-30,30]^3 minus the room [-10,10]x[-10,10]x[0,5],
// plus four pillars of 1x1x5 standing in the room. Solid volume 214020.
#pragma once

#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "bsp/cutters.h"
#include "core/math3d.h"
#include "geometry/brepface.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace carving {

struct Box {
    float3 lo, hi;
};

// Sides of a box, counter-clockwise seen from outside; inward ones face
// into the box, which makes it a room.
inline void BoxSides(List<BrepFace*>& out, const Box& b, int material, bool inward) {
    static const int loops[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                    {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static const float3 normals[6] = {float3(-1, 0, 0), float3(1, 0, 0),  float3(0, -1, 0),
                                      float3(0, 1, 0),  float3(0, 0, -1), float3(0, 0, 1)};
    for (int f = 0; f < 6; f++) {
        BrepFace* p = new BrepFace(inward ? -normals[f] : normals[f], 0, material);
        for (int k = 0; k < 4; k++) {
            int i = loops[f][inward ? 3 - k : k];
            p->vertex.Add(float3((i & 4) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y,
                                 (i & 1) ? b.hi.z : b.lo.z));
        }
        p->dist = -dot(p->normal, p->vertex[0]);
        out.Add(p);
    }
}

inline void FreeFaces(List<BrepFace*>& faces) {
    for (int i = faces.num - 1; i >= 0; i--)
        delete faces[i];
    faces.SetSize(0);
}

const float3 kPillars[4] = {float3(5, 5, 0), float3(-5, 5, 0), float3(-5, -5, 0), float3(5, -5, 0)};

// Compiles polygons in the level box and gives the tree its cells from the
// cell cube and its boundary polygons, as a level load does.
inline BSPNode* CompileSolid(List<BrepFace*>& faces) {
    BSPNode* t = BSPCompile(faces, ConvexBox(float3(-40, -40, -40), float3(40, 40, 40)), UNDER);
    BSPAssignCells(t, ConvexCube(-50, 50));
    BSPExtractBrep(t, faces);
    return t;
}

// The level's tree: the shell compiled, then each pillar merged in as a
// brush. The polygons are freed; the tree keeps its own boundary.
inline BSPNode* BuildLevel() {
    List<BrepFace*> shell;
    BoxSides(shell, {float3(-30, -30, -30), float3(30, 30, 30)}, 1, false);
    BoxSides(shell, {float3(-10, -10, 0), float3(10, 10, 5)}, 1, true);
    BSPNode* level = CompileSolid(shell);
    FreeFaces(shell);
    for (const float3& c : kPillars) {
        List<BrepFace*> brush;
        BoxSides(brush, {c + float3(-0.5f, -0.5f, 0), c + float3(0.5f, 0.5f, 5)}, 1, false);
        level = BSPUnion(CompileSolid(brush), level);
        FreeFaces(brush);
    }
    return level;
}

// ------------------------------------------------------------------ carves

inline double Frac(double x) {
    return x - std::floor(x);
}

struct Carve {
    float size;
    float3 point;
};

// Carve k = 1, 2, ... (200 in the benchmark): on the wall x = 10, then on
// the floor, then on the pillars' sides, at low-discrepancy positions.
inline Carve CarveNumber(int k) {
    const double a1 = 0.7548776662466927, a2 = 0.5698402909980532, phi = 0.6180339887498949;
    int j = k - 1;
    Carve c;
    c.size = (float)(0.5 + 1.5 * Frac(0.5 + phi * j));
    if (j < 80) {
        c.point = float3(10, (float)(-9.5 + 19 * Frac(0.5 + a1 * j)),
                         (float)(0.25 + 4.5 * Frac(0.5 + a2 * j)));
    } else if (j < 150) {
        int i = j - 80;
        c.point = float3((float)(-9.5 + 19 * Frac(0.5 + a1 * i)),
                         (float)(-9.5 + 19 * Frac(0.5 + a2 * i)), 0);
    } else {
        int i = j - 150;
        const float3& pillar = kPillars[i % 4];
        double t = 4 * Frac(0.5 + a1 * i);
        int side = (int)std::floor(t);
        double u = t - side;
        const double offsets[4][2] = {
            {0.5, -0.5 + u}, {0.5 - u, 0.5}, {-0.5, 0.5 - u}, {-0.5 + u, -0.5}};
        c.point = float3((float)(pillar.x + offsets[side][0]), (float)(pillar.y + offsets[side][1]),
                         (float)(0.25 + 4.5 * Frac(0.5 + a2 * i)));
    }
    return c;
}

// Makes carve k on the current level, as boolop at seepoint does; answers
// boolop's text.
inline const char* MakeCarve(int k) {
    Carve c = CarveNumber(k);
    seepoint = c.point;
    return BoolOp(std::to_string(c.size).c_str());
}

// ------------------------------------------------------------- tree sums

// A cell's volume as ConvexVolume takes it (each face's fan of triangles
// against its plane's offset), summed in double precision: a level's big
// cells would otherwise carry a few hundredths of rounding into the sums.
inline double CellVolume(const Convex* c) {
    double volume = 0;
    const Span<const HalfEdge> e = c->Edges();
    for (int s = 0; s < e.num;) {
        int t = s + 1;
        while (t < e.num && e.element[t].p == e.element[s].p)
            t++;
        const Plane& plane = c->Planes().element[e.element[s].p];
        const float3& w0 = c->vertices.element[e.element[s].v];
        for (int j = s + 2; j < t; j++) {
            const float3& a = c->vertices.element[e.element[j - 1].v];
            const float3& b = c->vertices.element[e.element[j].v];
            volume += -(double)plane.dist * dot(plane.normal, cross(a - w0, b - a)) / 6.0;
        }
        s = t;
    }
    return volume;
}

inline double LeafVolume(const BSPNode* n, int kind) {
    if (!n) return 0;
    if (!n->isleaf) return LeafVolume(n->under, kind) + LeafVolume(n->over, kind);
    return (n->isleaf == kind && n->cell) ? CellVolume(n->cell) : 0;
}

inline double SolidVolume(const BSPNode* n) {
    return LeafVolume(n, UNDER);
}
inline double EmptyVolume(const BSPNode* n) {
    return LeafVolume(n, OVER);
}

inline int CountNodes(const BSPNode* n) {
    return n ? 1 + CountNodes(n->under) + CountNodes(n->over) : 0;
}

inline int CountPolygons(const BSPNode* n) {
    return n ? n->brep.Num() + CountPolygons(n->under) + CountPolygons(n->over) : 0;
}

// --------------------------------------------------------------- segments

struct Segment {
    float3 origin, direction;
};

// Random segment starts in the room (not inside a pillar) with uniformly
// distributed directions, from a fixed seed.
inline std::vector<Segment> RoomSegments(int count) {
    std::mt19937_64 rng(12345);
    auto u = [&rng]() { return (double)(rng() >> 11) * (1.0 / 9007199254740992.0); };
    std::vector<Segment> out;
    out.reserve(count);
    while ((int)out.size() < count) {
        double x = -10 + 20 * u(), y = -10 + 20 * u(), z = 5 * u(), dz = 2 * u() - 1,
               angle = 2 * 3.141592653589793 * u();
        bool inPillar = false;
        for (const float3& c : kPillars)
            if (std::fabs(x - c.x) <= 0.5 && std::fabs(y - c.y) <= 0.5) inPillar = true;
        if (inPillar) continue;
        double r = std::sqrt(1 - dz * dz);
        out.push_back(
            {float3((float)x, (float)y, (float)z),
             float3((float)(r * std::cos(angle)), (float)(r * std::sin(angle)), (float)dz)});
    }
    return out;
}

} // namespace carving
