// The light the level and the bodies are drawn in, the same in both
// programs and for every way of drawing them: white sunlight from the point
// the shadows are cast from, a weaker fill from the other side and below
// (where the sun does not reach, so that neighbouring faces of a box differ
// by at least a tenth of their texture), and an ambient share that keeps
// every lit face above a quarter of its texture. Directions are unit vectors
// towards the lights; shares are of the texture's own colour, grey, so a
// material looks alike whichever way it faces, only brighter or darker.
#pragma once

#include "core/math3d.h"

#include <algorithm>

// The sun stands here; the shadows are cast from it (world/bodydraw.h).
const float3 SCENE_SUN_POSITION(100, 100, 200);
// (1, 1, 2) and (1, -2, -1), each divided by the square root of 6.
const float3 SCENE_SUN_DIRECTION(0.4082483f, 0.4082483f, 0.8164966f);
const float3 SCENE_FILL_DIRECTION(0.4082483f, -0.8164966f, -0.4082483f);
const float SCENE_AMBIENT = 0.45f;
const float SCENE_SUN = 0.5f;
const float SCENE_FILL = 0.25f;

// The share of its texture a surface with unit normal n shows, 0.45 to 1.
inline float SceneShade(const float3& n) {
    float s = SCENE_AMBIENT + SCENE_SUN * std::max(0.0f, dot(n, SCENE_SUN_DIRECTION)) +
              SCENE_FILL * std::max(0.0f, dot(n, SCENE_FILL_DIRECTION));
    return std::min(s, 1.0f);
}
