#include "bsp/bsprender.h"

#include "bsp/area.h"
#include "bsp/areadraw.h"
#include "bsp/bsp.h"
#include "console/zrconsole.h"
#include "geometry/brepface.h"
#include "platform/glcheck.h"
#include "platform/platform.h"

#include <GL/gl.h>

#include <algorithm>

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

static ConsoleFunc cf_bsprender("bsprender", &bsprender);
static ConsoleFunc cf_bsprendersolid("bsprendersolid", &bsprendersolid);
static ConsoleFunc cf_bsprenderalpha("bsprenderalpha", &bsprenderalpha);
static ConsoleFunc cf_bsprendercellseparate("bsprendercellseparate", &bsprendercellseparate);
static ConsoleFunc cf_bsprenderfaceseparate("bsprenderfaceseparate", &bsprenderfaceseparate);
static ConsoleFunc cf_cellrender("cellrender", &cellrender);
static ConsoleFunc cf_countbspnodes("countbspnodes", &countbspnodes);
static ConsoleFunc cf_countbrepfaces("countbrepfaces", &countbrepfaces);
static ConsoleFunc cf_countunfaced("countunfaced", &countunfaced);

// Three fixed lights, directions not normalised: the tree drawing shows the
// shape of the carved level without depending on the scene's own lighting.
static const float3 kBaseColour(0.3f, 0.3f, 0.4f);
static const float3 kLightDirection[3] = {float3(-0.8f, 0.5f, 1), float3(0.8f, 0.5f, 1),
                                          float3(0, -1, 1)};
static const float3 kLightColour[3] = {float3(1, 0.5f, 0.5f), float3(0.5f, 0.5f, 1),
                                       float3(0.5f, 1, 0.5f)};

float3 BSPPolygonColour(const float3& n, float k) {
    float3 c = kBaseColour;
    for (int i = 0; i < 3; i++)
        c = c + kLightColour[i] * std::max(0.0f, dot(n, kLightDirection[i] * k));
    return float3(std::min(c.x, 1.0f), std::min(c.y, 1.0f), std::min(c.z, 1.0f));
}

// One polygon, its corners forwards (the front side) or backwards (the back
// side, seen from inside the solid), each pulled towards the centroid by
// bsprenderfaceseparate.
static void DrawTreePolygon(const BrepFace* f, float k, bool reversed) {
    int n = f->vertex.num;
    if (n == 0) return;
    float3 centroid;
    for (int j = 0; j < n; j++)
        centroid = centroid + f->vertex[j];
    centroid = centroid * (1.0f / n);
    float s = bsprenderfaceseparate;

    glBindTexture(GL_TEXTURE_2D, MaterialTexture(f->material));
    glBegin(GL_POLYGON);
    glNormal3f(f->normal.x, f->normal.y, f->normal.z);
    float3 c = BSPPolygonColour(f->normal, k);
    glColor4f(c.x, c.y, c.z, bsprenderalpha);
    for (int j = 0; j < n; j++) {
        const float3& p = f->vertex[reversed ? n - 1 - j : j];
        SendTexCoord(f, p);
        float3 q = p * (1.0f - s) + centroid * s;
        glVertex3f(q.x, q.y, q.z);
    }
    glEnd();
}

// Back to front: at each node the side away from the eye goes first. One
// side is a recursive call, the other the next turn of the loop, so the
// recursion is only as deep as the far sides along the path.
static void DrawTree(const BSPNode* node, const float3& eye) {
    while (node) {
        countbspnodes++;
        if (bsprenderalpha < 1.0f)
            for (int i = 0; i < node->brep.num; i++)
                DrawTreePolygon(node->brep[i], 0.3f, true);
        for (int i = 0; i < node->brep.num; i++) {
            DrawTreePolygon(node->brep[i], 0.5f, false);
            countbrepfaces++;
        }
        if (node->isleaf) {
            if (node->isleaf == UNDER && node->brep.num == 0) countunfaced++;
            return;
        }
        if (dot(node->normal, eye) + node->dist > 0) {
            DrawTree(node->under, eye);
            node = node->over;
        } else {
            DrawTree(node->over, eye);
            node = node->under;
        }
    }
}

static int WalkTree(const BSPNode* node) {
    if (!node) return 0;
    return 1 + WalkTree(node->under) + WalkTree(node->over);
}

// Every state the tree pass relies on: depth-tested, front sides only,
// textured, unlit, blended; polygons come back to front, so blending needs
// no sorting.
static void BeginTreePass() {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT |
                 GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
#endif

// ================================================================ level

void DrawLevel(const float3& eye) {
    if (!HaveGLContext() || !area.shell) return;
    glColor4f(1, 1, 1, 1);
#if TESSEL_CSG
    if (bsprender) {
        countbspnodes = countbrepfaces = countunfaced = 0;
        BeginTreePass();
        DrawTree(area.bsp, eye);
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
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    if (area.displaylist) {
        glCallList(area.displaylist);
    } else {
        DrawPolyhedron(area.shell);
        for (int b = 0; b < area.brushes.num; b++)
            DrawPolyhedron(area.brushes[b]);
    }
    GL_CHECK(glPopAttrib());
}
