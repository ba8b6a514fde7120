// BrepFace: the convex polygon of the BSP code. Plane: dot(normal, p) + dist
// = 0 with normal pointing out of the solid; corners run counter-clockwise
// seen from the side normal points to. Texture coordinates are affine in
// position: u = dot(ugradient, p) + uvoffset.x, v = dot(vgradient, p) +
// uvoffset.y (uvoffset.z stays 0).
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

// The texture of a polygon: its material and mapping. A carved level has
// a hundred thousand polygons but a handful of these, so polygons hold them
// by index into one table (BrepSurfaceIndex) rather than by value.
struct BrepSurface {
    float3 ugradient;
    float3 vgradient;
    float3 uvoffset;
    int material = 0; // 1-based into the level's materials; 0 untextured
};

// The index of a surface equal to s bit for bit, added to the table when
// new; index 0 is the default surface (all zero). The table keeps what it is
// given for the program's life: levels reuse their few surfaces.
int BrepSurfaceIndex(const BrepSurface& s);
// The surface at an index BrepSurfaceIndex gave. The reference holds until
// the next new surface is added.
const BrepSurface& BrepSurfaceAt(int index);

class BrepFace {
  public:
    float3 normal;       // unit, out of the solid
    float dist = 0.0f;   // plane offset
    List<float3> vertex; // owned corner positions
    int surface = 0;     // its BrepSurface (BrepSurfaceAt)

    BrepFace() = default;
    BrepFace(const float3& normal, float dist, int material = 0) : normal(normal), dist(dist) {
        if (material) SetMaterial(material);
    }
    BrepFace(const BrepFace&) = delete;
    BrepFace& operator=(const BrepFace&) = delete;
    ZR_POOLED

    const float3& Vertex(int i) const { return vertex[i]; }
    const BrepSurface& Surface() const { return BrepSurfaceAt(surface); }
    int Material() const { return Surface().material; }
    void SetSurface(const BrepSurface& s) { surface = BrepSurfaceIndex(s); }
    void SetMaterial(int material) {
        BrepSurface s = Surface();
        s.material = material;
        SetSurface(s);
    }
};
static_assert(sizeof(BrepFace) <= 40, "BrepFace must stay compact");

// New polygon with the same plane, material, texture fields and corners.
BrepFace* BrepFaceClone(const BrepFace* face);

// Signed area, measured along the polygon's own normal: positive for the
// counter-clockwise order above; 0 for a polygon without corners.
float BrepFaceArea(const BrepFace* face);

// Bitwise OR of PlaneTest over the corners against (normal, dist) with
// tolerance t: COPLANAR, UNDER, OVER or SPLIT. COPLANAR for no corners.
int BrepFaceTest(const BrepFace* face, const float3& normal, float dist, float t = PAPERWIDTH);
inline int BrepFaceTest(const BrepFace* face, const Plane& plane, float t = PAPERWIDTH) {
    return BrepFaceTest(face, plane.normal, plane.dist, t);
}

// Keeps the part of face under the plane (normal, dist), in place, testing
// with PAPERWIDTH. COPLANAR or UNDER: face comes back unchanged. OVER: face
// is deleted and null comes back. SPLIT: the crossing points are inserted
// and the corners over the plane removed; plane, material and texture fields
// stay. An inserted crossing point counts as lying on the plane, whatever
// rounding makes of it, so the clip always ends after one walk.
BrepFace* BrepFaceClip(BrepFace* face, const float3& normal, float dist);
inline BrepFace* BrepFaceClip(BrepFace* face, const Plane& plane) {
    return BrepFaceClip(face, plane.normal, plane.dist);
}
