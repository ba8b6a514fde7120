// The BSP ASCII file: byte-exact writing, reading back, and refusing bad
// plane lines with the file and line named.
#include "bsp/bsp.h"
#include "tests/bsp/bsp_fixture.h"
#include "bsp/bspfile.h"
#include "bsp/levelreader.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using bspfixture::Leaf;
using bspfixture::Node;

const char* kHeader = "#BSP ASCII \n"
                      "#Planes only\n"
                      "#You can append this to your model file\n"
                      "#so you dont have to recompute\n"
                      "#this every time you load the level.\n"
                      "#\n"
                      "\n";

std::string Written(const BSPNode* root) {
    std::string path = FreshDirectory("bspfile-write") + "/t.bsp";
    FILE* fp = std::fopen(path.c_str(), "w");
    WriteBSPFile(fp, root);
    std::fclose(fp);
    return ReadTextFile(path);
}

// Reads text as a BSP file; the root, or null with message set.
BSPNode* Read(const std::string& text, std::string* message = nullptr) {
    std::string path = FreshDirectory("bspfile-read") + "/t.bsp";
    WriteTextFile(path, text);
    BSPNode* root = nullptr;
    char buffer[512] = "";
    bool ok = ReadBSPFile(path.c_str(), &root, buffer, sizeof buffer);
    if (message) *message = ok ? "" : buffer;
    std::string m = buffer;
    // Messages name the file by the name it was opened with; keep the base.
    if (message && !ok) *message = m.substr(m.find("t.bsp"));
    return root;
}

// Two levels: root z = 1 (under: x = 0 plane with natural leaves; over: an
// empty leaf).
BSPNode* SmallTree() {
    return Node(float3(0, 0, 1), -1, Node(float3(1, 0, 0), 0.25f, Leaf(UNDER), Leaf(OVER)),
                Leaf(OVER));
}

} // namespace

TEST(BSPFileWrite, ExactTextWithIndentationAndSixDecimals) {
    BSPNode* t = SmallTree();
    EXPECT_EQ(Written(t), std::string(kHeader) + "area_bsp  0.000000 0.000000 1.000000 -1.000000\n"
                                                 " 1.000000 0.000000 0.000000 0.250000\n"
                                                 "  NULL\n"
                                                 "  NULL\n"
                                                 " NULL\n");
    delete t;
    // No tree, and a tree of a single leaf, both come out as NULL.
    EXPECT_EQ(Written(nullptr), std::string(kHeader) + "area_bsp  NULL\n");
    BSPNode* leaf = Leaf(UNDER);
    EXPECT_EQ(Written(leaf), std::string(kHeader) + "area_bsp  NULL\n");
    delete leaf;
}

TEST(BSPFileRead, RoundTripKeepsPlanesAndNaturalLeafKinds) {
    BSPNode* t = SmallTree();
    std::string text = Written(t);
    BSPNode* r = Read(text);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->normal, t->normal);
    EXPECT_EQ(r->dist, t->dist);
    ASSERT_NE(r->under, nullptr);
    EXPECT_EQ(r->under->dist, 0.25f);
    EXPECT_EQ(r->under->under->isleaf, UNDER);
    EXPECT_EQ(r->under->over->isleaf, OVER);
    EXPECT_EQ(r->over->isleaf, OVER);
    EXPECT_EQ(r->cell, nullptr);
    EXPECT_EQ(r->under->under->brep.Num(), 0);
    // And the reread tree writes the same text.
    EXPECT_EQ(Written(r), text);
    delete t;
    delete r;
}

TEST(BSPFileRead, LeavesComeBackWithTheKindOfTheirPlace) {
    // An empty leaf under and a solid leaf over, as CSG merges leave them.
    BSPNode* t = Node(float3(0, 1, 0), 0, Leaf(OVER), Leaf(UNDER));
    BSPNode* r = Read(Written(t));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->under->isleaf, UNDER);
    EXPECT_EQ(r->over->isleaf, OVER);
    delete t;
    delete r;
}

TEST(BSPFileRead, NullInAnyCaseAndIndentationIgnored) {
    BSPNode* r = Read("area_bsp 0 0 1 0\nnull\n\t\t   Null\n");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->under->isleaf, UNDER);
    EXPECT_EQ(r->over->isleaf, OVER);
    delete r;
    EXPECT_EQ(Read("area_bsp  nUlL\n"), nullptr);
}

TEST(BSPFileRead, EndOfFileEndsTheTreeWithLeaves) {
    // The over child of the root and both children of the inner node are
    // missing.
    BSPNode* r = Read("area_bsp  0 0 1 0\n 1 0 0 0\n");
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->under->isleaf);
    EXPECT_EQ(r->under->under->isleaf, UNDER);
    EXPECT_EQ(r->under->over->isleaf, OVER);
    EXPECT_EQ(r->over->isleaf, OVER);
    delete r;
}

TEST(BSPFileRead, BadPlaneLinesAreRefusedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"area_bsp  0 0 1\n", "t.bsp line 1: plane dist missing"},
        {"area_bsp  0 0 1 0\n 1 0 zero 0\n", "t.bsp line 2: plane normal z missing"},
        {"area_bsp  0 0 1 0\nNULL\n\n", "t.bsp line 3: plane normal x missing"},
        {"area_bsp  0 0 nan 0\n", "t.bsp line 1: plane normal z out of range"},
        {"area_bsp  0 0 1 1e30\n", "t.bsp line 1: plane dist out of range"},
        {"area_bsp  0 0 0 0\n", "t.bsp line 1: plane normal is not of unit length"},
        {"area_bsp  0.5 0 0.5 0\n", "t.bsp line 1: plane normal is not of unit length"},
        {"# no tree here\n", "t.bsp: no area_bsp line"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Read(c.text, &message), nullptr) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST(BSPFileRead, TooDeepATreeIsRefused) {
    // A chain of under children one level deeper than the reader accepts;
    // everything built before the refusal is freed (the leak check sees it).
    std::string text = "area_bsp  ";
    for (int i = 0; i <= LEVEL_MAX_TREE_DEPTH; i++)
        text += "0 0 1 0\n";
    std::string message;
    EXPECT_EQ(Read(text, &message), nullptr);
    EXPECT_EQ(message, "t.bsp line " + std::to_string(LEVEL_MAX_TREE_DEPTH + 1) +
                           ": tree deeper than " + std::to_string(LEVEL_MAX_TREE_DEPTH) +
                           " levels");
    // One level less reads.
    text = "area_bsp  ";
    for (int i = 0; i < LEVEL_MAX_TREE_DEPTH; i++)
        text += "0 0 1 0\n";
    BSPNode* r = Read(text, &message);
    EXPECT_NE(r, nullptr) << message;
    delete r;
}
