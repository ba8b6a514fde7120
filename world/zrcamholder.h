// The camera holder: the object "camholder" that places the camera at the
// eye of the object it follows (the player by default), looking where that
// object faces with its head tilt, pulled back by camdist and kept out of the
// level's solid by a sphere sweep. Its settings are its properties (target,
// camdist, radius, initcamfollow). tesselcsg also finds seepoint, the point
// of the level on the view axis, where carving aims.
#pragma once

class Object;

extern Object* camholder;

// At start-up, once the program's camera exists.
void CamHolderCreate();
// Once a frame, after PlayerCollide and before the view is set up.
void CamHolderUpdate();
// The spawnbox command: "[name [hx [hy [hz]]]]" -> "Spawned box ...".
const char* SpawnBox(const char* argument);

const float CAMHOLDER_MAXDIST = 15.0f;
// spawnbox puts a box this far ahead of the camera, or, when the level is
// nearer, this far clear of the surface the view meets.
const float SPAWN_DISTANCE = 2.0f;
const float SPAWN_CLEARANCE = 0.01f;
// Below this cosine between the view and a surface's normal the box is moved
// out along the normal rather than back along the view.
const float SPAWN_STEEP = 0.2f;
