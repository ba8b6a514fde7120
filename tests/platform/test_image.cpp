// TGA reading and writing, JPEG decoding, the image search order and the
// headless answers of textures and snapshots.
#include "console/zrconsole.h"
#include "platform/image.h"
#include "platform/jpeg/readjpeg.h"
#include "platform/platform.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The static is set on the first call only, so all tests that use it share one directory. File
// names must therefore differ between tests unless overwriting is meant.
std::string Dir() {
    static std::string dir = FreshDirectory("platform-image");
    return dir;
}
std::string PathOf(const std::string& name) {
    return Dir() + "/" + name;
}

// An ASSERT returns only from the function it stands in, which must return void; after a failure
// here the calling test still runs on. Opening with "wb" empties an existing file, so one path can
// serve a series of cases.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is passed to fwrite; the file is
    // still created with length 0.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes ReadBytes(const std::string& path) {
    std::string s = ReadTextFile(path);
    return Bytes(s.begin(), s.end());
}

// An uncompressed TGA file as a painter would save it.
Bytes TgaFile(int w, int h, int bits, unsigned char descriptor, const Bytes& pixels) {
    // The TGA header is 18 bytes. Those left at zero say that there is no ID field and no colour
    // map, so the pixels follow directly.
    Bytes b(18, 0);
    b[2] = 2;
    // Width and height are stored low byte first: 16385 is 0x4001 and becomes the bytes 1 and 64.
    b[12] = (unsigned char)w;
    b[13] = (unsigned char)(w >> 8);
    b[14] = (unsigned char)h;
    b[15] = (unsigned char)(h >> 8);
    b[16] = (unsigned char)bits;
    // Bit 5 (value 32) puts the first row at the top and the low four bits count alpha bits; 0
    // means bottom row first and no alpha.
    b[17] = descriptor;
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

struct Image {
    Bytes pixels;
    int w = 0, h = 0, bpp = 0;
    bool found = false;
};

// Takes over the buffer a reader returned: the pixels are copied and the buffer is released with
// delete[], so the readers have to allocate with new[]. A null buffer gives an image with found
// false and all sizes 0.
Image Take(unsigned char* p, int w, int h, int bpp) {
    Image im;
    if (!p) return im;
    im.found = true;
    im.w = w;
    im.h = h;
    im.bpp = bpp;
    // The cast comes first so that the whole product is computed in size_t and not in int.
    im.pixels.assign(p, p + (size_t)w * h * bpp);
    delete[] p;
    return im;
}

Image ReadJpeg(const std::string& path) {
    int w = 0, h = 0, c = 0;
    unsigned char* p = ReadJPEG(path.c_str(), &w, &h, &c);
    return Take(p, w, h, c);
}

Image ReadTga(const std::string& path) {
    int w = 0, h = 0, bpp = 0;
    unsigned char* p = ReadTGA(path.c_str(), &w, &h, &bpp);
    return Take(p, w, h, bpp);
}

// Unlike the two helpers above, this takes a name to be searched for, not one file in a known
// format.
Image Load(const std::string& name) {
    int w = 0, h = 0, bpp = 0;
    unsigned char* p = LoadImage(name.c_str(), &w, &h, &bpp);
    return Take(p, w, h, bpp);
}

// Pixels in memory are RGB with the bottom row first, while the writer stores BGR with the top row
// first. The test checks the raw bytes as well as the round trip, since a writer and reader with
// the same mistake would still agree with each other.
TEST(Tga, WrittenFilesReadBackBottomRowFirst) {
    // 2 x 2, bottom row first: red, green / blue, white.
    Bytes pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ASSERT_TRUE(WriteTGA(PathOf("rt.tga").c_str(), 2, 2, 3, pixels.data()));
    Bytes file = ReadBytes(PathOf("rt.tga"));
    // 18 header bytes and 2 * 2 * 3 pixel bytes. The first pixel in the file is blue, the start of
    // the top row: RGB 0, 0, 255 is stored as 255, 0, 0.
    ASSERT_EQ(file.size(), 18u + 12u);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17], 32) << "top-left origin";
    // Top row first in the file, blue first in each pixel.
    EXPECT_EQ(Bytes(file.begin() + 18, file.end()),
              (Bytes{255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}));

    Image im = ReadTga(PathOf("rt.tga"));
    ASSERT_TRUE(im.found);
    EXPECT_EQ(im.w, 2);
    EXPECT_EQ(im.h, 2);
    EXPECT_EQ(im.bpp, 3);
    EXPECT_EQ(im.pixels, pixels) << "the top-left origin is honoured";

    Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteTGA(PathOf("rgba.tga").c_str(), 1, 2, 4, rgba.data()));
    // Four bytes per pixel add 8 alpha bits to the origin flag, giving 40.
    EXPECT_EQ(ReadBytes(PathOf("rgba.tga"))[17], 32 | 8);
    EXPECT_EQ(ReadTga(PathOf("rgba.tga")).pixels, rgba);
}

