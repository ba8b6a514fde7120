// Texture collections: WAD2 and WAD3 files read, refused where they lie,
// found where the editors' maps expect them, and handed to LoadImage.
#include "console/zrconsole.h"
#include "platform/image.h"
#include "platform/wadfile.h"
#include "platform/wadimages.h"
#include "tests/support/run_program.h"
#include "tests/support/wad_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Parses an image held in memory under the fixed name t.wad, which is why the messages expected
// below begin with that name.
bool Parse(const Bytes& b, WadContents* out, std::string* message) {
    return ParseWad(b.data(), b.size(), "t.wad", out, message);
}

// Runs the body in a fresh folder as the working directory, as the programs
// run in their data folder.
class InFolder {
  public:
    // The fresh folder is made while the old working directory still applies; only then is that
    // directory noted and left.
    explicit InFolder(const std::string& name) : dir(FreshDirectory(name)) {
        old = getcwd(nullptr, 0);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    // Leaves the folder first, then drops the loaded textures and the wadpath setting. Both
    // outlive this object, so without the reset a later test could find this one's textures or
    // search its folders.
    ~InFolder() {
        EXPECT_EQ(chdir(old), 0);
        free(old);
        ClearWadImages();
        EvaluateCommand("wadpath ;");
    }
    std::string dir;

  private:
    // Allocated by getcwd, which is given no buffer, and so released with free rather than delete.
    char* old;
};

TEST(WadFile, Wad3TexturesKeepTheirSizesPalettesAndSeeThroughTexels) {
    WadPlan plan;
    // After the name and size come the palette index of the left half, that of the right half and
    // the texture's own palette.
    plan.textures = {{"BRICK_A", 32, 16, 1, 2, TestPalette({{1, 200, 10, 10}, {2, 10, 200, 10}})},
                     {"{GRATE", 16, 16, 255, 3, TestPalette({{3, 0, 0, 250}})}};
    WadContents wad;
    std::string message;
    ASSERT_TRUE(Parse(WadBytes(plan), &wad, &message)) << message;
    EXPECT_EQ(wad.version, 3);
    ASSERT_EQ(wad.textures.size(), 2u);
    EXPECT_TRUE(wad.refused.empty());
    const WadTexture& brick = wad.textures[0];
    EXPECT_STREQ(brick.name, "BRICK_A");
    EXPECT_EQ(brick.width, 32);
    EXPECT_EQ(brick.height, 16);

    // The image has four bytes a texel and belongs to the caller, who releases it with delete[].
    unsigned char* rgba = WadTextureImage(brick, brick.palette.data());
    // Left half index 1, right half index 2; every texel opaque.
    EXPECT_EQ(rgba[0], 200);
    EXPECT_EQ(rgba[1], 10);
    EXPECT_EQ(rgba[3], 255);
    // Texel 31 ends the first row, in the right half, so its green is the 200 of index 2.
    EXPECT_EQ(rgba[4 * 31 + 1], 200);
    delete[] rgba;

    const WadTexture& grate = wad.textures[1];
    rgba = WadTextureImage(grate, grate.palette.data());
    EXPECT_EQ(rgba[3], 0);            // index 255 in a '{' texture: see-through
    EXPECT_EQ(rgba[4 * 15 + 2], 250); // index 3 stays
    EXPECT_EQ(rgba[4 * 15 + 3], 255);
    // A see-through texel beside the bars takes their colour, one with none
    // around it black: no fringe of index 255's grey where it is filtered.
    const unsigned char* edge = rgba + 4 * 7;
    // Texel 7 is the last see-through one of the left half and touches index 3 at texel 8, so it
    // takes 0, 0, 250. Texel 3 has only see-through neighbours and stays black.
    EXPECT_EQ(edge[0], 0);
    EXPECT_EQ(edge[2], 250);
    EXPECT_EQ(rgba[4 * 3 + 2], 0);
    delete[] rgba;
}

TEST(WadFile, Wad2UsesItsPaletteEntry) {
    WadPlan plan;
    plan.version = 2;
    plan.textures = {{"floor1", 16, 32, 7}};
    plan.paletteEntry = TestPalette({{7, 90, 80, 70}});
    WadContents wad;
    std::string message;
    ASSERT_TRUE(Parse(WadBytes(plan), &wad, &message)) << message;
    EXPECT_EQ(wad.version, 2);
    ASSERT_EQ(wad.textures.size(), 1u);
    // The texture's own palette stays empty, and the colours come with the file: 256 entries of
    // three bytes, 768 in all, with the red of index 7 at byte 21.
    EXPECT_TRUE(wad.textures[0].palette.empty());
    ASSERT_EQ(wad.palette.size(), 768u);
    EXPECT_EQ(wad.palette[3 * 7], 90);
}

// Each fault of a whole file: the file is refused with a line that names it.
TEST(WadFile, BrokenFilesAreRefusedWithTheirFault) {
    WadPlan one;
    one.textures = {{"A"}, {"B"}};
    const Bytes good = WadBytes(one);
    // The directory ends the file: two entries of 32 bytes, one for A and one for B.
    const size_t directory = good.size() - 64;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"short", Bytes(good.begin(), good.begin() + 8), "t.wad: too short"});
    Bytes magic = good;
    magic[3] = '5';
    cases.push_back({"magic", magic, "t.wad: not a WAD2 or WAD3 file"});
    Bytes past = good;
    // Bytes 8 to 11 of the header hold the directory's offset. Moved to 16 bytes before the end,
    // its 64 bytes no longer fit.
    PutLe32(past, 8, (unsigned)good.size() - 16);
    cases.push_back({"directory past end", past, "t.wad: directory past the end of the file"});
    Bytes many = good;
    // One entry over the limit. So many entries would not fit in this small file either, so the
    // message also shows that the count is checked before the directory's extent.
    PutLe32(many, 4, 65537);
    cases.push_back({"entries", many, "t.wad: more than 65536 entries"});
    Bytes overlap = good;
    PutLe32(overlap, directory + 32, 12 + 40); // B starts inside A
    cases.push_back({"overlap", overlap, "t.wad: entries A and B overlap"});
    Bytes beyond = good;
    // The second field of a directory entry is its size; A's offset stays valid and only its end
    // moves out of the file.
    PutLe32(beyond, directory + 4, 1u << 30);
    cases.push_back({"entry past end", beyond, "t.wad: entry A past the end of the file"});
    for (const Case& c : cases) {
        WadContents wad;
        std::string message;
        EXPECT_FALSE(Parse(c.bytes, &wad, &message)) << c.what;
        // Searching backwards from position 0 can match only there, so this tests the beginning of
        // the message and leaves its remainder free.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
        EXPECT_TRUE(wad.textures.empty()) << c.what;
    }
}

