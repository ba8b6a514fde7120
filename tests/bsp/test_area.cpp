// Area files: the reader's two list forms, texture gradients, the level
// build with brushes or a stored tree, refusing bad files with file and
// line, and loading through the real programs.
#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "bsp/bsphit.h"
#include "bsp/convex.h"
#include "bsp/levelreader.h"
#include "core/zrparse.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "tests/bsp/bsp_fixture.h"
#include "tests/programs/program_fixture.h"
#include "tests/bsp/level_directory.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <unistd.h>

using namespace bspfixture;

namespace {

std::string RoomText() {
    return ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/data/room.area");
}

std::string Load(const std::string& name, const std::string& text) {
    WriteTextFile(name, text);
    return AreaLoad(name.c_str());
}

const float3 kInRoom(-4, 0, 3), kInPillar(2.5f, 0, 2), kInWall(0, 0, -3), kAbovePillar(2.5f, 0, 5);

} // namespace

// ------------------------------------------------------------ reading

TEST(AreaRead, ListFormsCommentsAndMaterials) {
    InDirectory d("area-read");
    WriteTextFile("lists.area", "# a comment line\n"
                                "something else\n"
                                "shell ignored words\n"
                                "\tverts\n"
                                "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                                "endlist trailing\n"
                                "faces 4\n"
                                "0 2 1 0 0 0 0 1\n"
                                "0 1 3 0 0 0 0 TRUE\n"
                                "0 3 2 0 0 0 0 FALSE\n"
                                "1 2 3 0 0 0 0 2\n"
                                "endnode\n"
                                "MultiMaterial 2\n"
                                "endlist\n"
                                "stone\n");
    Area a;
    ASSERT_STREQ(ReadAreaFile("lists.area", a), "OK");
    ASSERT_NE(a.shell, nullptr);
    EXPECT_EQ(a.shell->vertices.num, 4);
    EXPECT_EQ(a.shell->face.num, 4);
    EXPECT_EQ(a.shell->brepfaces.num, 4);
    // No texture vertices were read: one at (0,0,0) is added.
    ASSERT_EQ(a.shell->tverts.num, 1);
    EXPECT_EQ(a.shell->tverts[0], float3(0, 0, 0));
    // The counted material list reads exactly two lines, "endlist" included.
    ASSERT_EQ(a.materials.num, 2);
    EXPECT_STREQ(a.materials[0].name, "endlist");
    EXPECT_STREQ(a.materials[1].name, "stone");
    EXPECT_EQ(a.shell->face[1]->material, 1);
    EXPECT_EQ(a.shell->face[2]->material, 0);
    // Faces know their polyhedron and plane; polygons carry the corners.
    Face* f = a.shell->face[0];
    EXPECT_EQ(f->group, a.shell);
    EXPECT_NEAR(f->normal.z, -1, 1e-6f);
    const BrepFace* b = a.shell->brepfaces[3];
    ASSERT_EQ(b->vertex.num, 3);
    EXPECT_EQ(b->vertex[0], float3(1, 0, 0));
    EXPECT_EQ(b->vertex[2], float3(0, 0, 1));
    EXPECT_EQ(b->Material(), 2);
    EXPECT_NEAR(b->normal.x, std::sqrt(1 / 3.0f), 1e-6f);
    EXPECT_NEAR(b->dist, -std::sqrt(1 / 3.0f), 1e-6f);
    a.Clear();
}

