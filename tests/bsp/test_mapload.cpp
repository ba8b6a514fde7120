// Brush maps: the reader's face lines and refusals, the two texture
// projections against values worked out by hand, and what MapLoad makes of
// overlapping, touching, leaking and non-solid brushes.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/mapbrush.h"
#include "bsp/mapfile.h"
#include "bsp/mapload.h"
#include "geometry/brepface.h"
#include "tests/support/map_fixture.h"
#include "tests/bsp/level_directory.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace mapfixture;

namespace {

std::string Load(const std::string& text, float scale = 0) {
    WriteTextFile("level.map", text);
    return MapLoad("level.map", scale);
}

BSPNode* LeafAt(BSPNode* node, const float3& p) {
    while (node && !node->isleaf)
        node = dot(node->normal, p) + node->dist <= 0 ? node->under : node->over;
    return node;
}

template <class F> void EachPolygon(BSPNode* node, F f) {
    if (!node) return;
    for (int i = 0; i < node->brep.Num(); i++)
        f(node->brep[i]);
    EachPolygon(node->under, f);
    EachPolygon(node->over, f);
}

float3 Centre(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return c / (float)f->vertex.num;
}

MapFace ParseOneFace(const std::string& line) {
    MapFile map;
    std::string text = World("{\n" + line + "\n}\n");
    EXPECT_STREQ(ParseMapText("face", text.data(), text.size(), map), "OK") << line;
    if (map.entities.empty() || map.entities[0].brushes.empty()) return MapFace();
    return map.entities[0].brushes[0].faces[0];
}

// u and v of a map point p on a face, through the gradients for a level at
// scale, as the editors count them: the level's v is theirs negated (its
// images go up from the bottom row, the editors' v down from the top).
void UV(const MapFace& f, const MapVec& n, int w, int h, double scale, const float3& p, float* u,
        float* v) {
    float3 ug, vg, off;
    MapFaceMapping(f, n, w, h, scale, &ug, &vg, &off);
    const float3 q = p * (float)scale;
    *u = dot(q, ug) + off.x;
    *v = -(dot(q, vg) + off.y);
}

MapVec N(double x, double y, double z) {
    double l = std::sqrt(x * x + y * y + z * z);
    MapVec n;
    n.x = x / l, n.y = y / l, n.z = z / l;
    return n;
}

} // namespace

// ------------------------------------------------------------- face lines

TEST(MapFile, FaceLinesOfTheThreeDialects) {
    // Standard, numbers in any notation, a name with '*', '+', '/', digits.
    MapFace q = ParseOneFace("( 0 0 0 ) ( 0 1e2 0 ) ( 1.5E1 0 -0 ) +0*lava/7x 16 -8.5 45 0.5 2");
    EXPECT_STREQ(q.texture, "+0*lava/7x");
    EXPECT_DOUBLE_EQ(q.p[1][1], 100);
    EXPECT_DOUBLE_EQ(q.p[2][0], 15);
    EXPECT_FALSE(q.valve);
    EXPECT_FALSE(q.quake2);
    EXPECT_DOUBLE_EQ(q.xoff, 16);
    EXPECT_DOUBLE_EQ(q.yoff, -8.5);
    EXPECT_DOUBLE_EQ(q.rotation, 45);
    EXPECT_DOUBLE_EQ(q.yscale, 2);
    // Quake 2: contents, flags, value.
    MapFace q2 = ParseOneFace("( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) e1u1/water 0 0 0 1 1 32 4 7");
    EXPECT_TRUE(q2.quake2);
    EXPECT_EQ(q2.contents, 32);
    EXPECT_EQ(q2.flags, 4);
    EXPECT_EQ(q2.value, 7);
    // Valve 220.
    MapFace v = ParseOneFace("( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) wall [ 1 0 0 4 ] [ 0 -1 0 -2 ] 0 1 1");
    EXPECT_TRUE(v.valve);
    EXPECT_DOUBLE_EQ(v.uaxis[0], 1);
    EXPECT_DOUBLE_EQ(v.vaxis[1], -1);
    EXPECT_DOUBLE_EQ(v.xoff, 4);
    EXPECT_DOUBLE_EQ(v.yoff, -2);
}

