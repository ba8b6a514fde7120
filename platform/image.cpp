/*
 * Turns image files into pixel arrays and GL textures, and writes frames out as TGA files. The TGA
 * reader returns, and the writer expects, tightly packed rows with the bottom row first and red
 * before blue; both convert at the file boundary, and JPEG rows are flipped on loading. A loader
 * returns an array the caller frees with delete[], or null; LoadTexture goes from name to texture
 * and frees the array itself. The snapshot command only queues an open file, which
 * TakePendingSnapshots later fills from the finished frame.
 */
#include "platform/image.h"

#include "console/zrconsole.h"
#include "core/zrfile.h"
#include "core/zrlist.h"
#include "platform/jpeg/readjpeg.h"
#include "platform/machine.h"
#include "platform/wadimages.h"

#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Pixel helpers

void FlipRows(unsigned char* pixels, int width, int height, int bpp) {
    // Rows trade places in place, from the outside in, through one spare row. With height 5, rows
    // 0 and 4 swap, then 1 and 3, and row 2 stays. An empty image or a single row returns before
    // anything is allocated.
    if (!pixels || width <= 0 || height <= 1 || bpp <= 0) return;
    size_t stride = (size_t)width * (size_t)bpp;
    unsigned char* row = new unsigned char[stride];
    for (int top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
        std::memcpy(row, pixels + stride * top, stride);
        std::memcpy(pixels + stride * top, pixels + stride * bottom, stride);
        std::memcpy(pixels + stride * bottom, row, stride);
    }
    delete[] row;
}

