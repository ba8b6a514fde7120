#include "platform/jpeg/readjpeg.h"

#include "platform/imagefile.h"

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

// Two bits per 8 x 8 block of one component (the shortest DC and end-of-block
// codes) are 256 pixels a byte; four times that leaves room for any real file.
const unsigned long long JPEG_PIXELS_PER_BYTE = 1024;

void Quiet(j_common_ptr) {} // warnings about damaged data are not the user's business

} // namespace

unsigned char* ReadJPEG(const char* filename, int* width, int* height, int* components) {
    if (!filename) return nullptr;
    long long length = 0;
    FILE* f = OpenImageFile(filename, &length);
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
    // Checked against the file before the decoder sets up its buffers (a
    // progressive file makes it allocate for the whole image at once): even
    // the flattest baseline image costs a byte per JPEG_PIXELS_PER_BYTE
    // pixels, so a header claiming more than that is a lie.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > IMAGE_MAX_SIDE ||
        cinfo.image_height > IMAGE_MAX_SIDE ||
        (unsigned long long)cinfo.image_width * cinfo.image_height >
            (unsigned long long)length * JPEG_PIXELS_PER_BYTE) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return nullptr;
    }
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
