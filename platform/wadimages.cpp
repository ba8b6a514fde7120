/*
 * Holds the textures of the loaded map's WAD files and answers lookups by name. LoadMapWads
 * locates and parses the listed files, settles the palette, then fills wadImages, where the
 * lookups, the name list and the export find them. Textures stay as palette indices, and
 * FindWadImage colours a fresh copy on each call. The store is global and LoadMapWads clears it
 * first, so a caller that may need the old textures must call SetWadImagesAside before loading,
 * then put them back or drop them.
 */
#include "platform/wadimages.h"

#include "console/zrconsole.h"
#include "core/zrfile.h"
#include "platform/image.h"
#include "platform/wadfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

namespace {

enum { WADPATH_LIMIT = 900 }; // a console result holds the whole value

// The loaded collections: their textures with the palette each is drawn in,
// one entry a name (the first file listing a name wins, as in the editors).
struct WadImages {
    struct Image {
        WadTexture texture;
        std::vector<unsigned char> palette;
    };
    std::vector<Image> images;
    // Indices rather than pointers, because images may move its elements as it grows.
    std::unordered_map<std::string, size_t> byName; // lower-case name -> images index
};

// There is room for one set aside: a second SetWadImagesAside replaces the first.
WadImages wadImages, setAside;
std::string wadpath;

std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return out;
}

const WadImages::Image* Find(const char* name) {
    auto it = wadImages.byName.find(Lower(name));
    return it == wadImages.byName.end() ? nullptr : &wadImages.images[it->second];
}

const char* WadPath(const char* param) {
    // A null or empty param just reads the value. One over 900 characters is turned down and the
    // old value stays.
    if (param && *param) {
        if (std::strlen(param) > WADPATH_LIMIT) return "wadpath: value too long";
        wadpath = param;
    }
    return wadpath.c_str();
}
ConsoleFunc cf_wadpath("wadpath", WadPath);

// Splits a ';'-separated list, blanks around each item dropped.
std::vector<std::string> Split(const char* list) {
    std::vector<std::string> items;
    std::string item;
    for (const char* p = list;; p++) {
        // The closing zero counts as a separator, so the last item is stored too. "a.wad; ;b.wad"
        // gives two items, the blank one being dropped.
        if (*p == ';' || *p == 0) {
            size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
            if (a != std::string::npos) items.push_back(item.substr(a, b - a + 1));
            item.clear();
            if (!*p) break;
        } else {
            item += *p == '\\' ? '/' : *p; // the editors' Windows folders
        }
    }
    return items;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || name[0] == '/') return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first regular file among the places a listed name is looked for.
std::string Locate(const std::string& listed, const char* mapFolder) {
    // With mapFolder "maps", "C:/wads/a.wad" is tried as "maps/C:/wads/a.wad", "maps/a.wad" and
    // "textures/a.wad", then in the wadpath folders. BaseName splits at '/' alone, so it relies on
    // Split having turned the backslashes.
    std::vector<std::string> tries = {Join(mapFolder, listed), Join(mapFolder, BaseName(listed)),
                                      Join("textures", BaseName(listed))};
    for (const std::string& folder : Split(wadpath.c_str()))
        tries.push_back(Join(folder, BaseName(listed)));
    for (const std::string& path : tries)
        if (IsRegularFile(path.c_str())) return path;
    return "";
}

} // namespace

void SetWadImagesAside() {
    setAside = std::move(wadImages);
    // A moved-from store has no promised contents, so an empty one takes its place.
    wadImages = WadImages();
}

void PutWadImagesBack() {
    wadImages = std::move(setAside);
    setAside = WadImages();
}

void DropWadImagesSetAside() {
    setAside = WadImages();
}

void ClearWadImages() {
    wadImages = WadImages();
}

