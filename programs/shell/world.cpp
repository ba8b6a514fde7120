#include "programs/shell/world.h"

// The world holds nothing yet; its modules take their places here as they
// are built.
void WorldStartUp() {}
void WorldFrame() {}
void WorldShutDown() {}
