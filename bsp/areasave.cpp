/*
 * Writes the current level to a text file and reads the tree part of such a file back. SaveArea
 * writes the shell and brushes as blocks, then the materials, the player's start if there is one,
 * and the tree in pre-order, each node followed by its under side and then its over side.
 * ReadAreaTree rebuilds the nodes by recursion in that same order, with no links or indices in the
 * file, so a change to what WriteTree or WritePolygon puts out needs the same change in
 * ReadTreeNode or ReadPolygon. The blocks and materials are read by the area file reader.
 */
#include "bsp/areasave.h"

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/levelreader.h"
#include "console/zrconsole.h"
#include "core/zrfile.h"
#include "core/zrparse.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "platform/wadimages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Largest magnitude of a texture gradient or offset read back; gradients of
// small triangles with large texture ranges get big, but stay finite.
static const float TEXTURE_LIMIT = 1.0e30f;
// Corners and plane offsets of the tree reach past the level's own
// coordinates, out to its cell cube.
static const float TREE_LIMIT = 1.0e7f;

// ------------------------------------------------------------------ writing

// Nine significant digits read back to the same float.
static void WriteFloats(FILE* fp, const float* v, int n) {
    // Puts spaces between the numbers but none before the first or after the last, so callers
    // write their own separators and line ends.
    for (int i = 0; i < n; i++)
        std::fprintf(fp, i ? " %.9g" : "%.9g", v[i]);
}

static void WriteVector(FILE* fp, const float3& v) {
    const float f[3] = {v.x, v.y, v.z};
    WriteFloats(fp, f, 3);
}

// Uses the counted form of each list, so no "endlist" is needed and an empty list is simply a
// count of 0.
static void WriteBlock(FILE* fp, const char* keyword, const Polyhedron* p) {
    std::fprintf(fp, "%s\nverts %d\n", keyword, p->vertices.num);
    for (int i = 0; i < p->vertices.num; i++) {
        WriteVector(fp, p->vertices[i]);
        std::fputc('\n', fp);
    }
    std::fprintf(fp, "tverts %d\n", p->tverts.num);
    for (int i = 0; i < p->tverts.num; i++) {
        WriteVector(fp, p->tverts[i]);
        std::fputc('\n', fp);
    }
    std::fprintf(fp, "faces %d\n", p->face.num);
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        // Faces of level files are triangles; the smoothing group is not kept.
        std::fprintf(fp, "%d %d %d 0 %d %d %d %d\n", f->vertex[0], f->vertex[1], f->vertex[2],
                     f->tverts[0], f->tverts[1], f->tverts[2], f->material);
    }
    std::fputs("endnode\n", fp);
}

static void WritePolygon(FILE* fp, const BrepFace* f) {
    std::fprintf(fp, "poly %d %d ", f->Material(), f->vertex.num);
    const BrepSurface& s = f->Surface();
    // The order is normal, dist, u gradient, v gradient, uv offset, which is the order ReadPolygon
    // takes them in. The material and corner count stand before them on the same line.
    const float v[13] = {f->normal.x,   f->normal.y,   f->normal.z,   f->dist,       s.ugradient.x,
                         s.ugradient.y, s.ugradient.z, s.vgradient.x, s.vgradient.y, s.vgradient.z,
                         s.uvoffset.x,  s.uvoffset.y,  s.uvoffset.z};
    WriteFloats(fp, v, 13);
    std::fputc('\n', fp);
    for (int i = 0; i < f->vertex.num; i++) {
        WriteVector(fp, f->vertex[i]);
        std::fputc('\n', fp);
    }
}

// Pre-order, without recursion on the over side, so that deep trees cost
// no more stack than their under chains.
static void WriteTree(FILE* fp, const BSPNode* node) {
    // A plane without children comes out as "node", "solid 0", "empty", so the reader gets both
    // sides spelled out and makes real leaves of them. A null root would write nothing at all,
    // which is why SaveArea tests for a tree first.
    for (; node; node = node->over) {
        if (node->isleaf == OVER) {
            std::fputs("empty\n", fp);
            return;
        }
        // OVER was handled above, so any other non-zero value is a solid leaf; zero marks a node
        // with a dividing plane.
        if (node->isleaf) {
            std::fprintf(fp, "solid %d\n", node->brep.Num());
            for (int i = 0; i < node->brep.Num(); i++)
                WritePolygon(fp, node->brep[i]);
            return;
        }
        std::fputs("node ", fp);
        const float plane[4] = {node->normal.x, node->normal.y, node->normal.z, node->dist};
        WriteFloats(fp, plane, 4);
        std::fputc('\n', fp);
        if (node->under)
            WriteTree(fp, node->under);
        else
            std::fputs("solid 0\n", fp);            // a missing under child is solid
        if (!node->over) std::fputs("empty\n", fp); // a missing child is empty space
    }
}

