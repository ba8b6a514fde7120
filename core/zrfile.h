// Opening the files that users name (scripts, images, levels, meshes):
// regular files only, and never blocking on the way, since a fifo or a
// device named as a file would hang the program or never end.
//
// Writing them whole or not at all (WholeFile): what a program writes goes
// to a temporary file in the target's folder, and only a complete file,
// flushed, synced and closed, is renamed over the target. A failure at any
// step leaves the old file as it was and says which file and why.
#pragma once

#include <cstdio>
#include <string>

// The open file, or null when name cannot be opened or is no regular file
// (*notRegular then tells which, when given). *length, when given, receives
// the file's size in bytes. Every reader of a named file opens it here.
FILE* OpenRegularFile(const char* name, const char* mode, bool* notRegular, long long* length);

// Whether name is a regular file (following links), without opening it.
bool IsRegularFile(const char* name);

enum { FILE_FAULT_SIZE = 512 };

// One file being written. fp is where the caller writes (text and binary
// are the same here); the fault names the file and the reason, as
// "cannot create <name>: <reason>", "cannot write <name>: <reason>" or
// "<name> is not a regular file". Destroying a file neither finished nor
// abandoned abandons it.
class WholeFile {
  public:
    FILE* fp = nullptr;
    char fault[FILE_FAULT_SIZE] = "";

    // Makes the temporary file beside name. False, with the fault, when name
    // exists and is no regular file (a device or fifo is never replaced) or
    // the temporary file cannot be made. sync: Finish waits until the bytes
    // are on the disk (for what the user asked to keep).
    bool Begin(const char* name, bool sync = true);
    // Flushes, syncs, closes and renames the temporary file over the target.
    // False, with the fault and the temporary file gone, when any write
    // before or any of these steps failed; the target is untouched then.
    bool Finish();
    // Drops the temporary file; the target stays as it was.
    void Abandon();
    const char* Target() const { return target.c_str(); }

    WholeFile() = default;
    ~WholeFile() { Abandon(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

  private:
    void Fail(const char* what, int error);
    std::string name, target, temporary; // as named, the file replaced, the file written
    bool sync = true;
};
