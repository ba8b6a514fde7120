// Sharing seams between the boundary polygons of a tree.
//
// Polygons that meet along a seam are often cut differently on its two
// sides, so a corner of one lies in the middle of an edge of the other (a
// T-junction). Drawn, such seams leave single pixels open. Welding gives
// every polygon, on its edges, the corners of the other polygons that lie
// there (within BSP_WELD_TOLERANCE of the edge and of the polygon's plane),
// so that both sides of each seam have the same corners. Before that,
// corners closer than the tolerance become one. The polygons keep their
// plane and surface and, but for those hairs, their shape.
#pragma once

class BSPNode;

const float BSP_WELD_TOLERANCE = 2.0e-4f;

// Welds the seams of every boundary polygon below root; the number of
// corners added.
int BSPWeldSeams(BSPNode* root);
