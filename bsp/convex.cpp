// Convex cells: construction, classification, the crop and the volume.
#include "bsp/convex.h"

#include <algorithm>
#include <cstring>

namespace {

size_t BlockBytes(int nv, int ne, int np) {
    return sizeof(float3) * (size_t)nv + sizeof(Plane) * (size_t)np + sizeof(HalfEdge) * (size_t)ne;
}

// An equal copy of from's tables in to.
void CopyCell(Convex* to, const Convex* from) {
    const int nv = from->vertices.num, ne = from->Edges().num, np = from->Planes().num;
    to->SetSizes(nv, ne, np);
    if (to->vertices.element)
        std::memcpy(to->vertices.element, from->vertices.element, BlockBytes(nv, ne, np));
}

// One past the last half-edge of the face that starts at s.
inline int FaceEnd(const HalfEdge* e, int n, int s) {
    int t = s + 1;
    while (t < n && e[t].p == e[s].p)
        t++;
    return t;
}

// Links every half-edge of a freshly built convex with its opposite; only
// used for the small fixed shapes made here.
void LinkOpposites(Convex* c) {
    HalfEdge* e = c->Edges().element;
    const int n = c->Edges().num;
    int end[CONVEX_MAXEDGES];
    for (int s = 0; s < n;) {
        int t = FaceEnd(e, n, s);
        for (int i = s; i < t; i++)
            end[i] = e[i + 1 < t ? i + 1 : s].v;
        s = t;
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            if (e[j].v == end[i] && end[j] == e[i].v) e[i].adj = (unsigned char)j;
}

// Bounds of a cell the crop may index: counts within the limits, every
// index inside its table and the faces grouped in increasing order. (It
// does not prove the cell consistent; the crop checks its own result.)
bool WellFormed(const Convex* c) {
    const int nv = c->vertices.num, ne = c->Edges().num, np = c->Planes().num;
    if (nv > CONVEX_MAXVERTICES || ne > CONVEX_MAXEDGES || np > CONVEX_MAXPLANES) return false;
    const HalfEdge* e = c->Edges().element;
    for (int i = 0; i < ne; i++) {
        if (e[i].v >= nv || e[i].p >= np || e[i].adj >= ne) return false;
        if (i && e[i].p < e[i - 1].p) return false;
    }
    return true;
}

enum CropStatus { CROP_OK, CROP_LIMIT, CROP_INCONSISTENT };

const unsigned char DROPPED = 255;

// The crop proper, in fixed tables on the stack. Fills out only on
// CROP_OK. The walk follows the numbering rules of the header: kept vertices
// keep their order, crossing points are numbered as they are made, faces
// keep their order and the cap comes last.
CropStatus Crop(const Convex* c, const Plane& plane, float tolerance, Convex* out) {
    const int nv = c->vertices.num, ne = c->Edges().num;
    const HalfEdge* e = c->Edges().element;

    unsigned char side[CONVEX_MAXVERTICES];
    unsigned char newv[CONVEX_MAXVERTICES];
    int nkept = 0, nunder = 0;
    // A widened paper widens the rounding allowance far out alike.
    const float scale = ROUNDING_WIDTH * (tolerance / PAPERWIDTH);
    for (int i = 0; i < nv; i++) {
        const float3& v = c->vertices.element[i];
        const float w = Larger(tolerance, MaxAbs(v) * scale);
        side[i] = (unsigned char)PlaneSide(PlaneValue(plane.normal, plane.dist, v), w);
        newv[i] = side[i] == OVER ? DROPPED : (unsigned char)nkept++;
        nunder += side[i] == UNDER;
    }
    if (nunder == nv) { // wholly under: the walk would rebuild the same cell
        CopyCell(out, c);
        return CROP_OK;
    }

    short newof[CONVEX_MAXEDGES];   // emitted half-edge standing for an old one
    short crossof[CONVEX_MAXEDGES]; // crossing point made on an old half-edge
    for (int i = 0; i < ne; i++)
        newof[i] = crossof[i] = -1;
    struct Point { // plain storage: float3 would zero the table on every crop
        float x, y, z;
    } crossing[CONVEX_MAXVERTICES];
    int ncross = 0;

    HalfEdge oute[CONVEX_MAXEDGES];
    int nout = 0;
    unsigned char keptplane[CONVEX_MAXCROPPLANES];
    short facestart[CONVEX_MAXCROPPLANES + 1];
    int nplanes = 0;
    short cuts[CONVEX_MAXCAPEDGES];
    int ncuts = 0;
    bool full = false; // a table would overflow: the result is refused

    // Emits a half-edge from vertex v of the face being built; old is the
    // old half-edge it stands for (-1 for a cut half-edge).
    auto emit = [&](int v, int old) {
        if (nout >= CONVEX_MAXEDGES || nplanes >= CONVEX_MAXCROPPLANES) {
            full = true;
            return;
        }
        const int k = nout++;
        oute[k].adj = CONVEX_UNPAIRED;
        oute[k].v = (unsigned char)v;
        oute[k].p = (unsigned char)nplanes;
        if (old < 0) {
            if (ncuts >= CONVEX_MAXCAPEDGES) {
                full = true;
                return;
            }
            cuts[ncuts++] = (short)k;
            return;
        }
        newof[old] = (short)k;
        const int o = newof[e[old].adj];
        if (o >= 0) {
            oute[k].adj = (unsigned char)o;
            oute[o].adj = (unsigned char)k;
        }
    };
    // The crossing point of old half-edge h (from a to b), shared with its
    // opposite: made when the first of the two is walked.
    auto crossingpoint = [&](int h, int a, int b) -> int {
        const int other = crossof[e[h].adj];
        if (other >= 0) return crossof[h] = (short)other;
        if (nkept + ncross >= CONVEX_MAXVERTICES) {
            full = true;
            return 0;
        }
        const float3 x = LinePlaneIntersect(plane.normal, plane.dist, c->vertices.element[a],
                                            c->vertices.element[b]);
        crossing[ncross] = {x.x, x.y, x.z};
        return crossof[h] = (short)(nkept + ncross++);
    };

    for (int s = 0; s < ne && !full;) {
        const int p = e[s].p;
        bool under = side[e[s].v] == UNDER;
        int t = s + 1;
        for (; t < ne && e[t].p == p; t++)
            under |= side[e[t].v] == UNDER;
        if (!under) { // dropped: such a face emits nothing
            s = t;
            continue;
        }
        facestart[nplanes] = (short)nout;
        for (int h = s; h < t && !full; h++) {
            const int n1 = h + 1 < t ? h + 1 : s;
            const int n2 = n1 + 1 < t ? n1 + 1 : s;
            const int a = e[h].v, b = e[n1].v;
            const int sa = side[a], sb = side[b];
            if (sa == OVER && sb == OVER) {
                // nothing
            } else if (sa != OVER && sb != OVER) {
                if (sa == UNDER || sb == UNDER)
                    emit(newv[a], h);
                else if (side[e[n2].v] == UNDER)
                    emit(newv[a], -1); // the edge lies in the cutting plane
            } else if (sa == UNDER) {  // leaving through the plane
                int x = crossingpoint(h, a, b);
                emit(newv[a], h);
                emit(x, -1);
            } else if (sa == COPLANAR) { // leaving at a
                emit(newv[a], -1);
            } else if (sb == UNDER) { // entering through the plane
                emit(crossingpoint(h, a, b), h);
            }
            // entering at a COPLANAR b emits nothing: b starts the next one
        }
        if (full) break;
        keptplane[nplanes++] = e[s].p;
        s = t;
    }
    if (full) return CROP_LIMIT;
    facestart[nplanes] = (short)nout;
    const int nvout = nkept + ncross;

    // The cap: each cut half-edge runs from where its face leaves the under
    // side to where it comes back; the cap half-edge opposite runs back, so
    // the cap loop is counter-clockwise seen from over the cutting plane.
    // Chained from the first record, each next one starting where the
    // previous ends.
    int total = nout;
    if (ncuts) {
        if (nout + ncuts > CONVEX_MAXEDGES || nplanes + 1 > CONVEX_MAXCROPPLANES) return CROP_LIMIT;
        short from[CONVEX_MAXCAPEDGES], to[CONVEX_MAXCAPEDGES];
        short startat[CONVEX_MAXVERTICES];
        bool used[CONVEX_MAXCAPEDGES];
        for (int i = 0; i < nvout; i++)
            startat[i] = -1;
        for (int r = 0; r < ncuts; r++) {
            const int k = cuts[r];
            const int p = oute[k].p;
            const int next = k + 1 < facestart[p + 1] ? k + 1 : facestart[p];
            from[r] = oute[next].v;
            to[r] = oute[k].v;
            used[r] = false;
            if (startat[from[r]] >= 0) return CROP_INCONSISTENT;
            startat[from[r]] = (short)r;
        }
        int r = 0;
        for (int i = 0; i < ncuts; i++) {
            if (r < 0 || used[r]) return CROP_INCONSISTENT;
            used[r] = true;
            const int k = total++;
            oute[k].v = (unsigned char)from[r];
            oute[k].p = (unsigned char)nplanes;
            oute[k].adj = (unsigned char)cuts[r];
            oute[cuts[r]].adj = (unsigned char)k;
            if (i + 1 < ncuts) r = startat[to[r]];
        }
        if (to[r] != from[0]) return CROP_INCONSISTENT;
        facestart[++nplanes] = (short)total;
    }

    // The result must be a consistent cell: every half-edge paired, and each
    // opposite starting where the next half-edge starts.
    for (int f = 0; f < nplanes; f++) {
        const int first = facestart[f], end = facestart[f + 1];
        for (int k = first; k < end; k++) {
            const int a = oute[k].adj;
            if (a >= total || oute[a].adj != k) return CROP_INCONSISTENT;
            if (oute[a].v != oute[k + 1 < end ? k + 1 : first].v) return CROP_INCONSISTENT;
        }
    }

    out->SetSizes(nvout, total, nplanes);
    for (int i = 0; i < nv; i++)
        if (newv[i] != DROPPED) out->vertices.element[newv[i]] = c->vertices.element[i];
    for (int i = 0; i < ncross; i++)
        out->vertices.element[nkept + i] = float3(crossing[i].x, crossing[i].y, crossing[i].z);
    if (total) std::memcpy(out->Edges().element, oute, total * sizeof(HalfEdge));
    Plane* outplanes = out->Planes().element;
    const Plane* planes = c->Planes().element;
    const int nface = ncuts ? nplanes - 1 : nplanes;
    for (int i = 0; i < nface; i++)
        outplanes[i] = planes[keptplane[i]];
    if (ncuts) outplanes[nface] = plane;
    return CROP_OK;
}

// How close two vertices must be for the fallback of the crop to merge them
// (ten times the paper, far out ten times its rounding allowance).
const float MERGEWIDTH = 10 * PAPERWIDTH;

// Merges vertices that coincide within MERGEWIDTH and rebuilds the loops
// and pairing without the edges and faces that vanish: the cell a crop of
// the same region would have made had rounding not kept such vertices
// apart. Vertices keep their order (each merged into its first copy), faces
// theirs. False when the merged loops cannot be paired consistently.
bool MergeCoincident(const Convex* c, Convex* out) {
    const int nv = c->vertices.num, ne = c->Edges().num;
    const float3* v = c->vertices.element;
    const HalfEdge* e = c->Edges().element;
    unsigned char rep[CONVEX_MAXVERTICES], renum[CONVEX_MAXVERTICES];
    int nrep = 0;
    for (int i = 0; i < nv; i++) {
        rep[i] = (unsigned char)i;
        const float width = Larger(MERGEWIDTH, MaxAbs(v[i]) * (ROUNDING_WIDTH * 10));
        for (int j = 0; j < i; j++) {
            const float3 d = v[i] - v[j];
            if (rep[j] == j && dot(d, d) <= width * width) {
                rep[i] = (unsigned char)j;
                break;
            }
        }
        if (rep[i] == i) renum[i] = (unsigned char)nrep++;
    }
    HalfEdge loop[CONVEX_MAXEDGES];
    unsigned char end[CONVEX_MAXEDGES];
    short start[CONVEX_MAXPLANES + 1];
    unsigned char keep[CONVEX_MAXPLANES];
    int n = 0, nf = 0;
    for (int s = 0; s < ne;) {
        const int t = FaceEnd(e, ne, s);
        const int first = n;
        for (int i = s; i < t; i++) {
            const unsigned char w = renum[rep[e[i].v]];
            if (n > first && loop[n - 1].v == w) continue;
            loop[n++] = HalfEdge{CONVEX_UNPAIRED, w, (unsigned char)nf};
        }
        while (n - first > 1 && loop[n - 1].v == loop[first].v)
            n--;
        if (n - first < 3) { // the face has collapsed to an edge or a point
            n = first;
        } else {
            start[nf] = (short)first;
            keep[nf++] = e[s].p;
        }
        s = t;
    }
    start[nf] = (short)n;
    for (int f = 0; f < nf; f++)
        for (int k = start[f]; k < start[f + 1]; k++)
            end[k] = loop[k + 1 < start[f + 1] ? k + 1 : start[f]].v;
    for (int k = 0; k < n; k++) {
        for (int j = 0; j < n; j++) {
            if (loop[j].v != end[k] || end[j] != loop[k].v) continue;
            if (loop[k].adj != CONVEX_UNPAIRED) return false; // an edge with three sides
            loop[k].adj = (unsigned char)j;
        }
        if (loop[k].adj == CONVEX_UNPAIRED) return false;
    }
    out->SetSizes(nrep, n, nf);
    for (int i = 0; i < nv; i++)
        if (rep[i] == i) out->vertices.element[renum[i]] = v[i];
    if (n) std::memcpy(out->Edges().element, loop, n * sizeof(HalfEdge));
    Plane* outplanes = out->Planes().element;
    for (int f = 0; f < nf; f++)
        outplanes[f] = c->Planes().element[keep[f]];
    return true;
}

} // namespace

Convex::~Convex() {
    zrpool::Give(vertices.element, BlockBytes(vertices.num, nedges, nplanes));
}

void Convex::SetSizes(int nv, int ne, int np) {
    ZR_ASSERT(nv >= 0 && ne >= 0 && np >= 0 && nv <= 65535 && ne <= 65535 && np <= 65535);
    // Beyond that the block would be freed at another size: kept within.
    nv = std::min(std::max(nv, 0), 65535);
    ne = std::min(std::max(ne, 0), 65535);
    np = std::min(std::max(np, 0), 65535);
    zrpool::Give(vertices.element, BlockBytes(vertices.num, nedges, nplanes));
    const size_t bytes = BlockBytes(nv, ne, np);
    vertices.element = bytes ? static_cast<float3*>(zrpool::Take(bytes)) : nullptr;
    if (bytes) std::memset(static_cast<void*>(vertices.element), 0, bytes);
    vertices.num = nv;
    nedges = (unsigned short)ne;
    nplanes = (unsigned short)np;
}

Convex* ConvexBox(const float3& m, const float3& M) {
    static const unsigned char loops[6][4] = {{0, 1, 3, 2}, {6, 7, 5, 4}, {0, 4, 5, 1},
                                              {3, 7, 6, 2}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    Convex* c = new Convex();
    c->SetSizes(8, 24, 6);
    for (int i = 0; i < 8; i++)
        c->vertices[i] = float3(i & 4 ? M.x : m.x, i & 2 ? M.y : m.y, i & 1 ? M.z : m.z);
    Span<Plane> planes = c->Planes();
    planes[0] = Plane(float3(-1, 0, 0), m.x);
    planes[1] = Plane(float3(1, 0, 0), -M.x);
    planes[2] = Plane(float3(0, -1, 0), m.y);
    planes[3] = Plane(float3(0, 1, 0), -M.y);
    planes[4] = Plane(float3(0, 0, -1), m.z);
    planes[5] = Plane(float3(0, 0, 1), -M.z);
    Span<HalfEdge> edges = c->Edges();
    for (int f = 0; f < 6; f++)
        for (int j = 0; j < 4; j++)
            edges[f * 4 + j] = HalfEdge{CONVEX_UNPAIRED, loops[f][j], (unsigned char)f};
    LinkOpposites(c);
    return c;
}

Convex* ConvexCube(float lo, float hi) {
    return ConvexBox(float3(lo, lo, lo), float3(hi, hi, hi));
}

Convex* ConvexCopy(const Convex* c) {
    Convex* copy = new Convex();
    CopyCell(copy, c);
    return copy;
}

int ConvexTest(const Convex* c, const Plane& plane) {
    int flag = COPLANAR;
    for (int i = 0; i < c->vertices.num && flag != SPLIT; i++)
        flag |= PlaneTest(plane, c->vertices.element[i], PAPERWIDTH);
    return flag;
}

int ConvexTestCropped(const Convex* c, const Plane& crop, const Plane& plane) {
    const int nv = c->vertices.num, ne = c->Edges().num;
    if (nv > CONVEX_MAXVERTICES) return SPLIT; // beyond what a crop takes: no claim
    const float3* v = c->vertices.element;
    const HalfEdge* e = c->Edges().element;
    unsigned char side[CONVEX_MAXVERTICES];
    int flag = COPLANAR, nunder = 0;
    for (int i = 0; i < nv; i++) {
        side[i] = (unsigned char)PlaneTest(crop, v[i], PAPERWIDTH);
        nunder += side[i] == UNDER;
        if (side[i] != OVER) flag |= PlaneTest(plane, v[i], PAPERWIDTH);
    }
    // The crop's corners are the kept vertices and, when some vertex lies
    // under, the crossing points, each made from the first half-edge of its
    // edge in face order, as the crop makes it.
    if (nunder == 0 || nunder == nv || flag == SPLIT) return flag;
    for (int s = 0; s < ne;) {
        const int t = FaceEnd(e, ne, s);
        for (int h = s; h < t; h++) {
            if (e[h].adj < h) continue;
            const int a = e[h].v, b = e[h + 1 < t ? h + 1 : s].v;
            if (side[a] == COPLANAR || side[b] == COPLANAR || side[a] == side[b]) continue;
            flag |= PlaneTest(plane, LinePlaneIntersect(crop.normal, crop.dist, v[a], v[b]),
                              PAPERWIDTH);
            if (flag == SPLIT) return flag;
        }
        s = t;
    }
    return flag;
}

Convex* ConvexCrop(const Convex* c, const Plane& plane, bool* refused) {
    if (refused) *refused = false;
    Convex* out = new Convex();
    CropStatus status = WellFormed(c) ? Crop(c, plane, PAPERWIDTH, out) : CROP_LIMIT;
    if (status == CROP_INCONSISTENT) {
        // Near-degenerate cuts can classify a face's corners in a pattern no
        // convex face has: vertices that earlier crops left only a rounding
        // apart, or corners on both sides of the paper. Merge the first and
        // widen the paper for the second.
        Convex merged;
        const Convex* cell = MergeCoincident(c, &merged) ? &merged : c;
        float tolerance = PAPERWIDTH;
        for (int attempt = 0; attempt < 3 && status == CROP_INCONSISTENT; attempt++) {
            status = Crop(cell, plane, tolerance, out);
            tolerance *= 10.0f;
        }
    }
    if (status != CROP_OK && refused) *refused = true;
    return out; // empty unless the crop succeeded
}

float ConvexVolume(const Convex* c) {
    const HalfEdge* e = c->Edges().element;
    const int ne = c->Edges().num, nv = c->vertices.num;
    if (nv == 0) return 0.0f;
    // Measured from the first corner, in double: the faces' offsets from it
    // are of the cell's size, where offsets from the origin would be of its
    // distance, and far out the sum of such large terms is rounding.
    const float3 r = c->vertices.element[0];
    double volume = 0.0;
    for (int s = 0; s < ne;) {
        const int t = FaceEnd(e, ne, s);
        if (e[s].p < c->Planes().num) {
            const Plane& plane = c->Planes().element[e[s].p];
            bool inside = true;
            for (int i = s; i < t; i++)
                inside &= e[i].v < nv;
            if (inside) {
                const double offset = PlaneValue(plane.normal, plane.dist, r);
                const float3 w0 = c->vertices.element[e[s].v] - r;
                double twice = 0.0; // twice the face's area along its normal
                for (int j = s + 2; j < t; j++) {
                    const float3 a = c->vertices.element[e[j - 1].v] - r;
                    const float3 b = c->vertices.element[e[j].v] - r;
                    twice += PlaneValue(plane.normal, 0.0f, cross(a - w0, b - a));
                }
                volume -= offset * twice / 6.0;
            }
        }
        s = t;
    }
    return (float)volume;
}

void ConvexTranslate(Convex* c, const float3& offset) {
    for (int i = 0; i < c->vertices.num; i++)
        c->vertices.element[i] += offset;
    for (int i = 0; i < c->Planes().num; i++) {
        Plane& p = c->Planes().element[i];
        p.dist = MovedDist(p.normal, p.dist, offset);
    }
}
