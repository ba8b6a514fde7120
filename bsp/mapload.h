// Brush maps as levels: MapLoad reads a ".map" file (bsp/mapfile.h), keeps
// the brushes that are solid, turns them into polygons with their texture
// mapping (bsp/mapbrush.h) and builds the level through the recipe every
// reader shares (bsp/levelbuild.h).
//
// Solid: worldspawn's brushes and those of func_group, func_detail* (but
// func_detail_illusionary), func_wall, func_plat, func_button, func_train.
// Left out and counted: doors (func_door*), trigger_* and func_illusionary
// brushes, other brush entities, brushes whose every face is a tool texture
// (clip, trigger, skip, hint, origin, nodraw), liquids (a face texture
// starting with '*' or '!', or Quake 2 water, slime or lava contents). Faces
// textured skip, hint, nodraw, trigger, clip or origin are never drawn.
//
// Units: map units times SCALE; the default, MAP_DEFAULT_SCALE, makes the
// maps' player (32 wide, 56 high) as wide as ours (radius 0.5, height 1.5
// fits in 48 of its units), and MapLoad sets "playerstep" to the maps'
// highest stair (18 units) scaled, with a little to spare.
//
// The player starts at info_player_start's origin, facing its "angle" (or
// the yaw of "angles"), dropped onto the floor; without one, at the first
// point entity; without any, at the map's centre.
#pragma once

const float MAP_DEFAULT_SCALE = 1.0f / 32.0f;
// The maps' highest stair step, in map units, that the player climbs.
const float MAP_STEP_UNITS = 18.9f;

// Replaces the current level by the map's (bodies, player and camera stay;
// the player start is recorded in area.start), building everything that the
// first frame and the first carve need; callable without a world or a
// window. scale <= 0 means MAP_DEFAULT_SCALE. Answers
//   "OK: N brushes (K skipped), P polygons, T textures (M missing), not
//   solid: ..., no leak" (or "leak: the player start reaches the outside
//   near (x y z)"), then the skipped brushes and faces with their lines;
// or names the file, line and fault, and the level loaded stays. A map
// whose worldspawn names texture collections ("wad") has
//   "W wad files (X missing[, Y refused])[, palette missing], "
// before "not solid".
const char* MapLoad(const char* filename, float scale);
