// Opening the files that users name (scripts, images): regular files only,
// and never blocking on the way, since a fifo or a device named as a file
// would hang the program or never end.
#pragma once

#include <cstdio>

// The open file, or null when name cannot be opened or is no regular file
// (*notRegular then tells which, when given). *length, when given, receives
// the file's size in bytes.
FILE* OpenRegularFile(const char* name, const char* mode, bool* notRegular, long long* length);

// Whether name is a regular file (following links), without opening it.
bool IsRegularFile(const char* name);