const char* SaveArea(const char* filename) {
    static char answer[FILE_FAULT_SIZE + 16];
    // A file without a shell would not load back, nor one with a tree
    // deeper than the reader takes.
    if (!area.shell) return "ERROR: no level to save";
    if (const char* deep = TooDeepToSave(area.bsp, filename)) return deep;
    WholeFile file;
    if (!file.Begin(filename)) {
        std::snprintf(answer, sizeof answer, "ERROR: %s", file.fault);
        return answer;
    }
    FILE* fp = file.fp;
    std::fputs("# Tessel area, saved as it was: shell, brushes, materials and the tree\n"
               "# with its leaf kinds and boundary polygons.\n",
               fp);
    WriteBlock(fp, "shell", area.shell);
    for (int i = 0; i < area.brushes.num; i++)
        WriteBlock(fp, "brush", area.brushes[i]);
    std::fprintf(fp, "multimaterial %d\n", area.materials.num);
    for (int i = 0; i < area.materials.num; i++)
        std::fprintf(fp, "%s\n", area.materials[i].name);
    // The heading and step height follow the position and are written with nine digits as well, so
    // they too read back unchanged.
    if (area.start.set) {
        // Lines that older programs skip.
        std::fputs("playerstart ", fp);
        WriteVector(fp, area.start.position);
        std::fprintf(fp, " %.9g\nplayerstep %.9g\n", area.start.heading, area.playerstep);
    }
    // The keyword is left out together with the tree: with nothing after it, the reader would
    // refuse the file for ending inside the tree.
    if (area.bsp) {
        std::fputs("area_tree\n", fp);
        WriteTree(fp, area.bsp);
    }
    if (!file.Finish()) {
        std::snprintf(answer, sizeof answer, "ERROR: %s", file.fault);
        return answer;
    }
    return "OK";
}

static const char* SaveAreaCommand(const char* param) {
    while (*param == ' ' || *param == '\t')
        param++;
    const char* answer = SaveArea(param);
    // The pictures are exported after the level file has been written successfully, so a failed
    // save does not leave them behind alone.
    if (std::strcmp(answer, "OK") == 0) {
        // A map's pictures travel with its saved level.
        std::vector<std::string> names;
        for (int i = 0; i < area.materials.num; i++)
            names.push_back(area.materials[i].name);
        ExportWadImages(param, names);
    }
    return answer;
}

static ConsoleFunc saveAreaFunc("SaveArea", SaveAreaCommand);

// ------------------------------------------------------------------ reading

// The next line with something on it; false at the end of the file.
static bool NextContentLine(LevelReader& r) {
    // Blank lines and lines starting with # are passed over, also inside a tree. The test for a
    // carriage return makes an empty line with Windows line ends count as blank.
    while (r.NextLine()) {
        const char* c = SkipSpaces();
        if (*c && *c != '#' && *c != '\r' && *c != '\n') return true;
    }
    return false;
}

// Allows one percent either way: (0.6,0.8,0) has length 1 and passes, (1,1,0) has about 1.41 and
// is refused. The normal is not rescaled, so it stays exactly as saved.
static bool UnitLength(LevelReader& r, const float3& n, const char* what) {
    const float len = std::sqrt(dot(n, n));
    if (len >= 0.99f && len <= 1.01f) return true;
    r.Fail("%s is not of unit length", what);
    return false;
}

