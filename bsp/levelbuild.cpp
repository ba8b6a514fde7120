#include "bsp/levelbuild.h"

#include "bsp/area.h"
#include "bsp/bsp.h"
#include "bsp/bspfile.h"
#include "bsp/convex.h"
#include "core/zrfile.h"
#include "geometry/brepface.h"
#include "platform/image.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

// ------------------------------------------------------------------ cells

namespace {

float3 Round3(const float3& v, float step) {
    return float3(RoundTo(v.x, step), RoundTo(v.y, step), RoundTo(v.z, step));
}

Convex* LevelCells(const float3& lo, const float3& hi) {
    float3 L, H;
    LevelCellBounds(lo, hi, &L, &H);
    return ConvexBox(L, H);
}

#if TESSEL_BSP
const int EMPTY_LIST_KIND = OVER;
#else
const int EMPTY_LIST_KIND = UNDER;
#endif

struct BrushBox {
    float3 lo, hi;
    List<BrepFace*>* faces;
};

BrushBox BoxOf(List<BrepFace*>* faces) {
    List<float3> corners;
    for (int i = 0; i < faces->num; i++)
        for (int j = 0; j < (*faces)[i]->vertex.num; j++)
            corners.Add((*faces)[i]->vertex[j]);
    return BrushBox{BoundsMin(corners), BoundsMax(corners), faces};
}

// A brush's tree has cells only around the brush: merged into the level,
// it is split only by the level's planes that cross that box, so each brush
// costs what its neighbourhood holds, not what the whole level holds.
BSPNode* CompileBrush(List<BrepFace*>& faces) {
    const BrushBox box = BoxOf(&faces);
    const float3 lo = box.lo, hi = box.hi;
    // Far from the origin the margin also outgrows the plane tests' widened
    // tolerance, so that no face of the brush lies on its cell's sides.
    const float grow = Larger(0.01f + 0.001f * magnitude(hi - lo),
                              8 * Larger(MaxAbs(lo), MaxAbs(hi)) * ROUNDING_WIDTH);
    const float3 g(grow, grow, grow);
    return BSPCompile(faces, ConvexBox(Round3(lo - g, 1.0f / 64), Round3(hi + g, 1.0f / 64)),
                      EMPTY_LIST_KIND);
}

// ------------------------------------------------------------ the skeleton

float Centre(const BrushBox& b, int axis) {
    return 0.5f * (b.lo[axis] + b.hi[axis]);
}

const int SKELETON_LEAF_BRUSHES = 8;

// Empty space cut by axis planes between the brushes' centres, halving them
// each time, before any brush goes in: unioned one by one into a single
// region, each brush would sit below all the brushes before it, and the
// tree would be as deep as the level is long. The planes lie on brushes'
// faces where one is near, so that few polygons are cut by them. The
// brushes go in grouped by the leaf they fall in (order), the largest of a
// leaf first: its planes then divide the smaller ones, not the other way.
BSPNode* Skeleton(std::vector<BrushBox>& boxes, size_t from, size_t to,
                  std::vector<List<BrepFace*>*>& order) {

    if (to - from > (size_t)SKELETON_LEAF_BRUSHES) {
        float3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (size_t i = from; i < to; i++)
            for (int a = 0; a < 3; a++) {
                lo[a] = std::fmin(lo[a], Centre(boxes[i], a));
                hi[a] = std::fmax(hi[a], Centre(boxes[i], a));
            }
        int axis = 0;
        for (int a = 1; a < 3; a++)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        const size_t mid = from + (to - from) / 2;
        std::nth_element(boxes.begin() + from, boxes.begin() + mid, boxes.begin() + to,
                         [axis](const BrushBox& a, const BrushBox& b) {
                             return Centre(a, axis) < Centre(b, axis);
                         });
        float cut = Centre(boxes[mid], axis);
        float best = 1e30f;
        for (size_t i = from; i < to; i++)
            for (float side : {boxes[i].lo[axis], boxes[i].hi[axis]})
                if (std::fabs(side - Centre(boxes[mid], axis)) < best && side > lo[axis] &&
                    side <= hi[axis]) {
                    best = std::fabs(side - Centre(boxes[mid], axis));
                    cut = side;
                }
        cut = RoundTo(cut, 1.0f / 64);
        auto split =
            std::partition(boxes.begin() + from, boxes.begin() + to,
                           [axis, cut](const BrushBox& b) { return Centre(b, axis) < cut; });
        const size_t at = split - boxes.begin();
        if (at > from && at < to) {
            float3 normal;
            normal[axis] = 1;
            BSPNode* node = new BSPNode(normal, -cut);
            node->under = Skeleton(boxes, from, at, order);
            node->over = Skeleton(boxes, at, to, order);
            return node;
        }
    }
    std::stable_sort(boxes.begin() + from, boxes.begin() + to,
                     [](const BrushBox& a, const BrushBox& b) {
                         float3 da = a.hi - a.lo, db = b.hi - b.lo;
                         return da.x * da.y * da.z > db.x * db.y * db.z;
                     });
    for (size_t i = from; i < to; i++)
        order.push_back(boxes[i].faces);
    BSPNode* leaf = new BSPNode();
    leaf->isleaf = OVER;
    return leaf;
}

// ----------------------------------------------------------- outside filling

BSPNode* LeafAt(BSPNode* node, const float3& p) {
    while (node && !node->isleaf)
        node = dot(node->normal, p) + node->dist <= 0 ? node->under : node->over;
    return node;
}

struct Flood {
    struct Visit {
        BSPNode* from = nullptr; // the leaf it was reached from (null for a seed's own)
        float3 through;          // centre of the wall it was reached through
    };
    std::unordered_map<BSPNode*, Visit> reached;
    std::deque<BSPNode*> queue;
    BSPNode* current = nullptr;
};

float3 PolygonCentre(const BrepFace* f) {
    float3 c;
    for (int i = 0; i < f->vertex.num; i++)
        c += f->vertex[i];
    return f->vertex.num ? c / (float)f->vertex.num : c;
}

// A piece of a cell's wall that reached a leaf: an empty leaf not yet
// reached joins the flood.
void ReachNeighbour(BSPNode* leaf, BrepFace* piece, void* data) {
    Flood* flood = static_cast<Flood*>(data);
    if (leaf && leaf->isleaf == OVER && leaf != flood->current && piece->vertex.num >= 3 &&
        std::fabs(BrepFaceArea(piece)) > 1.0e-8f && !flood->reached.count(leaf)) {
        Flood::Visit v;
        v.from = flood->current;
        v.through = PolygonCentre(piece);
        flood->reached[leaf] = v;
        flood->queue.push_back(leaf);
    }
    delete piece;
}

bool ReachesOut(const Convex* c, const float3& lo, const float3& hi) {
    const float e = 0.001f;
    for (int i = 0; i < c->vertices.num; i++) {
        const float3& v = c->vertices[i];
        if (v.x < lo.x - e || v.y < lo.y - e || v.z < lo.z - e || v.x > hi.x + e ||
            v.y > hi.y + e || v.z > hi.z + e)
            return true;
    }
    return false;
}

bool Inside(const float3& v, const float3& lo, const float3& hi) {
    return v.x > lo.x && v.y > lo.y && v.z > lo.z && v.x < hi.x && v.y < hi.y && v.z < hi.z;
}

// Where a flood got out: going back from the first cell outside, the first
// wall it crossed that lies inside the sealed box.
float3 LeakPoint(const Flood& flood, BSPNode* out, const LevelParts& parts) {
    float3 last;
    for (BSPNode* leaf = out; leaf;) {
        const Flood::Visit& v = flood.reached.at(leaf);
        if (!v.from) break;
        last = v.through;
        if (Inside(v.through, parts.sealLo, parts.sealHi)) return v.through;
        leaf = v.from;
    }
    return last;
}

void CollectEmpty(BSPNode* node, List<BSPNode*>& out) {
    for (; node; node = node->over) {
        if (node->isleaf) {
            if (node->isleaf == OVER) out.Add(node);
            return;
        }
        CollectEmpty(node->under, out);
    }
}

// Joins the two leaves of a node that the filling made solid alike; the
// node keeps its cell, which is theirs together. Before any polygon is made.
int JoinSolidLeaves(BSPNode* node) {
    if (!node || node->isleaf) return 0;
    int n = JoinSolidLeaves(node->under) + JoinSolidLeaves(node->over);
    if (node->under && node->over && node->under->isleaf == UNDER && node->over->isleaf == UNDER) {
        delete node->under;
        delete node->over;
        node->under = node->over = nullptr;
        node->isleaf = UNDER;
        node->normal = float3();
        node->dist = 0;
        n++;
    }
    return n;
}

int CountNodes(const BSPNode* node) {
    return node ? 1 + CountNodes(node->under) + CountNodes(node->over) : 0;
}

int CountPolygons(const BSPNode* node) {
    return node ? node->brep.Num() + CountPolygons(node->under) + CountPolygons(node->over) : 0;
}

} // namespace

