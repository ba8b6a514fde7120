#include "bsp/bspvis.h"

#include <algorithm>
#include <cmath>

void VisBox::Add(const float3& p) {
    lo = float3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = float3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

void VisBox::Add(const VisBox& b) {
    if (b.Empty()) return;
    Add(b.lo);
    Add(b.hi);
}

// Gribb and Hartmann: a point is in view where -w <= x, y, z <= w in clip
// space, and each of those six is a plane in the input space, made of rows
// of the clip matrix (row 3 plus or minus row 0, 1 or 2).
VisFrustum FrustumOfMatrices(const float projection[16], const float modelview[16]) {
    float clip[4][4]; // [row][column]
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0;
            for (int k = 0; k < 4; k++)
                sum += projection[k * 4 + r] * modelview[c * 4 + k];
            clip[r][c] = sum;
        }
    VisFrustum f;
    for (int i = 0; i < 6; i++) {
        const int row = i / 2;
        const float sign = i % 2 ? -1.0f : 1.0f;
        f.planes[i] =
            Plane(float3(clip[3][0] + sign * clip[row][0], clip[3][1] + sign * clip[row][1],
                         clip[3][2] + sign * clip[row][2]),
                  clip[3][3] + sign * clip[row][3]);
    }
    return f;
}

bool BoxMayShow(const VisFrustum& frustum, const VisBox& box, int* planes) {
    if (box.Empty()) return false;
    for (int i = 0; i < 6; i++) {
        if (!(*planes & (1 << i))) continue;
        const Plane& p = frustum.planes[i];
        // The box's corners farthest along the normal and against it.
        float3 far, near;
        for (int a = 0; a < 3; a++) {
            far[a] = p.normal[a] >= 0 ? box.hi[a] : box.lo[a];
            near[a] = p.normal[a] >= 0 ? box.lo[a] : box.hi[a];
        }
        // Rounding in the matrices must not drop what the GL would still
        // draw at the frustum's edge: a box counts as outside only beyond
        // a small share of the terms' size.
        const float3 n(std::fabs(p.normal.x), std::fabs(p.normal.y), std::fabs(p.normal.z));
        const float3 a(std::max(std::fabs(box.lo.x), std::fabs(box.hi.x)),
                       std::max(std::fabs(box.lo.y), std::fabs(box.hi.y)),
                       std::max(std::fabs(box.lo.z), std::fabs(box.hi.z)));
        const float slack = 1e-4f * (dot(n, a) + std::fabs(p.dist));
        if (dot(p.normal, far) + p.dist < -slack) return false;
        if (dot(p.normal, near) + p.dist > slack) *planes &= ~(1 << i);
    }
    return true;
}

void SummariseSubtrees(const std::vector<VisNodeInput>& nodes, int root,
                       std::vector<VisSubtree>* out) {
    out->assign(nodes.size(), VisSubtree());
    if (root < 0) return;
    // Parents before children; summed in the reverse order.
    std::vector<int> order;
    order.reserve(nodes.size());
    order.push_back(root);
    for (size_t i = 0; i < order.size(); i++) {
        const VisNodeInput& n = nodes[order[i]];
        if (n.under >= 0) order.push_back(n.under);
        if (n.over >= 0) order.push_back(n.over);
    }
    for (size_t i = order.size(); i-- > 0;) {
        const VisNodeInput& n = nodes[order[i]];
        VisSubtree& s = (*out)[order[i]];
        s.box = n.own;
        s.nodes = 1;
        s.faces = n.faces;
        s.unfaced = n.unfaced;
        for (int child : {n.under, n.over}) {
            if (child < 0) continue;
            const VisSubtree& c = (*out)[child];
            s.box.Add(c.box);
            s.nodes += c.nodes;
            s.faces += c.faces;
            s.unfaced += c.unfaced;
        }
    }
}
