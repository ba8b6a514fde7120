#include "world/worldshutdown.h"

#include "world/zrcamholder.h"
#include "world/zrobjcontrol.h"
#include "world/zrobject.h"
#include "world/zrpick.h"

void FreeWorldBodies() {
    FreeBodiesAndShapes();
    player = nullptr;
    camholder = nullptr;
    anchor = nullptr;
    selectedbody = nullptr;
}
