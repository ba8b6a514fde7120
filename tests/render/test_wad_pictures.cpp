// A map's textures from the editors' collections, read back through
// snapshot in a real window: each texture where the map puts it, the right
// way up and at its own size, see-through texels of a grate showing the wall
// behind, WAD2 colours from a palette entry or palette.lmp (a checker without
// either), and the level saved with SaveArea showing the same without the
// collections. Drawn from the tree, from the display list, and by tesselbsp.
#include "tests/platform/window_fixture.h"
#include "tests/support/map_fixture.h"
#include "tests/support/wad_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace mapfixture;

namespace {

// The quarters of "quad3" (WAD3, 128 x 64): red, green / blue, yellow;
// "wall2" (WAD2) cyan; "{grate" (WAD3, 32 x 32) see-through on its left
// half (index 255, magenta where it would show) and yellow on its right.
WadPlan Wad3() {
    WadPlan w;
    WadTexturePlan quad(
        "QUAD3", 128, 64, 0, -1,
        TestPalette({{1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 255, 255, 0}}));
    quad.quarters = {1, 2, 3, 4};
    w.textures = {quad,
                  {"{grate", 32, 32, 255, 5, TestPalette({{5, 255, 255, 0}, {255, 255, 0, 255}})}};
    return w;
}

WadPlan Wad2(const char* name, bool paletteEntry) {
    WadPlan w;
    w.version = 2;
    w.textures = {{name, 16, 16, 2}};
    if (paletteEntry) w.paletteEntry = TestPalette({{2, 0, 255, 255}});
    return w;
}

// The sealed room [-256,256]^2 x [0,192] with the wall at +y in quad3, the
// wall at -x in the WAD2 texture and, when grate, a grate pillar 4 thick in
// front of that wall (x -200..-196, y -64..64). Start in the middle.
std::string RoomMap(const std::string& wads, const std::string& westWall, bool grate) {
    std::string brushes =
        Box(-272, -272, -16, 272, 272, 0, "floor") + Box(-272, -272, 192, 272, 272, 208, "floor") +
        Box(-272, -272, 0, -256, 272, 192, westWall) + Box(256, -272, 0, 272, 272, 192, "plain") +
        Box(-256, -272, 0, 256, -256, 192, "plain") + Box(-256, 256, 0, 256, 272, 192, "quad3");
    if (grate) brushes += Box(-200, -64, 0, -196, 64, 192, "{GRATE");
    return World(brushes, "\"wad\" \"" + wads + "\"\n") + Start(0, 0, 24);
}

// A colour as which channels are lit: one bit each of r, g, b (a channel
// counts when above half the brightest); 0 for a dark pixel.
int Kind(const Snapshot& s, int x, int y) {
    const unsigned char* p = s.At(x, y);
    const int m = std::max(p[0], std::max(p[1], p[2]));
    if (m < 40) return 0;
    return (p[0] > m / 2 ? 4 : 0) | (p[1] > m / 2 ? 2 : 0) | (p[2] > m / 2 ? 1 : 0);
}
enum { BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, YELLOW = 6, GREY = 7 };

// Where a point of a wall straight ahead shows in the 512 x 512 picture
// (45 degrees of view): right and up of the view's middle, in map units,
// at distance away.
int Pixel(double offset, double away) {
    return 256 + (int)std::lround(offset / (away * 0.41421356) * 256);
}

struct Probe {
    double right, up; // map units from the view's middle
    int kind;
    const char* what;
};

// View A: from (128, 0, 64) towards +y, 256 from quad3's wall; u runs with x
// (to the right), the top row of the texture at the top of each repeat
// [z, z + 64), one repeat every 128 along x.
const Probe QUAD_PROBES[] = {
    {40 - 128, 48 - 64, RED, "top left quarter"},
    {88 - 128, 48 - 64, GREEN, "top right"},
    {40 - 128, 16 - 64, BLUE, "bottom left"},
    {88 - 128, 16 - 64, YELLOW, "bottom right"},
    {168 - 128, 48 - 64, RED, "top left, 128 further"},
    {216 - 128, 16 - 64, YELLOW, "bottom right, 128 further"},
    {168 - 128, 112 - 64, RED, "top left, 64 higher"},
    {216 - 128, 80 - 64, YELLOW, "bottom right, 64 higher"},
};
// View B: from (0, 0, 64) towards -x, 196 from the grate, whose u runs with
// y (to the right): y mod 32 below 16 is see-through, showing the cyan wall.
const Probe GRATE_PROBES[] = {
    {8, -30, GREY, "the grey box through a see-through texel"},
    {24, -30, YELLOW, "grate texel"},
    {-8, -30, YELLOW, "grate texel"},
    {-24, -30, CYAN, "see-through texel"},
    {40, -30, CYAN, "see-through texel"},
    {72, -30, CYAN, "wall beside the grate"},
};

struct Drawing {
    const char* binary;
    const char* line;
};
const Drawing DRAWINGS[] = {{TESSELCSG_BIN, "bsprender 1"},
                            {TESSELCSG_BIN, "compile_display_list"},
                            {TESSELBSP_BIN, "compile_display_list"}};

// The lines that put the camera at each view in turn and snapshot it.
struct View {
    const char *position, *orientation, *file;
};

ProgramRun RunViews(const Drawing& d, const std::string& dir, const std::string& load,
                    const std::vector<View>& views, const std::vector<std::string>& after = {}) {
    std::vector<std::string> args = {"--frames", std::to_string(views.size() + 1),
                                     "--exec",   load,
                                     "--exec",   "camholder.target nobody",
                                     "--exec",   "FixDeltaT 0.02",
                                     "--exec",   d.line};
    // A box held still between the grate and the wall behind it, drawn after
    // the level: it shows through see-through texels only where they leave
    // the depth buffer alone (alpha testing), else the wall drawn before it
    // would stay.
    for (const char* l :
         {"spawnbox cube 0.375 0.375 0.375", "cube.position -7 0 1", "puttorest cube"})
        args.insert(args.end(), {"--exec", l});
    for (size_t v = 0; v < views.size(); v++) {
        for (std::string l : {std::string("camera.position ") + views[v].position,
                              std::string("camera.orientation ") + views[v].orientation})
            args.insert(args.end(), {"--at", std::to_string(v), l});
        args.insert(args.end(),
                    {"--at", std::to_string(v + 1), std::string("snapshot ") + views[v].file});
    }
    for (const std::string& l : after)
        args.insert(args.end(), {"--at", std::to_string(views.size()), l});
    return RunProgram(d.binary, args, dir);
}

void ExpectProbes(const std::string& file, const Probe* probes, int n, double away,
                  const std::string& context) {
    Snapshot s = ReadSnapshot(file);
    ASSERT_TRUE(s.Ok()) << file;
    ASSERT_EQ(s.width, 512);
    for (int i = 0; i < n; i++) {
        const Probe& p = probes[i];
        const int x = Pixel(p.right, away), y = Pixel(p.up, away);
        const unsigned char* c = s.At(x, y);
        EXPECT_EQ(Kind(s, x, y), p.kind)
            << context << ": " << p.what << " at (" << x << " " << y << ") is " << (int)c[0] << " "
            << (int)c[1] << " " << (int)c[2];
    }
}

class WadPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Ok()) GTEST_FAIL() << "Xvfb could not be started";
        PrepareWindowedEnvironment();
    }
    PrivateDisplay display;
};