TEST(MapFile, QuakeThreeBlocksAreSkippedAndCounted) {
    std::string text = World("{\nbrushDef\n{\n( 0 0 0 1 ) ( ( 1 0 0 ) ( 0 1 0 ) ) tex 0 0 0\n}\n}\n"
                             "{\npatchDef2\n{\ntex\n( 3 3 0 0 0 )\n(\n( 0 0 0 0 0 )\n)\n}\n}\n" +
                             Box(0, 0, 0, 1, 1, 1));
    MapFile map;
    ASSERT_STREQ(ParseMapText("q3", text.data(), text.size(), map), "OK");
    EXPECT_EQ(map.skippedblocks, 2);
    ASSERT_EQ(map.entities.size(), 1u);
    EXPECT_EQ(map.entities[0].brushes.size(), 1u);
}

// ------------------------------------------------------------- projections

TEST(MapTexture, StandardProjectionAsWorkedOutByHand) {
    MapFace f;
    // Floor, 64 x 32 texture, offsets 16 and 8, scales 2 and 0.5, a level at
    // 1/32: the map point (64, 32, 0) has u = 64/2 + 16 = 48 texels = 0.75
    // and v = -32/0.5 + 8 = -56 texels = -1.75.
    f.xoff = 16, f.yoff = 8, f.xscale = 2, f.yscale = 0.5;
    float u, v;
    UV(f, N(0, 0, 1), 64, 32, 1.0 / 32, float3(64, 32, 0), &u, &v);
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(v, -1.75f);
    // A wall facing +x maps y to u and -z to v; turned by 90 degrees, z to u
    // and y to v: (0, 10, 20) at scale 1 has u = 20/64, v = 10/64.
    MapFace w;
    w.rotation = 90;
    UV(w, N(1, 0, 0), 64, 64, 1, float3(0, 10, 20), &u, &v);
    EXPECT_FLOAT_EQ(u, 20.0f / 64);
    EXPECT_FLOAT_EQ(v, 10.0f / 64);
    // A wall facing -y maps x to u and -z to v; a scale of 0 counts as 1.
    MapFace s;
    s.xscale = 0, s.yscale = 0;
    UV(s, N(0, -1, 0), 64, 64, 1, float3(32, 0, 16), &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, -0.25f);
    // Ties: floor and ceiling before the x walls, the x walls before y.
    UV(MapFace(), N(1, 0, 1), 64, 64, 1, float3(8, 16, 0), &u, &v);
    EXPECT_FLOAT_EQ(u, 8.0f / 64) << "floor axes: x to u";
    EXPECT_FLOAT_EQ(v, -16.0f / 64);
    UV(MapFace(), N(1, 1, 0), 64, 64, 1, float3(8, 16, 32), &u, &v);
    EXPECT_FLOAT_EQ(u, 16.0f / 64) << "x wall axes: y to u";
    EXPECT_FLOAT_EQ(v, -32.0f / 64);
}

TEST(MapTexture, ValveProjectionTakesItsAxesAsGiven) {
    MapFace f =
        ParseOneFace("( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) wall [ 0.6 0.8 0 4 ] [ 0 0 -1 2 ] 33 0.5 2");
    // (10, 5, 3): u = (6 + 4)/0.5 + 4 = 24 texels, v = -3/2 + 2 = 0.5 texels;
    // the rotation is in the axes already.
    float u, v;
    UV(f, N(0, 0, 1), 64, 64, 1.0 / 32, float3(10, 5, 3), &u, &v);
    EXPECT_NEAR(u, 24.0f / 64, 1e-6);
    EXPECT_NEAR(v, 0.5f / 64, 1e-6);
}

// ----------------------------------------------------------- bad input

