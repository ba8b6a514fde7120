// Splitting solid leaves that have gathered many boundary polygons. A large
// solid leaf beside a carved wall borders every hole whose back lies in its
// side, and each carve nearby rebuilds all of its polygons; split in two
// halves by a plane across its cell, it holds the same solid with the same
// surface, and a carve rebuilds only the half it reaches.
#include "bsp/bsp.h"

#include "bsp/convex.h"
#include "geometry/brepface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

float3 Centre(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return f->vertex.num ? c / (float)f->vertex.num : c;
}

// The plane across the leaf's cell, square to an axis through the median
// of the polygons' centres, that cuts the fewest polygons and leaves at
// least a quarter of them on each side. False when no axis does.
bool ChoosePlane(const BSPNode* leaf, Plane* chosen) {
    const int n = leaf->brep.Num();
    std::vector<float3> centres(n);
    for (int i = 0; i < n; i++)
        centres[i] = Centre(leaf->brep[i]);
    int bestcuts = n + 1;
    for (int a = 0; a < 3; a++) {
        std::vector<float> along(n);
        for (int i = 0; i < n; i++)
            along[i] = centres[i][a];
        std::nth_element(along.begin(), along.begin() + n / 2, along.end());
        float3 normal;
        normal[a] = 1;
        const Plane plane(normal, -along[n / 2]);
        if (ConvexTest(leaf->cell, plane) != SPLIT) continue;
        int under = 0, over = 0, cuts = 0;
        for (int i = 0; i < n; i++) {
            const int side = BrepFaceTest(leaf->brep[i], plane.normal, plane.dist, PAPERWIDTH);
            under += side == UNDER;
            over += side == OVER;
            cuts += side == SPLIT;
        }
        if (std::min(under, over) < n / 4 || cuts >= bestcuts) continue;
        bestcuts = cuts;
        *chosen = plane;
    }
    return bestcuts <= n;
}

// The leaf becomes a node over two solid halves with their cells; its
// polygons are filed into them, cut where they cross. Each half that is
// still crowded is split again.
bool SplitLeaf(BSPNode* leaf, int depth) {
    Plane plane;
    if (depth >= BSP_SPLIT_MOST_LEVELS || !ChoosePlane(leaf, &plane)) return false;
    BSPNode* under = new BSPNode();
    BSPNode* over = new BSPNode();
    under->isleaf = over->isleaf = UNDER;
    under->cell = ConvexCrop(leaf->cell, plane);
    over->cell = ConvexCrop(leaf->cell, Plane(-plane.normal, -plane.dist));
    leaf->normal = plane.normal;
    leaf->dist = plane.dist;
    leaf->isleaf = 0;
    leaf->under = under;
    leaf->over = over;
    for (int i = 0; i < leaf->brep.Num(); i++)
        BSPFacePush(leaf, leaf->brep[i]);
    leaf->brep.SetNum(0);
    leaf->hitstale = leaf->drawstale = true;
    for (BSPNode* half : {under, over})
        if (half->brep.Num() > BSP_LEAF_MOST_POLYGONS) SplitLeaf(half, depth + 1);
    return true;
}

} // namespace

bool BSPSplitCrowdedLeaves(BSPNode* node, const float3& lo, const float3& hi) {
#if TESSEL_BSP
    // Its hit queries read a leaf's kind from its side: an over half would
    // read as empty.
    (void)node, (void)lo, (void)hi;
    return false;
#endif
    if (!node) return false;
    if (node->isleaf) {
        return node->isleaf == UNDER && node->cell && node->brep.Num() > BSP_LEAF_MOST_POLYGONS &&
               SplitLeaf(node, 0);
    }
    const int side = BoxPlaneSide(lo, hi, node->normal, node->dist, PAPERWIDTH);
    bool split = false;
    if (side & UNDER) split |= BSPSplitCrowdedLeaves(node->under, lo, hi);
    if (side & OVER) split |= BSPSplitCrowdedLeaves(node->over, lo, hi);
    // The way down to a split leaf is marked, as a merge marks its way.
    if (split) node->hitstale = node->drawstale = true;
    return split;
}
