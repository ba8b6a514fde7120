// Whole files, in-process: what only the file system shows (the mode a
// replaced file keeps, a link that stays a link, nothing left behind by a
// file given up), and that readers refuse what is no regular file.
#include "core/zrfile.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Entries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') n++;
        closedir(d);
    }
    return n;
}

mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(WholeFile, ReplacesOnlyWhenFinishedAndKeepsTheMode) {
    std::string dir = FreshDirectory("wholefile");
    std::string path = dir + "/kept.txt";
    WriteTextFile(path, "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    {
        WholeFile f;
        ASSERT_TRUE(f.Begin(path.c_str(), false)) << f.fault;
        std::fputs("new\n", f.fp);
        EXPECT_EQ(ReadTextFile(path), "old\n") << "not before it is finished";
        EXPECT_EQ(Entries(dir), 2);
        ASSERT_TRUE(f.Finish()) << f.fault;
    }
    EXPECT_EQ(ReadTextFile(path), "new\n");
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Entries(dir), 1);

    // Given up, by Abandon or by going out of scope: the old file stays.
    for (bool abandon : {true, false}) {
        WholeFile f;
        ASSERT_TRUE(f.Begin(path.c_str(), false));
        std::fputs("lost\n", f.fp);
        if (abandon) f.Abandon();
    }
    EXPECT_EQ(ReadTextFile(path), "new\n");
    EXPECT_EQ(Entries(dir), 1);

    // Through a link: the file it names is replaced, the link stays.
    ASSERT_EQ(symlink("kept.txt", (dir + "/link").c_str()), 0);
    WholeFile f;
    ASSERT_TRUE(f.Begin((dir + "/link").c_str(), false));
    std::fputs("linked\n", f.fp);
    ASSERT_TRUE(f.Finish());
    struct stat st;
    ASSERT_EQ(lstat((dir + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadTextFile(path), "linked\n");
}

TEST(WholeFile, DevicesFoldersAndMissingFoldersAreRefusedWithTheReason) {
    std::string dir = FreshDirectory("wholefile-refused");
    struct Case {
        std::string name, fault;
    } cases[] = {
        {"/dev/null", "/dev/null is not a regular file"},
        {dir, dir + " is not a regular file"},
        {dir + "/no/x", "cannot create " + dir + "/no/x: No such file or directory"},
        {"", "cannot create : No such file or directory"},
    };
    for (const Case& c : cases) {
        WholeFile f;
        EXPECT_FALSE(f.Begin(c.name.c_str()));
        EXPECT_EQ(f.fault, c.fault);
        EXPECT_FALSE(f.Finish()) << "nothing to finish";
        EXPECT_EQ(f.fault, c.fault) << "the first fault is kept";
    }
    EXPECT_EQ(Entries(dir), 0);
    bool notRegular = false;
    EXPECT_EQ(OpenRegularFile("/dev/zero", "r", &notRegular, nullptr), nullptr);
    EXPECT_TRUE(notRegular);
    EXPECT_EQ(OpenRegularFile(nullptr, "r", &notRegular, nullptr), nullptr);
    EXPECT_FALSE(notRegular);
}

} // namespace
