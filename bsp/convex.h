// Convex: a compact convex polyhedron, the cell of a BSP node and the hull
// of a debris body. Faces are planes with their loops of half-edges; the
// inside is the under side of every plane (dot(normal, p) + dist < 0) and
// loops run counter-clockwise seen from outside.
//
// Half-edges are grouped by face: face 0's loop first, then face 1's, each
// in loop order. next(e) is e+1 when that has the same p, else the first
// half-edge of e's face; edges[e].adj starts where next(e) starts and ends
// where e starts.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

// 8-bit indices keep a half-edge at 3 bytes, so the whole cell stays in a
// few cache lines while it is cropped and a level's cells stay small.
struct HalfEdge {
    unsigned char adj; // opposite half-edge (same edge, other face)
    unsigned char v;   // vertex this half-edge starts at
    unsigned char p;   // face (plane) this half-edge bounds
};
static_assert(sizeof(HalfEdge) == 3, "HalfEdge must stay compact");

// adj of a half-edge not paired yet, while a cell is built: never an index,
// as a cell has at most CONVEX_MAXEDGES half-edges.
const unsigned char CONVEX_UNPAIRED = 255;

// Limits of a cell that can be cropped, and of what a crop may produce.
enum {
    CONVEX_MAXVERTICES = 128,   // in and out
    CONVEX_MAXEDGES = 255,      // half-edges, in and out (indices fit adj)
    CONVEX_MAXPLANES = 256,     // in
    CONVEX_MAXCROPPLANES = 128, // out, the cap included
    CONVEX_MAXCAPEDGES = 128,   // edges of the cap a crop makes
};

// The three tables live in one block, which vertices holds: the corners,
// then the planes, then the half-edges. One block, and the half-edges' and
// planes' counts in 16 bits in the span's padding, keep a cell at 16 bytes
// beside its tables, where three lists took 48 and three blocks: a carved
// level keeps tens of thousands of cells.
class Convex {
  public:
    [[no_unique_address]] Span<float3> vertices; // corner positions; num is set by SetSizes only

    Convex() = default;
    ~Convex();
    Convex(const Convex&) = delete;
    Convex& operator=(const Convex&) = delete;
    ZR_POOLED

    // Face loops, grouped by face.
    Span<HalfEdge> Edges() { return Span<HalfEdge>(EdgeStart(), nedges); }
    Span<const HalfEdge> Edges() const { return Span<const HalfEdge>(EdgeStart(), nedges); }
    // One per face, normal out of the convex.
    Span<Plane> Planes() { return Span<Plane>(PlaneStart(), nplanes); }
    Span<const Plane> Planes() const { return Span<const Plane>(PlaneStart(), nplanes); }

    // Replaces the tables with new ones of nv corners, ne half-edges and np
    // planes (at most 65535 each), every entry zero.
    void SetSizes(int nv, int ne, int np);

  private:
    unsigned short nedges = 0, nplanes = 0;

    Plane* PlaneStart() const { return reinterpret_cast<Plane*>(vertices.element + vertices.num); }
    HalfEdge* EdgeStart() const { return reinterpret_cast<HalfEdge*>(PlaneStart() + nplanes); }
};
static_assert(sizeof(Convex) <= 16, "Convex must stay compact");

// The box from m to M. Vertex i takes x from M when bit 2 of i is set, y
// when bit 1 is, z when bit 0 is; faces are -x, +x, -y, +y, -z, +z in that
// order. The caller owns the result.
Convex* ConvexBox(const float3& m, const float3& M);
// ConvexBox((lo,lo,lo), (hi,hi,hi)).
Convex* ConvexCube(float lo, float hi);
// An equal copy, owned by the caller.
Convex* ConvexCopy(const Convex* c);

// Bitwise OR of PlaneTest with PAPERWIDTH over the vertices: COPLANAR,
// UNDER, OVER or SPLIT (COPLANAR for a cell without vertices).
int ConvexTest(const Convex* c, const Plane& plane);

// ConvexTest of ConvexCrop(c, crop) against plane, without making the crop:
// its corners are classified where the crop would put them. Differs from
// the crop's cell only where the crop falls back on merging corners or
// widening the paper (see below), or refuses.
int ConvexTestCropped(const Convex* c, const Plane& crop, const Plane& plane);

// The part of c under the plane, as a new convex owned by the caller; c is
// unchanged. Kept vertices come first in their old order, then the crossing
// points in the order they are made; kept faces keep their order and the
// cap, when one is made, is the last face, on the cutting plane itself.
// A cell wholly under the plane comes back as an equal copy; one with no
// vertex under it comes back without faces (volume 0).
//
// Degenerate cells: when rounding leaves the cut inconsistent (corners of
// one face on both sides of the paper, or vertices that earlier crops left
// a hair's breadth apart), the crop merges vertices closer than 1e-4 and
// tries again with the paper widened up to 1e-3 (far from the origin, where
// the paper follows the rounding of the coordinates, ten and a hundred
// times that). Only such cells are numbered differently from the rule
// above.
//
// Refusal: when c exceeds the limits above, is not a well-formed cell, the
// result would exceed them, or no consistent result was found, the crop
// returns an empty convex (no vertices, edges or planes) and sets *refused
// to true when refused is given (false otherwise). It never returns null.
Convex* ConvexCrop(const Convex* c, const Plane& plane, bool* refused = nullptr);

// Volume, by the faces' areas times their planes' offsets over three; 0 for
// a convex without faces.
float ConvexVolume(const Convex* c);

// Moves every vertex and plane by offset.
void ConvexTranslate(Convex* c, const float3& offset);
