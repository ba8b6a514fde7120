/*
 * Turns the bytes of a WAD2 or WAD3 file into textures of palette indices, and such a texture into
 * RGBA pixels. ReadWadFile loads the bytes and hands them to ParseWad, which checks the header and
 * the whole directory before it decodes a texture. A fault up to that point empties the result and
 * fails the call; a fault in one texture adds a line to refused and the rest go on. Colours come
 * in later, when WadTextureImage is given a palette.
 */
#include "platform/wadfile.h"

#include "core/zrfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

enum {
    HEADER_BYTES = 12,
    ENTRY_BYTES = 32,
    MIPTEX_HEADER_BYTES = 40, // name, width, height, four level offsets
    TYPE_PALETTE = 0x40,
    TYPE_WAD3_TEXTURE = 0x43,
    TYPE_WAD2_TEXTURE = 0x44,
};

// Built byte by byte, so p needs no alignment and the machine's own byte order does not matter:
// the bytes 10 01 00 00 in hex give 0x110, which is 272.
unsigned Le32(const unsigned char* p) {
    return p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24;
}

unsigned Le16(const unsigned char* p) {
    return p[0] | (unsigned)p[1] << 8;
}

struct Entry {
    unsigned offset, size;
    unsigned char type, compression;
    char name[WAD_NAME_SIZE + 1];
};

// A stored name: up to 16 bytes, ended by the first zero.
void StoredName(const unsigned char* p, char* out) {
    int n = 0;
    while (n < WAD_NAME_SIZE && p[n]) {
        out[n] = (char)p[n];
        n++;
    }
    out[n] = 0;
}

// Whether [offset, offset + size) lies inside [0, limit), without overflow.
bool Fits(unsigned long long offset, unsigned long long size, unsigned long long limit) {
    // The subtraction runs once offset is known to be within limit, so it cannot wrap. With limit
    // 100, offset 90 leaves room for 10 bytes: size 10 fits, 11 does not, and size 0 fits even at
    // offset 100.
    return offset <= limit && size <= limit - offset;
}

// The refusal line of one texture: "<file>: texture <name>: <fault>".
void Refuse(WadContents* out, const char* file, const char* name, const char* fault) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: texture %s: %s", file, name, fault);
    out->refused.push_back(line);
}

// Reads one mip texture entry into out->textures, or refuses it.
void ReadTexture(const unsigned char* data, const Entry& e, int version, const char* file,
                 WadContents* out) {
    // ParseWad has checked that the entry lies inside the file, so from here on offsets are
    // measured against e.size alone.
    const unsigned char* p = data + e.offset;
    if (e.compression != 0) return Refuse(out, file, e.name, "compressed entries are not read");
    if (e.size < MIPTEX_HEADER_BYTES) return Refuse(out, file, e.name, "entry too short");
    unsigned width = Le32(p + 16), height = Le32(p + 20);
    // Zero needs its own test because 0 % 16 is 0. Multiples of 16 also halve evenly down to the
    // fourth level, where 16 becomes 2.
    if (width == 0 || height == 0 || width > WAD_MAX_SIDE || height > WAD_MAX_SIDE || width % 16 ||
        height % 16) {
        char fault[96];
        std::snprintf(fault, sizeof fault, "size %u x %u is not a multiple of 16 up to %d", width,
                      height, WAD_MAX_SIDE);
        return Refuse(out, file, e.name, fault);
    }
    unsigned long long end = 0; // end of the last level, for the palette
    for (int level = 0; level < 4; level++) {
        unsigned long long offset = Le32(p + 24 + 4 * level);
        unsigned long long bytes = (unsigned long long)(width >> level) * (height >> level);
        if (offset < MIPTEX_HEADER_BYTES || !Fits(offset, bytes, e.size))
            return Refuse(out, file, e.name, "mip level outside its entry");
        // The levels may be stored in any order, so the palette is looked for after the one that
        // ends last.
        end = std::max(end, offset + bytes);
    }
    WadTexture t;
    std::memcpy(t.name, e.name, sizeof t.name);
    t.width = (int)width;
    t.height = (int)height;
    const unsigned char* level0 = p + Le32(p + 24);
    t.indices.assign(level0, level0 + (size_t)width * height);
    if (version == 3) {
        // The colour count and the triples take 2 + 768 = 770 bytes from end, which must be inside
        // the entry before the count is read.
        if (!Fits(end, 2 + WAD_PALETTE_BYTES, e.size))
            return Refuse(out, file, e.name, "palette outside its entry");
        if (Le16(p + end) != 256) return Refuse(out, file, e.name, "palette count is not 256");
        t.palette.assign(p + end + 2, p + end + 2 + WAD_PALETTE_BYTES);
    }
    out->textures.push_back(std::move(t));
}

