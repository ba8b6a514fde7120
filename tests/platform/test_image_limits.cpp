// Texture images whose headers claim far more pixels than their files hold,
// loaded by the real program in a window under a memory limit: they are
// refused before anything is allocated for them, and the level loads.
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

namespace {

using Bytes = std::vector<unsigned char>;

void WriteBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// 18 bytes of header claiming 16384 x 16384 pixels of 4 bytes (1 GiB), and
// 10 bytes of pixels.
Bytes HugeTga() {
    Bytes b(28, 0);
    b[2] = 2;
    b[13] = 0x40; // width 16384
    b[15] = 0x40; // height 16384
    b[16] = 32;
    b[17] = 8;
    return b;
}

// A real 8 x 8 baseline JPEG whose frame header is changed to claim
// 16384 x 16384 pixels (768 MiB of RGB).
Bytes HugeJpeg() {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[8 * 3] = {};
    JSAMPROW rows[1] = {row};
    while (c.next_scanline < c.image_height)
        jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + size);
    std::free(out);
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    for (size_t i = 0; i + 8 < b.size(); i++)
        if (b[i] == 0xff && b[i + 1] == 0xc0) {
            b[i + 5] = 0x40;
            b[i + 6] = 0;
            b[i + 7] = 0x40;
            b[i + 8] = 0;
            break;
        }
    return b;
}

TEST(ImageLimits, HugeHeadersAreRefusedBeforeAllocating) {
    PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << "Xvfb could not be started";
    PrepareWindowedEnvironment();
    std::string dir = FreshDirectory("image-limits");
    std::string copy = "cp '" TESSEL_SOURCE_DIR "/data/room.area' '" + dir + "/'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    // The level's two materials, floor and wall, find these first.
    WriteBytes(dir + "/floor.tga", HugeTga());
    WriteBytes(dir + "/wall.jpg", HugeJpeg());

    // The limit: 600 MB of data, less than either image claims (a limit on
    // the address space would stop the GL driver's threads first). The
    // sanitizers map far more than that at start; under them a single
    // allocation is limited to 512 MB instead.
    std::vector<std::string> args = {"--data=600000000", TESSELCSG_BIN,       "--frames", "1",
                                     "--exec",           "AreaLoad room.area"};
    std::string binary = "/usr/bin/prlimit";
#ifdef UNDER_ASAN
    binary = TESSELCSG_BIN;
    args.erase(args.begin(), args.begin() + 2);
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string saved = old ? old : "";
    setenv("ASAN_OPTIONS",
           (saved + ":max_allocation_size_mb=512:allocator_may_return_null=0").c_str(), 1);
#endif
    ProgramRun run = RunProgram(binary, args, dir);
#ifdef UNDER_ASAN
    if (old)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
#endif
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    std::vector<std::string> lines = run.Lines();
    ASSERT_FALSE(lines.empty()) << run.err.substr(0, 2000);
    EXPECT_EQ(lines.back(), "OK") << "the level loads without the two images";
}

} // namespace
