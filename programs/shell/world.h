// The world's share of the program: once at start-up (after sound, before
// the configuration script), once every frame (after the buffers are cleared,
// before the crosshair) and once at shut-down (before sound goes).
#pragma once

void WorldStartUp();
void WorldFrame();
void WorldShutDown();
