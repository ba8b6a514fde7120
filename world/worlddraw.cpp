#include "world/worlddraw.h"

#include "bsp/areadraw.h"
#include "core/math3d.h"
#include "platform/glcheck.h"
#include "platform/platform.h"
#include "world/zrcamera.h"
#include "world/zrobjcontrol.h"
#include "world/zrobject.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

static bool UsableLens(const Camera& c) {
    return std::isfinite(c.viewangle) && c.viewangle > 0.0f && c.viewangle < 180.0f &&
           std::isfinite(c.clipnear) && std::isfinite(c.clipfar) && c.clipnear > 0.0f &&
           c.clipfar > c.clipnear;
}

void SetupView(const Camera& camera) {
    if (!HaveGLContext()) return;
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    float aspect = viewport[3] > 0 ? (float)viewport[2] / (float)viewport[3] : 1.0f;
    if (UsableLens(camera)) {
        CameraView view = ComputeCameraView(camera, aspect);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(view.projection.data());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.modelview.data());
    } else {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(PoseMatrix(Inverse(camera.orientation) * (-camera.position),
                                 Inverse(camera.orientation))
                          .data());
    }
}

int DisplayMeshHandle(const Object* object) {
    for (int i = 0; i < object->properties.num; i++) {
        const ObjectProperty* p = object->properties[i];
        if (p->name && std::strcmp(p->name, "displaymesh") == 0)
            return p->value ? std::atoi(p->value) : 0;
    }
    return 0;
}

static void MultPose(const float3& position, const Quaternion& orientation) {
    glMultMatrixf(PoseMatrix(position, orientation).data());
}

void DrawObjects() {
    if (!HaveGLContext()) return;
    // Display meshes carry the level's materials: texturing is on for them.
    // A spawned object's hull has just been drawn by the body drawing in the
    // same place, its faces in the mesh's planes but cut into other
    // polygons: the mesh is pulled a little towards the eye so that it wins
    // every pixel of those shared planes, instead of the two fighting in
    // streaks.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < objects.num; i++) {
        const Object* o = objects[i];
        const Polyhedron* mesh = DisplayMesh(DisplayMeshHandle(o));
        if (!mesh) continue;
        glPushMatrix();
        MultPose(o->position, o->orientation);
        DrawPolyhedron(mesh);
        glPopMatrix();
    }
    GL_CHECK(glPopAttrib());
}

void PlayerDraw() {
    if (!HaveGLContext() || !player || !player->shape) return;
    // Lit like the bodies, with the colour as the material so that its alpha
    // makes the hull see-through.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glColor4f(1, 1, 1, 0.5f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    MultPose(player->position, player->orientation);
    DrawPolyhedron(player->shape);
    glPopMatrix();
    GL_CHECK(glPopAttrib());
}
