// Drawing the physics each frame: the bodies, their springs, and stencil
// shadow volumes of the bodies from one point light, with a blob shadow
// under the player. Shadows switch themselves off when frames get slow.
#pragma once

#include "bsp/scenelight.h"
#include "core/math3d.h"
#include "core/zrlist.h"

class Polyhedron;
class RigidBody;

// The shadows' light, a point in world space (the scene's sun), and how far
// volumes reach.
const float3 SHADOW_LIGHT = SCENE_SUN_POSITION;
const float SHADOW_LENGTH = 5.0f;
// A frame longer than this counts as slow; a frame shorter than
// SHADOW_FAST_FRAME forgets the slow ones; the guard switches `shadow` off
// after more than SHADOW_SLOW_LIMIT slow frames without a fast one between.
const float SHADOW_SLOW_FRAME = 0.1f;
const float SHADOW_FAST_FRAME = 0.05f;
enum { SHADOW_SLOW_LIMIT = 4 };

extern int shadowslowframes; // the guard's count of slow frames

// The guard, once a frame with the frame's dt: whether shadows are drawn
// this frame. Clears `shadow` when frames stay slow.
bool ShadowGuard(float dt);

// Once a frame after the level: shadows (when the guard allows), then every
// body with `render` set at its pose, then the springs as red lines.
// blob, when it has a shape, is the player: its hull lowered by 1.4 marks
// the floor under it in the shadows. Nothing happens without a GL context.
void PhysicsDraw(const RigidBody* blob);

// Darkens by half every pixel inside a shadow volume of the bodies (and of
// the blob), counted in the stencil buffer. Skipped without stencil bits.
// Hands every GL state it changes back.
void DrawShadows(const RigidBody* blob);

// The volume swept by a convex polyhedron's silhouette seen from the light
// point L (body space), extruded by length away from L: near cap through the
// body origin (which must lie inside the body), sides, far cap.
void ShadowVolume(const Polyhedron* shape, const float3& L, float length);
// The silhouette loop and its extrusion as ShadowVolume draws them; false
// when there is no silhouette (L inside the body or an empty shape).
bool ShadowVolumeLoops(const Polyhedron* shape, const float3& L, float length, List<float3>& near,
                       List<float3>& far);
