#include "tests/support/failing_disk.h"

#include <cerrno>
#include <cstring>

namespace {

// Exit code of the script when the fault cannot be made.
const int kNoFault = 99;

// bash -c SCRIPT bash BINARY ARGS...: seeds the disk, runs the program, and
// copies what is left on the disk out, whatever the program's exit code.
std::string Script(DiskFault fault) {
    std::string s = "mkdir -p disk after\n";
    if (fault == DiskFault::Full)
        s += "mount -t tmpfs -o size=64k tessel-full disk || exit 99\n"
             "cp -a seed/. disk/\n"
             "head -c 100000000 /dev/zero > disk/.fill 2>/dev/null\n"
             "\"$@\"\n";
    else
        // The program writes its output to pipes, which the limit does not
        // touch; the cats outside it put that into the run's files.
        s += "cp -a seed/. disk/\n"
             "set -o pipefail\n"
             "{ (ulimit -f 0 && trap '' XFSZ && exec \"$@\") 2>&1 1>&3 3>&- | cat >&2 3>&-; } "
             "3>&1 | cat\n";
    s += "rc=$?\n"
         "rm -f disk/.fill\n"
         "cp -a disk/. after/\n"
         "exit $rc\n";
    return s;
}

} // namespace

std::vector<std::string> FailingDiskCommand(DiskFault fault, const std::string& binary,
                                            const std::vector<std::string>& args) {
    std::vector<std::string> all;
    if (fault == DiskFault::Full) all = {"unshare", "--user", "--map-root-user", "--mount"};
    for (const std::string& a :
         {std::string("bash"), std::string("-c"), Script(fault), std::string("bash"), binary})
        all.push_back(a);
    for (const std::string& a : args)
        all.push_back(a);
    return all;
}

bool FaultWasMade(DiskFault fault, const ProgramRun& run) {
    // env answers 127 when unshare is missing; unshare 1, before the program
    // has said a word, when namespaces are not allowed.
    return run.exitCode != kNoFault && run.exitCode != 127 &&
           !(fault == DiskFault::Full && run.exitCode == 1 && run.out.empty());
}

FaultyRun RunWithFailingDisk(DiskFault fault, const std::string& binary,
                             const std::vector<std::string>& args, const std::string& dir) {
    FaultyRun r;
    r.run = RunProgram("/usr/bin/env", FailingDiskCommand(fault, binary, args), dir);
    r.faultMade = FaultWasMade(fault, r.run);
    return r;
}

const char* FaultReason(DiskFault fault) {
    return std::strerror(fault == DiskFault::Full ? ENOSPC : EFBIG);
}
