// What every image reader shares: the limits on names and sizes and the
// way an image file is opened.
#pragma once

#include <cstdio>

enum {
    IMAGE_NAME_SIZE = 256,  // names longer than 255 characters find no image
    IMAGE_MAX_SIDE = 16384, // larger images are refused
};

// Opens a regular file for reading as raw bytes and tells its length; null
// for anything else (a directory, a device, a fifo) or when it cannot be
// opened. The readers check every size a header claims against the length.
FILE* OpenImageFile(const char* name, long long* length);
