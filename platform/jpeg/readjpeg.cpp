#include "platform/jpeg/readjpeg.h"

#include "platform/image.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// The standard error manager with its fatal exit replaced by a jump back
// into the reader, so a broken file costs a null result, not the program.
struct ReturningErrorManager {
    jpeg_error_mgr pub;
    jmp_buf back;
};

void ReturnToReader(j_common_ptr cinfo) {
    ReturningErrorManager* err = (ReturningErrorManager*)cinfo->err;
    longjmp(err->back, 1);
}

void Quiet(j_common_ptr) {} // warnings about damaged data are not the user's business

} // namespace

unsigned char* ReadJPEG(const char* filename, int* width, int* height, int* components) {
    if (!filename) return nullptr;
    FILE* f = std::fopen(filename, "rb");
    if (!f) return nullptr;

    // Everything the jump may cross is declared before setjmp and volatile
    // where it changes afterwards.
    jpeg_decompress_struct cinfo;
    ReturningErrorManager err;
    unsigned char* volatile pixels = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ReturnToReader;
    err.pub.output_message = Quiet;
    if (setjmp(err.back)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        delete[] pixels;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Colour and greyscale both come out as RGB; CMYK files cannot be
    // converted and fail here.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width == 0 || cinfo.output_height == 0 ||
        cinfo.output_width > IMAGE_MAX_SIDE || cinfo.output_height > IMAGE_MAX_SIDE) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return nullptr;
    }
    size_t stride = (size_t)cinfo.output_width * 3;
    pixels = new unsigned char[stride * cinfo.output_height];
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    *width = (int)cinfo.output_width;
    *height = (int)cinfo.output_height;
    *components = 3;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return pixels;
}
