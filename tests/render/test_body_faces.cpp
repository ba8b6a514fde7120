// The lit faces of bodies in the programs' own windows, with shadows on and
// off: a spawned crate is drawn twice (its hull and its display mesh in the
// same place), which must show its material and nothing else; a plain box
// shows one even colour.
#include "bsp/scenelight.h"
#include "core/math3d.h"
#include "tests/platform/window_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The view of the test: from above and beside the crate, looking down at
// it obliquely, where two surfaces at one depth fight the most.
const float3 kEye(1.6f, 1.2f, 1.4f);
const float kYaw = 135, kPitch = 55, kFov = 45;
const int kSide = 512;

struct Pixel {
    int x, y;
};

// Where a world point lands in the snapshot (y from the bottom), seen from
// eye with the camera turned by yaw and pitch.
Pixel Project(const float3& world, const float3& eye = kEye, float yaw = kYaw,
              float pitch = kPitch) {
    float3 d = Inverse(YawPitchRoll(yaw, pitch, 0)) * (world - eye);
    float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    return {(int)std::lround(kSide / 2 * (1 + d.x / (-d.z * t))),
            (int)std::lround(kSide / 2 * (1 + d.y / (-d.z * t)))};
}

// The inner part of a box's top face (centre c, half size h), clear of the
// crosshair in the middle of the view.
std::vector<Pixel> TopFace(const float3& c, float h) {
    std::vector<Pixel> pixels;
    for (int i = 0; i <= 24; i++)
        for (int j = 0; j <= 24; j++) {
            float u = (i / 12.0f - 1) * h * 0.8f, v = (j / 12.0f - 1) * h * 0.8f;
            Pixel p = Project(float3(c.x + u, c.y + v, c.z + h));
            if (std::abs(p.x - kSide / 2) < 16 && std::abs(p.y - kSide / 2) < 16) continue;
            pixels.push_back(p);
        }
    return pixels;
}

int Channel(const Snapshot& s, Pixel p, int k) {
    return s.At(p.x, p.y)[k];
}

class BodyFaces : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!display.Ok()) GTEST_FAIL() << "Xvfb could not be started";
        PrepareWindowedEnvironment();
    }
    PrivateDisplay display;
};