// A bad texture is refused alone; the rest of its file is read.
TEST(WadFile, BadTexturesAreRefusedByName) {
    struct Case {
        int width, height;
        unsigned level0; // 0: as written
        const char* fault;
    };
    // The sizes fail in different ways: 24 is no multiple of 16, 4112 is one (257 x 16) but over
    // the limit, and 0 is a multiple yet still refused.
    const Case cases[] = {
        {24, 16, 0, "size 24 x 16 is not a multiple of 16 up to 4096"},
        {16, 4112, 0, "size 16 x 4112 is not a multiple of 16 up to 4096"},
        {0, 16, 0, "size 0 x 16"},
        {16, 16, 1u << 20, "mip level outside its entry"},
    };
    for (const Case& c : cases) {
        WadPlan plan;
        plan.textures = {{"BAD", 16, 16}, {"GOOD"}};
        Bytes b = WadBytes(plan);
        // BAD is written as a valid texture and then patched. Its data starts at byte 12, behind
        // the file header, with 16 bytes of name, then the width, the height and the offset of the
        // first mip level.
        PutLe32(b, 12 + 16, (unsigned)c.width);
        PutLe32(b, 12 + 20, (unsigned)c.height);
        if (c.level0) PutLe32(b, 12 + 24, c.level0);
        WadContents wad;
        std::string message;
        // Parsing still succeeds: a fault within one texture goes to the refused list, not to the
        // message.
        ASSERT_TRUE(Parse(b, &wad, &message)) << message;
        ASSERT_EQ(wad.textures.size(), 1u) << c.fault;
        EXPECT_STREQ(wad.textures[0].name, "GOOD");
        ASSERT_EQ(wad.refused.size(), 1u);
        EXPECT_EQ(wad.refused[0].rfind(std::string("t.wad: texture BAD: ") + c.fault, 0), 0u)
            << wad.refused[0];
    }
}