void LevelCellBounds(const float3& lo, const float3& hi, float3* cellLo, float3* cellHi) {
#if TESSEL_BSP
    *cellLo = lo;
    *cellHi = hi;
#else
    float L = std::fmin(std::fmin(lo.x, lo.y), lo.z) - 10;
    float H = std::fmax(std::fmax(hi.x, hi.y), hi.z) + 10;
    *cellLo = float3(L, L, L);
    *cellHi = float3(H, H, H);
#endif
}

void LevelBox(const List<float3>& corners, float3* lo, float3* hi) {
    const float3 margin(10, 10, 10);
    *lo = Round3(BoundsMin(corners) - margin, 1);
    *hi = Round3(BoundsMax(corners) + margin, 1);
}

void FillOutside(BSPNode* root, const LevelParts& parts, LevelReport* report) {
    if (!root || parts.seeds.empty()) return;
    Flood flood;
    for (size_t s = 0; s < parts.seeds.size(); s++) {
        BSPNode* start = LeafAt(root, parts.seeds[s]);
        if (!start || start->isleaf != OVER || !start->cell) continue;
        report->seedsused++;
        if (flood.reached.count(start)) continue;
        flood.reached[start] = Flood::Visit();
        flood.queue.push_back(start);
        while (!flood.queue.empty()) {
            BSPNode* leaf = flood.queue.front();
            flood.queue.pop_front();
            if (!report->leak && ReachesOut(leaf->cell, parts.sealLo, parts.sealHi)) {
                report->leak = true;
                report->leakseed = (int)s;
                report->leakpoint = LeakPoint(flood, leaf, parts);
            }
            flood.current = leaf;
            List<BrepFace*> walls;
            ConvexFaces(leaf->cell, walls);
            for (int i = 0; i < walls.num; i++)
                BSPWalkFace(root, walls[i], WALK_COPLANAR_FACED, ReachNeighbour, &flood);
        }
    }
    if (!report->seedsused) return;
    List<BSPNode*> empty;
    CollectEmpty(root, empty);
    for (int i = 0; i < empty.num; i++) {
        if (flood.reached.count(empty[i])) continue;
        empty[i]->isleaf = UNDER;
        report->filledcells++;
    }
    // The outside is solid through and through now: what divided it goes.
    if (report->filledcells) {
        JoinSolidLeaves(root);
        BSPTreeChanged();
    }
}

