// JPEG decoding with libjpeg. Returns the pixels top row first, width x
// height x components bytes (3: RGB; greyscale images are expanded to RGB),
// allocated with new[]; null when the file cannot be opened or decoded.
#pragma once

unsigned char* ReadJPEG(const char* filename, int* width, int* height, int* components);
