// The window's client size and the projection of the view: angle and clip
// distances, exported to the console under the names below.
#pragma once

extern float ViewAngle;
extern float clipnear;
extern float clipfar;
extern int WindowWidth; // client size in pixels
extern int WindowHeight;

// Stores the size and sets viewport and projection (when a GL context exists).
void ReshapeViewport(int width, int height);