// Reads one polygon for the caller to own. Null means that the fault is already recorded in r and
// the partly read polygon has been deleted.
static BrepFace* ReadPolygon(LevelReader& r) {
    if (!NextContentLine(r)) {
        r.Fail("file ends inside the tree");
        return nullptr;
    }
    if (!FirstWordEquals("poly")) {
        r.Fail("polygon expected");
        return nullptr;
    }
    SkipWord();
    int material, corners;
    if (!r.Int(&material, "polygon material") || !r.Int(&corners, "polygon corner count"))
        return nullptr;
    if (material < 0) {
        r.Fail("polygon material %d is negative", material);
        return nullptr;
    }
    if (corners < 3) {
        r.Fail("polygon with %d corners", corners);
        return nullptr;
    }
    BrepFace* f = new BrepFace();
    BrepSurface s;
    s.material = material;
    // The || chain reads the numbers in file order and stops at the first fault. The limit of 2 on
    // the normal's components is a coarse one; the length test has to wait until the normal has
    // been read.
    if (!r.Vector(&f->normal, "polygon normal", 2.0f) ||
        !r.Float(&f->dist, "polygon dist", TREE_LIMIT) ||
        !r.Vector(&s.ugradient, "polygon u gradient", TEXTURE_LIMIT) ||
        !r.Vector(&s.vgradient, "polygon v gradient", TEXTURE_LIMIT) ||
        !r.Vector(&s.uvoffset, "polygon uv offset", TEXTURE_LIMIT) ||
        !UnitLength(r, f->normal, "polygon normal")) {
        delete f;
        return nullptr;
    }
    f->SetSurface(s);
    // Corners are added one at a time as their lines arrive, so a count larger than the file holds
    // ends in the message below. A good corner continues the loop; either failure falls through to
    // the delete.
    for (int i = 0; i < corners; i++) {
        float3 c;
        if (!NextContentLine(r)) {
            r.Fail("file ends after %d of %d polygon corners", i, corners);
        } else if (r.Vector(&c, "polygon corner", TREE_LIMIT)) {
            f->vertex.Add(c);
            continue;
        }
        delete f;
        return nullptr;
    }
    return f;
}

static BSPNode* ReadTreeNode(LevelReader& r, int depth) {
    if (!NextContentLine(r)) {
        r.Fail("file ends inside the tree");
        return nullptr;
    }
    // The root has depth 0 and leaves count as levels too, because this test comes before the
    // keyword is looked at. A limit of 3 would accept depths 0, 1 and 2. It also bounds the
    // recursion, which here goes down both sides.
    if (depth >= LEVEL_MAX_TREE_DEPTH) {
        r.Fail("tree deeper than %d levels", LEVEL_MAX_TREE_DEPTH);
        return nullptr;
    }
    BSPNode* node = new BSPNode();
    if (FirstWordEquals("empty")) {
        node->isleaf = OVER;
        return node;
    }
    if (FirstWordEquals("solid")) {
        SkipWord();
        node->isleaf = UNDER;
        int n;
        if (!r.Int(&n, "polygon count")) {
            delete node;
            return nullptr;
        }
        if (n < 0) {
            r.Fail("polygon count %d is negative", n);
            delete node;
            return nullptr;
        }
        for (int i = 0; i < n; i++) {
            BrepFace* f = ReadPolygon(r);
            if (!f) {
                delete node;
                return nullptr;
            }
            node->brep.Add(f);
        }
        return node;
    }
    if (!FirstWordEquals("node")) {
        r.Fail("node, solid or empty expected");
        delete node;
        return nullptr;
    }
    SkipWord();
    if (!r.Vector(&node->normal, "plane normal", 2.0f) ||
        !r.Float(&node->dist, "plane dist", TREE_LIMIT) ||
        !UnitLength(r, node->normal, "plane normal")) {
        delete node;
        return nullptr;
    }
    node->under = ReadTreeNode(r, depth + 1);
    // The over side is read after the under side has succeeded, since after a fault the parser no
    // longer stands at the start of a node.
    if (node->under) node->over = ReadTreeNode(r, depth + 1);
    // Catches a failure on either side: when the under side failed, over was not read and is still
    // null. Both children are thus present in any dividing node that is returned.
    if (!node->over) {
        delete node;
        return nullptr;
    }
    return node;
}

// Null means failure with the fault recorded in r; ReadAreaLines also uses it to decide whether
// the level has a full tree.
BSPNode* ReadAreaTree(LevelReader& r) {
    return ReadTreeNode(r, 0);
}