TEST(AreaRead, TextureGradients) {
    // u constant over the triangle: the gradient is (0,0,1).
    EXPECT_EQ(Gradient(float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0), 2, 2, 2),
              float3(0, 0, 1));
    // A tilted triangle with unrelated values: the gradient reproduces the
    // differences along both edges and lies in the triangle's plane.
    float3 p0(1, 2, 3), p1(4, 2, 5), p2(0, 6, 4);
    float s0 = 0.25f, s1 = 3.5f, s2 = -1.0f;
    float3 g = Gradient(p0, p1, p2, s0, s1, s2);
    EXPECT_NEAR(dot(g, p1 - p0), s1 - s0, 1e-4f);
    EXPECT_NEAR(dot(g, p2 - p0), s2 - s0, 1e-4f);
    EXPECT_NEAR(dot(g, cross(p1 - p0, p2 - p0)), 0, 1e-3f);

    // Through the reader: every corner of every polygon of the room gets
    // back its texture coordinates from the polygon's mapping.
    InDirectory d("area-gradients");
    WriteTextFile("room.area", RoomText());
    Area a;
    ASSERT_STREQ(ReadAreaFile("room.area", a), "OK");
    Polyhedron* polys[2] = {a.shell, a.brushes[0]};
    for (Polyhedron* p : polys) {
        for (int i = 0; i < p->face.num; i++) {
            const Face* f = p->face[i];
            const BrepFace* b = p->brepfaces[i];
            for (int k = 0; k < 3; k++) {
                const float3& t = p->tverts[f->tverts[k]];
                const float3& c = p->vertices[f->vertex[k]];
                EXPECT_NEAR(dot(b->Surface().ugradient, c) + b->Surface().uvoffset.x, t.x, 1e-4f);
                EXPECT_NEAR(dot(b->Surface().vgradient, c) + b->Surface().uvoffset.y, t.y, 1e-4f);
            }
            EXPECT_EQ(b->Surface().uvoffset.z, 0);
        }
    }
    a.Clear();
}

