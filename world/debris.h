// Debris (tesselcsg): after carving, a piece of level that hangs together
// with the rest by fewer than solidsearchlimit solid cells is cut out of the
// tree; every one of its cells becomes a falling rigid body carrying the
// cell's boundary polygons, textures kept where they were in the world.
#pragma once

#if TESSEL_CSG

#include "core/math3d.h"
#include "core/zrlist.h"

class BSPNode;

extern int solidsearchlimit;  // a search reaching this many cells counts as attached
extern int countnodescleaned; // nodes merged by the last successful isolation

// The isolation command: aims along the camera's view axis; answers
// "nothing hit", "too many solid cells - perhaps still attached" (also when
// the piece reaches the cube around the level: the level's outer solid) or
// "OK". Bodies near the released cells are woken.
const char* Isolation(const char* ignored);

// Collects the solid leaves of root connected to start through shared faces,
// into found (a leaf reached twice before its turn is in it twice). Stops
// expanding once found holds solidsearchlimit entries.
void SolidSearch(BSPNode* root, BSPNode* start, List<BSPNode*>& found);

// Wakes (rest 0) every simulated body whose bounding sphere, widened by
// WAKE_MARGIN, reaches the box lo..hi: the level changed there.
void WakeBodiesNear(const float3& lo, const float3& hi);
const float WAKE_MARGIN = 0.1f;
// Cell corners this close to the cube around the level lie on it.
const float OUTER_CUBE_TOLERANCE = 0.01f;

// Post-order: an internal node whose two children are empty leaves becomes
// an empty leaf (keeping its cell). Returns the number of nodes so merged.
int CleanTree(BSPNode* node);

#endif