TEST_F(BodyFaces, LitFacesShowOnlyTheirMaterialWithShadowsOnAndOff) {
    std::string dir = FreshDirectory("render-body-faces");
    std::string copy = std::string("cp -r '") + TESSEL_SOURCE_DIR + "/data/room.area' '" +
                       TESSEL_SOURCE_DIR + "/data/crate' '" + TESSEL_SOURCE_DIR +
                       "/data/playerhull' '" + TESSEL_SOURCE_DIR + "/data/textures' '" + dir + "/'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    const float3 crate(0, 0, 0.3f), cube(0.2f, -1.1f, 0.3f);
    // Both bodies rest on the floor from the start; the player stands aside.
    // Frame by frame: crate and box with shadows, then without, then the
    // crate's display mesh alone (its material as it is) without and with.
    std::vector<std::string> args = {"--frames",
                                     "6",
                                     "--exec",
                                     "AreaLoad room.area",
                                     "--exec",
                                     "camholder.target nobody",
                                     "--exec",
                                     "FixDeltaT 0.02",
                                     "--exec",
                                     "spawn crate",
                                     "--exec",
                                     "crate.position 0 0 0.3",
                                     "--exec",
                                     "puttorest crate",
                                     "--exec",
                                     "spawnbox cube 0.3 0.3 0.3",
                                     "--exec",
                                     "cube.position 0.2 -1.1 0.3",
                                     "--exec",
                                     "puttorest cube",
                                     "--exec",
                                     "camera.position 1.6 1.2 1.4",
                                     "--exec",
                                     "camera.orientation 135 55 0",
                                     "--at",
                                     "1",
                                     "player.position -3 3 0.01",
                                     "--at",
                                     "2",
                                     "snapshot both_on.tga",
                                     "--at",
                                     "2",
                                     "shadow 0",
                                     "--at",
                                     "3",
                                     "snapshot both_off.tga",
                                     "--at",
                                     "3",
                                     "crate.render 0",
                                     "--at",
                                     "4",
                                     "snapshot mesh_off.tga",
                                     "--at",
                                     "4",
                                     "shadow 1",
                                     "--at",
                                     "5",
                                     "snapshot mesh_on.tga"};
    ProgramRun run = RunProgram(TESSELCSG_BIN, args, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const char* pairs[2][2] = {{"both_on.tga", "mesh_on.tga"}, {"both_off.tga", "mesh_off.tga"}};
    for (const auto& pair : pairs) {
        Snapshot both = ReadSnapshot(dir + "/" + pair[0]), mesh = ReadSnapshot(dir + "/" + pair[1]);
        ASSERT_TRUE(both.Ok() && mesh.Ok()) << pair[0];
        ASSERT_EQ(both.width, kSide);
        // The crate's top face as its material alone draws it.
        int differ = 0;
        std::vector<Pixel> crateTop = TopFace(crate, 0.3f);
        for (Pixel p : crateTop)
            for (int k = 0; k < 3; k++)
                if (std::abs(Channel(both, p, k) - Channel(mesh, p, k)) > 2) {
                    differ++;
                    break;
                }
        EXPECT_EQ(differ, 0) << pair[0] << ": " << differ << " of " << crateTop.size()
                             << " pixels of the crate's top face";
        // The box's top face in one colour.
        std::vector<Pixel> cubeTop = TopFace(cube, 0.3f);
        for (int k = 0; k < 3; k++) {
            int lo = 255, hi = 0;
            for (Pixel p : cubeTop) {
                lo = std::min(lo, Channel(both, p, k));
                hi = std::max(hi, Channel(both, p, k));
            }
            EXPECT_LE(hi - lo, 2) << pair[0] << " channel " << k;
            EXPECT_GT(lo, 60) << pair[0] << ": lit";
        }
    }
}

// The scene light in both programs: the three faces of a box seen from
// above and beside it each show the light's share for its normal, so that
// they read apart; the room's walls and floor, untextured, are grey (no
// tint) and well lit whichever way they face.
TEST_F(BodyFaces, BoxFacesReadApartAndWallsAreGreyInBothPrograms) {
    const float3 cube(0.2f, -1.1f, 0.3f);
    const float h = 0.3f;
    for (const char* binary : {TESSELCSG_BIN, TESSELBSP_BIN}) {
        std::string dir = FreshDirectory("render-box-light");
        std::string copy = std::string("cp '") + TESSEL_SOURCE_DIR + "/data/room.area' '" +
                           TESSEL_SOURCE_DIR + "/data/playerhull' '" + dir + "/'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // The box from above and beside it (frame 2), a corner of the room
        // from its middle (frame 3; tesselcsg draws the level from the tree,
        // where the walls were tinted), then the box from its shadow side
        // (frame 4).
        std::vector<std::string> args = {"--frames", "5"};
        for (const char* line :
             {"AreaLoad room.area", "camholder.target nobody", "FixDeltaT 0.02",
              "spawnbox cube 0.3 0.3 0.3", "cube.position 0.2 -1.1 0.3", "puttorest cube",
              "camera.position 1.6 1.2 1.4", "camera.orientation 135 55 0", "bsprender 1"}) {
            args.push_back("--exec");
            args.push_back(line);
        }
        const char* timed[][2] = {
            {"1", "player.position -3 3 0.01"},   {"2", "snapshot light.tga"},
            {"2", "camera.position 0 0 2.5"},     {"2", "camera.orientation 45 90 0"},
            {"3", "snapshot walls.tga"},          {"3", "camera.position -1.2 -2.5 1.4"},
            {"3", "camera.orientation -45 55 0"}, {"4", "snapshot shade.tga"}};
        for (const auto& t : timed)
            args.insert(args.end(), {"--at", t[0], t[1]});
        ProgramRun run = RunProgram(binary, args, dir);
        ASSERT_EQ(run.exitCode, 0) << binary << run.err;
        Snapshot s = ReadSnapshot(dir + "/light.tga");
        ASSERT_TRUE(s.Ok()) << binary;
        struct Face {
            const char* what;
            float3 normal;
        } faces[] = {
            {"top", float3(0, 0, 1)}, {"+x side", float3(1, 0, 0)}, {"+y side", float3(0, 1, 0)}};
        int shown[3];
        for (int k = 0; k < 3; k++) {
            const float3 n = faces[k].normal;
            Pixel p = Project(cube + n * h);
            const unsigned char* c = s.At(p.x, p.y);
            EXPECT_EQ(c[0], c[1]) << binary << " " << faces[k].what;
            EXPECT_EQ(c[1], c[2]) << binary << " " << faces[k].what;
            shown[k] = c[0];
            EXPECT_NEAR(shown[k], 255 * SceneShade(n), 3) << binary << " " << faces[k].what;
        }
        for (int a = 0; a < 3; a++)
            for (int b = a + 1; b < 3; b++)
                EXPECT_GE(std::abs(shown[a] - shown[b]), 20)
                    << binary << ": " << faces[a].what << " and " << faces[b].what;
        // The corner: the wall facing +x on the left, the one facing -y on
        // the right, each grey, lit as its normal gets it.
        Snapshot w = ReadSnapshot(dir + "/walls.tga");
        ASSERT_TRUE(w.Ok()) << binary;
        struct Wall {
            Pixel at;
            float3 normal;
        } walls[] = {{{100, 256}, float3(1, 0, 0)}, {{412, 256}, float3(0, -1, 0)}};
        for (const Wall& wall : walls) {
            const unsigned char* c = w.At(wall.at.x, wall.at.y);
            EXPECT_EQ(c[0], c[1]) << binary << " at " << wall.at.x;
            EXPECT_EQ(c[1], c[2]) << binary << " at " << wall.at.x;
            EXPECT_NEAR(c[0], 255 * SceneShade(wall.normal), 3) << binary << " at " << wall.at.x;
        }
        // The sides away from the sun, with the shadows on: each in one even
        // grey, its own shade, without specks where the box's own shadow
        // volume starts.
        Snapshot back = ReadSnapshot(dir + "/shade.tga");
        ASSERT_TRUE(back.Ok()) << binary;
        const float3 eye(-1.2f, -2.5f, 1.4f);
        for (const float3& n : {float3(-1, 0, 0), float3(0, -1, 0)}) {
            const float3 u = cross(n, float3(0, 0, 1));
            int lo = 255, hi = 0;
            for (int i = -8; i <= 8; i++)
                for (int j = -8; j <= 8; j++) {
                    float3 p =
                        cube + n * h + u * (h * 0.9f * i / 8) + float3(0, 0, h * 0.9f * j / 8);
                    Pixel q = Project(p, eye, -45, 55);
                    if (std::abs(q.x - kSide / 2) < 16 && std::abs(q.y - kSide / 2) < 16)
                        continue; // the crosshair
                    lo = std::min(lo, (int)back.At(q.x, q.y)[0]);
                    hi = std::max(hi, (int)back.At(q.x, q.y)[0]);
                }
            EXPECT_LE(hi - lo, 2) << binary << " side " << n.x << " " << n.y;
            EXPECT_NEAR(lo, 255 * SceneShade(n), 3) << binary << " side " << n.x << " " << n.y;
        }
    }
}

} // namespace
