// The world's GL side: the view of the program's camera, the display meshes
// of the objects and the half-transparent player. The world frame calls
// them in this order after the level and the bodies; each does nothing
// without a GL context.
#pragma once

class Camera;
class Object;

// Loads the projection (the camera's view angle and clip distances, with the
// viewport's aspect) and the modelview (the inverse of the camera's pose).
// A lens the console left unusable (view angle outside (0, 180), near clip
// not positive or far clip not beyond it) keeps the projection as it was.
void SetupView(const Camera& camera);

// Each object whose displaymesh property names a display mesh, at its pose,
// with its materials.
void DrawObjects();

// The player's hull at its pose in white at half opacity.
void PlayerDraw();

// The display mesh handle of an object's displaymesh property, read without
// creating the property; 0 when it has none.
int DisplayMeshHandle(const Object* object);
