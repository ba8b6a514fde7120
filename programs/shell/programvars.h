// The programs' own console variables.
#pragma once

#include "core/math3d.h"
#include "core/zrstring.h"

extern String stringy;
extern int grabmode; // drag mode while the left button is held
#if TESSEL_CSG
extern float3 glclearcolor; // the colour every frame is cleared to
#endif
