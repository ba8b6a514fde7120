// The one recipe from polygons to a playable level, shared by every level
// reader (area files, brush maps, saved trees): compile the shell and each
// brush, give them cells, union the brushes into the shell's tree, fill the
// outside, derive the boundary polygons with their materials, load the
// textures, save the compiled tree as "deletme.bsp" and, in tesselbsp,
// bevel it.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

#include <string>
#include <vector>

class Area;
class BrepFace;
class BSPNode;

struct LevelParts {
    // The shell: polygons facing into the level's empty inside; outside it
    // is solid. Also the first source of surfaces.
    List<BrepFace*>* shell = nullptr;
    // Solid brushes, each the polygons of one convex solid (normals out).
    std::vector<List<BrepFace*>*> brushes;
    // A stored tree stands for the shell and the brushes (taken; the area's
    // bsp when the reader put it there). fulltree: it has its leaf kinds and
    // polygons and is used as it is.
    BSPNode* stored = nullptr;
    bool fulltree = false;
    // Outside filling: empty cells that none of these points reaches become
    // solid. Without points nothing is filled. A reached cell reaching out
    // of [sealLo, sealHi] is a leak.
    std::vector<float3> seeds;
    float3 sealLo, sealHi;
    // A material whose image is missing is drawn as a checker in a colour
    // made from its name (a plain sky colour for names starting with
    // "sky"), so that brush maps' faces stay told apart; area levels keep
    // such faces untextured.
    bool standins = false;
    // The level file's folder ("" or ending in '/'): its "textures/" is
    // looked in before the usual places, so a saved level finds the
    // pictures written beside it wherever the program runs.
    std::string folder;
};

struct LevelReport {
    int filledcells = 0; // empty cells made solid by the outside filling
    int seedsused = 0;   // seeds that lay in empty space
    bool leak = false;
    int leakseed = -1; // the seed whose reach got out
    float3 leakpoint;  // a wall crossing near where it got out
    int nodes = 0;
    int polygons = 0;
};

// The level box of the cells: the shell's bounds grown by a margin,
// rounded to whole units.
void LevelBox(const List<float3>& shellcorners, float3* lo, float3* hi);
// The box the level's cells fill, for a level box: in tesselbsp the level
// box itself, in tesselcsg a cube around it, so that carves reach past the
// walls (and trees of different shapes share cells for merging).
void LevelCellBounds(const float3& lo, const float3& hi, float3* cellLo, float3* cellHi);

// Builds level.bsp from the parts inside [lo, hi] (the level box) and loads
// the materials' textures.
void BuildLevel(Area& level, LevelParts& parts, const float3& lo, const float3& hi,
                LevelReport* report);

// Fills the outside of a tree with cells (the step of BuildLevel, for those
// that have a tree already): see LevelParts::seeds.
void FillOutside(BSPNode* root, const LevelParts& parts, LevelReport* report);
