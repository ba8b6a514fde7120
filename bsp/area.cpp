/*
 * Turns a level's text file into the global area. AreaLoad has ReadAreaFile parse the file into
 * plain index lists, check them and turn them into polyhedra, then gives the result to BuildLevel
 * together with any stored tree, and finally to ReplaceArea, which deletes the old level and moves
 * the new one in. Until that last step everything lives in a local Area, so a refused file leaves
 * the loaded level alone. The block functions belong in the order read, check, make, since the
 * maker uses the indices unchecked. The SaveBSP command writes the current tree out again.
 */
#include "bsp/area.h"

#include "bsp/areasave.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "bsp/convex.h"
#include "bsp/levelbuild.h"
#include "bsp/levelreader.h"
#include "console/zrconsole.h"
#include "core/math3d.h"
#include "core/zrfile.h"
#include "core/zrparse.h"
#include "geometry/brepface.h"
#include "geometry/polyhedron.h"
#include "platform/image.h"
#include "platform/wadimages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

Area area;
unsigned int arealoads = 0;
float playerstep = 0.4f;
LastLevel lastlevel;

static ConsoleFunc playerstepFunc("playerstep", &playerstep);

// ------------------------------------------------------------------- area

// The polygons in brepfaces are the area's, not the polyhedron's.
static void DeleteLevelPolyhedron(Polyhedron* p) {
    if (!p) return;
    for (int i = p->brepfaces.num - 1; i >= 0; i--)
        delete p->brepfaces[i];
    p->brepfaces.SetSize(0);
    delete p;
}

// The destructor runs this too, so pointers go back to null and lists to empty: a second call
// finds nothing left to delete. The playerstep reset at the end is the member; the console
// variable of the same name keeps its value.
void Area::Clear() {
    delete bsp;
    bsp = nullptr;
    DeleteLevelPolyhedron(shell);
    shell = nullptr;
    for (int i = 0; i < brushes.num; i++)
        DeleteLevelPolyhedron(brushes[i]);
    brushes.SetSize(0);
    materials.SetSize(0);
    displaylist = 0;
    start = LevelStart();
    playerstep = 0.4f;
}

// Moves everything from one area into another, empty one.
static void TakeArea(Area& to, Area& from) {
    // These pointers are overwritten without a delete, so whatever the target still held would be
    // lost; ReplaceArea clears it first. The display list is not moved.
    to.shell = from.shell;
    to.bsp = from.bsp;
    for (int i = 0; i < from.brushes.num; i++)
        to.brushes.Add(from.brushes[i]);
    for (int i = 0; i < from.materials.num; i++)
        to.materials.Add(from.materials[i]);
    to.start = from.start;
    to.playerstep = from.playerstep;
    // The target owns everything now. Without these resets the destructor of the source would
    // delete the polyhedra, polygons and tree that the target points at.
    from.shell = nullptr;
    from.bsp = nullptr;
    from.brushes.SetSize(0);
    from.materials.SetSize(0);
}

// -------------------------------------------------------- texture mapping

float3 Gradient(const float3& p0, const float3& p1, const float3& p2, float s0, float s1,
                float s2) {
    // Example: corners (0,0,0), (2,0,0), (0,1,0) with values 0, 1, 0 give d1 = 1, d2 = 0 and w =
    // (0,1,0). The edge e1 is used, g becomes (2,0,0), and dividing by its squared length 4 gives
    // (0.5,0,0): half a unit of value for each unit along x.
    float3 e1 = p1 - p0, e2 = p2 - p0;
    float d1 = s1 - s0, d2 = s2 - s0;
    // In-plane direction along which the value does not change.
    float3 w = e2 * d1 - e1 * d2;
    // The change along w cancels out as d2 * d1 - d1 * d2. For a triangle with area, w is zero
    // when both differences are, that is, when the value is constant.
    if (w == float3()) return float3(0, 0, 1);
    w.normalize();
    float3 e = e2;
    float d = d2;
    // Takes the edge with the larger change. Once w is not zero at least one difference is not
    // zero either, so the division by d has a usable divisor.
    if (std::fabs(d2) < std::fabs(d1)) e = e1, d = d1;
    // What is left of e across w, scaled so that moving along e changes the
    // value by d: g = e' / d / |e'|^2 gives dot(g, e) = d.
    float3 g = (e - w * dot(w, e)) / d;
    return g / dot(g, g);
}

