#include "world/zrcamera.h"

#include "console/zrconsole.h"
#include "core/zrassert.h"

#include <cmath>
#include <cstdio>
#include <cstring>

Camera* maincamera = nullptr;

float movecam = 0.0f;
float movecamspeed = 10.0f;
int camerahitcheck = 1;

static ConsoleFunc cf_movecam("movecam", &movecam);
static ConsoleFunc cf_movecamspeed("movecamspeed", &movecamspeed);
static ConsoleFunc cf_camerahitcheck("camerahitcheck", &camerahitcheck);

// A member's console entry lives until the camera's prefix is removed; an
// entry the table refused is never found by that removal, so it goes now.
template <class T> static void ExportMember(const char* camera, const char* member, T* field) {
    char n[CONSOLE_NAME_SIZE];
    std::snprintf(n, sizeof n, "%s.%s", camera, member);
    ConsoleFunc* f = new ConsoleFunc(n, field);
    if (!f->Registered()) delete f;
}

Camera::Camera(const char* _name) {
    ZR_ASSERT(_name);
    std::snprintf(name, sizeof name, "%s", _name ? _name : "");
    ExportMember(name, "position", &position);
    ExportMember(name, "orientation", &orientation);
    ExportMember(name, "viewangle", &viewangle);
    ExportMember(name, "clipnear", &clipnear);
    ExportMember(name, "clipfar", &clipfar);
}

Camera::~Camera() {
    char prefix[CONSOLE_NAME_SIZE];
    std::snprintf(prefix, sizeof prefix, "%s.", name);
    RemoveConsoleFuncsWithPrefix(prefix);
}

float3 WorldToCamera(const Camera& camera, const float3& p) {
    return Inverse(camera.orientation) * (p - camera.position);
}

CameraView ComputeCameraView(const Camera& camera, float aspect) {
    float viewangle = camera.viewangle;
    // clang-format off
    ZR_ASSERT(viewangle >0.0f);
    // clang-format on
    CameraView view;
    std::memset(&view, 0, sizeof view);
    // A lens the console made unusable keeps a sane projection.
    if (!(viewangle > 0.0f && viewangle < 180.0f)) viewangle = 45.0f;

    // gluPerspective: f = cot(fovy / 2).
    float f = 1.0f / std::tan(viewangle * DEG_TO_RAD * 0.5f);
    float n = camera.clipnear, fa = camera.clipfar;
    float4x4& p = view.projection;
    p[0][0] = f / aspect;
    p[1][1] = f;
    p[2][2] = (fa + n) / (n - fa);
    p[2][3] = -1.0f;
    p[3][2] = 2.0f * fa * n / (n - fa);

    // PoseMatrix of the inverse rotation, then the translation by -position
    // applied first: the inverse of the camera's pose.
    Quaternion inv = Inverse(camera.orientation);
    view.modelview = PoseMatrix(inv * (-camera.position), inv);
    return view;
}
