// WAD2 and WAD3 files written by the tests: a few textures of solid
// colours, laid out as the texture editors write them, with knobs to break
// one field at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct WadTexturePlan {
    std::string name;
    int width = 16, height = 16;
    // Palette index of every texel; where `second` is set, the left half
    // uses `index` and the right half `second`.
    int index = 1, second = -1;
    std::vector<unsigned char> palette; // WAD3: 768 bytes (a default when empty)
    // When set, four indices for the quarters, as the picture shows them:
    // top left, top right, bottom left, bottom right (overrides the above).
    std::vector<int> quarters;

    WadTexturePlan(std::string name, int width = 16, int height = 16, int index = 1,
                   int second = -1, std::vector<unsigned char> palette = {})
        : name(std::move(name)), width(width), height(height), index(index), second(second),
          palette(std::move(palette)) {}
};

struct WadPlan {
    int version = 3; // 2 or 3
    std::vector<WadTexturePlan> textures;
    std::vector<unsigned char> paletteEntry; // WAD2: a "palette" entry when not empty
};

// A palette whose index i is (r, g, b) for the few indices given, grey elsewhere.
std::vector<unsigned char> TestPalette(const std::vector<std::vector<int>>& colours);
// The file's bytes; the directory after the entries.
std::vector<unsigned char> WadBytes(const WadPlan& plan);
void WriteBytesFile(const std::string& path, const std::vector<unsigned char>& bytes);
// Little-endian 32-bit integer written at offset (to break a file on purpose).
void PutLe32(std::vector<unsigned char>& bytes, size_t offset, unsigned value);