// -------------------------------------------------------------- materials

namespace {

// A colour from a name, bright enough to read and never grey.
void NameColour(const char* name, unsigned char rgb[3]) {
    unsigned h = 2166136261u;
    for (const char* c = name; *c; c++)
        h = (h ^ (unsigned char)(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c)) * 16777619u;
    for (int i = 0; i < 3; i++)
        rgb[i] = (unsigned char)(64 + ((h >> (8 * i)) & 0xff) * 3 / 4);
    rgb[h % 3] = 240;
}

bool StartsWithSky(const char* name) {
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    return (base[0] | 32) == 's' && (base[1] | 32) == 'k' && (base[2] | 32) == 'y';
}

// The texture of a material whose image is nowhere: a plain sky colour for
// sky, else an 8 x 8 checker of the name's colour and a darker one.
unsigned int StandInTexture(const char* name) {
    enum { N = 8 };
    unsigned char pixels[N * N * 3];
    unsigned char light[3] = {110, 160, 230}, dark[3];
    const bool sky = StartsWithSky(name);
    if (!sky) NameColour(name, light);
    for (int i = 0; i < 3; i++)
        dark[i] = sky ? light[i] : (unsigned char)(light[i] / 2);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            std::memcpy(pixels + 3 * (y * N + x), ((x / 4 + y / 4) & 1) ? dark : light, 3);
    return MakeTexture(pixels, N, N, 3);
}

// A material's picture from the level's own folder, else the usual places.
unsigned int LevelTexture(const std::string& folder, const char* name) {
    const std::string beside = folder + "textures/" + name;
    if (!folder.empty() &&
        (IsRegularFile((beside + ".tga").c_str()) || IsRegularFile((beside + ".jpg").c_str())))
        return LoadTexture(beside.c_str());
    return LoadTexture(name);
}

void LoadMaterials(Area& level, bool standins, const std::string& folder) {
    for (int i = 0; i < level.materials.num; i++) {
        Material& m = level.materials[i];
        m.texture = standins && StartsWithSky(m.name) ? 0 : LevelTexture(folder, m.name);
        if (!m.texture && standins) m.texture = StandInTexture(m.name);
    }
}

} // namespace

