// Linked into the tests of the libraries that draw nothing (the console's
// registry and bindings, the trees and levels, the physics, the world's
// logic): the binary loads no GL, SDL or OpenAL, so those libraries link
// none of them.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

TEST(DrawsNothing, NoGLSDLOrOpenALIsLoaded) {
    std::ifstream maps("/proc/self/maps");
    std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mapped.empty());
    // libGL also covers libGLX, libGLU and libGLdispatch.
    for (const char* library : {"libGL", "libOpenGL", "libSDL2", "libopenal", "libalut"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library;
}
