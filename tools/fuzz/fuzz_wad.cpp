// libFuzzer target for the texture collections' reader: the input is a WAD
// file. Whatever it holds, reading stays inside it, and every texture it
// gives can be turned into colours.
#include "platform/wadfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WadContents wad;
    std::string message;
    if (!ParseWad(data, size, "fuzz.wad", &wad, &message)) {
        if (message.empty() || !wad.textures.empty()) std::abort();
        return 0;
    }
    std::vector<unsigned char> grey(WAD_PALETTE_BYTES, 128);
    for (const WadTexture& t : wad.textures) {
        if (t.width <= 0 || t.height <= 0 || t.width > WAD_MAX_SIDE || t.height > WAD_MAX_SIDE ||
            t.indices.size() != (size_t)t.width * t.height)
            std::abort();
        const unsigned char* palette = t.palette.empty() ? grey.data() : t.palette.data();
        delete[] WadTextureImage(t, palette);
    }
    return 0;
}