// With descriptor 0 the file already has the bottom row first, so the rows stay put and only red
// and blue change places: 10, 20, 30 is read as 30, 20, 10.
TEST(Tga, BottomLeftFilesKeepTheirRowOrderAndTheExtensionIsTried) {
    Bytes file = TgaFile(1, 2, 24, 0, {10, 20, 30, 40, 50, 60});
    WriteBytes(PathOf("plain.tga"), file);
    Image im = ReadTga(PathOf("plain"));
    ASSERT_TRUE(im.found);
    EXPECT_EQ(im.pixels, (Bytes{30, 20, 10, 60, 50, 40}));
}

TEST(Tga, UnreadableFilesAreRefusedLikeMissingOnes) {
    // A valid 2 x 1 image. Each case below spoils one thing in it, so a refusal can only come from
    // that change.
    Bytes good = TgaFile(2, 1, 24, 0, {1, 2, 3, 4, 5, 6});
    // Works on a copy, so the cases do not add up. The high byte of the width is already 0, so
    // clearing byte 12 alone makes the width 0. The lower bit depths need fewer pixel bytes than
    // the file has, so those cases are not refused for being short.
    auto with = [&](int offset, unsigned char value) {
        Bytes b = good;
        b[offset] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"an ID field", with(0, 4)},
        {"a colour map", with(1, 1)},
        {"run-length compression", with(2, 10)},
        {"a colour-mapped image", with(2, 1)},
        {"16 bits per pixel", with(16, 16)},
        {"8 bits per pixel", with(16, 8)},
        {"zero width", with(12, 0)},
        {"a truncated header", Bytes(good.begin(), good.begin() + 10)},
        {"truncated pixels", Bytes(good.begin(), good.end() - 1)},
        {"an empty file", Bytes()},
    };
    for (const Case& c : cases) {
        WriteBytes(PathOf("bad.tga"), c.file);
        EXPECT_FALSE(ReadTga(PathOf("bad.tga")).found) << c.what;
    }
    EXPECT_FALSE(ReadTga(PathOf("missing")).found);
    EXPECT_FALSE(ReadTga("").found);
    int w, h, bpp;
    EXPECT_EQ(ReadTGA(nullptr, &w, &h, &bpp), nullptr);
    // Skipping the header leaves exactly the 2 * 1 * 3 = 6 bytes the call needs, so it fails only
    // because the directory does not exist.
    EXPECT_FALSE(WriteTGA(PathOf("no/such/dir.tga").c_str(), 2, 1, 3, good.data() + 18));
}

