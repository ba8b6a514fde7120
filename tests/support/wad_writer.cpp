/*
 * Builds the whole archive in one growing byte vector, so an entry's offset is simply the vector's
 * size when the entry starts. The header goes in first with two zero words, the entries follow
 * while their places are noted, and the directory comes last. Saving to disk is a separate step,
 * so a caller can alter bytes in between.
 */
#include "tests/support/wad_writer.h"

#include <cstdio>

// The four bytes must already exist: this overwrites and never grows the vector.
void PutLe32(std::vector<unsigned char>& b, size_t at, unsigned v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (8 * i));
}

static void AppendLe32(std::vector<unsigned char>& b, unsigned v) {
    b.resize(b.size() + 4);
    PutLe32(b, b.size() - 4, v);
}

// Pads with zeros to 16 bytes; a longer name is cut there and has no closing zero.
static void AppendName(std::vector<unsigned char>& b, const std::string& name) {
    for (int i = 0; i < 16; i++)
        b.push_back(i < (int)name.size() ? (unsigned char)name[i] : 0);
}

std::vector<unsigned char> TestPalette(const std::vector<std::vector<int>>& colours) {
    std::vector<unsigned char> p(768, 128);
    // Each row is {index, r, g, b}: {2, 255, 0, 0} sets bytes 6 to 8. A repeated index takes the
    // later row.
    for (const std::vector<int>& c : colours)
        for (int k = 0; k < 3; k++)
            p[3 * c[0] + k] = (unsigned char)c[1 + k];
    return p;
}

std::vector<unsigned char> WadBytes(const WadPlan& plan) {
    struct Placed {
        unsigned offset, size;
        unsigned char type;
        std::string name;
    };
    std::vector<unsigned char> b = {'W', 'A', 'D', (unsigned char)('0' + plan.version)};
    AppendLe32(b, 0);
    AppendLe32(b, 0);
    std::vector<Placed> placed;
    for (const WadTexturePlan& t : plan.textures) {
        unsigned start = (unsigned)b.size();
        AppendName(b, t.name);
        AppendLe32(b, (unsigned)t.width);
        AppendLe32(b, (unsigned)t.height);
        // Name 16, sizes 8 and four offsets 16 make 40. Offsets count from the texture's own
        // start: 40, 296, 360, 376 for 16x16.
        unsigned offset = 40;
        for (int level = 0; level < 4; level++) {
            AppendLe32(b, offset);
            offset += (unsigned)((t.width >> level) * (t.height >> level));
        }
        for (int level = 0; level < 4; level++) {
            int w = t.width >> level, h = t.height >> level;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const bool right = x >= w / 2, bottom = y >= h / 2; // rows top first
                    int i = t.second >= 0 && right ? t.second : t.index;
                    if (t.quarters.size() == 4) i = t.quarters[2 * bottom + right];
                    b.push_back((unsigned char)i);
                }
        }
        if (plan.version == 3) {
            b.push_back(0);
            b.push_back(1); // 256 colours
            std::vector<unsigned char> p = t.palette.empty() ? TestPalette({}) : t.palette;
            b.insert(b.end(), p.begin(), p.end());
            b.push_back(0);
            b.push_back(0);
        }
        placed.push_back({start, (unsigned)b.size() - start,
                          (unsigned char)(plan.version == 3 ? 0x43 : 0x44), t.name});
    }
    if (!plan.paletteEntry.empty()) {
        unsigned start = (unsigned)b.size();
        b.insert(b.end(), plan.paletteEntry.begin(), plan.paletteEntry.end());
        placed.push_back({start, (unsigned)plan.paletteEntry.size(), 0x40, "PALETTE"});
    }
    // Must run before the directory is appended, while the vector's size is still the directory's
    // offset.
    PutLe32(b, 4, (unsigned)placed.size());
    PutLe32(b, 8, (unsigned)b.size());
    for (const Placed& p : placed) {
        AppendLe32(b, p.offset);
        // Stored and unpacked size are equal, as nothing is compressed.
        AppendLe32(b, p.size);
        AppendLe32(b, p.size);
        b.push_back(p.type);
        b.push_back(0);
        b.push_back(0);
        b.push_back(0);
        AppendName(b, p.name);
    }
    return b;
}

void WriteBytesFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A path that cannot be opened is passed over silently.
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
