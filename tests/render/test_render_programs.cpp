// What the programs draw, read back through snapshot in a real window: the
// level from its display list over tesselbsp's red, the level from the tree
// in the fixed colours, and a body's shadow on the floor.
#include "tests/platform/window_fixture.h"
#include "tests/support/map_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct RGB {
    int r, g, b;
};

RGB At(const Snapshot& s, int x, int y) {
    const unsigned char* p = s.At(x, y);
    return {p[0], p[1], p[2]};
}

class ProgramPictures : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Ok()) GTEST_FAIL() << "Xvfb could not be started";
        PrepareWindowedEnvironment();
    }

    // A fresh directory with the test level and the player's hull; the
    // camera stays where the lines put it (the holder follows nobody), and
    // the clock runs in fixed steps so that frames are alike.
    std::string Level(const std::string& name) {
        std::string dir = FreshDirectory(name);
        for (const char* f : {"room.area", "playerhull"}) {
            std::string cmd =
                std::string("cp '") + TESSEL_SOURCE_DIR + "/data/" + f + "' '" + dir + "/'";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        return dir;
    }

    ProgramRun Run(const char* binary, const std::string& dir,
                   const std::vector<std::string>& lines, const std::vector<std::string>& timed,
                   int frames) {
        std::vector<std::string> args = {
            "--frames", std::to_string(frames),    "--exec", "AreaLoad room.area",
            "--exec",   "camholder.target nobody", "--exec", "FixDeltaT 0.02"};
        for (const std::string& l : lines) {
            args.push_back("--exec");
            args.push_back(l);
        }
        for (size_t i = 0; i + 1 < timed.size(); i += 2) {
            args.push_back("--at");
            args.push_back(timed[i]);
            args.push_back(timed[i + 1]);
        }
        return RunProgram(binary, args, dir);
    }

    PrivateDisplay display;
};

TEST_F(ProgramPictures, TechnicalTestDrawsTheLevelFromItsDisplayListOverRed) {
    // From outside the room, 24 units in front of its open side: the room
    // fills the middle of the view and the red background the corners.
    std::string dir = Level("render-displaylist");
    ProgramRun run =
        Run(TESSELBSP_BIN, dir, {"camera.position 0 -30 3", "camera.orientation 0 90 0"},
            {"1", "snapshot direct.tga", "1", "compile_display_list", "2", "snapshot list.tga"}, 3);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Snapshot direct = ReadSnapshot(dir + "/direct.tga"), list = ReadSnapshot(dir + "/list.tga");
    ASSERT_TRUE(direct.Ok());
    ASSERT_TRUE(list.Ok());

    for (const Snapshot* s : {&direct, &list}) {
        RGB corner = At(*s, 5, 500), wall = At(*s, 320, 300);
        EXPECT_EQ(corner.r, 255);
        EXPECT_EQ(corner.g, 0);
        EXPECT_EQ(corner.b, 0);
        // Untextured (the level's images are missing) and lit: grey.
        EXPECT_GT(wall.r, 100);
        EXPECT_EQ(wall.r, wall.g);
        EXPECT_EQ(wall.g, wall.b);
    }
    // The display list draws what the faces drew one by one (above the
    // overlay's frame-rate line).
    int differ = 0;
    for (int y = 20; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            RGB a = At(direct, x, y), b = At(list, x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) differ++;
        }
    EXPECT_EQ(differ, 0);
}

TEST_F(ProgramPictures, TreeDrawingLightsTheCeilingAsTheTexturedDrawingDoes) {
    // Inside the room looking straight up: the ceiling faces down, away from
    // the sun, lit by the ambient share and the fill, in grey. cellrender
    // then hides the level, unless bsprender; the textured drawing lights it
    // the same (the level's images are missing, so both show the light).
    std::string dir = Level("render-bsptree");
    ProgramRun run = Run(
        TESSELCSG_BIN, dir, {"camera.position 0 0 3", "camera.orientation 0 180 0", "bsprender 1"},
        {"1", "snapshot tree.tga", "1", "countbrepfaces", "1", "bsprender 0", "1", "cellrender 1",
         "2", "snapshot hidden.tga", "2", "cellrender 0", "3", "snapshot textured.tga"},
        4);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> out = run.Lines();
    bool counted = false;
    for (const std::string& l : out)
        if (!l.empty() && std::atoi(l.c_str()) >= 6) counted = true;
    EXPECT_TRUE(counted) << "countbrepfaces: at least the room's six sides";

    Snapshot tree = ReadSnapshot(dir + "/tree.tga");
    ASSERT_TRUE(tree.Ok());
    RGB c = At(tree, 320, 320);
    // 0.45 + 0.25 * 0.408 of 255 is 140.8: GL may round either way.
    EXPECT_TRUE(c.r == 140 || c.r == 141) << c.r;
    EXPECT_EQ(c.g, c.r);
    EXPECT_EQ(c.b, c.r);

    Snapshot hidden = ReadSnapshot(dir + "/hidden.tga");
    ASSERT_TRUE(hidden.Ok());
    RGB h = At(hidden, 320, 320);
    EXPECT_EQ(h.r + h.g + h.b, 0) << "the black background";

    Snapshot textured = ReadSnapshot(dir + "/textured.tga");
    ASSERT_TRUE(textured.Ok());
    RGB t = At(textured, 320, 320);
    EXPECT_NEAR(t.r, c.r, 1) << "lit as the tree drawing is";
    EXPECT_EQ(t.g, t.r);
    EXPECT_EQ(t.b, t.r);
}