// Bad files, each refused with the file, the line and the fault, and
// nothing kept.
TEST(AreaRead, BadFilesAreRefusedWithFileAndLine) {
    const std::string tri = "verts 3\n0 0 0\n1 0 0\n0 1 0\n";
    const std::string saved = "shell\n" + tri + "faces 1\n0 1 2 0 0 0 0 0\nendnode\narea_tree\n";
    const std::string poly = "poly 2 3 0 0 1 0 1 0 0 0 1 0 0 0 0\n";
    std::string deep;
    for (int i = 0; i <= LEVEL_MAX_TREE_DEPTH; i++)
        deep += "node 0 0 1 0\n";
    struct Case {
        std::string text;
        std::string answer;
    } cases[] = {
        {"# nothing\n", "bad.area: no shell"},
        {"brush\n" + tri + "faces 1\n0 1 2 0 0 0 0 0\nendnode\n", "bad.area: no shell"},
        {"shell\nfaces\nendlist\nendnode\n", "bad.area line 1: shell without vertices"},
        {"shell\n" + tri + "faces 1\n0 1 3 0 0 0 0 0\n",
         "bad.area line 7: face vertex index 3 out of range (the shell has 3 vertices)"},
        {"shell\n" + tri + "faces\n0 1 2 0 0 0 0 0\n-1 1 2 0 0 0 0 0\nendlist\n",
         "bad.area line 8: face vertex index -1 out of range (the shell has 3 vertices)"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 0 1 0 0\n",
         "bad.area line 7: face texture vertex index 1 out of range (the shell has 1 texture "
         "vertices)"},
        {"shell\n" + tri + "tverts 2\n0 0 0\n1 1 0\nfaces 1\n0 1 2 0 0 1 2 0\n",
         "bad.area line 10: face texture vertex index 2 out of range (the shell has 2 texture "
         "vertices)"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 0 0 0 2\nendnode\nmultimaterial\nstone\nendlist\n",
         "bad.area line 7: face material 2 out of range (1 materials)"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 0 0 0 -1\n",
         "bad.area line 7: face material -1 is negative"},
        {"shell\n" + tri + "faces 1\n0 1 1 0 0 0 0 0\n",
         "bad.area line 7: face is degenerate (its corners lie on one line)"},
        {"shell\nverts 3\n0 0 0\n1 0 0\n2 0 0\nfaces 1\n0 1 2 0 0 0 0 0\n",
         "bad.area line 7: face is degenerate (its corners lie on one line)"},
        {"shell\nverts 2\n0 0 0\n1 0\n", "bad.area line 4: vertex z missing"},
        {"shell\nverts 2\n0 0 0\n1 0 x\n", "bad.area line 4: vertex z missing"},
        {"shell\nverts 1\n0 0 1e7\n", "bad.area line 3: vertex z out of range"},
        {"shell\nverts 1\n0 inf 0\n", "bad.area line 3: vertex y out of range"},
        {"shell\nverts 3\n0 0 0\n", "bad.area line 3: file ends after 1 of 3 vertices"},
        {"shell\nverts -2\n", "bad.area line 2: vertices count -2 is negative"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 0 0 0\n", "bad.area line 7: face material missing"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 yes 0 0 0\n",
         "bad.area line 7: face texture vertex a is not an integer"},
        {"shell\n" + tri + "faces 1\n0 1 2 0 0 0 0 0\nendnode\nbrush\n" + tri + "endnode\n",
         "bad.area line 9: brush without faces"},
        {"shell\n" + tri + "endnode\nmultimaterial 1\n" + std::string(64, 'm') + "\n",
         "bad.area line 8: material name longer than 63 characters"},
        {"shell\n" + tri + "endnode\narea_bsp 0 0 1\n", "bad.area line 7: plane dist missing"},
        // Trees saved with their leaves and polygons (the tree starts on line 10).
        {saved, "bad.area line 9: file ends inside the tree"},
        {saved + "leaf\n", "bad.area line 10: node, solid or empty expected"},
        {saved + "node 0 0 1\n", "bad.area line 10: plane dist missing"},
        {saved + "node 0 0 2 0\n", "bad.area line 10: plane normal is not of unit length"},
        {saved + "node 0 0 1 0\nsolid 0\n", "bad.area line 11: file ends inside the tree"},
        {saved + "node 0 0 1 0\n# a comment\n\nsolid 0\nnode\n",
         "bad.area line 14: plane normal x missing"},
        {saved + "solid -1\n", "bad.area line 10: polygon count -1 is negative"},
        {saved + "solid x\n", "bad.area line 10: polygon count is not an integer"},
        {saved + "solid 1\nempty\n", "bad.area line 11: polygon expected"},
        {saved + "solid 1\n", "bad.area line 10: file ends inside the tree"},
        {saved + "solid 1\npoly 2 2 0 0 1 0 1 0 0 0 1 0 0 0 0\n",
         "bad.area line 11: polygon with 2 corners"},
        {saved + "solid 1\npoly -1 3 0 0 1 0 1 0 0 0 1 0 0 0 0\n",
         "bad.area line 11: polygon material -1 is negative"},
        {saved + "solid 1\npoly 2 3 0 0 0.5 0 1 0 0 0 1 0 0 0 0\n",
         "bad.area line 11: polygon normal is not of unit length"},
        {saved + "solid 1\npoly 2 3 0 0 1 0 1 0 0 0 1 0 0 0\n",
         "bad.area line 11: polygon uv offset z missing"},
        {saved + "solid 1\npoly 2 3 0 0 1 0 inf 0 0 0 1 0 0 0 0\n",
         "bad.area line 11: polygon u gradient x out of range"},
        {saved + "solid 1\n" + poly + "0 0 0\n",
         "bad.area line 12: file ends after 1 of 3 polygon corners"},
        {saved + "solid 1\n" + poly + "0 0 0\n1 0 nan\n0 1 0\n",
         "bad.area line 13: polygon corner z out of range"},
        {saved + "solid 1\n" + poly + "0 0 0\n1 0 1e8\n0 1 0\n",
         "bad.area line 13: polygon corner z out of range"},
        {saved + deep, "bad.area line 4010: tree deeper than 4000 levels"},
    };
    InDirectory d("area-bad");
    for (const Case& c : cases) {
        WriteTextFile("bad.area", c.text);
        Area a;
        EXPECT_EQ(ReadAreaFile("bad.area", a), c.answer) << c.text;
        EXPECT_EQ(a.shell, nullptr);
        EXPECT_EQ(a.bsp, nullptr);
        EXPECT_EQ(a.brushes.num, 0);
        EXPECT_EQ(a.materials.num, 0);
    }
}

// --------------------------------------------------------------- loading

