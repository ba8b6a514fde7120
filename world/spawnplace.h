// Where spawnbox puts a box: a free place, the box's whole extent clear of
// the level and of every body, at or near the place it was meant to go.
#pragma once

#include "core/math3d.h"

// How the place was found.
enum SpawnMove { SPAWN_AS_MEANT, SPAWN_MOVED_UP, SPAWN_MOVED_ASIDE, SPAWN_MOVED_UP_AND_ASIDE };

// A place for an axis-aligned box of the half-extents: first itself when
// free, else the nearest free one moved up, aside (across the view) or both,
// by at most SPAWN_SEARCH_REACH, reached from first without passing through
// the level. False when there is none; *moved tells the way and *distance
// how far.
bool FreeSpawnPlace(const float3& first, const float3& view, const float3& half, float3* place,
                    SpawnMove* moved, float* distance);

// Whether the box at centre c is clear of the level and of every colliding
// body's bounding box, by SPAWN_CLEARANCE.
bool SpawnPlaceFree(const float3& c, const float3& half);

const float SPAWN_SEARCH_STEP = 0.05f;
const float SPAWN_SEARCH_REACH = 3.0f;