TEST(MapLoad, BadInputNamesFileLineAndFaultAndKeepsTheLevel) {
    InDirectory d("map-bad");
    ASSERT_EQ(Load(BoxRoomMap()).substr(0, 3), "OK:");
    BSPNode* tree = area.bsp;
    const std::string head = "{\n\"classname\" \"worldspawn\"\n{\n";
    const std::string good = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0 1 1\n";
    std::string many = head;
    for (int i = 0; i < MAP_MAX_BRUSH_FACES + 1; i++)
        many += good;
    struct Case {
        const char* name;
        std::string text, answer;
    };
    const Case cases[] = {
        {"brush left open", head + good,
         "bad.map line 3: unbalanced braces: the file ends inside the brush opened here"},
        {"entity left open", "{\n\"classname\" \"worldspawn\"\n",
         "bad.map line 1: unbalanced braces: the file ends inside the entity opened here"},
        {"closing brace alone", "}\n", "bad.map line 1: unbalanced braces: '}' without its '{'"},
        {"face does not parse", head + "( 0 0 0 ) ( 0 1 0 ) ( 1 0 x ) a 0 0 0 1 1\n}\n}\n",
         "bad.map line 4: face line does not parse: point 3 z 'x' is not a number"},
        {"projection cut short", head + "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0\n}\n}\n",
         "bad.map line 4: face line does not parse: x scale missing"},
        {"no texture name", head + "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) 0 0 0 1 1\n}\n}\n",
         "bad.map line 4: face without a texture name"},
        {"nan", head + "( nan 0 0 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0 1 1\n}\n}\n",
         "bad.map line 4: point 1 x is not finite"},
        {"infinity", head + "( 0 -inf 0 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0 1 1\n}\n}\n",
         "bad.map line 4: point 1 y is not finite"},
        {"beyond 1e6", head + "( 0 0 2e6 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0 1 1\n}\n}\n",
         "bad.map line 4: point 1 z 2e6 beyond 1e6"},
        {"too many faces", many + "}\n}\n",
         "bad.map line 4100: brush of line 3 has more than 4096 faces"},
        {"not text", std::string("{\n\"classname\" \"x\0y\"\n}\n", 23),
         "bad.map line 2: not a text file (byte 0x00)"},
        {"no solid brushes", "{\n\"classname\" \"worldspawn\"\n}\n", "bad.map: no solid brushes"},
    };
    for (const Case& c : cases) {
        WriteTextFile("bad.map", c.text);
        EXPECT_EQ(std::string(MapLoad("bad.map", 0)), c.answer) << c.name;
        EXPECT_EQ(area.bsp, tree) << c.name << ": the level stays";
    }
    WriteTextFile("far.map", World(Box(0, 0, 0, 900000, 64, 64)));
    EXPECT_EQ(std::string(MapLoad("far.map", 1)),
              "far.map: at scale 1 the map reaches beyond 500000");
    EXPECT_EQ(area.bsp, tree);
    EXPECT_EQ(std::string(MapLoad("missing.map", 0)), "File Not Found");
    EXPECT_EQ(std::string(MapLoad("/dev/zero", 0)), "/dev/zero is not a regular file");
    EXPECT_EQ(area.bsp, tree);
}

// ---------------------------------------------------------- the level

