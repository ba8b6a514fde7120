// Segment queries against the level's tree, which the player, the camera,
// picking and seepoint ask many times a frame. They walk a copy of the tree
// laid out for the walk. Used by HitCheck (bsp/bsphit.h).
#pragma once

#include "bsp/bsp.h"
#include "core/math3d.h"

// The segment's first entry into solid, as HitCheck answers for any tree.
// root must be a node, not a leaf.
int LevelHitCheck(BSPNode* root, const float3& v0, const float3& v1, float3* impact);

// tesselcsg trusts each leaf's kind: CSG merges leave empty leaves on under
// sides and solid ones on over sides. tesselbsp's trees are only compiled or
// read, where the side decides, and a missing child is a leaf of its side.
inline bool HitIsLeaf(const BSPNode* node) {
    return !node || node->isleaf;
}

inline int HitLeafKind(const BSPNode* node, int side) {
#if TESSEL_BSP
    (void)node;
    return side;
#else
    (void)side;
    return node ? node->isleaf : OVER;
#endif
}

// The segment o + t d, t in [t0, t1], against the plane whose value along
// it is a + b t: the parameter where it crosses, kept in [t0, t1] (a segment
// running along the plane may have its ends on different sides by rounding
// while the line's parameter is 0/0 or far outside).
inline float SegmentParameter(float a, float b, float t0, float t1) {
    float t = -a / b;
    if (!(t >= t0)) t = t0; // NaN too
    if (t > t1) t = t1;
    return t;
}