const std::vector<View> VIEWS = {{"4 0 2", "0 90 0", "quad.tga"},
                                 {"0 0 2", "90 90 0", "grate.tga"}};

TEST_F(WadPictures, TexturesShowWhereTheMapPutsThemAndTheSavedLevelShowsThemToo) {
    for (const Drawing& d : DRAWINGS) {
        const std::string context = std::string(d.binary) + " " + d.line;
        std::string dir = FreshDirectory("wad-pictures");
        // The WAD3 file is listed with another machine's folder: found by its
        // base name beside the map.
        WriteBytesFile(dir + "/tex3.wad", WadBytes(Wad3()));
        WriteBytesFile(dir + "/tex2.wad", WadBytes(Wad2("wall2", true)));
        WriteTextFile(dir + "/room.map",
                      RoomMap("/home/someone/quake/tex3.wad;tex2.wad", "wall2", true));
        ASSERT_EQ(std::system(("mkdir '" + dir + "/saved'").c_str()), 0);
        ProgramRun run = RunViews(d, dir, "MapLoad room.map", VIEWS, {"SaveArea saved/room.area"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_FALSE(run.Lines().empty());
        EXPECT_NE(run.Lines()[0].find("5 textures (2 missing), 2 wad files (0 missing), not solid"),
                  std::string::npos)
            << run.Lines()[0];
        ExpectProbes(dir + "/quad.tga", QUAD_PROBES, 8, 256, context);
        ExpectProbes(dir + "/grate.tga", GRATE_PROBES, 6, 196, context);

        // The saved level with its exported textures, in a folder of its own
        // without the collections, shows the same, loaded from the folder
        // above it (its pictures are found beside the level file).
        std::string again = FreshDirectory("wad-pictures-saved");
        std::string copy = "cp -r '" + dir + "/saved' '" + again + "/sub'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        for (const char* t : {"quad3", "wall2", "{GRATE"})
            EXPECT_FALSE(ReadTextFile(again + "/sub/textures/" + t + ".tga").empty()) << t;
        ProgramRun reload = RunViews(d, again, "AreaLoad sub/room.area", VIEWS);
        ASSERT_EQ(reload.exitCode, 0) << reload.err;
        ExpectProbes(again + "/quad.tga", QUAD_PROBES, 8, 256, context + ", saved");
        ExpectProbes(again + "/grate.tga", GRATE_PROBES, 6, 196, context + ", saved");
    }
}

TEST_F(WadPictures, Wad2ColoursComeFromPaletteLmpAndWithoutAPaletteACheckerIsDrawn) {
    // View C: from (0, 0, 64) towards -x, 256 from the wall whose texture
    // "lmp2" (WAD2, no palette entry) takes index 2 from palette.lmp: green.
    // Without palette.lmp the wall is its name's checker: squares of 32
    // units, the dark ones half as bright.
    const Drawing& d = DRAWINGS[1];
    std::string dir = FreshDirectory("wad-palette-lmp");
    WriteBytesFile(dir + "/tex2.wad", WadBytes(Wad2("lmp2", false)));
    WriteBytesFile(dir + "/palette.lmp", TestPalette({{2, 0, 255, 0}}));
    WriteTextFile(dir + "/lmp.map", RoomMap("tex2.wad", "LMP2", false));
    const std::vector<View> view = {{"0 0 2", "90 90 0", "lmp.tga"}};
    ProgramRun run = RunViews(d, dir, "MapLoad lmp.map", view);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.Lines().at(0).find("1 wad files (0 missing), not solid"), std::string::npos)
        << run.Lines()[0];
    const Probe green[] = {{16, -48, GREEN, "palette.lmp colour"},
                           {48, -48, GREEN, "palette.lmp colour"}};
    ExpectProbes(dir + "/lmp.tga", green, 2, 256, "palette.lmp");

    ASSERT_EQ(std::remove((dir + "/palette.lmp").c_str()), 0);
    ProgramRun none = RunViews(d, dir, "MapLoad lmp.map", view);
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.Lines().at(0).find("4 textures (4 missing), 1 wad files (0 missing), palette "
                                      "missing, not solid"),
              std::string::npos)
        << none.Lines()[0];
    Snapshot s = ReadSnapshot(dir + "/lmp.tga");
    ASSERT_TRUE(s.Ok());
    const int y = Pixel(-48, 256);
    const unsigned char *a = s.At(Pixel(16, 256), y), *b = s.At(Pixel(48, 256), y);
    const int sa = a[0] + a[1] + a[2], sb = b[0] + b[1] + b[2];
    EXPECT_NEAR(std::max(sa, sb), 2 * std::min(sa, sb), 12)
        << "a checker: " << sa << " beside " << sb;
    EXPECT_NE(Kind(s, Pixel(16, 256), y), GREEN);
}

} // namespace
