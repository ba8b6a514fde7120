#include "programs/shell/world.h"

#include "world/zrcamera.h"

// Start-up runs before the configuration script, so the script can already
// set camera.position and the camera holder's properties.
void WorldStartUp() {
    // TODO(world): make the CSG cutter shapes here (tesselcsg) once the
    // cutter module is in the build.
    maincamera = new Camera("camera");
}

void WorldFrame() {}

void WorldShutDown() {
    delete maincamera;
    maincamera = nullptr;
}
