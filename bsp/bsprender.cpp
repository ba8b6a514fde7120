#include "bsp/bsprender.h"

#include "bsp/area.h"
#include "bsp/areadraw.h"
#include "bsp/bsp.h"
#include "bsp/drawncopy.h"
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
    glTexCoord2f(dot(p, f->Surface().ugradient) + f->Surface().uvoffset.x,
                 dot(p, f->Surface().vgradient) + f->Surface().uvoffset.y);
}

void DrawPolygonList(const List<BrepFace*>& polygons) {
    glEnable(GL_LIGHTING);
    for (int i = 0; i < polygons.num; i++) {
        const BrepFace* f = polygons[i];
        glBindTexture(GL_TEXTURE_2D, MaterialTexture(f->Material()));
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
// The tree is drawn from its drawn copy (bsp/drawncopy.h), whose polygons
// meet edge to edge and which keeps the boxes and counts of its subtrees;
// hit queries and the tree itself never see it.

void UpdateLevelDrawData() {
    if (bsprender && area.shell) UpdateDrawnTree(drawn, area.bsp);
}

// The pass's own state: its batch of polygons.
struct TreePass {
    TreeBatch batch;                    // the polygons, drawn at the pass's end
    std::vector<TreeBatch::Vertex> fan; // scratch: one polygon's
};
static TreePass pass;

// One polygon, its corners forwards (the front side) or backwards (the back
// side, seen from inside the solid), each pulled towards the centroid by
// bsprenderfaceseparate, added to the pass's batch.
static void DrawTreePolygon(const DrawnFace& f, const BrepFace& face, const float3& centroid,
                            float k, bool reversed) {
    int n = DrawnCount(f);
    if (n == 0) return;
    float s = bsprenderfaceseparate;
    const int* corner = &drawn.ids.items[DrawnFirst(f)];
    // A fan about the centre: every edge of the polygon is an edge of a
    // triangle, so a seam that has a corner in line with two others (welded
    // levels have them) is drawn along the same pieces on both sides.
    const BrepSurface& surface = face.Surface();
    const float3 c = BSPPolygonColour(face.normal, k);
    auto vertex = [&](const float3& p, const float3& q) {
        return TreeBatch::Vertex{q.x,
                                 q.y,
                                 q.z,
                                 dot(p, surface.ugradient) + surface.uvoffset.x,
                                 dot(p, surface.vgradient) + surface.uvoffset.y,
                                 c.x,
                                 c.y,
                                 c.z,
                                 bsprenderalpha};
    };
    pass.fan.clear();
    pass.fan.push_back(vertex(centroid, centroid));
    for (int j = 0; j < n; j++) {
        const float3& p = drawn.points.point[corner[reversed ? n - 1 - j : j]].at;
        pass.fan.push_back(vertex(p, p * (1.0f - s) + centroid * s));
    }
    BatchFan(&pass.batch, MaterialTexture(surface.material), pass.fan.data(), n);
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
    for (int nodes, unfaced; index >= 0 || DrawnFaceless(index, &nodes, &unfaced);) {
        if (index < 0) {
            countbspnodes += nodes;
            countunfaced += unfaced;
            return;
        }
        const DrawnNode& node = drawn.nodes[index];
        countbspnodes += node.abovenodes;
        countunfaced += node.aboveunfaced;
        if (view.cull) {
            // A leaf's summary is made from its polygons: only when culling.
            const DrawnSummary seen = DrawnSummaryOf(drawn, index);
            if (!BoxMayShow(view.frustum, DrawnBox(drawn, seen), &planes)) {
                countbspnodes += seen.nodes;
                countbrepfaces += seen.faces;
                countunfaced += seen.unfaced;
                return;
            }
        }
        countbspnodes++;
        if (!view.opaque)
            for (int i = 0; i < node.count; i++)
                DrawTreePolygon(drawn.faces.items[node.first + i], DrawnSurface(drawn, index, i),
                                DrawnCentroid(drawn, drawn.faces.items[node.first + i]), 0.3f,
                                true);
        for (int i = 0; i < node.count; i++) {
            const DrawnFace& f = drawn.faces.items[node.first + i];
            const BrepFace& face = DrawnSurface(drawn, index, i);
            countbrepfaces++;
            const float3 centroid = DrawnCentroid(drawn, f);
            if (view.cull && view.opaque &&
                dot(face.normal, view.eye - centroid) < -DRAWN_SEAM_WIDTH)
                continue;
            if (view.cull && planes) {
                // Partly in view: the polygon may lie outside on its own.
                VisBox box;
                for (int c = 0, at = DrawnFirst(f); c < DrawnCount(f); c++)
                    box.Add(drawn.points.point[drawn.ids.items[at + c]].at);
                int left = planes;
                if (!BoxMayShow(view.frustum, box, &left)) continue;
            }
            DrawTreePolygon(f, face, centroid, 0.5f, false);
            countdrawnfaces++;
        }
        if (node.isleaf) {
            if (node.isleaf == UNDER && node.count == 0) countunfaced++;
            return;
        }
        const BSPNode& plane = *drawn.from[index];
        const bool eyeOver = dot(plane.normal, view.eye) + plane.dist > 0;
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
        UpdateDrawnTree(drawn, area.bsp);
        const bool opaque = bsprenderalpha >= 1.0f;
        if (opaque) {
            // Nothing to blend: half-transparent texels at a grate's edges
            // are cut as the textured drawing cuts them.
            glDisable(GL_BLEND);
            glAlphaFunc(GL_GREATER, 0.5f);
        }
        BatchClear(&pass.batch, opaque && bspcull);
        const TreeView view = {eye, opaque, opaque, bspcull != 0, CurrentFrustum()};
        DrawTree(area.bsp ? drawn.top : -1, view, VIS_ALL_PLANES);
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
