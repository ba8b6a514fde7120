// The camera: the viewpoint each frame is drawn from. Camera space is
// OpenGL's eye space: the camera looks along its local -Z with +Y up, and
// `orientation` maps camera space to the world, so the view direction is
// -orientation.ZAxis() and a horizontal view has a pitch of +90 degrees.
#pragma once

#include "core/math3d.h"

enum { CAMERA_NAME_SIZE = 64 }; // names of up to 63 characters

class Camera {
  public:
    char name[CAMERA_NAME_SIZE];
    float3 position;         // eye point in the world
    Quaternion orientation;  // camera space to world space
    float viewangle = 45.0f; // vertical field of view, degrees
    float clipnear = 0.1f;
    float clipfar = 100.0f;

    // Exports name.position, name.orientation, name.viewangle, name.clipnear
    // and name.clipfar; a longer name is cut to 63 characters.
    explicit Camera(const char* name);
    // Drops every console name that starts with name + ".".
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Unit vector along which the camera looks.
    float3 ViewDirection() const { return -orientation.ZAxis(); }
};

// The program's camera, from world start-up to world shut-down; null outside.
extern Camera* maincamera;

// Read by the camera holder: each update adds movecam * movecamspeed * DeltaT
// to its following distance and then clears movecam.
extern float movecam;
extern float movecamspeed;
extern int camerahitcheck; // non-zero: keep the camera out of the level's solid

// The two matrices the frame is drawn through, laid out as glLoadMatrixf
// reads them: projection as gluPerspective(viewangle, aspect, clipnear,
// clipfar) makes it, and modelview, the inverse of the camera's pose (a world
// point p goes to Inverse(orientation) * (p - position)).
struct CameraView {
    float4x4 projection;
    float4x4 modelview;
};
// aspect is the viewport's width over its height. viewangle must be positive.
CameraView ComputeCameraView(const Camera& camera, float aspect);
// A world point taken to camera space, as the modelview above takes it.
float3 WorldToCamera(const Camera& camera, const float3& p);