// Trades bytes 0 and 2 of each pixel in place and leaves a fourth byte alone. Doing it twice
// restores the input, so the reader and the writer share it for opposite conversions.
void SwapRedBlue(unsigned char* pixels, int width, int height, int bpp) {
    if (!pixels || bpp < 3) return;
    size_t count = (size_t)width * (size_t)height;
    for (size_t i = 0; i < count; i++) {
        unsigned char* p = pixels + i * (size_t)bpp;
        unsigned char t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

// ---------------------------------------------------------------------------
// TGA

enum { TGA_HEADER_SIZE = 18, TGA_TRUECOLOUR = 2, TGA_TOP_LEFT = 0x20 };

// TGA stores its 16-bit numbers low byte first, and building them from bytes works on a machine of
// either byte order: 0x80, 0x02 give 128 + 512 = 640.
static unsigned Word(const unsigned char* p) {
    return (unsigned)p[0] | ((unsigned)p[1] << 8);
}

// Reads one open file; anything but a plain uncompressed true-colour image
// of 3 or 4 bytes per pixel, complete to its last byte, is refused.
static unsigned char* ReadTGAFile(FILE* f, long long length, int* width, int* height, int* bpp) {
    unsigned char h[TGA_HEADER_SIZE];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return nullptr;
    int idLength = h[0], colourMapType = h[1], imageType = h[2];
    int w = (int)Word(h + 12), ht = (int)Word(h + 14);
    // 24 bits give 3 bytes and 32 give 4. The division drops a remainder, so 27 bits would also
    // give 3; the check of h[16] % 8 below refuses that.
    int bytes = (h[16] / 8) & 31;
    // With no ID field and no colour map the pixels start right after the header, so the read
    // below needs no seek.
    if (idLength != 0 || colourMapType != 0 || imageType != TGA_TRUECOLOUR) return nullptr;
    if ((bytes != 3 && bytes != 4) || h[16] % 8 != 0) return nullptr;
    if (w <= 0 || ht <= 0 || w > IMAGE_MAX_SIDE || ht > IMAGE_MAX_SIDE) return nullptr;
    size_t size = (size_t)w * (size_t)ht * (size_t)bytes;
    // The header's size must be in the file before anything is allocated
    // for it: a few bytes must not ask for a gigabyte.
    if ((unsigned long long)length < TGA_HEADER_SIZE + (unsigned long long)size) return nullptr;
    unsigned char* pixels = new unsigned char[size];
    if (std::fread(pixels, 1, size, f) != size) {
        delete[] pixels;
        return nullptr;
    }
    SwapRedBlue(pixels, w, ht, bytes);
    // A file without this bit is taken as stored bottom row first already. The outputs are set
    // only after every check has passed, so a refused file leaves the caller's values alone.
    if (h[17] & TGA_TOP_LEFT) FlipRows(pixels, w, ht, bytes);
    *width = w;
    *height = ht;
    *bpp = bytes;
    return pixels;
}

unsigned char* ReadTGA(const char* name, int* width, int* height, int* bpp) {
    if (!name || !*name) return nullptr;
    long long length = 0;
    FILE* f = OpenImageFile(name, &length);
    if (!f) {
        // The extension is tried only when the plain name cannot be opened; a file that opens but
        // is refused ends the search. A name cut short could open a different file, so one that
        // does not fit is given up.
        char withExtension[IMAGE_NAME_SIZE + 8];
        if ((size_t)std::snprintf(withExtension, sizeof withExtension, "%s.tga", name) >=
            sizeof withExtension)
            return nullptr;
        f = OpenImageFile(withExtension, &length);
    }
    if (!f) return nullptr;
    unsigned char* pixels = ReadTGAFile(f, length, width, height, bpp);
    std::fclose(f);
    return pixels;
}

static bool WriteTGAFile(FILE* f, int width, int height, int bpp, const unsigned char* pixels) {
    unsigned char h[TGA_HEADER_SIZE] = {};
    h[2] = TGA_TRUECOLOUR;
    // Each side is split into a low and a high byte: 640 goes out as 128, 2, which Word joins
    // again. This holds up to 65535, the limit WriteTGA enforces.
    h[12] = (unsigned char)(width & 255);
    h[13] = (unsigned char)(width >> 8);
    h[14] = (unsigned char)(height & 255);
    h[15] = (unsigned char)(height >> 8);
    h[16] = (unsigned char)(8 * bpp);
    // The rows go out top row first, so both kinds say top-left origin; the
    // four-byte kind also declares its 8 alpha bits.
    h[17] = (unsigned char)(bpp == 4 ? TGA_TOP_LEFT | 8 : TGA_TOP_LEFT);
    if (std::fwrite(h, 1, sizeof h, f) != sizeof h) return false;
    size_t stride = (size_t)width * (size_t)bpp;
    unsigned char* row = new unsigned char[stride ? stride : 1];
    bool ok = true;
    // The last row in memory is the top of the picture, so it goes out first. Each row is swapped
    // in a copy because the caller's pixels must not change.
    for (int y = height - 1; y >= 0 && ok; y--) {
        std::memcpy(row, pixels + stride * (size_t)y, stride);
        SwapRedBlue(row, width, 1, bpp);
        ok = std::fwrite(row, 1, stride, f) == stride;
    }
    delete[] row;
    return ok;
}

bool WriteTGA(const char* name, int width, int height, int bpp, const unsigned char* pixels) {
    if (!name || !pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        (bpp != 3 && bpp != 4))
        return false;
    WholeFile file;
    // The chain stops at the first failure, so a file with a failed write never reaches Finish.
    return file.Begin(name) && WriteTGAFile(file.fp, width, height, bpp, pixels) && file.Finish();
}

// ---------------------------------------------------------------------------
// Images and textures

unsigned char* LoadImage(const char* name, int* width, int* height, int* bpp) {
    // Refusing longer names means buf never cuts one short, and path, 16 bytes larger, has room
    // for the 13 characters of "textures/" and ".jpg".
    if (!name || !*name || std::strlen(name) >= IMAGE_NAME_SIZE) return nullptr;
    char buf[IMAGE_NAME_SIZE];
    std::snprintf(buf, sizeof buf, "%s", name);
    char path[IMAGE_NAME_SIZE + 16];

    // A map's texture collections name what its author meant by the name.
    unsigned char* pixels = FindWadImage(buf, width, height, bpp);
    if (pixels) return pixels;
    pixels = ReadTGA(buf, width, height, bpp);
    if (pixels) return pixels;
    std::snprintf(path, sizeof path, "textures/%s", buf);
    pixels = ReadTGA(path, width, height, bpp);
    if (pixels) return pixels;

    // JPEGs come last, so a readable TGA of the same name wins, even one in textures/ over a JPEG
    // beside it.
    const char* jpegs[] = {"%s.jpg", "textures/%s.jpg"};
    for (const char* form : jpegs) {
        std::snprintf(path, sizeof path, form, buf);
        pixels = ReadJPEG(path, width, height, bpp);
        if (pixels) {
            FlipRows(pixels, *width, *height, *bpp);
            return pixels;
        }
    }
    return nullptr;
}

unsigned int MakeTexture(const unsigned char* pixels, int width, int height, int bpp) {
    // This test must come before the upload: the headless platform leaves its GL steps null. A
    // result of 0 means no texture.
    if (!HaveGLContext() || !pixels) return 0;
    return Machine().uploadTexture(pixels, width, height, bpp);
}

unsigned int LoadTexture(const char* name) {
    // Testing before loading means a run without a context reads no image and prints no warning.
    if (!HaveGLContext()) return 0;
    int width = 0, height = 0, bpp = 0;
    unsigned char* pixels = LoadImage(name, &width, &height, &bpp);
    if (!pixels) {
        // Else the level just looks wrong, with nothing to say why.
        std::fprintf(stderr,
                     "texture %s: no readable image of that name (TGA or JPEG, here or in "
                     "textures/); drawn without it\n",
                     name ? name : "");
        return 0;
    }
    unsigned int texture = Machine().uploadTexture(pixels, width, height, bpp);
    delete[] pixels;
    return texture;
}

// ---------------------------------------------------------------------------
// snapshot

// A back buffer read after the swap is undefined, so the command only makes
// its file; the frame is read when it is finished, just before the swap,
// and the image replaces an older one of its name only when written whole.
struct PendingSnapshot {
    WholeFile file;
};
// Holds pointers, so the open files stay put while the list grows. Each entry is owned here until
// it is taken or discarded.
static List<PendingSnapshot*> pendingSnapshots;
static int snapshotCounter = 0;

void TakePendingSnapshots() {
    // Without a context the queue is kept as it is, not emptied.
    if (!pendingSnapshots.num || !HaveGLContext()) return;
    int width = 0, height = 0;
    // One read serves every queued file, so snapshots asked for in the same frame show the same
    // picture.
    unsigned char* pixels = Machine().readFrame(&width, &height);
    for (int i = 0; i < pendingSnapshots.num; i++) {
        WholeFile& f = pendingSnapshots[i]->file;
        if (!(width > 0 && height > 0)) {
            std::fprintf(stderr, "snapshot: could not read the frame for %s\n", f.Target());
        } else {
            WriteTGAFile(f.fp, width, height, 3, pixels); // a failed write fails Finish
            if (!f.Finish()) std::fprintf(stderr, "snapshot: %s\n", f.fault);
        }
        delete pendingSnapshots[i]; // abandons what was not finished
    }
    pendingSnapshots.SetSize(0);
    delete[] pixels;
}

// Drops the queued snapshots without writing a frame to them.
void DiscardPendingSnapshots() {
    for (int i = 0; i < pendingSnapshots.num; i++)
        delete pendingSnapshots[i];
    pendingSnapshots.SetSize(0);
}

static const char* Snapshot(const char* param) {
    // Static because the returned message must outlive the call; the next failure overwrites it.
    static char buf[FILE_FAULT_SIZE + 16];
    if (!HaveGLContext()) return "snapshot: no window to capture";
    char name[IMAGE_NAME_SIZE];
    if (param && *param) {
        // The name ends at the first space or tab, and the rest of the parameter is ignored.
        size_t n = 0;
        while (param[n] && param[n] != ' ' && param[n] != '\t')
            n++;
        if (n >= sizeof name) return "snapshot: file name too long";
        std::memcpy(name, param, n);
        name[n] = 0;
    } else {
        snapshotCounter++;
        // Pads the number to three digits: 7 gives snap007.tga, 42 gives snap042.tga and 100 gives
        // snap100.tga.
        std::snprintf(name, sizeof name, "snap%s%s%d.tga", snapshotCounter < 100 ? "0" : "",
                      snapshotCounter < 10 ? "0" : "", snapshotCounter);
    }
    PendingSnapshot* s = new PendingSnapshot;
    if (!s->file.Begin(name)) {
        // The fault text belongs to the file, so it is copied out before the delete.
        std::snprintf(buf, sizeof buf, "snapshot: %s", s->file.fault);
        delete s;
        return buf;
    }
    pendingSnapshots.Add(s);
    return "wrote out image";
}

static ConsoleFunc cf_snapshot("snapshot", Snapshot);