// The side limit holds on its own: files that hold every pixel their header
// claims are read up to 16384 pixels a side and refused beyond.
TEST(Tga, SidesOver16384AreRefusedWhateverTheFileHolds) {
    // 16384 and 16385 lie on the two sides of the limit, tried for width and height separately;
    // 65535 is the largest side a two-byte header field can hold.
    struct Case {
        int w, h;
        bool read;
    } cases[] = {{16384, 1, true},
                 {1, 16384, true},
                 {16385, 1, false},
                 {1, 16385, false},
                 {65535, 1, false}};
    for (const Case& c : cases) {
        WriteBytes(PathOf("side.tga"), TgaFile(c.w, c.h, 24, 0, Bytes((size_t)c.w * c.h * 3, 7)));
        Image im = ReadTga(PathOf("side.tga"));
        EXPECT_EQ(im.found, c.read) << c.w << " x " << c.h;
        if (c.read) {
            EXPECT_EQ(im.w, c.w);
            EXPECT_EQ(im.h, c.h);
        }
    }
}

// A JPEG written with libjpeg itself: width x height of one grey or colour.
void WriteJpeg(const std::string& path, int w, int h, bool grey, unsigned char r, unsigned char g,
               unsigned char b) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The stock one ends the process on a fatal error, so there are no results to
    // check here.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = (JDIMENSION)w;
    cinfo.image_height = (JDIMENSION)h;
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, because this call resets the quantization tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row((size_t)w * (grey ? 1 : 3));
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and tells which half
    // is being written: with 16 rows, 0 to 7 are coloured and 8 to 15 black.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < w; x++) {
            if (grey) {
                // A grey image takes its level from r; g and b are ignored.
                row[x] = r;
            } else {
                // The top half in the given colour, the bottom half black.
                bool top = cinfo.next_scanline < cinfo.image_height / 2;
                row[3 * x] = top ? r : 0;
                row[3 * x + 1] = top ? g : 0;
                row[3 * x + 2] = top ? b : 0;
            }
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    // Writes out what is still buffered, so it has to run before the compressor is destroyed and
    // the file closed.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// JPEG is lossy even at quality 100, so values may differ by up to 3 either way: 197 to 203 pass
// for 200.
bool Near(int a, int b) {
    return a - b <= 3 && b - a <= 3;
}

TEST(Jpeg, ColourAndGreyDecodeToRgbTopRowFirst) {
    WriteJpeg(PathOf("colour.jpg"), 16, 16, false, 200, 40, 90);
    Image im = ReadJpeg(PathOf("colour.jpg"));
    ASSERT_TRUE(im.found);
    EXPECT_EQ(im.w, 16);
    EXPECT_EQ(im.h, 16);
    EXPECT_EQ(im.bpp, 3);
    // The first pixel comes from the coloured top half and the last byte from the black bottom
    // half, so ReadJPEG keeps the file's own row order.
    EXPECT_TRUE(Near(im.pixels[0], 200) && Near(im.pixels[1], 40) && Near(im.pixels[2], 90));
    EXPECT_TRUE(Near(im.pixels.back(), 0));

    WriteJpeg(PathOf("grey.jpg"), 8, 4, true, 128, 0, 0);
    im = ReadJpeg(PathOf("grey.jpg"));
    ASSERT_TRUE(im.found);
    EXPECT_EQ(im.bpp, 3) << "greyscale is expanded to RGB";
    EXPECT_EQ(im.pixels.size(), 8u * 4u * 3u);
    EXPECT_TRUE(Near(im.pixels[0], 128) && Near(im.pixels[1], 128) && Near(im.pixels[2], 128));
}

// libjpeg's stock error handler would end the process on these files, so getting a null back at
// all shows that the reader handles such errors itself.
TEST(Jpeg, BrokenFilesGiveNull) {
    WriteJpeg(PathOf("whole.jpg"), 32, 32, false, 10, 20, 30);
    Bytes whole = ReadBytes(PathOf("whole.jpg"));
    int w, h, c;
    WriteBytes(PathOf("cut.jpg"), Bytes(whole.begin(), whole.begin() + 40));
    EXPECT_EQ(ReadJPEG(PathOf("cut.jpg").c_str(), &w, &h, &c), nullptr);
    // No byte here is 0xff, so the file lacks the marker every JPEG starts with.
    WriteBytes(PathOf("junk.jpg"), Bytes(100, 0x55));
    EXPECT_EQ(ReadJPEG(PathOf("junk.jpg").c_str(), &w, &h, &c), nullptr);
    EXPECT_EQ(ReadJPEG(PathOf("nothing.jpg").c_str(), &w, &h, &c), nullptr);
}