TEST(MapLoad, SealedRoomFillsItsOutsideAndStartsOnTheFloor) {
    InDirectory d("map-room");
    EXPECT_EQ(Load(BoxRoomMap()), std::string("OK: 6 brushes (0 skipped), 6 polygons, 1 textures "
                                              "(1 missing), ") +
                                      NothingLeftOut() + ", no leak");
    // Inside empty, the walls and everything beyond them solid.
    const float s = MAP_DEFAULT_SCALE;
    EXPECT_EQ(LeafAt(area.bsp, float3(0, 0, 96 * s))->isleaf, OVER);
    EXPECT_EQ(LeafAt(area.bsp, float3(300 * s, 0, 96 * s))->isleaf, UNDER);
    EXPECT_EQ(LeafAt(area.bsp, float3(0, 0, 230 * s))->isleaf, UNDER);
    ASSERT_TRUE(area.start.set);
    EXPECT_NEAR(area.start.position.z, 0, 0.01);
    EXPECT_NEAR(area.start.heading, 0, 1e-4) << "angle 90 faces +y";
    EXPECT_FLOAT_EQ(playerstep, MAP_STEP_UNITS * s);
    // "angles" (pitch, yaw, roll) where there is no "angle"; yaw 180 faces -x.
    std::string start =
        Entity("info_player_start", "\"origin\" \"64 32 100\"\n\"angles\" \"0 180 0\"\n");
    ASSERT_EQ(Load(World(Room(-256, -256, 0, 256, 256, 192)) + start).substr(0, 3), "OK:");
    EXPECT_NEAR(area.start.heading, 90, 1e-4);
    EXPECT_NEAR(area.start.position.x, 64 * s, 1e-5);
    EXPECT_NEAR(area.start.position.z, 0, 0.01) << "dropped from 100 units up";
}

// Overlapping and face-sharing boxes on the floor of a room: the polygons
// cover exactly the surface of the union, none lies inside solid or
// against solid, and none is drawn twice.
TEST(MapLoad, OverlappingAndTouchingBrushesGiveTheUnionsSurface) {
    InDirectory d("map-union");
    ASSERT_EQ(Load(OverlapMap(false)).substr(0, 3), "OK:");
    double total = 0;
    int inside = 0;
    EachPolygon(area.bsp, [&](const BrepFace* f) {
        total += BrepFaceArea(f);
        const float3 c = Centre(f);
        if (LeafAt(area.bsp, c + f->normal * 0.01f)->isleaf != OVER ||
            LeafAt(area.bsp, c - f->normal * 0.01f)->isleaf != UNDER)
            inside++;
    });
    // Room: floor and ceiling 512 x 512, walls 512 x 192. Boxes: footprint
    // 4096 + 4096 - 1024 + 4096 (top and floor cancel), outline 576 long.
    const double room = 2 * 512.0 * 512 + 4 * 512.0 * 192, sides = 576.0 * 64;
    const double s = MAP_DEFAULT_SCALE;
    EXPECT_NEAR(total, (room + sides) * s * s, 0.01);
    EXPECT_EQ(inside, 0);
}

// What the start reaches through doors and a corridor stays open; a room
// that nothing reaches is filled.
TEST(MapLoad, TheStartsReachIsTheInside) {
    InDirectory d("map-reach");
    const float s = MAP_DEFAULT_SCALE;
    const float3 far = float3(300, 0, 100) * s, corridor = float3(0, 0, 48) * s;
    ASSERT_EQ(Load(TwoRoomsMap(true)).substr(0, 3), "OK:");
    EXPECT_EQ(LeafAt(area.bsp, far)->isleaf, OVER);
    EXPECT_EQ(LeafAt(area.bsp, corridor)->isleaf, OVER);
    ASSERT_EQ(Load(TwoRoomsMap(false)).substr(0, 3), "OK:");
    EXPECT_EQ(LeafAt(area.bsp, far)->isleaf, UNDER) << "cut off: filled";
    EXPECT_EQ(LeafAt(area.bsp, corridor)->isleaf, UNDER);
    EXPECT_EQ(LeafAt(area.bsp, float3(-300, 0, 100) * s)->isleaf, OVER);
}

