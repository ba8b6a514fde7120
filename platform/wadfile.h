// Texture collections as the brush editors use them: WAD2 and WAD3 files.
//
// Layout (integers little-endian, 32-bit unless said):
//   header     "WAD2" or "WAD3", entry count, directory offset
//   directory  32 bytes an entry: offset, size on disk, size in memory,
//              type (1 byte), compression (1 byte, 0 = none), 2 bytes of
//              padding, a 16-byte name padded with zeros
//   texture    type 0x44 (WAD2) or 0x43 (WAD3): a 16-byte name, width,
//              height and four offsets from the entry's start to the mip
//              levels (full size, 1/2, 1/4, 1/8), each a row-major block of
//              8-bit palette indices, top row first. In WAD3 a 2-byte colour
//              count (256) and 256 RGB triples follow the last level.
//   palette    WAD2 only: an entry named "palette" (type 0x40) of 768 bytes,
//              the game's colours; else the game's "palette.lmp" file.
//
// Every offset and size is checked against the file before it is read. A
// file whose directory lies past its end, whose entries overlap or that has
// more than WAD_MAX_ENTRIES entries is refused as a whole; a texture whose
// sides are not multiples of 16 up to WAD_MAX_SIDE, or whose levels or
// palette do not fit its entry, is refused alone, with the file and its name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum {
    WAD_MAX_ENTRIES = 65536,
    WAD_MAX_SIDE = 4096,
    WAD_NAME_SIZE = 16,         // stored name bytes, zero padded
    WAD_PALETTE_BYTES = 768,    // 256 RGB triples
    WAD_TRANSPARENT_INDEX = 255 // in textures named "{...": see-through texels
};

// Largest file read: the directory and texture checks make any size safe,
// this only bounds the memory a hostile file can claim.
const long long WAD_MAX_FILE_BYTES = 512ll << 20;

struct WadTexture {
    char name[WAD_NAME_SIZE + 1] = ""; // as stored, zero-terminated
    int width = 0, height = 0;
    std::vector<unsigned char> indices; // width * height, top row first
    std::vector<unsigned char> palette; // WAD3: its own 768 bytes; WAD2: empty
};

struct WadContents {
    int version = 0; // 2 or 3
    std::vector<WadTexture> textures;
    std::vector<unsigned char> palette; // a WAD2 "palette" entry, else empty
    std::vector<std::string> refused;   // "<file>: texture <name>: <fault>", one a texture
};

// Reads a whole file held in memory. False, with *message naming the file
// and the fault, when the file is refused; out is then empty.
bool ParseWad(const unsigned char* data, size_t length, const char* file, WadContents* out,
              std::string* message);
// Reads a regular file (nothing else is opened) and parses it.
bool ReadWadFile(const char* path, WadContents* out, std::string* message);
// Reads a 768-byte palette file ("palette.lmp"); false for anything else.
bool ReadPaletteFile(const char* path, std::vector<unsigned char>* out);

// The texture's full-size level in colours: 4 bytes a pixel (RGBA), bottom
// row first as LoadImage gives, alpha 0 on index 255 where the name starts
// with '{' and 255 elsewhere (those texels coloured as their opaque
// neighbours, so no fringe of index 255's colour shows where the texture is
// filtered). palette holds WAD_PALETTE_BYTES bytes. The
// caller frees the buffer with delete[].
unsigned char* WadTextureImage(const WadTexture& texture, const unsigned char* palette);
// Whether the name marks see-through texels (fences, grates).
bool WadNameIsTransparent(const char* name);
// Texture names match without regard to case.
bool WadNamesMatch(const char* a, const char* b);
