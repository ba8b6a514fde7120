// The ten cutter shapes and the boolop command, which carves a hole shaped
// like one of them into the level where the camera looks (tesselcsg only).
#pragma once

#if TESSEL_CSG

#include "core/math3d.h"

class BSPNode;

enum { CUTTER_SHAPES = 10 };

// The point carving aims at: set every frame by the camera holder from the
// view axis; its console name belongs to the camera holder.
extern float3 seepoint;
// Random cutting planes per shape, read when the shapes are made.
extern int boolnumrandplanes;

// Makes the ten shapes (start-up, before any level exists). Each is a hole
// tree: empty inside a small random convex shape about the origin, solid
// around it out to a cube of half-size 30.51, its walls of material 2.
void MakeCutterShapes();
// The shape in slot i, or null before the shapes are made.
const BSPNode* CutterShape(int i);
// The slot the last boolop used (0 before the first).
int CutterSlot();

// Called after every carve with the box the hole lies in; the world installs
// it to wake the bodies there. Null: nobody is told.
extern void (*carvedhook)(const float3& lo, const float3& hi);

// Why p is no place to carve: "seepoint x y z lies outside the level's cube
// (...)", naming the cube. Null when it is inside or no level is
// loaded. seepoint takes no such point from the console.
const char* RefuseCarvePoint(const float3& p);

// Carves the next shape, scaled by size, at seepoint. Answers "OK", "bad
// size for bool-op" (not above 0, above 1000, or not finite), "no level
// loaded", or "boolop: seepoint ... lies outside the level's cube ...".
const char* BoolOp(const char* text);

#endif