// ------------------------------------------------------------- the recipe

void BuildLevel(Area& level, LevelParts& parts, const float3& lo, const float3& hi,
                LevelReport* report) {
    LevelReport none;
    if (!report) report = &none;
    LoadMaterials(level, parts.standins, parts.folder);
    BSPNode* tree = parts.stored;
    parts.stored = nullptr;
    if (tree && parts.fulltree) {
        // A saved level's tree comes with its leaf kinds and polygons as they
        // were: only its cells are made again.
        BSPAssignCells(tree, LevelCells(lo, hi));
    } else if (tree) {
        // A stored tree stands for shell and brushes alike.
        BSPAssignCells(tree, LevelCells(lo, hi));
        BSPExtractBrep(tree, *parts.shell);
    } else {
        tree = BSPCompile(*parts.shell, ConvexBox(lo, hi), EMPTY_LIST_KIND);
        BSPAssignCells(tree, LevelCells(lo, hi));
        std::vector<List<BrepFace*>*> order;
        if (parts.brushes.size() > (size_t)SKELETON_LEAF_BRUSHES) {
            std::vector<BrushBox> boxes;
            for (List<BrepFace*>* brush : parts.brushes)
                boxes.push_back(BoxOf(brush));
            BSPNode* skeleton = Skeleton(boxes, 0, boxes.size(), order);
            BSPAssignCells(skeleton, LevelCells(lo, hi));
            tree = BSPUnion(tree, skeleton);
        } else {
            order.assign(parts.brushes.begin(), parts.brushes.end());
        }
        List<BrepFace*> sources;
        for (int i = 0; i < parts.shell->num; i++)
            sources.Add((*parts.shell)[i]);
        for (List<BrepFace*>* brush : order) {
            for (int i = 0; i < brush->num; i++)
                sources.Add((*brush)[i]);
            tree = BSPUnion(CompileBrush(*brush), tree);
        }
        FillOutside(tree, parts, report);
        // One extraction over the finished solid: every polygon borders an
        // empty cell, once, whatever the brushes overlapped.
        BSPExtractBrep(tree, sources);
        // Only a look at what was compiled: not worth a sync, and a failure
        // leaves the last one whole.
        WholeFile file;
        if (file.Begin("deletme.bsp", false)) {
            WriteBSPFile(file.fp, tree);
            file.Finish();
        }
    }
    level.bsp = tree;
#if TESSEL_BSP
    if (bevelbsptree && !parts.fulltree) BSPBevel(level.bsp); // a saved tree has its bevels
#endif
    // The level is kept lean: cells on the root and the solid leaves only.
    if (level.bsp && !level.bsp->isleaf) {
        BSPDropSpareCells(level.bsp->under);
        BSPDropSpareCells(level.bsp->over);
    }
    report->nodes = CountNodes(level.bsp);
    report->polygons = CountPolygons(level.bsp);
    BSPTreeChanged();
}