// See-through texels take the mean colour of their opaque neighbours (the
// texture repeats, so across its sides too), black without any: filtering
// and the smaller mip levels mix their colour into the edges of the bars,
// where the palette's colour of index 255 would show as a fringe.
void FillSeeThrough(unsigned char* pixels, int width, int height) {
    const std::vector<unsigned char> before(pixels, pixels + (size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* p = pixels + ((size_t)y * width + x) * 4;
            if (p[3]) continue;
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            int sum[3] = {}, n = 0;
            for (const auto& a : around) {
                // Adding the side first keeps the remainder from going negative: at width 16,
                // column -1 becomes 15 and column 16 becomes 0.
                const int ax = (a[0] + width) % width, ay = (a[1] + height) % height;
                const unsigned char* q = &before[((size_t)ay * width + ax) * 4];
                if (!q[3]) continue;
                for (int k = 0; k < 3; k++)
                    sum[k] += q[k];
                n++;
            }
            // Alpha is left at 0: the texel gains a colour but stays see-through. Reds of 100 and
            // 201 average to 150, the division dropping the fraction.
            for (int k = 0; k < 3; k++)
                p[k] = (unsigned char)(n ? sum[k] / n : 0);
        }
}

} // namespace

bool ParseWad(const unsigned char* data, size_t length, const char* file, WadContents* out,
              std::string* message) {
    *out = WadContents();
    char line[512], fault[256];
    // Clears what was gathered and answers false, so a refusal is a single return. Messages with
    // an entry name are built in fault, since snprintf must not read from line while writing to
    // it.
    auto fail = [&](const char* what) {
        std::snprintf(line, sizeof line, "%s: %s", file, what);
        *message = line;
        *out = WadContents();
        return false;
    };
    if (length < HEADER_BYTES) return fail("too short for a WAD header");
    if (std::memcmp(data, "WAD2", 4) == 0)
        out->version = 2;
    else if (std::memcmp(data, "WAD3", 4) == 0)
        out->version = 3;
    else
        return fail("not a WAD2 or WAD3 file");
    unsigned count = Le32(data + 4), directory = Le32(data + 8);
    if (count > WAD_MAX_ENTRIES) return fail("more than 65536 entries");
    if (!Fits(directory, (unsigned long long)count * ENTRY_BYTES, length))
        return fail("directory past the end of the file");

    std::vector<Entry> entries(count);
    for (unsigned i = 0; i < count; i++) {
        const unsigned char* d = data + directory + (size_t)i * ENTRY_BYTES;
        Entry& e = entries[i];
        e.offset = Le32(d);
        e.size = Le32(d + 4);
        e.type = d[12];
        e.compression = d[13];
        StoredName(d + 16, e.name);
        if (!Fits(e.offset, e.size, length)) {
            std::snprintf(fault, sizeof fault, "entry %s past the end of the file", e.name);
            return fail(fault);
        }
    }
    // Entries may not share bytes: a hostile directory could otherwise make
    // one small file claim many large textures.
    std::vector<const Entry*> byOffset;
    // An empty entry covers no bytes, yet its offset could fall inside another entry and look like
    // an overlap, so it is left out.
    for (const Entry& e : entries)
        if (e.size > 0) byOffset.push_back(&e);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    // In offset order, comparing neighbours is enough: an entry reaching into a later one also
    // reaches into the next. Offset 12 with size 100 ends at 112, so the next may start at 112 but
    // not at 111.
    for (size_t i = 1; i < byOffset.size(); i++)
        if ((unsigned long long)byOffset[i - 1]->offset + byOffset[i - 1]->size >
            byOffset[i]->offset) {
            std::snprintf(fault, sizeof fault, "entries %s and %s overlap", byOffset[i - 1]->name,
                          byOffset[i]->name);
            return fail(fault);
        }

    const unsigned char textureType = out->version == 2 ? TYPE_WAD2_TEXTURE : TYPE_WAD3_TEXTURE;
    for (const Entry& e : entries) {
        if (e.type == textureType)
            ReadTexture(data, e, out->version, file, out);
        else if (out->version == 2 && e.type == TYPE_PALETTE && WadNamesMatch(e.name, "palette") &&
                 e.compression == 0 && e.size >= WAD_PALETTE_BYTES && out->palette.empty())
            out->palette.assign(data + e.offset, data + e.offset + WAD_PALETTE_BYTES);
    }
    return true;
}

