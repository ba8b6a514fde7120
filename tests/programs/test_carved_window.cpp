// The polygons drawn from a carved level's tree, counted by the real
// program in a window: repeated carves leave the count alone, and the level
// saved with SaveArea draws the same count in a second run.
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(CarvedWindow, RepeatedCarvesAndTheSavedLevelDrawTheSamePolygons) {
    PrivateDisplay display;
    ASSERT_TRUE(display.Ok()) << "Xvfb could not be started";
    PrepareWindowedEnvironment();
    std::string dir = FreshDirectory("carved-window");
    for (const char* f : {"room.area", "playerhull"})
        WriteTextFile(dir + "/" + f, ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/" + f));

    const std::vector<std::string> setup = {
        "--exec", "camholder.target nobody", "--exec", "FixDeltaT 0.02", "--exec", "bsprender 1"};
    std::vector<std::string> args = {"--frames", "2", "--exec", "AreaLoad room.area"};
    args.insert(args.end(), setup.begin(), setup.end());
    // Ten carves into the wall y = 6 use every shape once; after the first
    // frame's count the same ten carve there again.
    for (int frame : {0, 1}) {
        args.insert(args.end(), {"--at", std::to_string(frame), "seepoint 0 5.9 2"});
        for (int i = 0; i < 10; i++)
            args.insert(args.end(), {"--at", std::to_string(frame), "boolop 1.5"});
        args.insert(args.end(), {"--at", std::to_string(frame + 1), "countbrepfaces"});
    }
    args.insert(args.end(), {"--at", "2", "SaveArea carved.area"});
    ProgramRun one = RunProgram(TESSELCSG_BIN, args, dir);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    std::vector<std::string> a = one.Lines();

    std::vector<std::string> again = {"--frames", "1", "--exec", "AreaLoad carved.area"};
    again.insert(again.end(), setup.begin(), setup.end());
    again.insert(again.end(), {"--at", "1", "countbrepfaces"});
    ProgramRun two = RunProgram(TESSELCSG_BIN, again, dir);
    ASSERT_EQ(two.exitCode, 0) << two.err;
    std::vector<std::string> b = two.Lines();

    // The last answers: per frame the see-point, ten carves and the count;
    // then the save (sound start-up may print lines before them).
    ASSERT_GE(a.size(), 2u * 12 + 1) << one.out;
    ASSERT_GE(b.size(), 1u) << two.out;
    const std::string first = a[a.size() - 14], second = a[a.size() - 2];
    EXPECT_GT(std::atoi(first.c_str()), 12) << "the room's sides and the hole's walls";
    EXPECT_EQ(second, first);
    EXPECT_EQ(a.back(), "OK");
    EXPECT_EQ(b.back(), first);
}

} // namespace
