// The world's shut-down and clearbodies, above every module that points at its bodies.
#pragma once

// Deletes every body (objects included), then the kept shapes and the
// display meshes, so that nothing is left for a leak check. The player, the
// camera holder and the drag state are forgotten with them.
void FreeWorldBodies();
