#include "world/debris.h"

#if TESSEL_CSG

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bsphit.h"
#include "bsp/convex.h"
#include "bsp/cutters.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "physics/physics.h"
#include "world/zrcamera.h"
#include "world/zrobject.h"

#include <cmath>

int solidsearchlimit = 50;
int countnodescleaned = 0;

static ConsoleFunc cf_solidsearchlimit("solidsearchlimit", &solidsearchlimit);
static ConsoleFunc cf_countnodescleaned("countnodescleaned", &countnodescleaned);

static int searchcounter = 0;

// The solid leaves a cell's face reaches down the tree are the cell's
// neighbours across that face.
static void FindNeighbour(BSPNode* leaf, BrepFace* piece, void* data) {
    List<BSPNode*>& found = *(List<BSPNode*>*)data;
    if (leaf && leaf->isleaf == UNDER && leaf->searchmark != searchcounter) found.Add(leaf);
    delete piece;
}

// Clears every node's search mark, for when the counter outgrows them.
static void ClearSearchMarks(BSPNode* node) {
    for (; node; node = node->over) {
        node->searchmark = 0;
        ClearSearchMarks(node->under);
    }
}

void SolidSearch(BSPNode* root, BSPNode* start, List<BSPNode*>& found) {
    if (searchcounter == BSP_SEARCHMARK_MOST) {
        ClearSearchMarks(root);
        searchcounter = 0;
    }
    searchcounter++;
    found.num = 0;
    found.Add(start);
    for (int i = 0; i < found.num && found.num < solidsearchlimit; i++) {
        BSPNode* leaf = found[i];
        leaf->searchmark = searchcounter;
        if (!leaf->cell) continue;
        List<BrepFace*> faces;
        ConvexFacesInward(leaf->cell, faces);
        for (int k = 0; k < faces.num; k++)
            BSPWalkFace(root, faces[k], WALK_OVER_FIRST, FindNeighbour, &found);
    }
}

int CleanTree(BSPNode* node) {
    if (!node || node->isleaf) return 0;
    int n = CleanTree(node->under) + CleanTree(node->over);
    if (node->under && node->over && node->under->isleaf == OVER && node->over->isleaf == OVER) {
        delete node->under;
        delete node->over;
        node->under = node->over = nullptr;
        node->isleaf = OVER;
        node->normal = float3();
        node->dist = 0;
        n++;
    }
    return n;
}

void WakeBodiesNear(const float3& lo, const float3& hi) {
    for (int i = 0; i < bodies.num; i++) {
        RigidBody* b = bodies[i];
        if (!b->dynamic) continue;
        float3 nearest(std::fmin(std::fmax(b->position.x, lo.x), hi.x),
                       std::fmin(std::fmax(b->position.y, lo.y), hi.y),
                       std::fmin(std::fmax(b->position.z, lo.z), hi.z));
        float reach = b->radius + WAKE_MARGIN;
        float3 d = b->position - nearest;
        if (dot(d, d) <= reach * reach) b->rest = 0;
    }
}

// Carving tells the world where the level changed.
static struct InstallCarvedHook {
    InstallCarvedHook() { carvedhook = WakeBodiesNear; }
} installCarvedHook;

// The level's outer solid reaches out to the cube around the level (the
// root's cell); a cell touching that cube is part of it, never a loose piece.
static bool TouchesOuterCube(const BSPNode* leaf, const float3& lo, const float3& hi) {
    if (!leaf->cell) return false;
    const Span<float3>& v = leaf->cell->vertices;
    for (int i = 0; i < v.num; i++)
        for (int k = 0; k < 3; k++)
            if (v[i][k] <= lo[k] + OUTER_CUBE_TOLERANCE || v[i][k] >= hi[k] - OUTER_CUBE_TOLERANCE)
                return true;
    return false;
}

static bool ReachesOuterCube(const BSPNode* root, const List<BSPNode*>& found) {
    if (!root->cell || !root->cell->vertices.num) return false;
    float3 lo = BoundsMin(root->cell->vertices), hi = BoundsMax(root->cell->vertices);
    for (int i = 0; i < found.num; i++)
        if (TouchesOuterCube(found[i], lo, hi)) return true;
    return false;
}

// The leaf's cell as a body of its own, centred on its bounding box, with
// the leaf's boundary polygons' materials and texture mapping moved along.
static void MakeDebris(BSPNode* leaf) {
    Convex* c = ConvexCopy(leaf->cell);
    float3 centre = (BoundsMin(c->vertices) + BoundsMax(c->vertices)) * 0.5f;
    ConvexTranslate(c, -centre);
    List<BrepFace*> polys;
    ConvexFaces(c, polys);
    for (int i = 0; i < polys.num; i++) {
        BrepFace* p = polys[i];
        BrepSurface s = p->Surface();
        s.material = 2; // faces that were inside the level: the carved material
        for (int k = 0; k < leaf->brep.Num(); k++) {
            const BrepFace* b = leaf->brep[k];
            if (b->normal != p->normal) continue;
            s = b->Surface();
            s.uvoffset.x += dot(centre, s.ugradient);
            s.uvoffset.y += dot(centre, s.vgradient);
        }
        p->SetSurface(s);
    }
    RigidBody* body = new RigidBody("debris", c, polys);
    body->position = centre;
    body->oldposition = centre;
    body->momentum.z = 0.1f;
    UpdateWorldGeometry(body);
}

const char* Isolation(const char*) {
    if (!area.bsp || !maincamera) return "nothing hit";
    float3 e = maincamera->position;
    float3 end = e - maincamera->orientation.ZAxis() * 100.0f;
    if (!HitCheck(area.bsp, e, end, nullptr) || !hitleaf) return "nothing hit";

    static List<BSPNode*> found;
    SolidSearch(area.bsp, hitleaf, found);
    if (found.num >= solidsearchlimit || ReachesOuterCube(area.bsp, found))
        return "too many solid cells - perhaps still attached";

    if (bodies.num + found.num > WORLD_BODY_LIMIT) return "too many bodies for more debris";

    // A leaf reached twice before its turn is listed twice; it becomes one
    // body, the first time (it is empty space afterwards).
    for (int i = 0; i < found.num; i++) {
        BSPNode* leaf = found[i];
        if (leaf->isleaf != UNDER) continue;
        leaf->isleaf = OVER;
        if (leaf->cell && leaf->cell->vertices.num) {
            // What rested on the piece or under it is woken before the
            // piece's own body exists.
            WakeBodiesNear(BoundsMin(leaf->cell->vertices), BoundsMax(leaf->cell->vertices));
            MakeDebris(leaf);
        }
        // Its polygons no longer bound the level.
        for (int k = leaf->brep.Num() - 1; k >= 0; k--)
            delete leaf->brep[k];
        leaf->brep.SetNum(0);
    }
    BSPTreeChanged();
    countnodescleaned = 0;
    countnodescleaned += CleanTree(area.bsp);
    return "OK";
}

static ConsoleFunc cf_isolation("isolation", Isolation);

#endif
