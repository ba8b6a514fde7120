// The camera in-process: its console members' lifetime and the view
// matrices that rendering loads.
#include "console/zrconsole.h"
#include "world/zrcamera.h"

#include <gtest/gtest.h>

namespace {

// m applied to (p, 1) as OpenGL applies a matrix stored column by column.
float3 Apply(const float4x4& m, const float3& p, float* w = nullptr) {
    float r[4];
    for (int i = 0; i < 4; i++)
        r[i] = m[0][i] * p.x + m[1][i] * p.y + m[2][i] * p.z + m[3][i];
    if (w) *w = r[3];
    return float3(r[0], r[1], r[2]);
}

void ExpectNear(const float3& a, const float3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(CameraView, MembersLiveWithTheCamera) {
    Camera* c = new Camera("cam7");
    EXPECT_NE(FindConsoleFunc("cam7.position"), nullptr);
    EXPECT_NE(FindConsoleFunc("cam7.clipfar"), nullptr);
    EXPECT_STREQ(EvaluateCommand("cam7.viewangle 90"), "90.000000");
    EXPECT_EQ(c->viewangle, 90.0f);
    delete c;
    for (const char* n :
         {"cam7.position", "cam7.orientation", "cam7.viewangle", "cam7.clipnear", "cam7.clipfar"})
        EXPECT_EQ(FindConsoleFunc(n), nullptr) << n;
    for (const char* n : {"movecam", "movecamspeed", "camerahitcheck"})
        EXPECT_NE(FindConsoleFunc(n), nullptr) << n;
}

TEST(CameraView, ALongNameIsCutTo63Characters) {
    std::string name(70, 'c');
    Camera c(name.c_str());
    EXPECT_EQ(std::string(c.name), name.substr(0, 63));
    EXPECT_NE(FindConsoleFunc((name.substr(0, 63) + ".position").c_str()), nullptr);
}

// The modelview takes a world point to Inverse(orientation) * (p - position);
// identity looks along world -Z, pitch 90 along +Y with +Z up the screen.
TEST(CameraView, ModelviewIsTheInversePose) {
    Camera c("viewcam");
    ExpectNear(c.ViewDirection(), float3(0, 0, -1));
    c.position = float3(1, 2, 3);
    c.orientation = YawPitchRoll(0, 90, 0);
    ExpectNear(c.ViewDirection(), float3(0, 1, 0));
    ExpectNear(c.orientation.YAxis(), float3(0, 0, 1));
    CameraView v = ComputeCameraView(c, 4.0f / 3.0f);
    ExpectNear(Apply(v.modelview, float3(1, 7, 3)), float3(0, 0, -5)); // 5 ahead
    ExpectNear(Apply(v.modelview, float3(1, 7, 4)), float3(0, 1, -5)); // up is up
    const float3 p(-3, 9, 0.5f);
    ExpectNear(Apply(v.modelview, p), WorldToCamera(c, p));
}

// gluPerspective: a point on the near plane at the top of the field maps to
// y = 1, z = -1 after the divide; one on the far plane to z = 1.
TEST(CameraView, ProjectionIsGluPerspective) {
    Camera c("lens");
    c.viewangle = 90;
    c.clipnear = 1;
    c.clipfar = 10;
    CameraView v = ComputeCameraView(c, 2.0f);
    float w;
    float3 top = Apply(v.projection, float3(0, 1, -1), &w);
    EXPECT_NEAR(top.y / w, 1.0f, 1e-5);
    EXPECT_NEAR(top.z / w, -1.0f, 1e-5);
    float3 side = Apply(v.projection, float3(20, 0, -10), &w);
    EXPECT_NEAR(side.x / w, 1.0f, 1e-5);
    EXPECT_NEAR(side.z / w, 1.0f, 1e-5);
    // A wider angle shows more: the same point lands nearer the centre.
    c.viewangle = 120;
    CameraView wide = ComputeCameraView(c, 2.0f);
    float3 t2 = Apply(wide.projection, float3(0, 1, -1), &w);
    EXPECT_LT(t2.y / w, 1.0f);
}

} // namespace
