// Polyhedron: the engine's solid. One list of corner positions shared by all
// faces, and convex faces that index into it, each linked to the faces across
// its edges. Faces run counter-clockwise seen from outside; normals point out
// of the solid. A Face is a Plane: dot(normal, p) + dist = 0 on the face,
// over (positive) is outside.
//
// Closed and consistent means: every edge i of every face has a neighbour n
// with the reversed edge, and n links back through that edge. The cutting
// operations keep that, inserting each new corner once and letting both faces
// along the edge share it.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

class BrepFace;
class Polyhedron;

// Slices made by the last SliceEdges call (a convex face is sliced at most
// twice by one plane).
extern int count_edgessliced;

class Face : public Plane {
  public:
    // normal, dist come first (from Plane).
    List<int> vertex;     // indices into group->vertices, in order around the face
    List<Face*> neighbor; // empty, or neighbor[i] across edge vertex[i] -> vertex[i+1]; null = open
    List<int> tverts;     // empty, or one index into group->tverts per corner
    int material = 0;     // 1-based into the level's materials; 0 untextured
    float area = 0.0f;    // valid after ComputeArea
    int flag = 0;         // code of the last Classify / SliceEdges
    Polyhedron* group = nullptr; // owner, not owned

    // Zero plane, no group: for readers that fill the fields and append the
    // face themselves.
    Face() = default;
    // Appends itself to group->face.
    explicit Face(Polyhedron* group);
    // A triangle appended to group->face, with its plane and area computed.
    Face(Polyhedron* group, int a, int b, int c);
    // Unlinks from the neighbours (they become open along the shared edges)
    // and leaves the group's face list.
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    float3 Vertex(int i) const;

    // normal and dist from the corners; needs at least 3 corners.
    void ComputePlane();
    // Signed area along normal (positive for counter-clockwise corners).
    float ComputeArea();

    bool HasEdge(int a, int b) const;
    int IndexOfEdge(int a, int b) const;      // -1 when absent
    int IndexOfNeighbor(const Face* f) const; // -1 when absent
    // The neighbour before g in the list (cyclically); null for no neighbours.
    Face* NeighborBefore(const Face* g) const;
    // Every linked edge is linked back; a null neighbour (or a missing
    // neighbour list) fails unless allowopen.
    bool Intact(int allowopen) const;
    // OR of the corners' plane codes against the face's own plane; 0 when flat.
    int OffPlaneCheck() const;
    // Whether segment v0 -> v1 passes through the face from its front; the
    // hit point goes to impact when not null.
    bool SegmentHit(const float3& v0, const float3& v1, float3* impact) const;
    // Checks the linking and list-length invariants (checked builds only).
    void CheckInvariants();

    // ---- cutting (polycrop.cpp). Kept side: dot(n, p) + d <= PAPERWIDTH.

    // flag = OR of the corner codes against the plane with tolerance t.
    int Classify(const float3& normal, float dist, float t);
    // Inserts a corner where an edge runs from over to under or back, shared
    // with the face across that edge. Returns the face's code.
    int SliceEdges(const float3& splitnormal, float splitdist);
    // -1: nothing under the plane, the face is deleted; 0: kept whole;
    // 1: cut, the new last edge (along the plane) is open.
    int Crop(const float3& crop_normal, float crop_dist);
    // Crop by crop's plane; a cut face is linked to crop along its new edge.
    int CropAndLink(Face* crop);
    // On the closing face of a polyhedron crop: builds its corner and
    // neighbour loops from the cut faces gathered in neighbor.
    void BuildCropLoop();
};

class Polyhedron {
  public:
    List<float3> vertices;     // corner positions shared by the faces
    List<Face*> face;          // owned
    List<BrepFace*> brepfaces; // the area reader's polygons; not freed here
    List<float3> tverts;       // texture coordinates (u, v, unused)
    // Raised by every change of the faces or of which corners they use made
    // through the functions here (a face made or deleted, a crop, a slice,
    // unused corners dropped): what is worked out from them and kept, a
    // body's table of face corners say, is made again when it differs.
    // Code that edits the lists itself raises it too.
    int revision = 0;

    Polyhedron() = default;
    ~Polyhedron();
    Polyhedron(const Polyhedron&) = delete;
    Polyhedron& operator=(const Polyhedron&) = delete;

    // Keeps the part under the plane. Returns the new closing face, or null
    // when the plane cut nothing away or nothing remains. The faces must be
    // linked (LinkNeighbors) first.
    Face* Crop(const float3& normal, float dist);
    Face* Crop(const Plane& plane) { return Crop(plane.normal, plane.dist); }
};

// ---- linking and maintenance

// The face of the list with edge a -> b; null if none.
Face* FaceWithEdge(const List<Face*>& faces, int a, int b);
// Fills f's (empty) neighbour list from the faces holding its reversed edges.
void LinkNeighbors(const List<Face*>& faces, Face* f);
// LinkNeighbors for every face whose neighbour list is empty.
void LinkNeighbors(Polyhedron* p);
// Drops vertices no face uses and renumbers the faces' corners.
void RemoveUnusedVertices(Polyhedron* p);
// The nearest face the segment v0 -> v1 enters from outside; the hit point
// goes to impact when not null.
bool SegmentHit(const Polyhedron* p, const float3& v0, float3 v1, float3* impact);

// ---- construction, hulls and silhouette (hull.cpp)

// Axis-aligned box: vertex k takes x, y, z from max where bit 0, 1, 2 of k is
// set; faces -z, +z, -y, +y, -x, +x; linked.
Polyhedron* BoxPolyhedron(const float3& min, const float3& max);
// Closed triangle hull of p->vertices (copied; interior points stay unused).
// Fewer than three distinct points, or points all on one line, give a
// polyhedron without faces.
Polyhedron* ConvexHull(const Polyhedron* points);
// Deletes pairs of triangles that are the same triangle facing both ways;
// returns the number of faces deleted.
int CancelOppositePairs(Polyhedron* p);
// The point on all three planes; the caller checks that the normals are
// independent.
float3 ThreePlanePoint(const Plane& a, const Plane& b, const Plane& c);
// How far beyond f's plane the solid would reach if f were removed; 1e9 when
// no corner line of f meets another neighbour plane outside.
float FaceGrowth(const Face* f);
// Smallest FaceGrowth (1e8 for no faces); its face index in *index.
float ShallowestFace(const Polyhedron* p, int* index);
// Removes, one at a time, the face whose removal grows the solid least while
// that growth is below threshold. Replaces *p (deleting the old polyhedron)
// and returns the result. The result is cut to the box of half-size 100.
Polyhedron* SimplifyHull(Polyhedron** p, float threshold);
// A face turned away from e whose edge *edge borders a face turned towards
// e; false when there is none (e inside the solid).
bool FirstSilhouetteEdge(const Polyhedron* p, const float3& e, Face** face, int* edge);
// The silhouette loop of a closed convex polyhedron seen from e, one corner
// per silhouette edge. No points when e is not outside.
int Silhouette(const Polyhedron* p, const float3& e, List<float3>& out);