// ------------------------------------------------------------- reading

// Reads a list whose keyword the cursor has just passed: "n" and exactly n
// element lines, or element lines up to a line starting with "endlist"
// (which is consumed) or the end of the file. element() reads one element
// from the current line; false stops the reading with the error recorded.
template <class Element>
static bool ReadListLines(LevelReader& r, const char* what, Element element) {
    int n;
    // The count decides the form. With 0 no line is consumed, and a counted list does not look for
    // "endlist": such a line among the n would go to element() like any other.
    if (r.TryInt(&n)) {
        if (n < 0) {
            r.Fail("%s count %d is negative", what, n);
            return false;
        }
        for (int i = 0; i < n; i++) {
            if (!r.NextLine()) {
                r.Fail("file ends after %d of %d %s", i, n, what);
                return false;
            }
            if (!element()) return false;
        }
        return true;
    }
    while (r.NextLine()) {
        if (FirstWordEquals("endlist")) {
            SkipWord();
            return true;
        }
        if (!element()) return false;
    }
    return true;
}

// The lists may come in any order, and a keyword that appears twice appends to the same list, so
// indices count through both. Lines starting with other words are skipped, and the end of the file
// closes the block just as "endnode" does.
bool ReadPolyBlock(LevelReader& r, PolyBlock& block) {
    block.line = r.line;
    while (r.NextLine()) {
        if (FirstWordEquals("endnode")) return true;
        bool ok = true;
        if (FirstWordEquals("verts")) {
            SkipWord();
            ok = ReadListLines(r, "vertices", [&] {
                float3 v;
                if (!r.Vector(&v, "vertex")) return false;
                block.verts.push_back(v);
                return true;
            });
        } else if (FirstWordEquals("tverts")) {
            SkipWord();
            ok = ReadListLines(r, "texture vertices", [&] {
                float3 t;
                if (!r.Vector(&t, "texture vertex")) return false;
                block.tverts.push_back(t);
                return true;
            });
        } else if (FirstWordEquals("faces")) {
            SkipWord();
            ok = ReadListLines(r, "faces", [&] {
                PolyBlockFace f;
                // Kept with the face because its indices are checked after the block has been
                // read, when r.line has moved on.
                f.line = r.line;
                if (!r.Int(&f.a, "face vertex a") || !r.Int(&f.b, "face vertex b") ||
                    !r.Int(&f.c, "face vertex c") || !r.Int(&f.s, "face smoothing group") ||
                    !r.Int(&f.ta, "face texture vertex a") ||
                    !r.Int(&f.tb, "face texture vertex b") ||
                    !r.Int(&f.tc, "face texture vertex c") || !r.Int(&f.m, "face material"))
                    return false;
                block.faces.push_back(f);
                return true;
            });
        }
        if (!ok) return false;
    }
    return true;
}

// Checks the indices of a block's faces against its lists; the material
// index is checked once the whole file has been read.
bool CheckPolyBlock(LevelReader& r, const PolyBlock& block, const char* kind) {
    int nv = (int)block.verts.size();
    // A block without texture vertices gets one at (0,0,0).
    int nt = block.tverts.empty() ? 1 : (int)block.tverts.size();
    for (const PolyBlockFace& f : block.faces) {
        const int v[3] = {f.a, f.b, f.c};
        const int t[3] = {f.ta, f.tb, f.tc};
        for (int i = 0; i < 3; i++) {
            if (v[i] < 0 || v[i] >= nv) {
                r.FailAt(f.line, "face vertex index %d out of range (%s has %d vertices)", v[i],
                         kind, nv);
                return false;
            }
            if (t[i] < 0 || t[i] >= nt) {
                r.FailAt(f.line,
                         "face texture vertex index %d out of range (%s has %d texture vertices)",
                         t[i], kind, nt);
                return false;
            }
        }
        if (f.m < 0) {
            r.FailAt(f.line, "face material %d is negative", f.m);
            return false;
        }
        // A triangle without area has no plane to compile or hit.
        const float3 &p0 = block.verts[f.a], &p1 = block.verts[f.b], &p2 = block.verts[f.c];
        // Reading the corners relies on the loop above having passed all three indices. A repeated
        // corner is caught here too: with a equal to b, p1 - p0 is zero and so is the cross
        // product.
        if (cross(p1 - p0, p2 - p1) == float3()) {
            r.FailAt(f.line, "face is degenerate (its corners lie on one line)");
            return false;
        }
    }
    return true;
}

