// The geometry and texture mapping of map brushes, in double precision:
// planes from a face's three points, the convex polygon of each face
// (cut from its plane by the brush's other planes) and the two texture
// projections mapped onto the polygon u/v gradients of the area format.
#pragma once

#include "bsp/mapfile.h"
#include "core/math3d.h"

#include <vector>

struct MapVec {
    double x = 0, y = 0, z = 0;
};

// Plane of a brush face: dot(normal, p) + dist = 0, normal unit and out of
// the brush. The normal runs along (p0 - p1) x (p2 - p1).
struct MapPlane {
    MapVec normal;
    double dist = 0;
};

// The plane of f's three points; false when they lie on one line (or so
// nearly that no direction can be trusted).
bool MapFacePlane(const MapFace& f, MapPlane* out);

struct MapPolygon {
    int face = 0; // index into the brush's faces
    MapPlane plane;
    std::vector<MapVec> corner; // counter-clockwise seen from outside
};

// The polygons of the brush's faces, in face order. A face whose points lie
// on one line is left out and its index added to collinear; faces whose
// plane repeats an earlier one's, or which the other planes cut away, give
// no polygon. False, with out empty, when the polygons left do not close a
// bounded volume.
bool MapBrushPolygons(const MapBrush& b, std::vector<MapPolygon>& out, std::vector<int>* collinear);

// Texture mapping of a face as the editors show it, for a level scaled by
// scale from map units: u = dot(q, *ugradient) + uvoffset->x and likewise v,
// for a point q of the scaled level, in repeats of a width x height texture.
//   standard: axes from the normal's nearest axis direction (floor and
//     ceiling x->u, -y->v; walls facing +-x y->u, -z->v; walls facing +-y
//     x->u, -z->v; a tie goes to floor/ceiling, then +-x), turned by
//     rotation degrees; Valve 220: the axes as given.
//   u = (p.U)/xscale + xoff and v = (p.V)/yscale + yoff in texels for a map
//   point p, divided by width and height; a scale of 0 counts as 1.
// The editors count v down from the picture's top row, while our images
// (and so the texture coordinates) go up from the bottom row: the v given
// is the editors' v negated, so the picture stands as the editor shows it.
void MapFaceMapping(const MapFace& f, const MapVec& normal, int width, int height, double scale,
                    float3* ugradient, float3* vgradient, float3* uvoffset);