TEST(MapLoad, ALeakLoadsAndSaysWhere) {
    InDirectory d("map-leak");
    // The +x wall with a 64 x 64 hole at y -32..32, z 32..96.
    std::string brushes = Box(-272, -272, -16, 272, 272, 0) + Box(-272, -272, 192, 272, 272, 208) +
                          Box(-272, -272, 0, -256, 272, 192) + Box(-256, -272, 0, 256, -256, 192) +
                          Box(-256, 256, 0, 256, 272, 192) + Box(256, -256, 0, 272, -32, 192) +
                          Box(256, 32, 0, 272, 256, 192) + Box(256, -32, 0, 272, 32, 32) +
                          Box(256, -32, 96, 272, 32, 192);
    std::string answer = Load(World(brushes) + Start(0, 0, 24));
    const std::string says = "no leak";
    ASSERT_EQ(answer.substr(0, 3), "OK:");
    const std::string leak = ", leak: the player start reaches the outside near (";
    size_t at = answer.find(leak);
    ASSERT_NE(at, std::string::npos) << answer;
    double x, y, z;
    ASSERT_EQ(std::sscanf(answer.c_str() + at + leak.size(), "%lf %lf %lf", &x, &y, &z), 3);
    EXPECT_GE(x, 255);
    EXPECT_LE(x, 273);
    EXPECT_GE(y, -32);
    EXPECT_LE(y, 32);
    EXPECT_GE(z, 32);
    EXPECT_LE(z, 96);
    // The outside stays open, inside the map's box grown by a margin.
    const float s = MAP_DEFAULT_SCALE;
    EXPECT_EQ(LeafAt(area.bsp, float3(300 * s, 0, 96 * s))->isleaf, OVER);
    EXPECT_EQ(LeafAt(area.bsp, float3(400 * s, 0, 96 * s))->isleaf, UNDER);
}

// Brushes that are not solid are counted by kind; tool faces of a solid
// brush are not drawn.
TEST(MapLoad, NonSolidBrushesAndHiddenFaces) {
    InDirectory d("map-kinds");
    const std::string q2water = "{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) e1/water 0 0 0 1 1 32 0 0\n"
                                "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) e1/water 0 0 0 1 1 32 0 0\n"
                                "( 0 0 0 ) ( 0 0 1 ) ( 0 1 0 ) e1/water 0 0 0 1 1 32 0 0\n"
                                "( 64 0 0 ) ( 64 1 0 ) ( 64 0 1 ) e1/water 0 0 0 1 1 32 0 0\n"
                                "( 0 0 0 ) ( 1 0 0 ) ( 0 0 1 ) e1/water 0 0 0 1 1 32 0 0\n"
                                "( 0 64 0 ) ( 0 64 1 ) ( 1 64 0 ) e1/water 0 0 0 1 1 32 0 0\n}\n";
    // A crate whose top is nodraw.
    std::string crate = Box(100, 100, 0, 164, 164, 64, "crate");
    crate.replace(crate.rfind("crate"), 5, "nodraw");
    std::string world = World(Room(-256, -256, 0, 256, 256, 192) + crate +
                              Box(-200, -200, 0, -150, -150, 50, "clip") +
                              Box(-200, -120, 0, -150, -100, 50, "common/SKIP") +
                              Box(-100, -200, 0, -50, -150, 50, "*water") + q2water +
                              Box(0, 180, 0, 40, 220, 40, "!toxic"));
    std::string text = world + Entity("trigger_once", Box(-40, -40, 0, 40, 40, 40, "trigger")) +
                       Entity("func_illusionary", Box(-200, 100, 0, -150, 150, 50)) +
                       Entity("func_door", Box(-100, 100, 0, -50, 150, 50)) +
                       Entity("func_rotating", Box(-100, 0, 0, -50, 50, 50)) +
                       Entity("func_detail", Box(150, -200, 0, 200, -150, 50)) + Start(0, 0, 24);
    std::string answer = Load(text);
    EXPECT_NE(answer.find("OK: 8 brushes (0 skipped)"), std::string::npos) << answer;
    EXPECT_NE(answer.find("not solid: 1 trigger, 1 illusionary, 2 tool, 3 liquid, 1 door, 1 other"),
              std::string::npos)
        << answer;
    const float s = MAP_DEFAULT_SCALE;
    for (const float3& p :
         {float3(-175, -175, 25), float3(-175, -110, 25), float3(-75, -175, 25), float3(32, 32, 32),
          float3(0, 0, 20), float3(-175, 125, 25), float3(-75, 125, 25), float3(20, 200, 20)})
        EXPECT_EQ(LeafAt(area.bsp, p * s)->isleaf, OVER) << p.x << " " << p.y;
    EXPECT_EQ(LeafAt(area.bsp, float3(175, -175, 25) * s)->isleaf, UNDER) << "func_detail";
    EXPECT_EQ(LeafAt(area.bsp, float3(130, 130, 32) * s)->isleaf, UNDER) << "the crate";
    int tops = 0;
    EachPolygon(area.bsp, [&](const BrepFace* f) {
        if (f->normal.z > 0.99f && std::fabs(Centre(f).z - 64 * s) < 1e-4f) tops++;
    });
    EXPECT_EQ(tops, 0) << "the nodraw top";
}

