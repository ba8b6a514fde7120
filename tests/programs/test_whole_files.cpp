// What the programs write, they write whole or not at all: a save that
// fails (a full disk, a file that may not grow, a device or a missing
// folder in the file's place) names the file and the reason and leaves the
// old file as it was, with nothing half-written beside it.
#include "tests/programs/program_fixture.h"
#include "tests/support/failing_disk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Room() {
    return ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/room.area");
}

std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Each writer over an older file of its own: the answer on a failing disk,
// with %s for the reason.
struct Writer {
    const char* line;
    const char* file;
    const char* answer;
};
const Writer kWriters[] = {
    {"SaveArea disk/old.area", "old.area", "ERROR: cannot write disk/old.area: %s"},
    {"SaveBSP disk/old.bsp", "old.bsp", "ERROR: cannot write disk/old.bsp: %s"},
    {"writeconfig disk/old.cfg", "old.cfg", "writeconfig: cannot write disk/old.cfg: %s"},
};

TEST(WholeFiles, AFailedWriteKeepsTheOldFile) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        for (DiskFault fault : {DiskFault::Full, DiskFault::NoFileMayGrow}) {
            const bool full = fault == DiskFault::Full;
            SCOPED_TRACE(std::string(program) +
                         (full ? " on a full disk" : " with no file growing"));
            std::string dir =
                FreshDirectory(std::string("whole-") + program + (full ? "-full" : "-fsize"));
            ASSERT_EQ(mkdir((dir + "/seed").c_str(), 0755), 0);
            WriteTextFile(dir + "/seed/room.area", Room());
            std::vector<std::string> args = {
                "--headless", "--exec",  "AreaLoad disk/room.area", "--exec", "bind q +echo kept",
                "--exec",     "shadow 0"};
            for (const Writer& w : kWriters) {
                WriteTextFile(dir + "/seed/" + w.file, std::string("the old ") + w.file + "\n");
                args.push_back("--exec");
                args.push_back(w.line);
            }
            FaultyRun r = RunWithFailingDisk(fault, ProgramBinary(program), args, dir);
            if (!r.faultMade) {
                std::printf("no %s here: %s\n", full ? "tmpfs in a user namespace" : "file limit",
                            r.run.err.c_str());
                continue;
            }
            ASSERT_EQ(r.run.exitCode, 0) << r.run.out << r.run.err;
            EXPECT_FALSE(r.run.CheckFailed()) << r.run.err;
            std::vector<std::string> answers = r.run.Lines();
            ASSERT_EQ(answers.size(), 6u) << r.run.out << r.run.err;
            EXPECT_EQ(answers[0], "OK") << "reading still works";
            for (size_t i = 0; i < 3; i++) {
                char want[256];
                std::snprintf(want, sizeof want, kWriters[i].answer, FaultReason(fault));
                EXPECT_EQ(answers[3 + i], want);
                EXPECT_EQ(ReadTextFile(dir + "/after/" + kWriters[i].file),
                          std::string("the old ") + kWriters[i].file + "\n");
            }
            EXPECT_EQ(FilesIn(dir + "/after"),
                      std::set<std::string>({"room.area", "old.area", "old.bsp", "old.cfg"}))
                << "nothing half-written is left";
        }
    }
}

// Where no file can go at all, the answer says why before anything is
// written: no level, a device, a folder that does not exist. A file named
// through a link replaces the file the link names, and the link stays.
TEST(WholeFiles, SavesThatCannotBeginSayWhy) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        SCOPED_TRACE(program);
        std::string dir = FreshDirectory(std::string("whole-begin-") + program);
        WriteTextFile(dir + "/room.area", Room());
        WriteTextFile(dir + "/real.area", "old\n");
        ASSERT_EQ(symlink("real.area", (dir + "/link.area").c_str()), 0);
        ProgramRun run =
            RunLines(program,
                     {"SaveArea empty.area", "AreaLoad room.area", "SaveArea /dev/full",
                      "SaveBSP /dev/null", "writeconfig /dev/full", "SaveArea no/such/dir/x.area",
                      "SaveArea link.area", "AreaLoad link.area"},
                     dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Lines(),
                  std::vector<std::string>(
                      {"ERROR: no level to save", "OK", "ERROR: /dev/full is not a regular file",
                       "ERROR: /dev/null is not a regular file",
                       "writeconfig: /dev/full is not a regular file",
                       "ERROR: cannot create no/such/dir/x.area: No such file or directory", "OK",
                       "OK"}));
        EXPECT_EQ(FilesIn(dir),
                  std::set<std::string>({"room.area", "real.area", "link.area", "deletme.bsp"}))
            << "no empty level, no leftovers";
        char target[64] = "";
        EXPECT_GT(readlink((dir + "/link.area").c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "real.area");
        EXPECT_NE(ReadTextFile(dir + "/real.area").find("area_tree"), std::string::npos);
    }
}

} // namespace
