// Picking and dragging: while the left button is held, a segment along the
// view axis picks a body, and a hidden "anchor" body, moved each frame to the
// grab distance along the view axis, drags it: grabmode 1 by a spring of
// stiffness 10 through the physics, 2 by carrying it rigidly (frozen), 3 by
// turning it about its origin so the grab point follows (frozen).
#pragma once

#include "core/math3d.h"
#include "core/zrstring.h"

class RigidBody;

extern String selbuf; // "Hit Body <name>" / "Hit Body NULL" after a pick, "unselecting" when up

extern RigidBody* anchor;       // created by the first DragUpdate
extern RigidBody* selectedbody; // null while nothing is held
extern float3 grabpoint;        // in the selected body's coordinates
extern float grabdistance;      // from the segment's start to the grab point

// The nearest body the segment start->end hits (tesselcsg first cuts loose
// what the view aims at).
RigidBody* PickBody(const float3& start, const float3& end);
// Once a frame before the player and the physics; mode 0 lets go.
void DragUpdate(int mode, const float3& start, const float3& end);

const float PICK_SPRING_K = 10.0f;
