// The flat pass over the viewport that texts and the crosshair are drawn in:
// texturing, lighting and the depth test off, the projection the rectangle
// given, the modelview the identity. EndFlat2D puts both matrices and the
// attributes back; the matrix mode is the modelview after either.
#pragma once

// attribs: the glPushAttrib bits the pass keeps besides GL_ENABLE_BIT.
void BeginFlat2D(unsigned int attribs, float left, float right, float bottom, float top);
void EndFlat2D();
