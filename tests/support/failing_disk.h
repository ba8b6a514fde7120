// Runs a real program while its writes fail, to see what it keeps: the
// files it writes lie in dir/disk/, which starts as a copy of dir/seed/ and
// is copied to dir/after/ when the program has ended.
#pragma once

#include "tests/support/run_program.h"

#include <string>
#include <vector>

enum class DiskFault {
    // dir/disk/ is a 64 KB tmpfs, filled before the program starts, in a
    // mount namespace of the run's own (a user namespace: no root needed,
    // but the kernel must allow it).
    Full,
    // No file may grow (a file size limit of 0, SIGXFSZ ignored): every
    // write to a file fails with EFBIG, anywhere. Works everywhere.
    NoFileMayGrow,
};

struct FaultyRun {
    bool faultMade = false; // false: this machine cannot make the fault; run is empty
    ProgramRun run;
};

FaultyRun RunWithFailingDisk(DiskFault fault, const std::string& binary,
                             const std::vector<std::string>& args, const std::string& dir);

// The same, in pieces for other runners: the arguments of /usr/bin/env
// that run binary with args under the fault, and whether a run of them
// could make it.
std::vector<std::string> FailingDiskCommand(DiskFault fault, const std::string& binary,
                                            const std::vector<std::string>& args);
bool FaultWasMade(DiskFault fault, const ProgramRun& run);

// The reason strerror gives for the fault's failed writes.
const char* FaultReason(DiskFault fault);
