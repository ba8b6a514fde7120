#include "bsp/cutters.h"

#if TESSEL_CSG

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/convex.h"
#include "bsp/drawncopy.h"
#include "bsp/levelreader.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "platform/sound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

float3 seepoint;
int boolnumrandplanes = 8;
void (*carvedhook)(const float3& lo, const float3& hi) = nullptr;

static const float CUTTER_MAX_SIZE = 1000.0f;
static BSPNode* shapes[CUTTER_SHAPES];
static int counter = 0;

// The shapes' own 15-bit generator: nothing else draws from it, so the
// shapes come out the same on every run.
static unsigned int randomState = 1;
static int DrawRandom() {
    randomState = randomState * 214013u + 2531011u;
    return (int)((randomState >> 16) & 0x7FFF);
}

// Texture mapping by the polygon's dominant normal axis.
static void MapWall(BrepFace* f) {
    const float3& n = f->normal;
    BrepSurface s = f->Surface();
    s.material = 2;
    if (std::fabs(n.x) > std::fabs(n.y) && std::fabs(n.x) > std::fabs(n.z)) {
        s.ugradient = float3(0, 1, 0);
        s.vgradient = float3(0, 0, 1);
    } else {
        s.ugradient = float3(1, 0, 0);
        s.vgradient = std::fabs(n.y) <= std::fabs(n.z) ? float3(0, 1, 0) : float3(0, 0, 1);
    }
    f->SetSurface(s);
}

static void MapWalls(BSPNode* node) {
    if (!node) return;
    for (int i = 0; i < node->brep.Num(); i++)
        MapWall(node->brep[i]);
    MapWalls(node->under);
    MapWalls(node->over);
}

static BSPNode* MakeShape() {
    Convex* s = ConvexBox(float3(-0.5f, -0.5f, -0.5f), float3(0.5f, 0.5f, 0.5f));
    for (int k = 0; k < boolnumrandplanes; k++) {
        int r1 = DrawRandom(), r2 = DrawRandom(), r3 = DrawRandom();
        float3 d((float)(r3 % 9 - 4) * 0.25f, (float)(r2 % 9 - 4) * 0.25f,
                 (float)(r1 % 9 - 4) * 0.25f);
        if (d.x == 0 && d.y == 0 && d.z == 0) continue;
        float3 n = normalize(d);
        int r4 = DrawRandom();
        Plane plane;
        plane.normal = n;
        plane.dist = -(0.25f + 0.75f * ((float)(r4 % 10000) * 0.0001f));
        Convex* cropped = ConvexCrop(s, plane);
        delete s;
        s = cropped;
    }
    // Inside out: every position negated and every plane's offset with it,
    // normals kept. The faces now face into the shape, and the hole is the
    // point reflection of the cropped box through its centre.
    for (int i = 0; i < s->vertices.num; i++)
        s->vertices[i] = -s->vertices[i];
    for (int i = 0; i < s->Planes().num; i++)
        s->Planes()[i].dist = -s->Planes()[i].dist;
    List<BrepFace*> polys;
    ConvexFaces(s, polys);
    delete s;
    BSPNode* t = BSPCompile(polys, ConvexBox(float3(-1, -1, -1), float3(1, 1, 1)), UNDER);
    BSPAssignCells(t, ConvexCube(-30.51f, 30.51f));
    BSPExtractBrep(t, polys);
    MapWalls(t);
    for (int i = polys.num - 1; i >= 0; i--)
        delete polys[i];
    return t;
}

void MakeCutterShapes() {
    for (int i = 0; i < CUTTER_SHAPES; i++) {
        delete shapes[i];
        shapes[i] = MakeShape();
    }
}

const BSPNode* CutterShape(int i) {
    return (i >= 0 && i < CUTTER_SHAPES) ? shapes[i] : nullptr;
}
int CutterSlot() {
    return counter;
}

const char* RefuseCarvePoint(const float3& p) {
    static char answer[256];
    float3 lo, hi;
    if (!LevelCube(&lo, &hi)) return nullptr; // a level loaded later is checked by boolop
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)
        return nullptr;
    // Far out, the shape's planes lose the level's scale and cut near the
    // origin instead.
    std::snprintf(answer, sizeof answer,
                  "seepoint %g %g %g lies outside the level's cube (%g %g %g to %g %g %g)", p.x,
                  p.y, p.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    return answer;
}

// Carving never makes a tree that a saved level could not hold. A carve
// deepens the tree by at most the shape's levels less one, plus the splits
// of crowded leaves; after a carve
// that sum is kept as a bound on the level's depth, and the depth is worked
// out again only when the bound nears the limit or the tree was changed by
// something else.
static_assert(LEVEL_MAX_TREE_DEPTH == 4000, "boolop's answer names the limit");
static struct {
    unsigned long long changes = ~0ull;
    int levels = 0;
} carved;

// At most as many levels as the level would have after carving the shape
// (crowded leaves that the carve splits add their own few).
static int CarvedLevels(const BSPNode* shape) {
    const int added = BSPLevels(shape) - 1 + BSP_SPLIT_MOST_LEVELS;
    int levels = carved.changes == bsptreechanges ? carved.levels : BSPLevels(area.bsp);
    if (levels + added > LEVEL_MAX_TREE_DEPTH && carved.changes == bsptreechanges)
        levels = BSPLevels(area.bsp);
    return levels + added;
}

const char* BoolOp(const char* text) {
    static char answer[CONSOLE_RESULT_SIZE];
    float size = 0.25f;
    char* end;
    float v = std::strtof(text, &end);
    if (end != text) size = v;
    // Beyond a few hundred units a cutter no longer fits in float precision
    // around the level; such sizes are refused like non-positive ones, and
    // so are inf and nan.
    if (!(size > 0) || !(size <= CUTTER_MAX_SIZE)) return "bad size for bool-op";
    // Nothing to carve: the missing level is left alone, and the shapes and
    // their rotation wait for a level.
    if (!area.bsp) return "no level loaded";
    if (const char* far = RefuseCarvePoint(seepoint)) {
        std::snprintf(answer, sizeof answer, "boolop: %s, nothing carved", far);
        return answer;
    }
    if (!shapes[0]) MakeCutterShapes();
    const int slot = (counter + 1) % CUTTER_SHAPES;
    const int levels = CarvedLevels(shapes[slot]);
    if (levels > LEVEL_MAX_TREE_DEPTH)
        return "boolop: level tree too deep to carve (a saved level holds at most 4000 "
               "levels), nothing carved";
    counter = slot;
    const unsigned long long before = bsptreechanges;
    const BSPNode* level = area.bsp;
    BSPNode* t = BSPCopy(shapes[counter]);
    BSPScale(t, size);
    BSPTranslate(t, seepoint);
    area.bsp = BSPIntersect(t, area.bsp);
    BSPTreeChanged();
    carved = {bsptreechanges, levels};
    // Every shape lies in the unit box about the origin.
    float3 reach = float3(1, 1, 1) * (0.5f * size);
    if (area.bsp == level) {
        BSPTreeChangedAlong(level, before);
        LevelDrawDataChangedAlong(level, before);
    }
    if (carvedhook) carvedhook(seepoint - reach, seepoint + reach);
    PlaySound(SOUND_RICOCHET);
    return "OK";
}

static struct ShapeCleanup {
    ~ShapeCleanup() {
        for (int i = 0; i < CUTTER_SHAPES; i++)
            delete shapes[i];
    }
} shapeCleanup;

static ConsoleFunc cf_boolop("boolop", BoolOp);
static ConsoleFunc cf_boolnumrandplanes("boolnumrandplanes", &boolnumrandplanes);

#endif