TEST(AreaLoad, RoomWithPillarCompilesMergesAndSaves) {
    InDirectory d("area-room");
    ASSERT_EQ(Load("room.area", RoomText()), "OK");
    ASSERT_NE(area.bsp, nullptr);
    ASSERT_NE(area.shell, nullptr);
    EXPECT_EQ(area.brushes.num, 1);
    ASSERT_EQ(area.materials.num, 2);
    EXPECT_STREQ(area.materials[0].name, "floor");
    EXPECT_STREQ(area.materials[1].name, "wall");
    EXPECT_EQ(area.materials[0].texture, 0u); // no GL context here
    EXPECT_EQ(area.displaylist, 0u);
    EXPECT_FALSE(TreeSolidAt(area.bsp, kInRoom));
    EXPECT_FALSE(TreeSolidAt(area.bsp, kAbovePillar));
    EXPECT_TRUE(TreeSolidAt(area.bsp, kInPillar));
    EXPECT_TRUE(TreeSolidAt(area.bsp, kInWall));
    // Union keeps the floor's polygons under the pillar (hidden, with solid
    // on both sides), so only the placement of the polygons is checked.
    EXPECT_EQ(CheckBoundary(area.bsp, 0), "");
    // Boundary polygons took their materials from the level: the floor's
    // face up, the pillar's and the walls' are "wall".
    int floor = 0, wall = 0, none = 0;
    ForEachLeaf(area.bsp, [&](BSPNode* leaf) {
        for (int i = 0; i < leaf->brep.Num(); i++) {
            const BrepFace* f = leaf->brep[i];
            if (f->Material() == 1) {
                floor++;
                EXPECT_NEAR(f->normal.z, 1, 1e-5f);
            } else if (f->Material() == 2) {
                wall++;
            } else {
                none++;
            }
        }
    });
    EXPECT_GT(floor, 0);
    EXPECT_GT(wall, 0);
    EXPECT_EQ(none, 0);
#if TESSEL_CSG
    // The cells come from a cube around the level.
    EXPECT_NEAR(ConvexVolume(area.bsp->cell), std::pow(56.0f, 3), 10);
#endif

    // deletme.bsp holds the compiled tree with the pillar, before bevels.
    BSPNode* saved = nullptr;
    char message[512];
    ASSERT_TRUE(ReadBSPFile("deletme.bsp", &saved, message, sizeof message)) << message;
    EXPECT_TRUE(TreeSolidAt(saved, kInPillar));
    EXPECT_FALSE(TreeSolidAt(saved, kInRoom));
    delete saved;
}

TEST(AreaLoad, HitQueriesMeetTheLoadedRoom) {
    InDirectory d("area-hits");
#if TESSEL_BSP
    bevelbsptree = 1; // the queries meet bevel planes like any other
#endif
    ASSERT_EQ(Load("room.area", RoomText()), "OK");
    float3 impact;
    // Straight down onto the floor.
    ASSERT_EQ(HitCheck(area.bsp, kInRoom, kInRoom - float3(0, 0, 10), &impact), 1);
    EXPECT_NEAR(impact.z, 0, 1e-5f);
    EXPECT_NEAR(hitnormal.z, 1, 1e-5f);
    ASSERT_NE(hitleaf, nullptr);
    // Along +x the pillar (x = 2) comes before the wall (x = 8).
    ASSERT_EQ(HitCheck(area.bsp, kInRoom, kInRoom + float3(20, 0, 0), &impact), 1);
    EXPECT_NEAR(impact.x, 2, 1e-5f);
    EXPECT_NEAR(hitnormal.x, -1, 1e-5f);
    // Over the pillar's top (z = 4) to the far wall.
    ASSERT_EQ(
        HitCheck(area.bsp, kInRoom + float3(0, 0, 1.5f), kInRoom + float3(20, 0, 1.5f), &impact),
        1);
    EXPECT_NEAR(impact.x, 8, 1e-5f);
    // A player-sized cylinder walking into the pillar stops half a unit short.
    ASSERT_EQ(HitCheckCylinder(0.5f, 1.5f, area.bsp, float3(-4, 0, 0.01f), float3(6, 0, 0.01f),
                               &impact, float3()),
              1);
    EXPECT_NEAR(impact.x, 1.5f, 1e-4f);
}