TEST(HeadlessPrograms, DrawingCommandsRunWithoutAWindow) {
    // No GL context: the display list is not made, the frame draws nothing.
    std::string dir = FreshDirectory("render-headless");
    std::string cmd = std::string("cp '") + TESSEL_SOURCE_DIR + "/data/room.area' '" + dir + "/'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* binary : {TESSELCSG_BIN, TESSELBSP_BIN}) {
        std::vector<std::string> args = {"--headless",
                                         "--frames",
                                         "3",
                                         "--exec",
                                         "AreaLoad room.area",
                                         "--exec",
                                         "compile_display_list",
                                         "--exec",
                                         "spawnbox",
                                         "--at",
                                         "2",
                                         "shadow"};
        ProgramRun run = RunProgram(binary, args, dir);
        EXPECT_EQ(run.exitCode, 0) << binary << run.err;
        std::vector<std::string> lines = run.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "1") << "the shadow guard does not run headless";
    }
}

// Pixels that differ between two pictures, above the overlay's frame-rate
// line.
int Differences(const Snapshot& a, const Snapshot& b) {
    int n = 0;
    for (int y = 20; y < a.height && y < b.height; y++)
        for (int x = 0; x < a.width && x < b.width; x++) {
            RGB p = At(a, x, y), q = At(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) n++;
        }
    return n;
}

TEST_F(ProgramPictures, CarvingShowsInTheTreeDrawingOnly) {
    // Facing a wall from 3 units away; the carve opens a hole where the view
    // axis meets it. The display list keeps the level as loaded.
    std::string dir = Level("render-carve");
    ProgramRun run =
        Run(TESSELCSG_BIN, dir,
            {"camera.position 0 3 3", "camera.orientation 0 90 0", "compile_display_list",
             "bsprender 1"},
            {"1", "snapshot tree0.tga", "1", "bsprender 0", "2", "snapshot list0.tga", "2",
             "boolop 1", "3", "snapshot list1.tga", "3", "bsprender 1", "4", "snapshot tree1.tga"},
            5);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    bool carved = false;
    for (const std::string& l : run.Lines())
        if (l == "OK") carved = true;
    EXPECT_TRUE(carved) << run.out;
    Snapshot tree0 = ReadSnapshot(dir + "/tree0.tga"), tree1 = ReadSnapshot(dir + "/tree1.tga");
    Snapshot list0 = ReadSnapshot(dir + "/list0.tga"), list1 = ReadSnapshot(dir + "/list1.tga");
    ASSERT_TRUE(tree0.Ok() && tree1.Ok() && list0.Ok() && list1.Ok());
    EXPECT_EQ(Differences(list0, list1), 0);
    EXPECT_GT(Differences(tree0, tree1), 1000) << "the hole's walls";
}

