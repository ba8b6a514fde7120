/*
 * Opens user-named files for reading after checking the opened descriptor itself, and replaces
 * files through a temporary one. A WholeFile passes from Begin, which settles the target and
 * leaves fp open on the temporary file, through the caller's own writes to fp, to Finish, which
 * renames, or Abandon, which deletes. The fault text links these steps: once it is set, Finish no
 * longer renames.
 */
#include "core/zrfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* OpenRegularFile(const char* name, const char* mode, bool* notRegular, long long* length) {
    if (notRegular) *notRegular = false;
    if (!name) return nullptr;
    // A plain open of a fifo with no writer would wait here for one; O_NONBLOCK makes it return,
    // so that fstat can refuse the fifo.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) {
        // A failed fdopen has not taken over the descriptor, so it is closed here; after success
        // the caller's fclose closes it.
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

// ------------------------------------------------------------- whole files

void WholeFile::Fail(const char* what, int error) {
    if (fault[0]) return; // the first failure is the telling one
    // The name is cut at 400 characters so that the reason after it still fits in the fault
    // buffer.
    std::snprintf(fault, sizeof fault, "%s %.400s: %s", what, name.c_str(),
                  std::strerror(error ? error : EIO));
}

bool WholeFile::Begin(const char* n, bool s) {
    // An object may be used again: whatever an earlier Begin left open is dropped before the names
    // change.
    Abandon();
    fault[0] = 0;
    name = n ? n : "";
    target = name;
    sync = s;
    struct stat st;
    mode_t mode;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link stays a link: the file it names is the one replaced.
        char real[PATH_MAX];
        if (realpath(target.c_str(), real)) target = real;
    }
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            std::snprintf(fault, sizeof fault, "%.400s is not a regular file", name.c_str());
            return false;
        }
        // The new file takes over the permission bits of the one it replaces.
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (target.empty()) {
        Fail("cannot create", ENOENT);
        return false;
    }
    // Beside the target, so that the rename stays within one file system.
    temporary = target + ".partXXXXXX";
    // mkostemp writes the name it chose over the X's in place, so temporary then holds the real
    // name for rename and unlink.
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot create", errno);
        temporary.clear();
        return false;
    }
    // mkostemp creates the file for its owner only, hence the fchmod. When that fails, fdopen is
    // not tried and fp stays null from Abandon.
    if (fchmod(fd, mode) != 0 || !(fp = fdopen(fd, "w"))) {
        // errno is used before close and unlink can change it.
        Fail("cannot create", errno);
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    return true;
}

bool WholeFile::Finish() {
    if (!fp) {
        if (!fault[0]) Fail("cannot write", EBADF);
        return false;
    }
    // A write that failed earlier left its reason in errno; a flush of what
    // is still buffered usually fails the same way again.
    const bool failed = std::ferror(fp) != 0;
    int error = errno;
    if (std::fflush(fp) != 0) error = errno;
    if (failed || std::ferror(fp)) {
        Fail("cannot write", error);
    } else if (sync && fsync(fileno(fp)) != 0) {
        Fail("cannot write", errno);
    }
    if (std::fclose(fp) != 0) Fail("cannot write", errno);
    fp = nullptr;
    // A fault from any earlier step stops the rename, so an incomplete file never reaches the
    // target's name.
    if (!fault[0] && rename(temporary.c_str(), target.c_str()) != 0) Fail("cannot write", errno);
    if (fault[0]) {
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    temporary.clear();
    return true;
}

// Repeated calls do no harm, as both fp and the name are cleared. The fault is kept, so it can
// still be read afterwards.
void WholeFile::Abandon() {
    if (fp) std::fclose(fp);
    fp = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}
