// The SDL machine itself: allowed.
#pragma once

#include <SDL2/SDL.h>
#include <GL/gl.h>
#include <AL/al.h>
