#include "bsp/bspfile.h"

#include "bsp/bsp.h"
#include "bsp/levelreader.h"
#include "core/zrparse.h"

#include <cmath>
#include <cstdio>

// ------------------------------------------------------------------ writing

// One blank a level, up to a point: deeper lines would pass the line length
// the readers take.
const int INDENT_LIMIT = 1000;

static void WriteNode(FILE* fp, const BSPNode* node, int depth) {
    for (int i = 0; i < depth && i < INDENT_LIMIT; i++)
        std::fputc(' ', fp);
    if (!node || node->isleaf) {
        std::fputs("NULL\n", fp);
        return;
    }
    std::fprintf(fp, "%f %f %f %f\n", node->normal.x, node->normal.y, node->normal.z, node->dist);
    WriteNode(fp, node->under, depth + 1);
    WriteNode(fp, node->over, depth + 1);
}

void WriteBSPFile(FILE* fp, const BSPNode* root) {
    std::fputs("#BSP ASCII \n"
               "#Planes only\n"
               "#You can append this to your model file\n"
               "#so you dont have to recompute\n"
               "#this every time you load the level.\n"
               "#\n"
               "\n"
               "area_bsp  ",
               fp);
    // The root's text follows the keyword directly, so it is written at depth 0.
    WriteNode(fp, root, 0);
}

// ------------------------------------------------------------------ reading

// The next line. Files written before the indentation was capped hold
// lines indented past what one read takes; their blanks do not count.
static void NextNodeLine(LevelReader& reader) {
    if (ReadInputLineUnindented()) reader.line = inputline->linenumber;
}

// Reads the node at the parse position. Returns null for NULL and for the
// end of the file; on an error returns null with the error recorded.
static BSPNode* ReadNode(LevelReader& reader, int depth) {
    if (!CurrentChar || FirstWordEquals("NULL")) return nullptr;
    if (depth >= LEVEL_MAX_TREE_DEPTH) {
        reader.Fail("tree deeper than %d levels", LEVEL_MAX_TREE_DEPTH);
        return nullptr;
    }
    float3 n;
    float d;
    if (!reader.Float(&n.x, "plane normal x", 2.0f) ||
        !reader.Float(&n.y, "plane normal y", 2.0f) ||
        !reader.Float(&n.z, "plane normal z", 2.0f) || !reader.Float(&d, "plane dist", 1.0e7f))
        return nullptr;
    // Written normals are unit vectors to six decimals; anything far from
    // unit length is not a plane the queries and cells can use.
    float len = std::sqrt(dot(n, n));
    if (len < 0.99f || len > 1.01f) {
        reader.Fail("plane normal is not of unit length");
        return nullptr;
    }
    BSPNode* node = new BSPNode(n, d);
    NextNodeLine(reader);
    node->under = ReadNode(reader, depth + 1);
    if (!reader.Failed()) {
        NextNodeLine(reader);
        node->over = ReadNode(reader, depth + 1);
    }
    if (reader.Failed()) {
        delete node;
        return nullptr;
    }
    if (!node->under) {
        node->under = new BSPNode();
        node->under->isleaf = UNDER;
    }
    if (!node->over) {
        node->over = new BSPNode();
        node->over->isleaf = OVER;
    }
    return node;
}

BSPNode* ReadBSPTree(LevelReader& reader) {
    return ReadNode(reader, 0);
}

bool ReadBSPFile(const char* filename, BSPNode** root, char* message, int size) {
    *root = nullptr;
    bool notRegular;
    if (!PushInputFile(filename, &notRegular)) {
        if (notRegular)
            std::snprintf(message, size, "%s is not a regular file", filename);
        else
            std::snprintf(message, size, "File Not Found");
        return false;
    }
    LevelReader reader(filename);
    bool found = false;
    while (reader.NextLine()) {
        if (FirstWordEquals("area_bsp")) {
            SkipWord();
            *root = ReadBSPTree(reader);
            found = true;
            break;
        }
    }
    PopInputFile();
    if (!found) reader.FailAt(0, "no area_bsp line");
    if (reader.Failed()) {
        std::snprintf(message, size, "%s", reader.Message());
        return false;
    }
    return true;
}