TEST_F(ProgramPictures, HeavilyCarvedClosedLevelShowsNoClearColour) {
    // The demo hall is closed: from inside, every pixel is level, so the
    // magenta clear colour shows only through cracks between the polygons
    // of neighbouring cells. 150 holes of varied size in the wall y = 12,
    // seen from eight places, straight on and at a slant.
    std::string dir = FreshDirectory("render-cracks");
    for (const char* f : {"hall.area", "playerhull"}) {
        std::string cmd =
            std::string("cp '") + TESSEL_SOURCE_DIR + "/data/" + f + "' '" + dir + "/'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    struct View {
        const char *position, *orientation;
    };
    const View views[] = {{"8 0 6", "20 100 0"},   {"-8 0 2", "-20 80 0"}, {"12 4 4", "45 90 0"},
                          {"-12 4 4", "-45 90 0"}, {"0 8 1", "0 110 0"},   {"0 8 7", "0 70 0"},
                          {"4 2 4", "10 95 0"},    {"-4 -2 5", "-10 85 0"}};
    const int nviews = sizeof views / sizeof views[0];
    std::vector<std::string> args = {"--frames", std::to_string(nviews),
                                     "--exec",   "AreaLoad hall.area",
                                     "--exec",   "camholder.target nobody"};
    auto line = [&](int frame, const std::string& l) {
        if (frame > 0) {
            args.push_back("--at");
            args.push_back(std::to_string(frame));
        } else {
            args.push_back("--exec");
        }
        args.push_back(l);
    };
    const double phi = 0.6180339887498949, a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    auto frac = [](double x) { return x - std::floor(x); };
    for (int j = 0; j < 150; j++) {
        char text[80];
        std::snprintf(text, sizeof text, "seepoint %.4f 12 %.4f", -6 + 12 * frac(0.5 + a1 * j),
                      0.5 + 7 * frac(0.5 + a2 * j));
        line(0, text);
        std::snprintf(text, sizeof text, "boolop %.3f", 0.5 + 1.5 * frac(0.5 + phi * j));
        line(0, text);
    }
    line(0, "bsprender 1");
    line(0, "glclearcolor 1 0 1");
    // Each view is set at the end of the frame before the one that shows it.
    for (int v = 0; v < nviews; v++) {
        line(v, std::string("camera.position ") + views[v].position);
        line(v, std::string("camera.orientation ") + views[v].orientation);
        line(v + 1, "snapshot view" + std::to_string(v) + ".tga");
    }
    ProgramRun run = RunProgram(TESSELCSG_BIN, args, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int carved = 0;
    for (const std::string& l : run.Lines())
        if (l == "OK") carved++;
    EXPECT_GE(carved, 150) << run.out;

    for (int v = 0; v < nviews; v++) {
        Snapshot s = ReadSnapshot(dir + "/view" + std::to_string(v) + ".tga");
        ASSERT_TRUE(s.Ok());
        ASSERT_EQ(s.width, 512);
        ASSERT_EQ(s.height, 512);
        int magenta = 0;
        for (int y = 0; y < s.height; y++)
            for (int x = 0; x < s.width; x++) {
                // The crosshair's horizontal stroke is magenta too.
                if (std::abs(x - 256) <= 28 && std::abs(y - 256) <= 2) continue;
                RGB c = At(s, x, y);
                if (c.r == 255 && c.g == 0 && c.b == 255) magenta++;
            }
        EXPECT_EQ(magenta, 0) << "view " << views[v].position << " / " << views[v].orientation;
    }
}

// A map whose brushes overlap, touch and repeat, with a slanted pillar: from
// inside the sealed room every pixel is level, drawn from the tree
// (tesselcsg) or from the display list of the level as loaded (both
// programs), so the magenta clear colour would show only through cracks.
TEST_F(ProgramPictures, MapWithOverlappingBrushesShowsNoClearColour) {
    struct View {
        const char *position, *orientation;
    };
    const View views[] = {{"-6 6 1.5", "-135 100 0"},
                          {"-7 -7 3", "-45 80 0"},
                          {"6 -6 0.5", "45 95 0"},
                          {"0 -7 4", "0 60 0"},
                          {"4 6 2.5", "170 110 0"}};
    const int nviews = sizeof views / sizeof views[0];
    struct Run {
        const char* binary;
        const char* drawing;
    };
    const Run runs[] = {
        {TESSELCSG_BIN, "bsprender 1"}, {TESSELCSG_BIN, "bsprender 0"}, {TESSELBSP_BIN, "echo"}};
    for (const Run& r : runs) {
        std::string dir = FreshDirectory("render-map-cracks");
        WriteTextFile(dir + "/overlap.map", mapfixture::OverlapMap());
        std::vector<std::string> args = {"--frames", std::to_string(nviews),
                                         "--exec",   "MapLoad overlap.map",
                                         "--exec",   "compile_display_list",
                                         "--exec",   "camholder.target nobody",
                                         "--exec",   r.drawing,
                                         "--exec",   "glclearcolor 1 0 1"};
        for (int v = 0; v < nviews; v++) {
            for (const std::string& l :
                 {std::string("camera.position ") + views[v].position,
                  std::string("camera.orientation ") + views[v].orientation}) {
                args.push_back("--at");
                args.push_back(std::to_string(v));
                args.push_back(l);
            }
            args.push_back("--at");
            args.push_back(std::to_string(v + 1));
            args.push_back("snapshot view" + std::to_string(v) + ".tga");
        }
        ProgramRun run = RunProgram(r.binary, args, dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_EQ(run.Lines().at(0).substr(0, 3), "OK:") << run.out;
        for (int v = 0; v < nviews; v++) {
            Snapshot s = ReadSnapshot(dir + "/view" + std::to_string(v) + ".tga");
            ASSERT_TRUE(s.Ok());
            int magenta = 0;
            for (int y = 0; y < s.height; y++)
                for (int x = 0; x < s.width; x++) {
                    if (std::abs(x - s.width / 2) <= 28 && std::abs(y - s.height / 2) <= 2)
                        continue; // the crosshair's stroke is magenta too
                    RGB c = At(s, x, y);
                    if (c.r == 255 && c.g == 0 && c.b == 255) magenta++;
                }
            EXPECT_EQ(magenta, 0) << r.drawing << ", view " << views[v].position;
        }
    }
}

TEST_F(ProgramPictures, BoxShadowDarkensTheFloorByHalf) {
    // A cube held still above the floor, seen from straight above; the
    // light is far up towards +X +Y, so the shadow falls towards -X -Y.
    std::string dir = Level("render-shadow");
    ProgramRun run = Run(TESSELCSG_BIN, dir,
                         {"camera.position 0 0 11", "camera.orientation 0 0 0",
                          "spawnbox cube 1 1 1", "cube.position 0 0 2.5", "puttorest cube"},
                         {"2", "snapshot on.tga", "2", "shadow 0", "3", "snapshot off.tga"}, 4);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Snapshot on = ReadSnapshot(dir + "/on.tga"), off = ReadSnapshot(dir + "/off.tga");
    ASSERT_TRUE(on.Ok());
    ASSERT_TRUE(off.Ok());

    // 11 - 0 = 11 to the floor: 4.56 units from the centre to the edge.
    auto px = [](float world) { return 256 + (int)(world / (11.0f * 0.41421356f) * 256); };
    int shadowX = px(-2.0f), shadowY = px(-2.0f);
    RGB lit = At(off, shadowX, shadowY), dark = At(on, shadowX, shadowY);
    EXPECT_GT(lit.r, 100);
    EXPECT_NEAR(dark.r, lit.r / 2, 1);
    EXPECT_NEAR(dark.g, lit.g / 2, 1);
    EXPECT_NEAR(dark.b, lit.b / 2, 1);
    // On the far side of the cube the floor is lit either way.
    RGB farside = At(on, px(2.5f), px(2.5f)), farsideOff = At(off, px(2.5f), px(2.5f));
    EXPECT_EQ(farside.r, farsideOff.r);
    EXPECT_GT(farside.r, 100);
}

} // namespace

// What the tree pass leaves out (subtrees outside the view, polygons facing
// away) and how it hands the rest to the GL (grouped by texture in slices
// of the tree's order) change no pixel: drawn with bspcull 1 and with
// bspcull 0, which draws every polygon in the tree's order as before, each
// scene looks the same before and after its carves. The data map's two
// rooms are seen through the window, the doors and along the walls at a
// slant; the hall, carved many times, from views that take in hundreds of
// polygons (several slices), opaque and half transparent.
TEST_F(ProgramPictures, LeavingOutWhatTheViewCannotShowChangesNoPixel) {
    struct View {
        const char *position, *orientation;
    };
    struct Scene {
        const char* file;
        const char* load;
        std::vector<View> views;
        std::vector<std::string> carves; // seepoint and boolop lines
        int mostDrawnAtLeast;            // the polygons drawn in the last view
        const char* drawing;             // a line before the first frame
    };
    std::vector<std::string> hallCarves;
    const double phi = 0.6180339887498949, a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    auto frac = [](double x) { return x - std::floor(x); };
    for (int j = 0; j < 60; j++) {
        char text[80];
        std::snprintf(text, sizeof text, "seepoint %.4f %d %.4f", -14 + 28 * frac(0.5 + a1 * j),
                      j % 2 ? 12 : -12, 0.5 + 7 * frac(0.5 + a2 * j));
        hallCarves.push_back(text);
        std::snprintf(text, sizeof text, "boolop %.3f", 0.5 + 1.5 * frac(0.5 + phi * j));
        hallCarves.push_back(text);
    }
    const std::vector<View> hallViews = {
        {"0 -10 4", "0 90 0"},     // along the hall at the carved wall
        {"12 0 6", "60 110 0"},    // across it from high up
        {"-14 10 1", "-100 85 0"}, // along the wall at a slant
        {"0 0 7", "180 60 0"},     // down at the other wall and the floor
        {"-15 -11 7", "-45 75 0"}, // from a corner high up, the whole hall
    };
    const Scene scenes[] = {
        {"tworooms.map",
         "MapLoad tworooms.map",
         {
             {"8 5 2.5", "-90 90 0"},   // room A towards the window, the corridor beyond
             {"10 6 1.5", "-60 92 0"},  // the door into the corridor at a slant
             {"18.5 5 2.5", "90 90 0"}, // from the corridor back through the window
             {"18.5 8 3", "180 95 0"},  // the corridor's steps and the door into room B
             {"25 2 3.5", "90 90 0"},   // room B back through its door
             {"14 2 2.5", "-80 90 0"},  // along room A's wall, the window at the edge
             {"2 14 6", "-135 120 0"},  // down from high in a corner: pillars, platform
         },
         {"seepoint 16 9 5", "boolop 1.5", "seepoint 16 2 2", "boolop 1.2", "seepoint 21 1 6",
          "boolop 1.5"},
         1,
         "bsprenderalpha 1"},
        {"hall.area", "AreaLoad hall.area", hallViews, hallCarves, 257, "bsprenderalpha 1"},
        {"hall.area", "AreaLoad hall.area", hallViews, hallCarves, 0,
         "bsprenderalpha 0.5"}, // blended: back to front, back sides too
    };
    const std::string data = std::string(TESSEL_SOURCE_DIR) + "/data/";
    for (const Scene& scene : scenes) {
        const int nviews = (int)scene.views.size(), frames = 2 * nviews;
        std::vector<Snapshot> pictures[2];
        for (int cull = 0; cull < 2; cull++) {
            std::string dir = FreshDirectory("render-culling");
            WriteTextFile(dir + "/" + scene.file, ReadTextFile(data + scene.file));
            ASSERT_EQ(symlink((data + "textures").c_str(), (dir + "/textures").c_str()), 0);
            // From a script, so that the answers the window shows are alike;
            // the frame rate is not shown.
            WriteTextFile(dir + "/cull.cfg", "bspcull " + std::to_string(cull) + "\n");
            std::vector<std::string> args = {"--frames", std::to_string(frames + 1),
                                             "--exec",   scene.load,
                                             "--exec",   "camholder.target nobody",
                                             "--exec",   "FixDeltaT 0.02",
                                             "--exec",   "bsprender 1",
                                             "--exec",   scene.drawing,
                                             "--exec",   "dofile cull.cfg",
                                             "--exec",   "untrace FPS"};
            auto at = [&](int frame, const std::string& l) {
                args.insert(args.end(), {"--at", std::to_string(frame), l});
            };
            // Each view is set at the end of the frame before the one that
            // shows it; the carves come after the first round of views.
            for (int f = 0; f < frames; f++) {
                if (f == nviews)
                    for (const std::string& c : scene.carves)
                        at(f, c);
                at(f, std::string("camera.position ") + scene.views[f % nviews].position);
                at(f, std::string("camera.orientation ") + scene.views[f % nviews].orientation);
                at(f + 1, "snapshot view" + std::to_string(f) + ".tga");
            }
            at(frames, "countdrawnfaces");
            ProgramRun run = RunProgram(TESSELCSG_BIN, args, dir);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::vector<std::string> lines = run.Lines();
            int carved = 0;
            for (const std::string& l : lines)
                carved += l == "OK";
            EXPECT_GE(carved, (int)scene.carves.size() / 2) << run.out; // AreaLoad's too
            if (cull) {
                EXPECT_GE(std::atoi(lines.back().c_str()), scene.mostDrawnAtLeast) << scene.file;
            }
            for (int f = 0; f < frames; f++) {
                pictures[cull].push_back(ReadSnapshot(dir + "/view" + std::to_string(f) + ".tga"));
                ASSERT_TRUE(pictures[cull].back().Ok()) << f;
            }
        }
        for (int f = 0; f < frames; f++) {
            const Snapshot &all = pictures[0][f], &culled = pictures[1][f];
            ASSERT_EQ(culled.width, all.width);
            ASSERT_EQ(culled.height, all.height);
            int differ = 0, most = 0;
            for (size_t i = 0; i < all.rgb.size(); i++) {
                const int d = std::abs((int)all.rgb[i] - (int)culled.rgb[i]);
                differ += d > 0;
                most = std::max(most, d);
            }
            EXPECT_EQ(differ, 0) << scene.file << ", view " << scene.views[f % nviews].position
                                 << (f < nviews ? "" : ", carved") << ": the largest difference "
                                 << most;
        }
    }
}