// Expects a block that CheckPolyBlock has accepted. The caller owns the result, and the polygons
// in brepfaces need a delete of their own, as in DeleteLevelPolyhedron.
Polyhedron* MakeBlockPolyhedron(const PolyBlock& block, bool brepfaces) {
    Polyhedron* p = new Polyhedron();
    for (const float3& v : block.verts)
        p->vertices.Add(v);
    for (const float3& t : block.tverts)
        p->tverts.Add(t);
    // Gives texture index 0 something to refer to, matching the single entry that CheckPolyBlock
    // assumes for a block without texture vertices.
    if (p->tverts.num == 0) p->tverts.Add(float3(0, 0, 0));
    for (const PolyBlockFace& fl : block.faces) {
        Face* f = new Face();
        f->group = p;
        f->vertex.Add(fl.a);
        f->vertex.Add(fl.b);
        f->vertex.Add(fl.c);
        f->tverts.Add(fl.ta);
        f->tverts.Add(fl.tb);
        f->tverts.Add(fl.tc);
        f->material = fl.m;
        p->face.Add(f);
        // Has to come before the polygon below is made, which takes its normal and dist from this
        // face.
        f->ComputePlane();
        f->ComputeArea();
        if (!brepfaces) continue;

        BrepFace* b = new BrepFace(f->normal, f->dist, f->material);
        const float3 &p0 = p->vertices[fl.a], &p1 = p->vertices[fl.b], &p2 = p->vertices[fl.c];
        b->vertex.Add(p0);
        b->vertex.Add(p1);
        b->vertex.Add(p2);
        const float3 &t0 = p->tverts[fl.ta], &t1 = p->tverts[fl.tb], &t2 = p->tverts[fl.tc];
        // Works on a copy of the whole surface and writes it back, so that fields other than the
        // mapping keep what the constructor gave them.
        BrepSurface s = b->Surface();
        s.ugradient = Gradient(p0, p1, p2, t0.x, t1.x, t2.x);
        s.vgradient = Gradient(p0, p1, p2, t0.y, t1.y, t2.y);
        // A point p has u = dot(p, ugradient) + uvoffset.x, and the offset is chosen so that p0
        // gets its own coordinate. With p0 = (2,0,0), gradient (0.5,0,0) and u = 0.25 the offset
        // is 0.25 - 1 = -0.75.
        s.uvoffset = float3(t0.x - dot(p0, s.ugradient), t0.y - dot(p0, s.vgradient), 0);
        b->SetSurface(s);
        p->brepfaces.Add(b);
    }
    return p;
}