TEST(LoadImage, SearchOrder) {
    // A directory of its own, because the search is made with bare names relative to the working
    // directory and must not meet other tests' files.
    std::string dir = FreshDirectory("platform-search");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    mkdir("textures", 0755);
    // Each candidate file holds a 1 x 1 image whose red value names it; the
    // files are removed one by one, so each load finds the next in order.
    const char* tgaCandidates[] = {"stone", "stone.tga", "textures/stone", "textures/stone.tga"};
    // Red is the third byte of a pixel in the file, so i + 1 comes back as pixels[0].
    for (int i = 0; i < 4; i++)
        WriteBytes(tgaCandidates[i], TgaFile(1, 1, 24, 0, {0, 0, (unsigned char)(i + 1)}));
    // Both JPEGs exist from the start, so the loop also shows that all four TGA candidates go
    // before them. Their levels are 100 apart, far beyond the tolerance of Near.
    WriteJpeg("stone.jpg", 8, 8, true, 100, 0, 0);
    WriteJpeg("textures/stone.jpg", 8, 8, true, 200, 0, 0);
    for (int i = 0; i < 4; i++) {
        Image im = Load("stone");
        ASSERT_TRUE(im.found) << i;
        EXPECT_EQ(im.pixels[0], i + 1) << tgaCandidates[i];
        std::remove(tgaCandidates[i]);
    }
    Image im = Load("stone");
    ASSERT_TRUE(im.found);
    EXPECT_TRUE(Near(im.pixels[0], 100));
    std::remove("stone.jpg");
    im = Load("stone");
    ASSERT_TRUE(im.found);
    EXPECT_TRUE(Near(im.pixels[0], 200));
    std::remove("textures/stone.jpg");
    EXPECT_FALSE(Load("stone").found);
    EXPECT_FALSE(Load(std::string(300, 'a')).found);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

// LoadImage turns JPEG rows over, so its callers get the bottom row first from either format,
// whereas ReadJPEG alone gives the top row first.
TEST(LoadImage, JpegRowsComeBottomFirst) {
    WriteJpeg(PathOf("halves.jpg"), 8, 8, false, 250, 250, 250);
    Image im = Load(PathOf("halves"));
    ASSERT_TRUE(im.found);
    EXPECT_TRUE(Near(im.pixels[0], 0)) << "the bottom half is black";
    EXPECT_TRUE(Near(im.pixels.back(), 250));
}

TEST(Headless, NoTexturesAndNoSnapshots) {
    Headless = 1;
    // The image is valid and can be found, so the 0 below, which in OpenGL names no texture, comes
    // from headless mode and not from a failed load.
    WriteBytes(PathOf("tex.tga"), TgaFile(1, 1, 24, 0, {1, 2, 3}));
    EXPECT_EQ(LoadTexture(PathOf("tex").c_str()), 0u);
    EXPECT_STREQ(EvaluateCommand("snapshot"), "snapshot: no window to capture");
}

TEST(Pixels, FlipAndSwap) {
    Bytes p = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Three rows of one pixel: the outer rows change places and the middle one stays, the case an
    // odd height brings.
    FlipRows(p.data(), 1, 3, 3);
    EXPECT_EQ(p, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}));
    SwapRedBlue(p.data(), 3, 1, 3);
    EXPECT_EQ(p, (Bytes{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // Pixels of two bytes have no third byte to swap with, so they must come back unchanged; a
    // swap would reach into the next pixel.
    Bytes two = {1, 2, 3, 4};
    SwapRedBlue(two.data(), 2, 1, 2);
    EXPECT_EQ(two, (Bytes{1, 2, 3, 4}));
}

} // namespace
