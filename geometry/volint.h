// Mass properties of a closed polyhedron of uniform density: the volume
// integrals of 1, x, y, z, x², y², z², xy, yz and zx, by B. Mirtich's
// method (Fast and accurate computation of polyhedral mass properties,
// 1996): each volume integral becomes a sum of face integrals, and each face
// integral an integral over the face's projection onto a coordinate plane,
// evaluated edge by edge. Everything is single precision, as the bodies
// that use the results are.
//
// The faces must form a closed surface with outward normals and at least
// three corners each ("f->vertex.num>=3"; a face with fewer is skipped).
// Only the corners are read: each face's normal is recomputed from its
// first three corners. The results depend on where the shape lies in its
// coordinates, not on anything else.
#pragma once

#include "core/math3d.h"

class Polyhedron;

// The ten integrals over the solid, in this order.
struct VolumeSums {
    float volume = 0.0f;
    float Tx = 0.0f, Ty = 0.0f, Tz = 0.0f;    // of x, y, z
    float Txx = 0.0f, Tyy = 0.0f, Tzz = 0.0f; // of x², y², z²
    float Txy = 0.0f, Tyz = 0.0f, Tzx = 0.0f; // of xy, yz, zx
};

VolumeSums VolumeIntegrals(const Polyhedron* p);

// (Tx, Ty, Tz) / volume. A solid without volume divides by zero: callers
// pass closed solids only.
float3 CentreOfMass(const Polyhedron* p);

// Inertia tensor of the solid with total mass 1 about the origin of its
// coordinates (not about its centre of mass: callers move the shape so
// that its centre is at the origin first). Symmetric; rows
// (Tyy+Tzz, -Txy, -Tzx), (-Txy, Txx+Tzz, -Tyz), (-Tzx, -Tyz, Txx+Tyy),
// each divided by the volume.
float3x3 InertiaTensor(const Polyhedron* p);

#if TESSEL_CSG
// Closed-form tensor of a box with the given extents (side lengths a, b, c)
// and mass about its centre: diagonal m(b²+c²)/12, m(a²+c²)/12, m(a²+b²)/12.
float3x3 BoxInertia(const float3& extents, float mass);
#endif
