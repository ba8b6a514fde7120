// Draws: GL allowed, OpenAL not.
#pragma once

#include <GL/gl.h>
#include <AL/al.h>
