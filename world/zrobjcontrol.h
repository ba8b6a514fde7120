// The player: the object "player" that the user walks through the level. It
// is not integrated by the physics: PlayerMove turns the move inputs into a
// velocity before the physics step, and PlayerCollide, after it, sweeps an
// upright cylinder (radius 0.5, height 1.5, reference point at the centre of
// its bottom disc) from the old position to the new one through the level,
// sliding along what it meets (tesselcsg also steps up ledges up to
// playerstep high, 0.4 unless the level asks for another). A level that
// gives a player start (area.start) puts the player there when it loads.
// The body's third state field holds its velocity, not a momentum.
#pragma once

#include "core/math3d.h"

class Object;

extern float3 accelleration;
extern float3 gravity; // world gravity; the player uses its z
extern float maximumspeed;
extern float jumpspeed;
extern float dampingground;
extern float dampingair;
// Move inputs: one-frame requests, cleared by PlayerMove.
extern float moveforward, movebackward, moveleft, moveright, movejump;
extern float moveturn; // degrees this frame, positive turns left
extern float movetilt; // head pitch, degrees this frame
// Turn input of the keys in degrees per second, positive turns left; it adds
// turnspeed * DeltaT to this frame's moveturn.
extern float turnspeed;
extern int mlook; // 1: the mouse adds to moveturn and movetilt
extern float mouse_sensitivity;

// The player object, null until the first PlayerMove.
extern Object* player;

// Loads "playerhull" and makes the player; a missing file leaves the hull
// empty (the player still moves and collides, its collision being the
// cylinder).
void PlayerCreate();
void PlayerMove();    // before the physics step; the first call creates the player
void PlayerCollide(); // right after the physics step

enum { PLAYER_SWEEPS = 5 };
const float3 PLAYER_START(0, 1, 2.5f);
const float PLAYER_RADIUS = 0.5f;
const float PLAYER_HEIGHT = 1.5f;
// The highest ledge the player steps onto (tesselcsg) is the console
// variable playerstep (bsp/area.h): 0.4, or what a level asks.
// Ground this far below the player still counts as ground contact.
const float PLAYER_GROUND_PROBE = 0.01f;
// A player caught in solid is moved to the nearest free place at most this
// far away.
const float PLAYER_UNSTICK_REACH = 2.0f;
