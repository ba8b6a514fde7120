#include "bsp/bsprender.h"

#include "bsp/area.h"
#include "bsp/areadraw.h"
#include "bsp/bsp.h"
#include "bsp/bspvis.h"
#include "bsp/treebatch.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "platform/glcheck.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The texture of a polygon's material; 0 when it has none.
static unsigned int MaterialTexture(int m) {
    return m >= 1 && m - 1 < area.materials.num ? area.materials[m - 1].texture : 0;
}

static void SendTexCoord(const BrepFace* f, const float3& p) {
    glTexCoord2f(dot(p, f->ugradient) + f->uvoffset.x, dot(p, f->vgradient) + f->uvoffset.y);
}

void DrawPolygonList(const List<BrepFace*>& polygons) {
    glEnable(GL_LIGHTING);
    for (int i = 0; i < polygons.num; i++) {
        const BrepFace* f = polygons[i];
        glBindTexture(GL_TEXTURE_2D, MaterialTexture(f->material));
        glBegin(GL_POLYGON);
        glNormal3f(f->normal.x, f->normal.y, f->normal.z);
        for (int j = 0; j < f->vertex.num; j++) {
            const float3& p = f->vertex[j];
            SendTexCoord(f, p);
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
}

#if TESSEL_CSG
// ================================================================ BSP drawing

int bsprender = 0;
int bsprendersolid = 1;
float bsprenderalpha = 1.0f;
float bsprendercellseparate = 0.0f;
float bsprenderfaceseparate = 0.0f;
int cellrender = 0;
int countbspnodes = 0;
int countbrepfaces = 0;
int countunfaced = 0;
int countdrawnfaces = 0;
int bspcull = 1;

static ConsoleFunc cf_bsprender("bsprender", &bsprender);
static ConsoleFunc cf_bsprendersolid("bsprendersolid", &bsprendersolid);
static ConsoleFunc cf_bsprenderalpha("bsprenderalpha", &bsprenderalpha);
static ConsoleFunc cf_bsprendercellseparate("bsprendercellseparate", &bsprendercellseparate);
static ConsoleFunc cf_bsprenderfaceseparate("bsprenderfaceseparate", &bsprenderfaceseparate);
static ConsoleFunc cf_cellrender("cellrender", &cellrender);
static ConsoleFunc cf_countbspnodes("countbspnodes", &countbspnodes);
static ConsoleFunc cf_countbrepfaces("countbrepfaces", &countbrepfaces);
static ConsoleFunc cf_countunfaced("countunfaced", &countunfaced);
static ConsoleFunc cf_countdrawnfaces("countdrawnfaces", &countdrawnfaces);
static ConsoleFunc cf_bspcull("bspcull", &bspcull);

// The scene light, as the lit drawing of bodies and the textured level get
// it, so the level looks the same drawn either way.
float3 BSPPolygonColour(const float3& n, float k) {
    float c = std::min(SceneShade(n) * (k / 0.5f), 1.0f);
    return float3(c, c, c);
}

// ------------------------------------------------------------ drawn copy
//
// Neighbouring cells' polygons meet with T-junctions (a corner of one lying
// on an edge of the other), and rasterising such edges leaves pixel gaps.
// The tree is therefore drawn from a copy whose polygons meet edge to edge:
// corners closer than kSeamWidth are welded to one position, and each edge
// gets the corners of other polygons lying on it. The copy is made again
// when the tree is another or has changed (bsptreechanges); hit queries and
// the tree itself never see it.

static constexpr float kSeamWidth = 0.0001f;

struct DrawnFace {
    int material;
    float3 normal, ugradient, vgradient, uvoffset;
    float3 centroid;  // mean of the polygon's own corners
    int first, count; // range of drawn corners
};

struct DrawnNode {
    float3 normal;
    float dist;
    int isleaf;
    int under, over;  // indices, -1 for none
    int first, count; // range of faces
};

struct DrawnTree {
    const BSPNode* root = nullptr;  // what the copy was made from
    unsigned long long changes = 0; // bsptreechanges when it was made
    bool made = false;
    std::vector<DrawnNode> nodes;
    std::vector<DrawnFace> faces;
    std::vector<float3> corners;
};
static DrawnTree drawn;

static int CopyNode(const BSPNode* node) {
    if (!node) return -1;
    int index = (int)drawn.nodes.size();
    drawn.nodes.push_back(
        {node->normal, node->dist, node->isleaf, -1, -1, (int)drawn.faces.size(), node->brep.num});
    for (int i = 0; i < node->brep.num; i++) {
        const BrepFace* f = node->brep[i];
        DrawnFace d = {f->material,
                       f->normal,
                       f->ugradient,
                       f->vgradient,
                       f->uvoffset,
                       float3(),
                       (int)drawn.corners.size(),
                       f->vertex.num};
        for (int j = 0; j < f->vertex.num; j++) {
            d.centroid = d.centroid + f->vertex[j];
            drawn.corners.push_back(f->vertex[j]);
        }
        if (d.count) d.centroid = d.centroid * (1.0f / d.count);
        drawn.faces.push_back(d);
    }
    if (!node->isleaf) {
        int under = CopyNode(node->under);
        int over = CopyNode(node->over);
        drawn.nodes[index].under = under;
        drawn.nodes[index].over = over;
    }
    return index;
}

static bool Near(const float3& a, const float3& b, float e) {
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

// A map from a grid cell's key to a number (-1 for none), by open
// addressing in a table sized once for at most n cells: the drawn copy's
// lookups are too many for a node-based map.
struct CellTable {
    static constexpr uint64_t kEmpty = ~0ull;
    std::vector<std::pair<uint64_t, int>> slots;
    int shift = 60;

    explicit CellTable(size_t n) {
        size_t capacity = 16;
        while (capacity < 2 * n)
            capacity *= 2, shift--;
        slots.assign(capacity, {kEmpty, -1});
    }
    size_t Slot(uint64_t key) const {
        size_t h = (size_t)((key * 0x9E3779B97F4A7C15ull) >> shift);
        while (slots[h].first != key && slots[h].first != kEmpty)
            h = (h + 1) & (slots.size() - 1);
        return h;
    }
    int Find(uint64_t key) const { return slots[Slot(key)].second; }
    // The number of the cell, made -1 when the cell is new.
    int& At(uint64_t key) {
        auto& slot = slots[Slot(key)];
        slot.first = key;
        return slot.second;
    }
};

// Welds every corner to the first corner seen within kSeamWidth; returns the
// distinct positions, and each corner's index among them in weld. The
// points are filed in a grid of cells four widths wide, each cell a chain
// through next; a corner looks only into the cells its width reaches.
static std::vector<float3> WeldCorners(std::vector<int>* weld) {
    const float cellsize = 4 * kSeamWidth;
    auto cell = [cellsize](float v) { return (int64_t)std::floor(v / cellsize); };
    auto key = [](int64_t x, int64_t y, int64_t z) {
        return (uint64_t)(x & 0x1fffff) | (uint64_t)(y & 0x1fffff) << 21 |
               (uint64_t)(z & 0x1fffff) << 42;
    };
    CellTable first(drawn.corners.size());
    std::vector<int> next;
    std::vector<float3> points;
    weld->resize(drawn.corners.size());
    for (size_t c = 0; c < drawn.corners.size(); c++) {
        const float3& p = drawn.corners[c];
        int found = -1;
        const int64_t x0 = cell(p.x - kSeamWidth), x1 = cell(p.x + kSeamWidth);
        const int64_t y0 = cell(p.y - kSeamWidth), y1 = cell(p.y + kSeamWidth);
        const int64_t z0 = cell(p.z - kSeamWidth), z1 = cell(p.z + kSeamWidth);
        for (int64_t x = x0; x <= x1 && found < 0; x++)
            for (int64_t y = y0; y <= y1 && found < 0; y++)
                for (int64_t z = z0; z <= z1 && found < 0; z++) {
                    for (int k = first.Find(key(x, y, z)); k >= 0; k = next[k])
                        if (Near(points[k], p, kSeamWidth)) {
                            found = k;
                            break;
                        }
                }
        if (found < 0) {
            found = (int)points.size();
            points.push_back(p);
            int& head = first.At(key(cell(p.x), cell(p.y), cell(p.z)));
            next.push_back(head);
            head = found;
        }
        (*weld)[c] = found;
    }
    return points;
}

// The welded points filed in a grid of cubes about as wide as an edge is
// long, sorted by cube. An edge looks only into the cubes that the pieces
// of it, each at most a cube long and widened by twice the seam, reach: a
// point within the seam of the edge lies in one of them, and few others do
// (a slab along one axis, which a straight edge would otherwise scan, holds
// every point of a wall).
struct PointGrid {
    float3 origin;
    float size = 1;
    struct Entry {
        uint64_t key; // the cube's
        float3 p;
        int point;
        bool operator<(const Entry& o) const {
            return key < o.key || (key == o.key && point < o.point);
        }
    };
    std::vector<Entry> keys; // sorted by cube
    CellTable runs{0};       // a cube's key to the first of its points in keys

    int64_t Cell(float x, int a) const { return (int64_t)std::floor((x - origin[a]) / size); }
    uint64_t Key(int64_t x, int64_t y, int64_t z) const {
        return (uint64_t)(x & 0x1fffff) << 42 | (uint64_t)(y & 0x1fffff) << 21 |
               (uint64_t)(z & 0x1fffff);
    }

    PointGrid(const std::vector<float3>& points, float edgelength) {
        float3 lo = points.empty() ? float3() : points[0], hi = lo;
        for (const float3& p : points)
            for (int a = 0; a < 3; a++)
                lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        origin = lo - float3(1, 1, 1) * (4 * kSeamWidth);
        float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        // Not finer than the seam, and few enough cubes a side for the key.
        size = std::max({edgelength, 4 * kSeamWidth, extent / 1000000.0f});
        keys.reserve(points.size());
        for (size_t i = 0; i < points.size(); i++) {
            const float3& p = points[i];
            keys.push_back({Key(Cell(p.x, 0), Cell(p.y, 1), Cell(p.z, 2)), p, (int)i});
        }
        std::sort(keys.begin(), keys.end());
        runs = CellTable(keys.size());
        for (size_t i = keys.size(); i-- > 0;)
            runs.At(keys[i].key) = (int)i;
    }

    // Each point in the cubes near the edge a..b, once.
    template <class Visit> void Near(const float3& a, const float3& b, Visit visit) {
        const float3 ab = b - a;
        const float length = std::sqrt(dot(ab, ab));
        const int pieces = std::max(1, (int)std::ceil(length / size));
        const float margin = 2 * kSeamWidth;
        cubes.clear();
        for (int i = 0; i < pieces; i++) {
            const float3 p = a + ab * ((float)i / pieces), q = a + ab * ((float)(i + 1) / pieces);
            int64_t c0[3], c1[3];
            for (int k = 0; k < 3; k++) {
                c0[k] = Cell(std::min(p[k], q[k]) - margin, k);
                c1[k] = Cell(std::max(p[k], q[k]) + margin, k);
            }
            for (int64_t x = c0[0]; x <= c1[0]; x++)
                for (int64_t y = c0[1]; y <= c1[1]; y++)
                    for (int64_t z = c0[2]; z <= c1[2]; z++)
                        cubes.push_back(Key(x, y, z));
        }
        std::sort(cubes.begin(), cubes.end());
        cubes.erase(std::unique(cubes.begin(), cubes.end()), cubes.end());
        for (uint64_t cube : cubes) {
            for (int i = runs.Find(cube); i >= 0 && i < (int)keys.size() && keys[i].key == cube;
                 i++)
                visit(keys[i].point, keys[i].p);
        }
    }

  private:
    std::vector<uint64_t> cubes;
};

// The mean length of the polygons' welded edges, the grid's cube size.
static float MeanEdgeLength(const std::vector<float3>& points, const std::vector<int>& weld) {
    double sum = 0;
    size_t n = 0;
    for (const DrawnFace& f : drawn.faces)
        for (int j = 0; j < f.count; j++) {
            int ia = weld[f.first + j], ib = weld[f.first + (j + 1) % f.count];
            if (ia == ib) continue;
            float3 ab = points[ib] - points[ia];
            sum += std::sqrt(dot(ab, ab));
            n++;
        }
    return n ? (float)(sum / n) : 1.0f;
}

// Rebuilds the copy's corners: welded, and with the corners of other
// polygons that lie on an edge inserted there, in order along it.
static void RemoveTJunctions() {
    std::vector<int> weld;
    std::vector<float3> points = WeldCorners(&weld);
    PointGrid grid(points, MeanEdgeLength(points, weld));
    std::vector<float3> corners;
    corners.reserve(drawn.corners.size() * 2);
    std::vector<std::pair<float, int>> onedge;
    for (DrawnFace& f : drawn.faces) {
        int first = (int)corners.size();
        for (int j = 0; j < f.count; j++) {
            int ia = weld[f.first + j], ib = weld[f.first + (j + 1) % f.count];
            if (ia == ib) continue; // welded away
            corners.push_back(points[ia]);
            const float3 &a = points[ia], &b = points[ib];
            float3 ab = b - a;
            float len2 = dot(ab, ab);
            onedge.clear();
            grid.Near(a, b, [&](int ip, const float3& p) {
                if (ip == ia || ip == ib) return;
                float3 ap = p - a;
                float t = dot(ap, ab);
                if (t <= 0 || t >= len2) return;
                float3 off = ap - ab * (t / len2);
                if (dot(off, off) > kSeamWidth * kSeamWidth) return;
                onedge.push_back({t, ip});
            });
            std::sort(onedge.begin(), onedge.end());
            for (const auto& e : onedge)
                corners.push_back(points[e.second]);
        }
        f.first = first;
        f.count = (int)corners.size() - first;
    }
    drawn.corners.swap(corners);
}

static void UpdateDrawnTree(const BSPNode* root) {
    if (drawn.made && drawn.root == root && drawn.changes == bsptreechanges) return;
    drawn.made = true;
    drawn.root = root;
    drawn.changes = bsptreechanges;
    drawn.nodes.clear();
    drawn.faces.clear();
    drawn.corners.clear();
    CopyNode(root);
    RemoveTJunctions();
}

static void UpdateDrawnVis(const BSPNode* root);

void UpdateLevelDrawData() {
    if (!bsprender || !area.shell) return;
    UpdateDrawnTree(area.bsp);
    UpdateDrawnVis(area.bsp);
}

// The pass's own state: what it can leave out (bsp/bspvis.h), the drawn
// copy's subtree boxes made again with the copy, and its batch of polygons.
struct TreePass {
    const BSPNode* root = nullptr;
    unsigned long long changes = 0;
    bool made = false;
    std::vector<VisSubtree> subtrees;   // by the copy's node index
    std::vector<VisNodeInput> input;    // scratch
    TreeBatch batch;                    // the polygons, drawn at the pass's end
    std::vector<TreeBatch::Vertex> fan; // scratch: one polygon's
};
static TreePass pass;

// One polygon, its corners forwards (the front side) or backwards (the back
// side, seen from inside the solid), each pulled towards the centroid by
// bsprenderfaceseparate, added to the pass's batch.
static void DrawTreePolygon(const DrawnFace& f, float k, bool reversed) {
    int n = f.count;
    if (n == 0) return;
    float s = bsprenderfaceseparate;
    const float3* corner = &drawn.corners[f.first];
    // A fan about the centre: every edge of the polygon is an edge of a
    // triangle, so a seam that has a corner in line with two others (welded
    // levels have them) is drawn along the same pieces on both sides.
    const float3 c = BSPPolygonColour(f.normal, k);
    auto vertex = [&](const float3& p, const float3& q) {
        return TreeBatch::Vertex{q.x,
                                 q.y,
                                 q.z,
                                 dot(p, f.ugradient) + f.uvoffset.x,
                                 dot(p, f.vgradient) + f.uvoffset.y,
                                 c.x,
                                 c.y,
                                 c.z,
                                 bsprenderalpha};
    };
    pass.fan.clear();
    pass.fan.push_back(vertex(f.centroid, f.centroid));
    for (int j = 0; j < n; j++) {
        const float3& p = corner[reversed ? n - 1 - j : j];
        pass.fan.push_back(vertex(p, p * (1.0f - s) + f.centroid * s));
    }
    BatchFan(&pass.batch, MaterialTexture(f.material), pass.fan.data(), n);
}

static void UpdateDrawnVis(const BSPNode* root) {
    if (pass.made && pass.root == root && pass.changes == bsptreechanges) return;
    pass.made = true;
    pass.root = root;
    pass.changes = bsptreechanges;
    pass.input.resize(drawn.nodes.size());
    for (size_t i = 0; i < drawn.nodes.size(); i++) {
        const DrawnNode& n = drawn.nodes[i];
        VisNodeInput& in = pass.input[i];
        in = {n.isleaf ? -1 : n.under, n.isleaf ? -1 : n.over, n.isleaf == UNDER && n.count == 0,
              n.count, VisBox()};
        for (int f = n.first; f < n.first + n.count; f++)
            for (int c = 0; c < drawn.faces[f].count; c++)
                in.own.Add(drawn.corners[drawn.faces[f].first + c]);
    }
    SummariseSubtrees(pass.input, root && !drawn.nodes.empty() ? 0 : -1, &pass.subtrees);
}

struct TreeView {
    float3 eye;
    bool nearFirst; // front to back, else back to front
    bool opaque;    // front sides only: those facing away are left to no one
    bool cull;      // bspcull: leave out what cannot show, fans from corners
    VisFrustum frustum;
};

// The view of the GL's current matrices.
static VisFrustum CurrentFrustum() {
    float projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    return FrustumOfMatrices(projection, modelview);
}

// Back to front: at each node the side away from the eye goes first, as
// blending needs. An opaque level goes front to back instead, so that the
// depth test turns away the hidden pixels before they are textured. One
// side is a recursive call, the other the next turn of the loop, so the
// recursion is only as deep as the far sides along the path. A subtree
// outside the view is counted as if drawn, and so is a polygon facing away
// from the eye when only front sides show: the counters stay the tree's.
static void DrawTree(int index, const TreeView& view, int planes) {
    while (index >= 0) {
        const VisSubtree& seen = pass.subtrees[index];
        if (view.cull && !BoxMayShow(view.frustum, seen.box, &planes)) {
            countbspnodes += seen.nodes;
            countbrepfaces += seen.faces;
            countunfaced += seen.unfaced;
            return;
        }
        const DrawnNode& node = drawn.nodes[index];
        countbspnodes++;
        if (!view.opaque)
            for (int i = 0; i < node.count; i++)
                DrawTreePolygon(drawn.faces[node.first + i], 0.3f, true);
        for (int i = 0; i < node.count; i++) {
            const DrawnFace& f = drawn.faces[node.first + i];
            countbrepfaces++;
            if (view.cull && view.opaque && dot(f.normal, view.eye - f.centroid) < -kSeamWidth)
                continue;
            if (view.cull && planes) {
                // Partly in view: the polygon may lie outside on its own.
                VisBox box;
                for (int c = 0; c < f.count; c++)
                    box.Add(drawn.corners[f.first + c]);
                int left = planes;
                if (!BoxMayShow(view.frustum, box, &left)) continue;
            }
            DrawTreePolygon(f, 0.5f, false);
            countdrawnfaces++;
        }
        if (node.isleaf) {
            if (node.isleaf == UNDER && node.count == 0) countunfaced++;
            return;
        }
        const bool eyeOver = dot(node.normal, view.eye) + node.dist > 0;
        const int near = eyeOver ? node.over : node.under, far = eyeOver ? node.under : node.over;
        DrawTree(view.nearFirst ? near : far, view, planes);
        index = view.nearFirst ? far : near;
    }
}

static int WalkTree(const BSPNode* node) {
    if (!node) return 0;
    return 1 + WalkTree(node->under) + WalkTree(node->over);
}

// Every state the tree pass relies on: depth-tested, front sides only,
// textured, unlit, blended; polygons come back to front, so blending needs
// no sorting. See-through texels (a map's fences and grates) are left out,
// so the depth buffer keeps what lies behind them.
static void BeginTreePass() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT |
                 GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
#endif

// ================================================================ light

void SetSceneLights() {
    if (!HaveGLContext()) return;
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat ambient[4] = {SCENE_AMBIENT, SCENE_AMBIENT, SCENE_AMBIENT, 1};
    const GLfloat sun[4] = {SCENE_SUN, SCENE_SUN, SCENE_SUN, 1};
    const GLfloat fill[4] = {SCENE_FILL, SCENE_FILL, SCENE_FILL, 1};
    const float3& s = SCENE_SUN_DIRECTION;
    const float3& f = SCENE_FILL_DIRECTION;
    const GLfloat sunAt[4] = {s.x, s.y, s.z, 0}, fillAt[4] = {f.x, f.y, f.z, 0}; // directional
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const struct {
        GLenum light;
        const GLfloat* colour;
        const GLfloat* at;
    } lights[2] = {{GL_LIGHT0, sun, sunAt}, {GL_LIGHT1, fill, fillAt}};
    for (const auto& l : lights) {
        glLightfv(l.light, GL_AMBIENT, none);
        glLightfv(l.light, GL_DIFFUSE, l.colour);
        glLightfv(l.light, GL_SPECULAR, none);
        glLightfv(l.light, GL_POSITION, l.at);
        glEnable(l.light);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    GL_CHECK(glEnable(GL_LIGHTING));
}

// ================================================================ level

void DrawLevel(const float3& eye) {
    if (!HaveGLContext() || !area.shell) return;
    glColor4f(1, 1, 1, 1);
#if TESSEL_CSG
    if (bsprender) {
        countbspnodes = countbrepfaces = countunfaced = countdrawnfaces = 0;
        BeginTreePass();
        UpdateDrawnTree(area.bsp);
        UpdateDrawnVis(area.bsp);
        const bool opaque = bsprenderalpha >= 1.0f;
        if (opaque) {
            // Nothing to blend: half-transparent texels at a grate's edges
            // are cut as the textured drawing cuts them.
            glDisable(GL_BLEND);
            glAlphaFunc(GL_GREATER, 0.5f);
        }
        BatchClear(&pass.batch, opaque && bspcull);
        const TreeView view = {eye, opaque, opaque, bspcull != 0, CurrentFrustum()};
        DrawTree(area.bsp ? 0 : -1, view, VIS_ALL_PLANES);
        BatchDraw(pass.batch);
        GL_CHECK(glPopAttrib());
        return;
    }
    if (cellrender) {
        (void)WalkTree(area.bsp);
        return;
    }
#else
    (void)eye;
#endif
    // Lit as the frame lights it.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_ALPHA_TEST); // a map's see-through texels
    glAlphaFunc(GL_GREATER, 0.5f);
    if (area.displaylist) {
        glCallList(area.displaylist);
    } else {
        DrawPolyhedron(area.shell);
        for (int b = 0; b < area.brushes.num; b++)
            DrawPolyhedron(area.brushes[b]);
    }
    GL_CHECK(glPopAttrib());
}
