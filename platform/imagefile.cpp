/*
 * Opens image files for binary reading through the shared regular-file opener.
 */
#include "platform/imagefile.h"

#include "core/zrfile.h"

FILE* OpenImageFile(const char* name, long long* length) {
    return OpenRegularFile(name, "rb", nullptr, length);
}