TEST(MapLoad, DegenerateBrushesAndFacesAreSkippedAndNamed) {
    InDirectory d("map-degenerate");
    // Line 3 opens a brush of two planes facing each other (no volume); the
    // crate's second face (line 9) has collinear points.
    std::string flat = "{\n( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) a 0 0 0 1 1\n"
                       "( 0 0 8 ) ( 1 0 8 ) ( 0 1 8 ) a 0 0 0 1 1\n}\n";
    std::string crate = Box(0, 0, 0, 32, 32, 32);
    size_t second = crate.find('\n', crate.find('\n') + 1) + 1;
    crate.insert(second, "( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) a 0 0 0 1 1\n");
    std::string text = "{\n\"classname\" \"worldspawn\"\n" + flat + crate +
                       Room(-256, -256, -64, 256, 256, 192) + "}\n" + Start(-100, 0, 24);
    std::string answer = Load(text);
    EXPECT_NE(answer.find("OK: 8 brushes (1 skipped)"), std::string::npos) << answer;
    EXPECT_NE(answer.find("; 1 faces skipped; skipped: line 3 brush skipped (its planes enclose no "
                          "volume), line 9 face skipped (its points lie on one line)"),
              std::string::npos)
        << answer;
    EXPECT_EQ(LeafAt(area.bsp, float3(16, 16, 16) * MAP_DEFAULT_SCALE)->isleaf, UNDER);
}

// Rooms 6000 units out (tools/make_map.py faraway), where a float's rounding
// is near the tolerances: edges of slanted walls that lie within a rounding
// of another wall's plane once had their crossings land far along the edge
// or at infinity, leaving corners above the map or not finite at all.
TEST(MapLoad, FarFromTheOriginEveryCornerIsFiniteAndInsideTheMap) {
    const std::string path = std::string(TESSEL_SOURCE_DIR) + "/tests/data/maps/faraway.map";
    MapFile map;
    ASSERT_STREQ(ReadMapFile(path.c_str(), map), "OK");
    // The generator's points are the brushes' corners: their box is the map's.
    float3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const MapEntity& e : map.entities)
        for (const MapBrush& b : e.brushes)
            for (const MapFace& f : b.faces)
                for (const auto& p : f.p)
                    for (int k = 0; k < 3; k++) {
                        lo[k] = std::fmin(lo[k], (float)(p[k] * MAP_DEFAULT_SCALE));
                        hi[k] = std::fmax(hi[k], (float)(p[k] * MAP_DEFAULT_SCALE));
                    }
    InDirectory d("map-faraway");
    ASSERT_EQ(std::string(MapLoad(path.c_str(), 0)).substr(0, 3), "OK:");
    int polygons = 0, notfinite = 0, outside = 0;
    const float e = 0.01f;
    EachPolygon(area.bsp, [&](const BrepFace* f) {
        polygons++;
        bool finite = true, inside = true;
        for (int i = 0; i < f->vertex.num; i++)
            for (int k = 0; k < 3; k++) {
                const float c = f->vertex[i][k];
                finite = finite && std::isfinite(c);
                inside = inside && c >= lo[k] - e && c <= hi[k] + e;
            }
        notfinite += !finite;
        outside += finite && !inside;
    });
    EXPECT_GT(polygons, 1000);
    EXPECT_EQ(notfinite, 0);
    EXPECT_EQ(outside, 0);
}
