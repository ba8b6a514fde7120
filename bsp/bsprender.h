// Drawing the level each frame, and the boundary polygons of debris.
//
// The level is drawn as loaded (textured shell and brushes, from the display
// list when there is one) or, in tesselcsg with bsprender set, straight from
// the BSP tree: the solid leaves' boundary polygons back to front, each
// coloured by the scene light for its normal (bsp/scenelight.h; lighting
// off), with optional transparency and an exploded view. Only the tree shows
// the level as carved.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"
#include "bsp/scenelight.h"

class BrepFace;
class BSPNode;

#if TESSEL_CSG
extern int bsprender;               // non-zero: draw the level from the tree
extern int bsprendersolid;          // registered; nothing reads it
extern float bsprenderalpha;        // opacity; below 1 the back sides are drawn too
extern float bsprendercellseparate; // registered; nothing reads it
extern float bsprenderfaceseparate; // shrinks each polygon towards its centroid
extern int cellrender;              // with bsprender 0: walk the tree, draw nothing
// Non-zero (the default): the tree pass leaves out the subtrees outside the
// view and, opaque, the polygons facing away from the eye, and draws the
// polygons grouped by texture; 0 draws every polygon in the tree's order.
// The pixels are the same either way.
extern int bspcull;
// Brings the tree's drawn copy and its subtree boxes up to date, as the
// first draw after a change of the level's tree does, without drawing (for
// timing a frame's drawing data where there is no window). Nothing without
// bsprender or a level.
void UpdateLevelDrawData();
// Figures of the last draw from the tree.
// Subtrees left out as outside the view (bsp/bspvis.h) count as visited.
extern int countbspnodes;   // nodes visited
extern int countbrepfaces;  // polygons drawn or left out (front sides)
extern int countunfaced;    // solid leaves without any polygon
extern int countdrawnfaces; // polygons handed to the GL (front sides)

// The colour of a tree-drawn polygon with unit normal n: the scene light's
// grey SceneShade(n) for front sides (k 0.5), weakened in proportion for the
// back sides (k 0.3: 0.6 of it).
float3 BSPPolygonColour(const float3& n, float k);
#endif

// Places the scene light (bsp/scenelight.h) as GL lights 0 and 1 and the
// light model's ambient, with a white material, so that lit drawing shows
// SceneShade of each polygon's normal times its texture. Call with the
// camera's modelview loaded: the lights stay fixed in the world.
void SetSceneLights();

// Draws the current level once, through the modelview the camera set up;
// eye is the camera position, which orders the tree drawing back to front.
// Draws nothing when no level is loaded. Hands the GL state back as it
// found it.
void DrawLevel(const float3& eye);

// Draws polygons (body space of the current modelview) with their
// materials' textures, normals and texture coordinates, with lighting on;
// the colour is left as it is. The caller enables texturing.
void DrawPolygonList(const List<BrepFace*>& polygons);
