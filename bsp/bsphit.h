// Hit queries against a solid-leaf BSP tree: where a segment, a moving
// sphere, an upright cylinder or a moving, turning body first runs into
// solid. Every tree query descends with the motion clipped against each
// node's plane (widened by the moving shape's extent), visits the near side
// first and reports the first contact with a solid leaf.
//
// Side convention: p is over a plane when dot(normal, p) + dist > 0; a point
// exactly on the plane counts as under. No tolerance.
//
// A null root (no level loaded) hits nothing and leaves every output and
// the hit globals untouched. tesselcsg reads each leaf's own kind; tesselbsp
// answers by the side a leaf was reached from (under child solid, over
// child empty) and takes a null child as a leaf.
#pragma once

#include "bsp/area.h"
#include "bsp/bsphitlevel.h"
#include "core/math3d.h"
#include "core/zrlist.h"

class BSPNode;
class Convex;

// Details of the last hit, read by callers right after a query that hit.
extern float3 hitnormal; // surface entered, facing the side the query came from
extern BSPNode* hitleaf; // solid leaf reached by HitCheck
extern int hitvertex;    // body vertex that touched, from HitCheckBody

#if TESSEL_CSG
// Non-zero: HitCheckCylinder also meets bevel planes at the sharp edges of
// solid cells. Registered by the program's main module.
extern int usebevels;
#endif

// The part of v0->v1 under the plane: 0 nothing; 3 all of it (u = v, n = n0);
// 1 leaves at u1 (n = n0); 2 enters at u0 through the plane (n = its normal).
int ClipSegmentUnder(const Plane& plane, const float3& v0, const float3& v1, const float3& n0,
                     float3* u0, float3* u1, float3* n);
// The same for the over side (ClipSegmentUnder of the flipped plane).
int ClipSegmentOver(const Plane& plane, const float3& v0, const float3& v1, const float3& n0,
                    float3* u0, float3* u1, float3* n);

// Segment against the tree: 1 and the point where it first enters solid
// (into impact, when not null); hitleaf and hitnormal describe the hit. A
// segment that starts in solid hits at v0 and leaves hitnormal as it was, as
// does a miss.
// Against the level's tree (area.bsp) it walks a compact copy with the same
// answers, made again after any change to a tree (see BSPTreeChanged).
// Inline: the level's queries come many a frame, and the copy's walk is
// short on a small level.
int HitCheckTree(BSPNode* node, const float3& v0, const float3& v1, float3* impact);
inline int HitCheck(BSPNode* node, const float3& v0, const float3& v1, float3* impact) {
    if (node && node == area.bsp && !node->isleaf) return LevelHitCheck(node, v0, v1, impact);
    return HitCheckTree(node, v0, v1, impact);
}

// Segment against one convex polyhedron (inside = under every plane).
int HitCheckConvex(const Convex* convex, const float3& v0, const float3& v1, float3* impact);

// A sphere of radius r whose centre moves v0->v1; impact receives the centre
// at first contact. n is the normal reported when the sphere already touches
// at v0 (usually zero).
int HitCheckSphere(float r, BSPNode* node, const float3& v0, const float3& v1, float3* impact,
                   const float3& n);

// An upright cylinder (radius r, reaching h up from the centre of its bottom
// disc, which is the point that moves v0->v1).
int HitCheckCylinder(float r, float h, BSPNode* node, const float3& v0, const float3& v1,
                     float3* impact, const float3& n);

// A rigid motion: from position w0 with orientation q0 to w1, q1. The pose at
// t in [0,1] is Lerp(w0, w1, t), Slerp(q0, q1, t); a body vertex v is at
// position + orientation * v.
struct BodyMotion {
    float3 w0;
    Quaternion q0;
    float3 w1;
    Quaternion q1;
};

// The part of the motion during which the body reaches under the plane:
// 1 with that part in *part, and the entry normal and touching vertex
// (those given in when the body is already under at the start). Bodies must
// reach less than 5 units from their reference point.
int ClipMotionUnder(const Plane& plane, const Span<float3>& verts, const BodyMotion& motion,
                    const float3& nin, int vin, BodyMotion* part, float3* nout, int* vout);

// A body (vertices in its own frame) moving and turning against the tree:
// 1 and the pose of first contact in impact and orientation (each when not
// null); hitnormal and hitvertex describe the contact.
int HitCheckBody(const Span<float3>& verts, BSPNode* node, const BodyMotion& motion, float3* impact,
                 Quaternion* orientation, const float3& n, int vertex);
