// Reading brush maps: the ".map" text that level editors write, into plain
// structs. Nothing here knows about trees, materials or the current level:
// bsp/mapload.h turns what is read into a level.
//
// The format: "//" comments to the end of the line; entities
// { "key" "value" ... brushes }; a brush { face lines }; a face line is
//   ( x y z ) ( x y z ) ( x y z ) TEXTURE projection [contents flags value]
// where the points' order gives the plane (its normal, along
// (p0 - p1) x (p2 - p1), points out of the brush) and the projection is
// either the standard "xoff yoff rotation xscale yscale" or Valve 220's
// "[ ux uy uz uoffset ] [ vx vy vz voffset ] rotation xscale yscale"; three
// integers after it (Quake 2) are kept. A face line is one line of text.
// Quake 3 "brushDef" and "patchDef2" blocks are skipped and counted.
//
// Refused, with "<file> line <n>: <fault>": a file that is not text (a NUL
// or another control byte), unbalanced braces, a face line that does not
// parse, a face without a texture name, a number that is not finite or
// beyond MAP_MAX_COORDINATE, a brush with more than MAP_MAX_BRUSH_FACES faces.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum {
    MAP_MAX_BRUSH_FACES = 4096,
    MAP_TEXTURE_NAME_SIZE = 64, // texture names hold at most 63 characters
};
// Largest magnitude of any number in a map.
const double MAP_MAX_COORDINATE = 1.0e6;

struct MapFace {
    double p[3][3];                                    // the three points, map units
    char texture[MAP_TEXTURE_NAME_SIZE];               // as written
    bool valve = false;                                // Valve 220 projection (axes given)
    double uaxis[3] = {0, 0, 0}, vaxis[3] = {0, 0, 0}; // Valve 220 only
    double xoff = 0, yoff = 0;                         // texels
    double rotation = 0;                               // degrees; standard projection only
    double xscale = 1, yscale = 1;                     // as written (0 counts as 1 later)
    bool quake2 = false;                               // contents, flags, value were given
    int contents = 0, flags = 0, value = 0;
    int line = 0;
};

struct MapBrush {
    std::vector<MapFace> faces;
    int line = 0; // of its opening brace
};

struct MapEntity {
    std::vector<std::pair<std::string, std::string>> keys; // in file order
    std::vector<MapBrush> brushes;
    int line = 0;
    // The value of key (compared exactly, as the editors write keys), or null.
    const char* Value(const char* key) const;
};

struct MapFile {
    std::vector<MapEntity> entities; // worldspawn first, as written
    int skippedblocks = 0;           // brushDef and patchDef2 blocks
};

// Reads the file into out (cleared first). "OK", "File Not Found", "<file> is
// not a regular file", or the first fault as above, with out left empty.
const char* ReadMapFile(const char* filename, MapFile& out);
// The same for text in memory; name is what messages call it.
const char* ParseMapText(const char* name, const char* text, size_t length, MapFile& out);
