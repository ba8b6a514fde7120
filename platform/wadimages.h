// The texture collections of the loaded map: the WAD files its worldspawn's
// "wad" key lists, found beside the map or in the usual folders, whose
// textures LoadImage finds before any image file of the same name.
//
// A listed name (names are separated by ';', often with another machine's
// folders and backslashes) is tried, in order: as written, relative to the
// map's folder; its base name in the map's folder; its base name in
// "textures/" of the data folder; its base name in each folder of the
// console variable `wadpath` (a ';'-separated list, empty by default).
// WAD2 textures take their colours from a "palette" entry of any listed file,
// else from "palette.lmp" searched in the same folders; without either they
// are not loaded (drawn as checkers, like missing ones).
#pragma once

#include <string>
#include <vector>

struct WadLoadReport {
    int listed = 0;              // file names in the key
    int missing = 0;             // of those, not found
    int refused = 0;             // found but refused as a whole
    int textures = 0;            // textures loaded, over all files
    bool paletteMissing = false; // WAD2 textures were left out for want of a palette
};

// Replaces the collections by those of a map in mapFolder ("" for the
// working folder). Each missing or refused file and each refused texture is
// named once on standard error.
WadLoadReport LoadMapWads(const char* wadKey, const char* mapFolder);
// Forgets every collection texture (a level that is no map was loaded).
void ClearWadImages();
// A map refused after its collections were read leaves the level loaded
// before with that level's own: SetWadImagesAside before reading them (none
// are loaded then), PutWadImagesBack when the map is refused, and
// DropWadImagesSetAside once it is in.
void SetWadImagesAside();
void PutWadImagesBack();
void DropWadImagesSetAside();

// A copy of the collection texture of that name (without regard to case),
// 4 bytes a pixel, bottom row first; null when there is none. The caller
// frees it with delete[].
unsigned char* FindWadImage(const char* name, int* width, int* height, int* bpp);
// Whether the named texture came from a collection and has see-through texels.
bool WadImageIsTransparent(const char* name);
// The names of the loaded collection textures, in the order loaded.
std::vector<std::string> WadImageNames();
// Writes each named collection texture as "textures/NAME.tga" in the folder
// of file (a saved level), unless that file is there already, so the saved
// level shows the same pictures without the collections. Names that are no
// collection texture, or that would leave the folder, are passed over.
// Answers how many were written; a write that fails is named on stderr.
int ExportWadImages(const char* file, const std::vector<std::string>& names);
