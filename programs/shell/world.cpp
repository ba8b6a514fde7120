#include "programs/shell/world.h"

#include "bsp/bsprender.h"
#include "world/bodydraw.h"
#include "physics/physics.h"
#if TESSEL_CSG
#include "bsp/cutters.h"
#endif
#include "platform/platform.h"
#include "platform/zrclock.h"
#include "programs/shell/programvars.h"
#include "world/worlddraw.h"
#include "world/zrcamera.h"
#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/worldshutdown.h"
#include "world/zrobject.h"
#include "world/zrpick.h"

// Start-up runs before the configuration script, so the script can already
// set camera.position and the camera holder's properties.
void WorldStartUp() {
#if TESSEL_CSG
    MakeCutterShapes(); // before any level exists
#endif
    maincamera = new Camera("camera");
    CamHolderCreate();
}

// Picking acts on the poses of the previous frame, the player moves before
// the physics step and is corrected after it, and the camera is placed after
// everything has moved, then everything is drawn through its view. Headless
// nothing is drawn: the frame runs the same with or without a window.
void WorldFrame() {
    Camera* cam = maincamera;
    float3 start = cam->position;
    float3 end = start - cam->orientation.ZAxis() * 100.0f;
    // grabmode stays as the user chose it (keys 1, 2 and 3 of the
    // configurations), for this grab and the next.
    DragUpdate(MouseLeft ? grabmode : 0, start, end);
    PlayerMove();
    PhysicsStep();
    PlayerCollide();
    CamHolderUpdate();
    if (!Headless) {
        SetupView(*cam);
        SetSceneLights(); // fixed in the world, through the camera's view
        DrawLevel(cam->position);
        PhysicsDraw(player);
        DrawObjects();
        PlayerDraw();
    }
}

// The bodies and objects live to the end of the run; they go here, after
// the camera, so that nothing outlives the program for a leak check.
void WorldShutDown() {
    delete maincamera;
    maincamera = nullptr;
    FreeWorldBodies();
}