// Reads the whole file with the parser; the caller pushes and pops it.
static void ReadAreaLines(LevelReader& r, Area& out, std::vector<PolyBlock>& blocks,
                          int* shellblock, bool* fulltree) {
    // The material list and the two tree branches do not return when they fail; the test of
    // Failed() ends the loop for them.
    while (!r.Failed() && r.NextLine()) {
        if (FirstWordEquals("shell") || FirstWordEquals("brush")) {
            PolyBlock block;
            // The keyword has to be looked at now, because ReadPolyBlock moves the parser on to
            // later lines.
            block.isshell = FirstWordEquals("shell");
            if (!ReadPolyBlock(r, block)) return;
            if (block.isshell) *shellblock = (int)blocks.size(); // a later shell replaces
            blocks.push_back(std::move(block));
        } else if (FirstWordEquals("multimaterial")) {
            SkipWord();
            ReadListLines(r, "materials", [&] {
                const char* name = PeekWord();
                // Tested before the copy, since strcpy would write past the end of the name with a
                // longer word.
                if (std::strlen(name) >= MATERIAL_NAME_SIZE) {
                    r.Fail("material name longer than %d characters", MATERIAL_NAME_SIZE - 1);
                    return false;
                }
                Material m;
                std::strcpy(m.name, name);
                out.materials.Add(m);
                SkipWord();
                return true;
            });
        } else if (FirstWordEquals("area_bsp")) {
            SkipWord();
            BSPNode* tree = ReadBSPTree(r);
            delete out.bsp; // a later tree replaces an earlier one
            out.bsp = tree;
            *fulltree = false;
        } else if (FirstWordEquals("playerstart")) {
            SkipWord();
            if (!r.Vector(&out.start.position, "player start") ||
                !r.Float(&out.start.heading, "player start heading", 360.0f))
                return;
            out.start.set = true;
        } else if (FirstWordEquals("playerstep")) {
            SkipWord();
            if (!r.Float(&out.playerstep, "player step", 100.0f)) return;
        } else if (FirstWordEquals("area_tree")) {
            // The keyword needs no SkipWord: ReadAreaTree starts by moving to the next line with
            // content, so the rest of this line is ignored.
            BSPNode* tree = ReadAreaTree(r);
            delete out.bsp;
            out.bsp = tree;
            *fulltree = tree != nullptr;
        }
    }
}

const char* ReadAreaFile(const char* filename, Area& out, bool* fulltree) {
    // Static so that the text outlives the call; a later failing call overwrites it.
    static char answer[LEVEL_MESSAGE_SIZE];
    bool full = false;
    if (fulltree) *fulltree = false;
    bool notRegular;
    if (!PushInputFile(filename, &notRegular)) {
        if (!notRegular) return "File Not Found";
        std::snprintf(answer, sizeof answer, "%.400s is not a regular file", filename);
        return answer;
    }
    LevelReader r(filename);
    std::vector<PolyBlock> blocks;
    int shellblock = -1;
    ReadAreaLines(r, out, blocks, &shellblock, &full);
    // The checks below use the blocks in memory and the line numbers stored in them, so the input
    // file is no longer needed.
    PopInputFile();

    if (!r.Failed() && shellblock < 0) r.FailAt(0, "no shell");
    // Without a shell the line above has already recorded a failure, which keeps shellblock = -1
    // from being used as an index here.
    if (!r.Failed() && blocks[shellblock].verts.empty())
        r.FailAt(blocks[shellblock].line, "shell without vertices");
    for (size_t i = 0; i < blocks.size() && !r.Failed(); i++) {
        const PolyBlock& b = blocks[i];
        if (b.isshell && (int)i != shellblock) continue; // replaced
        CheckPolyBlock(r, b, b.isshell ? "the shell" : "the brush");
        // An empty brush would compile to one solid leaf: the whole level solid.
        if (!r.Failed() && !b.isshell && b.faces.empty()) r.FailAt(b.line, "brush without faces");
        for (const PolyBlockFace& f : b.faces) {
            // Materials count from 1, so with 3 materials the values 0 to 3 pass and 4 is refused.
            // After a failure the loop runs on without effect, which keeps the first fault as the
            // answer.
            if (r.Failed() || f.m <= out.materials.num) continue;
            r.FailAt(f.line, "face material %d out of range (%d materials)", f.m,
                     out.materials.num);
        }
    }
    if (r.Failed()) {
        // By now out may hold materials and a tree, while callers expect it empty after a failure.
        // The message is copied because r ends with this function.
        out.Clear();
        std::snprintf(answer, sizeof answer, "%s", r.Message());
        return answer;
    }
    for (size_t i = 0; i < blocks.size(); i++) {
        const PolyBlock& b = blocks[i];
        if (b.isshell) {
            if ((int)i == shellblock) out.shell = MakeBlockPolyhedron(b, true);
        } else {
            out.brushes.Add(MakeBlockPolyhedron(b, true));
        }
    }
    if (fulltree) *fulltree = full;
    return "OK";
}

// ------------------------------------------------------------- loading