// The query after a load meets the level just loaded: the room without
// its pillar, then with it again.
TEST(AreaLoad, TheNextHitMeetsTheLevelJustLoaded) {
    InDirectory d("area-reload");
    std::string room = RoomText(), bare = room;
    size_t brush = bare.find("\nbrush\n");
    ASSERT_NE(brush, std::string::npos);
    bare.replace(brush + 1, 5, "#"); // the pillar's block is skipped
    const char* files[][2] = {{"room.area", room.c_str()}, {"bare.area", bare.c_str()}};
    const float expected[] = {2, 8, 2};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(Load(files[i % 2][0], files[i % 2][1]), "OK");
        float3 impact;
        ASSERT_EQ(HitCheck(area.bsp, kInRoom, kInRoom + float3(20, 0, 0), &impact), 1);
        EXPECT_NEAR(impact.x, expected[i], 1e-5f) << files[i % 2][0];
    }
}

TEST(AreaLoad, StoredTreeIsUsedAndBrushesIgnored) {
    InDirectory d("area-stored");
    // Save the shell's own tree, then append it to a file with the pillar.
    std::string room = RoomText();
    std::string shellonly = room.substr(0, room.find("brush"));
    shellonly += room.substr(room.find("multimaterial"));
    ASSERT_EQ(Load("shell.area", shellonly), "OK");
    std::string stored = ReadTextFile("deletme.bsp");
    unlink("deletme.bsp");
    ASSERT_EQ(Load("stored.area", room + stored), "OK");
    EXPECT_FALSE(TreeSolidAt(area.bsp, kInPillar));
    EXPECT_TRUE(TreeSolidAt(area.bsp, kInWall));
    EXPECT_EQ(CheckBoundary(area.bsp, 0.01f), "");
    // A stored tree is not saved again.
    EXPECT_EQ(access("deletme.bsp", F_OK), -1);
}

// A refused file, or one that is not there, leaves the level that was loaded
// as it was: losing a carved level to a typo would lose work.
TEST(AreaLoad, FailuresKeepTheLoadedLevel) {
    InDirectory d("area-failures");
    ASSERT_EQ(Load("room.area", RoomText()), "OK");
    BSPNode* tree = area.bsp;
    Polyhedron* shell = area.shell;
    const int materials = area.materials.num;
    EXPECT_EQ(std::string(AreaLoad("missing.area")), "File Not Found");
    EXPECT_EQ(area.shell, shell);
    EXPECT_EQ(area.bsp, tree);
    EXPECT_EQ(Load("bad.area", "shell\nverts 1\n0 0 0\nfaces 1\n0 0 5 0 0 0 0 0\n"),
              "bad.area line 5: face vertex index 5 out of range (the shell has 1 vertices)");
    EXPECT_EQ(area.shell, shell);
    EXPECT_EQ(area.bsp, tree);
    EXPECT_EQ(area.materials.num, materials);
    // Not a regular file: refused at once, without reading.
    EXPECT_EQ(std::string(AreaLoad("/dev/zero")), "/dev/zero is not a regular file");
    EXPECT_EQ(area.bsp, tree);
}

TEST(AreaLoad, ShellWithoutFacesGivesOneLeaf) {
    InDirectory d("area-nofaces");
    ASSERT_EQ(Load("empty.area", "shell\nverts 1\n0 0 0\nendnode\n"), "OK");
    ASSERT_NE(area.bsp, nullptr);
#if TESSEL_BSP
    // tesselbsp compiles an empty list to an empty leaf.
    EXPECT_EQ(area.bsp->isleaf, OVER);
#else
    EXPECT_EQ(area.bsp->isleaf, UNDER);
#endif
}

#if TESSEL_BSP
TEST(AreaLoad, TesselbspBevelsTheLevelAfterSavingIt) {
    InDirectory d("area-bevel");
    bevelbsptree = 1;
    std::string tetra = ReadTextFile(std::string(TESSEL_SOURCE_DIR) + "/tests/data/tetra.area");
    ASSERT_EQ(Load("tetra.area", tetra), "OK");
    BSPNode* saved = nullptr;
    char message[512];
    ASSERT_TRUE(ReadBSPFile("deletme.bsp", &saved, message, sizeof message)) << message;
    // The solid cell lacks faces facing +x, +y and +z: three bevel planes.
    EXPECT_EQ(Stats(area.bsp).internal, Stats(saved).internal + 3);
    delete saved;
}
#endif

