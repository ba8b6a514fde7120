/*
 * Sends polyhedra to OpenGL face by face, either straight away or recorded into the area's display
 * list. Both paths end in DrawFace, which binds no texture itself, so its callers bind one first.
 * The list and the textures are named in the global area, and the list refers to those textures by
 * name, so the two are released together. Static objects at the end register the console command
 * and the release function.
 */
#include "bsp/areadraw.h"

#include "bsp/area.h"
#include "console/zrconsole.h"
#include "geometry/polyhedron.h"
#include "platform/glcheck.h"
#include "platform/platform.h"

#include <GL/gl.h>

// One face as a polygon. Indices are checked as they are used: display
// meshes and hulls reach here from other readers than the area's.
static void DrawFace(const Polyhedron* p, const Face* f) {
    bool textured = p->tverts.num > 0 && f->tverts.num == f->vertex.num;
    glBegin(GL_POLYGON);
    glNormal3f(f->normal.x, f->normal.y, f->normal.z);
    for (int j = 0; j < f->vertex.num; j++) {
        int v = f->vertex[j];
        // A corner with a bad index is left out and the polygon is made of the others.
        if (v < 0 || v >= p->vertices.num) continue;
        if (textured) {
            int t = f->tverts[j];
            if (t >= 0 && t < p->tverts.num) glTexCoord2f(p->tverts[t].x, p->tverts[t].y);
        }
        const float3& q = p->vertices[v];
        glVertex3f(q.x, q.y, q.z);
    }
    glEnd();
}

void DrawPolyhedron(const Polyhedron* p) {
    if (!p) return;
    for (int i = 0; i < p->face.num; i++) {
        const Face* f = p->face[i];
        int m = f->material;
        // Materials count from 1: with three loaded, 1 to 3 pick entries 0 to 2, while 0 and 4
        // bind nothing.
        if (m >= 1 && m - 1 < area.materials.num)
            glBindTexture(GL_TEXTURE_2D, area.materials[m - 1].texture);
        DrawFace(p, f);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The faces of one material, without any binding.
static void DrawFacesOfMaterial(const Polyhedron* p, int material) {
    if (!p) return;
    for (int i = 0; i < p->face.num; i++)
        if (p->face[i]->material == material) DrawFace(p, p->face[i]);
}

static void DrawLevelFacesOfMaterial(int material) {
    DrawFacesOfMaterial(area.shell, material);
    for (int b = 0; b < area.brushes.num; b++)
        DrawFacesOfMaterial(area.brushes[b], material);
}

void CompileDisplayList() {
    if (!HaveGLContext()) return;
    // An existing name is used again, since glNewList replaces the old contents.
    if (area.displaylist == 0) GL_CHECK(area.displaylist = glGenLists(1));
    if (area.displaylist == 0) return;
    glNewList(area.displaylist, GL_COMPILE);
    for (int m = 1; m <= area.materials.num; m++) {
        glBindTexture(GL_TEXTURE_2D, area.materials[m - 1].texture);
        DrawLevelFacesOfMaterial(m);
    }
    // Without this, faces of material 0 would be recorded with the last material's texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawLevelFacesOfMaterial(0);
    GL_CHECK(glEndList());
}

void ReleaseAreaGraphics() {
    if (!HaveGLContext()) return;
    if (area.displaylist) GL_CHECK(glDeleteLists(area.displaylist, 1));
    area.displaylist = 0;
    for (int i = 0; i < area.materials.num; i++) {
        unsigned int& texture = area.materials[i].texture;
        if (texture) GL_CHECK(glDeleteTextures(1, &texture));
        texture = 0;
    }
}

static ConsoleFunc cf_compile_display_list("compile_display_list", &CompileDisplayList);

static struct AreaGraphicsRelease {
    AreaGraphicsRelease() { SetAreaGraphicsRelease(ReleaseAreaGraphics); }
} areaGraphicsRelease;