static bool ReadWhole(const char* path, std::vector<unsigned char>* bytes, std::string* message) {
    long long length = 0;
    bool notRegular = false;
    FILE* f = OpenRegularFile(path, "rb", &notRegular, &length);
    if (!f) {
        *message = std::string(path) + (notRegular ? ": not a regular file" : ": cannot be opened");
        return false;
    }
    if (length > WAD_MAX_FILE_BYTES) {
        std::fclose(f);
        *message = std::string(path) + ": too large";
        return false;
    }
    bytes->resize((size_t)length);
    // An empty file counts as read here; ParseWad and ReadPaletteFile then turn it down by its
    // size.
    bool ok = length == 0 || std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    std::fclose(f);
    if (!ok) *message = std::string(path) + ": cannot be read";
    return ok;
}

bool ReadWadFile(const char* path, WadContents* out, std::string* message) {
    std::vector<unsigned char> bytes;
    if (!ReadWhole(path, &bytes, message)) {
        *out = WadContents();
        return false;
    }
    return ParseWad(bytes.data(), bytes.size(), path, out, message);
}

bool ReadPaletteFile(const char* path, std::vector<unsigned char>* out) {
    std::string message;
    std::vector<unsigned char> bytes;
    // On failure the message is dropped and out is left as it was.
    if (!ReadWhole(path, &bytes, &message) || bytes.size() != WAD_PALETTE_BYTES) return false;
    *out = std::move(bytes);
    return true;
}

unsigned char* WadTextureImage(const WadTexture& t, const unsigned char* palette) {
    const bool transparent = WadNameIsTransparent(t.name);
    unsigned char* pixels = new unsigned char[(size_t)t.width * t.height * 4];
    for (int y = 0; y < t.height; y++) {
        const unsigned char* row = &t.indices[(size_t)y * t.width];
        // Rows are flipped: in a 16 x 16 texture, stored row 0 goes to row 15, at byte 15 * 16 * 4
        // = 960.
        unsigned char* to = pixels + (size_t)(t.height - 1 - y) * t.width * 4;
        for (int x = 0; x < t.width; x++, to += 4) {
            const unsigned char* rgb = palette + 3 * row[x];
            to[0] = rgb[0];
            to[1] = rgb[1];
            to[2] = rgb[2];
            to[3] = transparent && row[x] == WAD_TRANSPARENT_INDEX ? 0 : 255;
        }
    }
    // Waits for all rows, since a texel's neighbours include the row written after it.
    if (transparent) FillSeeThrough(pixels, t.width, t.height);
    return pixels;
}

bool WadNameIsTransparent(const char* name) {
    return name[0] == '{';
}

bool WadNamesMatch(const char* a, const char* b) {
    for (;; a++, b++) {
        // Names of unequal length differ here where the shorter one ends, so neither is read past
        // its zero. The casts matter because tolower does not take negative char values.
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
        if (!*a) return true;
    }
}
