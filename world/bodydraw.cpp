#include "world/bodydraw.h"

#include "bsp/areadraw.h"
#include "bsp/bsprender.h"
#include "geometry/polyhedron.h"
#include "physics/physics.h"
#include "platform/glcheck.h"
#include "platform/platform.h"
#include "platform/zrclock.h"

#include <GL/gl.h>

int shadowslowframes = 0;

bool ShadowGuard(float dt) {
    if (!shadow) {
        shadowslowframes = 0;
        return false;
    }
    if (dt > SHADOW_SLOW_FRAME) {
        shadowslowframes++;
        if (shadowslowframes > SHADOW_SLOW_LIMIT) {
            shadow = 0;
            return false;
        }
        return true;
    }
    if (dt < SHADOW_FAST_FRAME) shadowslowframes = 0;
    return true;
}

// ============================================================ volumes

// A light inside a convex body (a body pushed up to it) sees no silhouette;
// the silhouette walk must not be asked for one.
static bool Outside(const Polyhedron* shape, const float3& L) {
    for (int i = 0; i < shape->face.num; i++)
        if (dot(shape->face[i]->normal, L) + shape->face[i]->dist > 0) return true;
    return false;
}

bool ShadowVolumeLoops(const Polyhedron* shape, const float3& L, float length, List<float3>& near,
                       List<float3>& far) {
    near.SetSize(0);
    far.SetSize(0);
    if (!shape || !Outside(shape, L) || Silhouette(shape, L, near) < 3) return false;
    for (int i = 0; i < near.num; i++)
        far.Add(near[i] + normalize(near[i] - L) * length);
    return true;
}

void ShadowVolume(const Polyhedron* shape, const float3& L, float length) {
    List<float3> P, Q;
    if (!ShadowVolumeLoops(shape, L, length, P, Q)) return;
    int n = P.num;
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(0, 0, 0);
    for (int i = 0; i <= n; i++)
        glVertex3f(P[i % n].x, P[i % n].y, P[i % n].z);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= n; i++) {
        glVertex3f(P[i % n].x, P[i % n].y, P[i % n].z);
        glVertex3f(Q[i % n].x, Q[i % n].y, Q[i % n].z);
    }
    glEnd();
    float3 apex = -normalize(L) * length;
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(apex.x, apex.y, apex.z);
    glVertex3f(Q[0].x, Q[0].y, Q[0].z);
    for (int i = n - 1; i >= 0; i--)
        glVertex3f(Q[i].x, Q[i].y, Q[i].z);
    glEnd();
}

static void MultPose(const float3& position, const Quaternion& orientation) {
    glMultMatrixf(PoseMatrix(position, orientation).data());
}

static void DrawAllVolumes(const RigidBody* blob) {
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        if (!b->render || !b->shape) continue;
        glPushMatrix();
        MultPose(b->position, b->orientation);
        float3 L = Inverse(b->orientation) * (SHADOW_LIGHT - b->position);
        ShadowVolume(b->shape, L, SHADOW_LENGTH);
        glPopMatrix();
    }
    if (blob && blob->shape) {
        // The hull itself, lowered to the feet: it is closed, so the floor
        // inside it counts as in shadow.
        glPushMatrix();
        glTranslatef(0, 0, -1.4f);
        MultPose(blob->position, blob->orientation);
        DrawPolyhedron(blob->shape);
        glPopMatrix();
    }
}

void DrawShadows(const RigidBody* blob) {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_LIGHTING_BIT | GL_COLOR_BUFFER_BIT |
                 GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    GLint stencilbits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilbits);
    if (stencilbits <= 0) {
        glPopAttrib();
        return;
    }
    // Count, per pixel, the volume faces in front of the scene: front faces
    // up, back faces down; a pixel left non-zero lies inside a volume.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(0xff);
    glStencilFunc(GL_ALWAYS, 0, 0);
    glEnable(GL_STENCIL_TEST);

    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glFrontFace(GL_CCW);
    DrawAllVolumes(blob);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glFrontFace(GL_CW);
    DrawAllVolumes(blob);

    // Half black over the pixels in shadow. The quad lies at distance 1 in
    // front of the eye; depth testing is off for it so that geometry nearer
    // than that is darkened too.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(0, 0, 0, 0.5f);
    glBegin(GL_POLYGON);
    glVertex3f(-2, -2, -1);
    glVertex3f(2, -2, -1);
    glVertex3f(2, 2, -1);
    glVertex3f(-2, 2, -1);
    glEnd();
    glPopMatrix();
    GL_CHECK(glPopAttrib());
}

// ============================================================ bodies

static void DrawBodies() {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        if (!b->render) continue;
        glPushMatrix();
        MultPose(b->position, b->orientation);
        if (b->shape) DrawPolyhedron(b->shape);
#if TESSEL_CSG
        else if (b->brep.num)
            DrawPolygonList(b->brep);
#endif
        glPopMatrix();
    }
    GL_CHECK(glPopAttrib());
}

// Each spring once per body that lists it, from body0's attachment point to
// body1's, both in the world.
static void DrawSprings() {
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    for (int i = 0; i < bodies.num; i++) {
        const RigidBody* b = bodies[i];
        for (int k = 0; k < b->springs.num; k++) {
            const Spring* s = b->springs[k];
            if (!s->body0 || !s->body1) continue;
            float3 a = s->body0->position + s->body0->orientation * s->point0;
            float3 c = s->body1->position + s->body1->orientation * s->point1;
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(c.x, c.y, c.z);
        }
    }
    glEnd();
    GL_CHECK(glPopAttrib());
}

void PhysicsDraw(const RigidBody* blob) {
    if (!HaveGLContext()) return;
    glMatrixMode(GL_MODELVIEW);
    if (ShadowGuard(DeltaT)) DrawShadows(blob);
    DrawBodies();
    DrawSprings();
}