// Reading /dev/zero to its end would never finish, so the kind of file has to be settled before
// its contents are read.
TEST(WadFile, NonRegularFilesAreNotRead) {
    WadContents wad;
    std::string message;
    EXPECT_FALSE(ReadWadFile("/dev/zero", &wad, &message));
    EXPECT_EQ(message, "/dev/zero: not a regular file");
}

// The listed names are looked for beside the map, then in textures/, then in
// wadpath; the found textures are what LoadImage gives, whatever the case.
TEST(WadImages, ListedFilesAreFoundWhereMapsExpectThem) {
    InFolder here("wad-search");
    mkdir("maps", 0755);
    mkdir("maps/sub", 0755);
    mkdir("textures", 0755);
    mkdir("extra", 0755);
    // Gives each file its own red, ten times the index, so that a loaded pixel tells which file it
    // came from.
    auto wadWith = [](const char* name, int index) {
        WadPlan plan;
        plan.textures = {{name, 16, 16, index, -1, TestPalette({{index, 10 * index, 0, 0}})}};
        return WadBytes(plan);
    };
    WriteBytesFile("maps/sub/rel.wad", wadWith("REL", 1));
    WriteBytesFile("maps/base.wad", wadWith("BASE", 2));
    WriteBytesFile("textures/shared.wad", wadWith("SHARED", 3));
    WriteBytesFile("extra/far.wad", wadWith("FAR", 4));
    EvaluateCommand("wadpath nowhere; extra");

    // The first name is found relative to maps. The next two are paths from other machines, found
    // by their last part in maps and in textures. The fourth is found through wadpath, past a
    // folder that does not exist, and the last nowhere, which makes four textures and one missing
    // file.
    WadLoadReport r = LoadMapWads(
        "sub/rel.wad; C:\\quake\\id1\\base.wad;/home/someone/shared.wad;far.wad;gone.wad", "maps");
    EXPECT_EQ(r.listed, 5);
    EXPECT_EQ(r.missing, 1);
    EXPECT_EQ(r.textures, 4);
    EXPECT_FALSE(r.paletteMissing);

    // In the order of the indices 1 to 4, so entry i has a red of 10 * (i + 1). The first two
    // differ in case from the stored names.
    const char* names[] = {"rel", "Base", "SHARED", "far"};
    for (int i = 0; i < 4; i++) {
        int w = 0, h = 0, bpp = 0;
        unsigned char* pixels = LoadImage(names[i], &w, &h, &bpp);
        ASSERT_NE(pixels, nullptr) << names[i];
        EXPECT_EQ(w, 16);
        EXPECT_EQ(bpp, 4);
        EXPECT_EQ(pixels[0], 10 * (i + 1)) << names[i];
        delete[] pixels;
    }
    ClearWadImages();
    int w, h, bpp;
    EXPECT_EQ(LoadImage("rel", &w, &h, &bpp), nullptr);
}

TEST(WadImages, Wad2TexturesNeedTheGamePalette) {
    InFolder here("wad-palette");
    WadPlan plan;
    plan.version = 2;
    plan.textures = {{"stone", 16, 16, 5}};
    WriteBytesFile("q1.wad", WadBytes(plan));

    // The file itself is found in the working directory, but it has no palette entry, so its
    // texture cannot be given colours and is not counted.
    WadLoadReport none = LoadMapWads("q1.wad", "");
    EXPECT_EQ(none.textures, 0);
    EXPECT_TRUE(none.paletteMissing);

    WriteBytesFile("palette.lmp", TestPalette({{5, 1, 2, 3}}));
    // The same file loads now without a clearing in between, so the earlier failure must not be
    // remembered.
    WadLoadReport lmp = LoadMapWads("q1.wad", "");
    EXPECT_EQ(lmp.textures, 1);
    EXPECT_FALSE(lmp.paletteMissing);
    int w, h, bpp;
    unsigned char* pixels = LoadImage("STONE", &w, &h, &bpp);
    ASSERT_NE(pixels, nullptr);
    // Index 5 has the colour 1, 2, 3, whose sum is 6.
    EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 6);
    delete[] pixels;
}

} // namespace
