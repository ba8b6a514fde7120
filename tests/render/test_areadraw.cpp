// The level as loaded: polyhedra drawn face by face with the level's
// textures, and the display list that records them by material.
#include "bsp/area.h"
#include "bsp/areadraw.h"
#include "bsp/bsprender.h"
#include "geometry/polyhedron.h"
#include "tests/render/gl_scene.h"
#include "tests/support/run_program.h"
#include "world/zrcamera.h"

#include <GL/gl.h>

namespace {

// A one-texel texture of one colour, complete without mipmaps.
unsigned int SolidTexture(unsigned char r, unsigned char g, unsigned char b) {
    unsigned int t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    unsigned char texel[3] = {r, g, b};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// A quad facing -Y (towards a camera on the -Y side) from x0 to x0 + 1,
// z from -0.5 to 0.5, at y = 0, with texture vertices.
void AddQuad(Polyhedron* p, float x0, int material) {
    int v = p->vertices.num, t = p->tverts.num;
    p->vertices.Add(float3(x0, 0, -0.5f));
    p->vertices.Add(float3(x0 + 1, 0, -0.5f));
    p->vertices.Add(float3(x0 + 1, 0, 0.5f));
    p->vertices.Add(float3(x0, 0, 0.5f));
    for (int i = 0; i < 4; i++)
        p->tverts.Add(float3(0.5f, 0.5f, 0));
    Face* f = new Face(p);
    for (int i = 0; i < 4; i++) {
        f->vertex.Add(v + i);
        f->tverts.Add(t + i);
    }
    f->material = material;
    f->ComputePlane();
}

class AreaDraw : public GLScene {
  protected:
    void SetUp() override {
        GLScene::SetUp();
        red = SolidTexture(255, 0, 0);
        green = SolidTexture(0, 255, 0);
        area.Clear();
        Material m;
        m.texture = red;
        area.materials.Add(m);
        m.texture = green;
        area.materials.Add(m);
        // Unlit, so the texels show as they are.
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
        LookFrom(float3(0, -4, 0), LookAlongY());
    }
    void TearDown() override {
        glDeleteTextures(1, &red);
        glDeleteTextures(1, &green);
        glEnable(GL_LIGHTING);
        GLScene::TearDown();
    }
    // Pixel columns of the quads at x = -1.5, -0.5 and 0.5 (4 ahead, 3.31 wide).
    static int Column(float x) { return 256 + (int)(x / (4 * 0.41421356f) * 256); }
    unsigned int red = 0, green = 0;
};

TEST_F(AreaDraw, FacesBindTheirMaterialsAndAnUnknownOneKeepsTheLastBinding) {
    // Green, then red, then a material beyond the list: drawn red too.
    Polyhedron* p = new Polyhedron;
    AddQuad(p, -2, 2);
    AddQuad(p, -1, 1);
    AddQuad(p, 0, 9);
    glEnable(GL_TEXTURE_2D);
    DrawPolyhedron(p);
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(ReadPixel(Column(-1.5f), 256), (Pixel{0, 255, 0}));
    EXPECT_EQ(ReadPixel(Column(-0.5f), 256), (Pixel{255, 0, 0}));
    EXPECT_EQ(ReadPixel(Column(0.5f), 256), (Pixel{255, 0, 0}));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "texture 0 is bound at the end";
    delete p;
}

TEST_F(AreaDraw, DisplayListLeavesOutFacesOfUnknownMaterials) {
    area.shell = new Polyhedron;
    AddQuad(area.shell, -2, 2);
    AddQuad(area.shell, -1, 1);
    AddQuad(area.shell, 0, 9);
    CompileDisplayList();
    ASSERT_NE(area.displaylist, 0u);
    unsigned int list = area.displaylist;
#if TESSEL_CSG
    bsprender = 0;
#endif
    DrawLevel(camera->position);
    EXPECT_EQ(ReadPixel(Column(-1.5f), 256), (Pixel{0, 255, 0}));
    EXPECT_EQ(ReadPixel(Column(-0.5f), 256), (Pixel{255, 0, 0}));
    EXPECT_EQ(ReadPixel(Column(0.5f), 256), (Pixel{0, 0, 0})) << "not in the list";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Compiling again records into the same list.
    CompileDisplayList();
    EXPECT_EQ(area.displaylist, list);
    glDeleteLists(list, 1);
}

} // namespace

// Loading another level gives the old display list and textures back, so a
// player who reloads the level again and again leaks nothing of GL's; a
// load that fails keeps the level, and its graphics with it.
TEST_F(AreaDraw, LoadingALevelReleasesTheDisplayListAndTextures) {
    area.displaylist = glGenLists(1);
    unsigned int list = area.displaylist;
    glNewList(list, GL_COMPILE);
    glEndList();
    ASSERT_TRUE(glIsList(list));
    ASSERT_TRUE(glIsTexture(red) && glIsTexture(green));
    EXPECT_STRNE(AreaLoad("no such level.area"), "OK");
    EXPECT_TRUE(glIsList(list));
    EXPECT_TRUE(glIsTexture(red) && glIsTexture(green));
    const std::string level = FreshDirectory("areadraw-reload") + "/one.area";
    WriteTextFile(level,
                  "shell\nverts 3\n0 0 0\n1 0 0\n0 1 0\nfaces 1\n0 1 2 0 0 0 0 0\nendnode\n");
    EXPECT_STREQ(AreaLoad(level.c_str()), "OK");
    EXPECT_FALSE(glIsList(list));
    EXPECT_FALSE(glIsTexture(red));
    EXPECT_FALSE(glIsTexture(green));
    EXPECT_EQ(area.displaylist, 0u);
    red = green = 0; // given back already
}
