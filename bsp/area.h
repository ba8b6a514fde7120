// The current level (area): its shell, brushes, materials and BSP tree, and
// the reader of area files.
//
// An area file is line-oriented text. At the top level only lines starting
// with "shell", "brush", "multimaterial" or "area_bsp" mean something (words
// compared without regard to case); all other lines are skipped. A shell or
// brush block runs to "endnode" and holds the lists "verts" (x y z),
// "tverts" (u v w) and "faces" (a b c s ta tb tc m: a triangle's vertices
// counter-clockwise seen from outside, an unused integer, its texture
// vertices and its 1-based material, 0 for none). A list keyword followed by
// a count n takes exactly n element lines; without a count the elements run
// to a line starting with "endlist". "multimaterial" lists one material name
// a line. "area_bsp" starts a stored tree (bsp/bspfile.h).
//
// Bad data is refused as a whole: the answer names the file, the line and
// what is wrong, and the level that was loaded stays loaded, as after a file
// that cannot be opened (losing a carved level to a typo would lose work). Refused: a file without
// a shell, a shell without vertices, a list element without its numbers, a count below zero,
// numbers that are not finite or lie beyond LEVEL_MAX_COORDINATE, a face whose vertex,
// texture-vertex or material index is out of range for the lists read (the
// materials may come after the face in the file), a face repeating a vertex
// and a bad stored tree.
//
// "area_tree" starts a tree saved with its leaf kinds and boundary polygons
// (bsp/areasave.h), which is loaded as it is.
//
// "playerstart x y z heading" (heading in degrees) is where the player
// starts, "playerstep h" the highest ledge it steps onto; both are written
// for levels made from brush maps, and older programs skip them.
#pragma once

#include "core/math3d.h"
#include "core/zrlist.h"

#include <vector>

class BSPNode;
class LevelReader;
class Polyhedron;

enum { MATERIAL_NAME_SIZE = 64 }; // names hold at most 63 characters

struct Material {
    char name[MATERIAL_NAME_SIZE] = "";
    unsigned int texture = 0; // GL texture name; 0 when the image was not loaded
};

// Where the player starts in a level that says so: the bottom of the
// player's cylinder, and its heading in degrees (0 faces +y, positive turns
// left). The world moves the player there after each load that sets it.
struct LevelStart {
    bool set = false;
    float3 position;
    float heading = 0;
};

// The area owns its shell, brushes and tree, and the polygons in the
// brepfaces of its shell and brushes (one a face, the compiler's input and
// the sources of the boundary polygons' materials).
class Area {
  public:
    Polyhedron* shell = nullptr;  // null when no area is loaded
    BSPNode* bsp = nullptr;       // level tree with cells and boundary polygons
    unsigned int displaylist = 0; // 0 until a display list is compiled
    List<Polyhedron*> brushes;    // in file order
    List<Material> materials;     // face material m >= 1 is materials[m-1]
    LevelStart start;
    float playerstep = 0.4f; // the level's step height ("playerstep" line)

    // Deletes the tree, shell and brushes (with their polygons), empties the
    // lists and forgets the display list (neither it nor the textures are
    // released).
    void Clear();
    ~Area() { Clear(); }
};

extern Area area;

// Counts successful level loads, so the world can tell a new level.
extern unsigned int arealoads;
// The console variable "playerstep": the highest ledge the player steps
// onto. Every level load sets it, to 0.4 or to what the level asks.
extern float playerstep;
// The level loaded last (AreaLoad or MapLoad), for reloadlevel: its file
// and, for a map, its scale.
struct LastLevel {
    bool map = false;
    char file[1024] = "";
    float scale = 0;
};
extern LastLevel lastlevel;

// Reads an area file into out (which must be empty): shell, brushes,
// materials (names only, no textures) and a stored tree without cells.
// Answers "OK"; "File Not Found" when the file cannot be opened; or a text
// naming file, line and fault, with out left empty. A tree saved with its
// leaf kinds and polygons ("area_tree", bsp/areasave.h) sets *fulltree.
const char* ReadAreaFile(const char* filename, Area& out, bool* fulltree = nullptr);

// The AreaLoad command: replaces the current area by the file's level,
// loads its textures and builds (or takes the stored) tree with cells and
// boundary polygons; a compiled tree is also saved as "deletme.bsp". On any
// failure the loaded level stays as it was.
const char* AreaLoad(const char* filename);
// What AreaLoad calls first to give the display list and the textures back
// to GL: installed by the level drawing (bsp/areadraw.cpp) when the program
// starts. Where none is linked nothing was drawn, so nothing is given back.
void SetAreaGraphicsRelease(void (*release)());
// Gives the graphics back and moves a built level into the global area,
// whose old level is deleted; counts the load.
void ReplaceArea(Area& built);
// The box the level's cells fill (a cube around the level in tesselcsg, the
// level box in tesselbsp): nothing of the level lies outside it. False
// when no level is loaded.
bool LevelCube(float3* lo, float3* hi);

// A texture coordinate's gradient over a triangle p0 p1 p2 whose corners
// have the values s0 s1 s2: g with dot(g, p1 - p0) = s1 - s0 and
// dot(g, p2 - p0) = s2 - s0, lying in the triangle's plane; (0,0,1) when the
// value does not change over the triangle.
float3 Gradient(const float3& p0, const float3& p1, const float3& p2, float s0, float s1, float s2);

// ------------------------------------------------------- polyhedron blocks
// The block of verts, tverts and faces up to "endnode" that shells and
// brushes are written in; object meshes and the player's hull use it too.

struct PolyBlockFace {
    int a, b, c, s, ta, tb, tc, m; // corners, smoothing group, texture corners, material
    int line;                      // where the face was read
};

struct PolyBlock {
    bool isshell = false;
    int line = 0; // line of the keyword
    std::vector<float3> verts;
    std::vector<float3> tverts;
    std::vector<PolyBlockFace> faces;
};

// Reads the lines after a block's keyword up to "endnode"; false with the
// error recorded in r.
bool ReadPolyBlock(LevelReader& r, PolyBlock& block);
// Checks every face's vertex and texture-vertex index against the block's
// lists, and refuses negative materials and faces without area; kind names
// the block in the answer ("the shell").
bool CheckPolyBlock(LevelReader& r, const PolyBlock& block, const char* kind);
// The polyhedron of a checked block; with brepfaces, also the compiler's
// polygon of every face with its texture mapping.
Polyhedron* MakeBlockPolyhedron(const PolyBlock& block, bool brepfaces);
