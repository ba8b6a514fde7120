#include "platform/imagefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenImageFile(const char* name, long long* length) {
    // Without blocking: a fifo named as an image must not hang the program.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    *length = (long long)st.st_size;
    return f;
}
