// What of the level the view can see, for the tree pass: boxes of the
// polygons below each node of the drawn copy, and the view's frustum to
// test them against. A subtree whose box lies wholly outside the frustum
// puts no pixel on the screen and is left out; a polygon whose plane faces
// away from the eye is one the GL would cull anyway.
//
// The drawn copy (bsp/drawncopy.h) keeps the summaries of its subtrees and
// brings them up to date with itself, so a carve never leaves a box that
// misses a new polygon; SummariseSubtrees makes them for any tree at once.
#pragma once

#include "core/math3d.h"

#include <vector>

// An axis-aligned box, empty while lo exceeds hi on some axis.
struct VisBox {
    float3 lo = float3(1e30f, 1e30f, 1e30f), hi = float3(-1e30f, -1e30f, -1e30f);

    bool Empty() const { return lo.x > hi.x || lo.y > hi.y || lo.z > hi.z; }
    void Add(const float3& p);
    void Add(const VisBox& b);
};

// The planes bounding what a projection shows, each as dot(normal, p) + dist
// with the inside positive; normals are not unit length. In the space the
// matrices' input lives in (the world, for the camera's modelview).
struct VisFrustum {
    Plane planes[6];
};
// Bit i set: the box lies inside plane i, which its sub-boxes need not test.
const int VIS_ALL_PLANES = (1 << 6) - 1;

// The frustum of clip = projection * modelview, both laid out as OpenGL
// reads them (column-major, glGetFloatv).
VisFrustum FrustumOfMatrices(const float projection[16], const float modelview[16]);

// Whether the box can show: false when it is empty or wholly outside one of
// the planes still in planes (a bit mask over VisFrustum::planes); the
// planes it lies wholly inside are cleared from planes.
bool BoxMayShow(const VisFrustum& frustum, const VisBox& box, int* planes);

// Summary of a subtree of the drawn copy: the box of its polygons and the
// counts the tree pass reports for it (nodes, front polygons, solid leaves
// without polygons), so a subtree left out is still counted as seen.
struct VisSubtree {
    VisBox box;
    int nodes = 0, faces = 0, unfaced = 0;
};

// A node of the drawn copy as the summaries need it: its two children
// (indices, -1 for none), its own polygons and their box.
struct VisNodeInput {
    int under, over;
    bool unfaced; // a solid leaf without polygons
    int faces;
    VisBox own;
};
// The summary of every subtree below root, at its node's index in out
// (nodes not below root get empty summaries). Walks without recursion, so
// a tree of any depth is summarised.
void SummariseSubtrees(const std::vector<VisNodeInput>& nodes, int root,
                       std::vector<VisSubtree>* out);