// ---------------------------------------------------- the real programs

TEST(AreaLoadProgram, LoadAndSaveThroughTheConsole) {
    for (const char* program : {"tesselcsg", "tesselbsp"}) {
        std::string dir = FreshDirectory(std::string("area-program-") + program);
        WriteTextFile(dir + "/room.area", RoomText());
        ProgramRun run = RunLines(program,
                                  {"AreaLoad room.area", "SaveBSP out.bsp", "AreaLoad nothere.area",
                                   "SaveBSP empty.bsp", "SaveBSP no/such/dir/x.bsp"},
                                  dir);
        std::vector<std::string> answers = run.Lines();
        ASSERT_EQ(answers.size(), 5u) << program << "\n" << run.out << run.err;
        EXPECT_EQ(answers[0], "OK");
        EXPECT_EQ(answers[1], "OK");
        EXPECT_EQ(answers[2], "File Not Found");
        EXPECT_EQ(answers[3], "OK");
        EXPECT_EQ(answers[4], "ERROR: cannot create no/such/dir/x.bsp: No such file or directory");
        std::string out = ReadTextFile(dir + "/out.bsp");
        std::string compiled = ReadTextFile(dir + "/deletme.bsp");
        ASSERT_NE(compiled.find("area_bsp  "), std::string::npos);
        // The room's cells are boxes: bevelling adds nothing.
        EXPECT_EQ(out, compiled);
        // The missing file left the room loaded.
        EXPECT_EQ(ReadTextFile(dir + "/empty.bsp"), out);
    }
}

// ------------------------------------------------- hostile and found inputs

// Every file under tests/data/fuzz (hand-made hostile inputs and whatever
// the fuzzer has found) goes through all three readers: the answer is "OK"
// or names the file, the parser's stack is empty again, and nothing leaks.
TEST(AreaLoad, HostileInputsAreAnsweredNotCrashed) {
    InDirectory d("area-hostile");
    const std::string dir = std::string(TESSEL_SOURCE_DIR) + "/tests/data/fuzz";
    DIR* listing = opendir(dir.c_str());
    ASSERT_NE(listing, nullptr);
    std::map<std::string, std::string> answers;
    while (dirent* e = readdir(listing)) {
        std::string name = e->d_name;
        if (name[0] == '.') continue;
        WriteTextFile(name, ReadTextFile(dir + "/" + name));
        Area a;
        std::string read = ReadAreaFile(name.c_str(), a);
        a.Clear();
        BSPNode* root = nullptr;
        char message[512];
        if (ReadBSPFile(name.c_str(), &root, message, sizeof message)) delete root;
        std::string load = AreaLoad(name.c_str());
        EXPECT_EQ(read, load) << name;
        EXPECT_TRUE(load == "OK" || load.compare(0, name.size(), name) == 0)
            << name << ": " << load;
        if (load != "OK") {
            EXPECT_EQ(area.bsp, nullptr) << name;
        }
        area.Clear();
        EXPECT_EQ(InputStack.num, 0) << name;
        EXPECT_EQ(CurrentChar, nullptr) << name;
        answers[name] = load;
    }
    closedir(listing);
    EXPECT_EQ(answers["huge-count.area"],
              "huge-count.area line 4: file ends after 2 of 2000000000 vertices");
    EXPECT_EQ(answers["nul-bytes.area"], "nul-bytes.area line 3: vertex z missing");
    EXPECT_EQ(answers["bsp-in-area-no-shell.area"], "bsp-in-area-no-shell.area: no shell");
    EXPECT_EQ(answers["tree-without-root.area"],
              "tree-without-root.area line 9: plane normal x missing");
    EXPECT_EQ(answers["open-list-at-eof.area"], "OK");
    EXPECT_EQ(answers["saved-carved-tetra.area"], "OK");
    EXPECT_EQ(answers["saved-tree-cut-short.area"],
              "saved-tree-cut-short.area line 95: file ends inside the tree");
}