bool LevelCube(float3* lo, float3* hi) {
    // The bounds are worked out from the shell's vertices at each call, and lo and hi stay
    // untouched when the answer is false.
    if (!area.shell || !area.bsp) return false;
    float3 boxLo, boxHi;
    LevelBox(area.shell->vertices, &boxLo, &boxHi);
    LevelCellBounds(boxLo, boxHi, lo, hi);
    return true;
}

static void (*releaseGraphics)() = nullptr;

void SetAreaGraphicsRelease(void (*release)()) {
    releaseGraphics = release;
}

void ReplaceArea(Area& built) {
    // The order matters: the release needs the display list and texture names that Clear()
    // forgets, and TakeArea needs an empty target. Afterwards the area passed in owns nothing, so
    // its destructor has nothing to delete.
    if (releaseGraphics) releaseGraphics();
    area.Clear();
    TakeArea(area, built);
    playerstep = area.playerstep;
    arealoads++;
}

const char* AreaLoad(const char* filename) {
    // When the read fails, this object is simply destroyed on return; the global area has not been
    // touched yet.
    Area loaded;
    bool fulltree = false;
    const char* read = ReadAreaFile(filename, loaded, &fulltree);
    if (std::strcmp(read, "OK") != 0) return read;

    // A map's texture collections end with it (a saved map level has its
    // pictures beside it as image files).
    ClearWadImages();
    LevelParts parts;
    // parts points at the polygon lists inside loaded, so loaded has to stay alive until
    // BuildLevel returns.
    parts.shell = &loaded.shell->brepfaces;
    for (int i = 0; i < loaded.brushes.num; i++)
        parts.brushes.push_back(&loaded.brushes[i]->brepfaces);
    parts.stored = loaded.bsp;
    // The stored tree travels in parts alone from here on; left in place, it would be held by two
    // owners.
    loaded.bsp = nullptr;
    parts.fulltree = fulltree;
    parts.standins = loaded.start.set; // a level made from a map
    // Keeps the slash: "maps/a.txt" gives "maps/". A name without a slash leaves the folder as it
    // was constructed.
    if (const char* slash = std::strrchr(filename, '/'))
        parts.folder.assign(filename, slash + 1 - filename);
    // The start position is the bottom of the player's cylinder, so the seed is raised off it: a
    // start at z = 2 gives a seed at z = 2.5.
    if (loaded.start.set) parts.seeds.push_back(loaded.start.position + float3(0, 0, 0.5f));
    parts.sealLo = BoundsMin(loaded.shell->vertices);
    parts.sealHi = BoundsMax(loaded.shell->vertices);
    float3 lo, hi;
    LevelBox(loaded.shell->vertices, &lo, &hi);
    BuildLevel(loaded, parts, lo, hi, nullptr);
    ReplaceArea(loaded);
    // Recorded after the level has been replaced, so a refused file does not become the one to
    // reload.
    lastlevel.map = false;
    std::snprintf(lastlevel.file, sizeof lastlevel.file, "%s", filename);
    return "OK";
}

static const char* SkipLeadingBlanks(const char* s) {
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

static const char* AreaLoadCommand(const char* param) {
    return AreaLoad(SkipLeadingBlanks(param));
}

static ConsoleFunc areaLoadFunc("AreaLoad", AreaLoadCommand);

// --------------------------------------------------------------- SaveBSP

static const char* SaveBSPCommand(const char* param) {
    // Asked before the file is begun, so a refusal returns without starting any output.
    if (const char* deep = TooDeepToSave(area.bsp, SkipLeadingBlanks(param))) return deep;
    static char answer[FILE_FAULT_SIZE + 16];
    WholeFile file;
    // A failed Begin and a failed Finish end in the same answer, made from file.fault; the 16
    // extra bytes leave room for the prefix.
    if (file.Begin(SkipLeadingBlanks(param))) {
        WriteBSPFile(file.fp, area.bsp);
        if (file.Finish()) return "OK";
    }
    std::snprintf(answer, sizeof answer, "ERROR: %s", file.fault);
    return answer;
}

static ConsoleFunc saveBSPFunc("SaveBSP", SaveBSPCommand);
