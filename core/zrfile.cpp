/*
 * Opens a file by descriptor first, checks its type on that descriptor, and only then wraps it in
 * a stdio stream.
 */
#include "core/zrfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenRegularFile(const char* name, const char* mode, bool* notRegular, long long* length) {
    if (notRegular) *notRegular = false;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // Asking the open descriptor, not the name, ties the check to the very file opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        return nullptr;
    }
    if (length) *length = (long long)st.st_size;
    return f;
}

bool IsRegularFile(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}
