#include "programs/shell/world.h"

#include "physics/physics.h"
#include "platform/zrclock.h"
#include "programs/shell/programvars.h"
#include "world/zrcamera.h"
#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/zrpick.h"

// Start-up runs before the configuration script, so the script can already
// set camera.position and the camera holder's properties.
void WorldStartUp() {
#if TESSEL_CSG
    // TODO(world): make the CSG cutter shapes here (MakeCutterShapes) once
    // the cutter module is in the build; until then boolop makes them on its
    // first use.
#endif
    maincamera = new Camera("camera");
    CamHolderCreate();
}

// Picking acts on the poses of the previous frame, the player moves before
// the physics step and is corrected after it, and the camera is placed after
// everything has moved. Drawing is not part of the world yet: the frame runs
// the same with or without a window.
void WorldFrame() {
    Camera* cam = maincamera;
    float3 start = cam->position;
    float3 end = start - cam->orientation.ZAxis() * 100.0f;
    DragUpdate(MouseLeft ? grabmode : 0, start, end);
    if (!MouseLeft) grabmode = 1;
    PlayerMove();
    PhysicsStep();
    PlayerCollide();
    CamHolderUpdate();
}

void WorldShutDown() {
    delete maincamera;
    maincamera = nullptr;
}