WadLoadReport LoadMapWads(const char* wadKey, const char* mapFolder) {
    ClearWadImages();
    WadLoadReport report;
    std::vector<WadContents> files;
    std::vector<unsigned char> gamePalette; // for WAD2: a palette entry or palette.lmp
    std::vector<std::string> seen;
    for (const std::string& listed : Split(wadKey ? wadKey : "")) {
        // A file listed twice in the same spelling is read once and counted once in the report.
        if (std::find(seen.begin(), seen.end(), listed) != seen.end()) continue;
        seen.push_back(listed);
        report.listed++;
        std::string path = Locate(listed, mapFolder);
        if (path.empty()) {
            report.missing++;
            std::fprintf(stderr, "wad file %s not found\n", listed.c_str());
            continue;
        }
        WadContents contents;
        std::string message;
        if (!ReadWadFile(path.c_str(), &contents, &message)) {
            report.refused++;
            std::fprintf(stderr, "%s\n", message.c_str());
            continue;
        }
        for (const std::string& line : contents.refused)
            std::fprintf(stderr, "%s\n", line.c_str());
        // The first palette found serves the WAD2 textures of all files, also those listed before
        // it; this is why the textures are stored in a second pass.
        if (gamePalette.empty()) gamePalette = contents.palette;
        files.push_back(std::move(contents));
    }
    bool needPalette = false;
    for (const WadContents& f : files)
        needPalette |= f.version == 2 && !f.textures.empty();
    if (needPalette && gamePalette.empty()) {
        std::string lmp = Locate("palette.lmp", mapFolder);
        if (!lmp.empty()) ReadPaletteFile(lmp.c_str(), &gamePalette);
    }

    for (WadContents& f : files)
        for (WadTexture& t : f.textures) {
            std::string key = Lower(t.name);
            if (wadImages.byName.count(key)) continue;
            std::vector<unsigned char> palette = f.version == 3 ? t.palette : gamePalette;
            // The name is not taken yet when a palette is wanting, so a later file can still
            // supply a texture of that name. The size is 0 when no game palette was found.
            if (palette.size() != WAD_PALETTE_BYTES) {
                report.paletteMissing = true;
                continue;
            }
            wadImages.byName[key] = wadImages.images.size();
            wadImages.images.push_back({std::move(t), std::move(palette)});
            report.textures++;
        }
    return report;
}

unsigned char* FindWadImage(const char* name, int* width, int* height, int* bpp) {
    const WadImages::Image* image = Find(name);
    // The three outputs are left untouched when there is no such texture.
    if (!image) return nullptr;
    *width = image->texture.width;
    *height = image->texture.height;
    *bpp = 4;
    return WadTextureImage(image->texture, image->palette.data());
}

bool WadImageIsTransparent(const char* name) {
    const WadImages::Image* image = Find(name);
    return image && WadNameIsTransparent(image->texture.name);
}

std::vector<std::string> WadImageNames() {
    std::vector<std::string> names;
    for (const WadImages::Image& image : wadImages.images)
        names.push_back(image.texture.name);
    return names;
}

int ExportWadImages(const char* file, const std::vector<std::string>& names) {
    std::string path(file);
    size_t slash = path.find_last_of('/');
    // For "levels/a.map" this is "levels/textures", for a bare "a.map" it is "textures".
    std::string folder = Join(slash == std::string::npos ? "" : path.substr(0, slash), "textures");
    int written = 0;
    for (const std::string& name : names) {
        const WadImages::Image* image = Find(name.c_str());
        if (!image || name.find('/') != std::string::npos || name[0] == '.') continue;
        // Under the name the level uses, which is what its reload looks for.
        std::string target = folder + "/" + name + ".tga";
        // Also keeps a name given twice from being written and counted twice.
        if (IsRegularFile(target.c_str())) continue;
        // Reached once there is something to write, so an export with nothing to do makes no
        // folder.
        mkdir(folder.c_str(), 0755); // already there is fine
        int width = 0, height = 0, bpp = 0;
        unsigned char* pixels = FindWadImage(name.c_str(), &width, &height, &bpp);
        bool ok = WriteTGA(target.c_str(), width, height, bpp, pixels);
        delete[] pixels;
        if (ok)
            written++;
        else
            std::fprintf(stderr, "%s: cannot be written\n", target.c_str());
    }
    return written;
}
