// Bevel planes of the technical-test program: every solid cell gets the
// axis-aligned planes that touch it where none of its own faces looks that
// way, so that swept shapes stop at the cell's extent instead of sliding
// past sharp edges and corners.
#include "bsp/bsp.h"

#if TESSEL_BSP

#include "bsp/area.h"
#include "bsp/convex.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"

int bevelbsptree = 1;

namespace {

// Turns one solid leaf into a chain of bevel nodes, each over child an empty
// leaf, ending in a solid leaf. The cell stays on the first node; the
// boundary polygons move to the solid leaf at the end.
void BevelLeaf(BSPNode* leaf) {
    const Convex* cell = leaf->cell;
    if (!cell || cell->vertices.num == 0) return;
    static const float3 directions[6] = {float3(1, 0, 0),  float3(-1, 0, 0), float3(0, 1, 0),
                                         float3(0, -1, 0), float3(0, 0, 1),  float3(0, 0, -1)};
    bool enabled[6];
    for (int k = 0; k < 6; k++) {
        enabled[k] = true;
        for (int i = 0; i < cell->Planes().num; i++)
            if (dot(cell->Planes()[i].normal, directions[k]) > 0.99f) enabled[k] = false;
    }
    BSPNode* node = nullptr;
    for (int k = 0; k < 6; k++) {
        if (!enabled[k]) continue;
        const float3& d = directions[k];
        const float3& v = cell->vertices[SupportIndex(cell->vertices, d)];
        const float dist = -dot(d, v);
        if (!node) {
            node = leaf;
            node->isleaf = 0;
            node->normal = d;
            node->dist = dist;
        } else {
            node->under = new BSPNode(d, dist);
            node = node->under;
        }
        node->over = new BSPNode();
        node->over->isleaf = OVER;
    }
    if (!node) return; // faces in all six directions already
    BSPNode* solid = new BSPNode();
    solid->isleaf = UNDER;
    for (int i = 0; i < leaf->brep.Num(); i++)
        solid->brep.Add(leaf->brep[i]);
    leaf->brep.SetNum(0);
    node->under = solid;
}

void BevelItNow() {
    BSPBevel(area.bsp);
}

ConsoleFunc cf_bevelbsptree("bevelbsptree", &bevelbsptree);
ConsoleFunc cf_bevelitnow("bevelitnow", &BevelItNow);

} // namespace

void BSPBevel(BSPNode* node) {
    if (!node) return;
    if (node->isleaf == UNDER) {
        BevelLeaf(node); // turns the leaf into a node in place
        BSPTreeChanged();
        return;
    }
    if (node->isleaf) return;
    BSPBevel(node->under);
    BSPBevel(node->over);
}

#endif
