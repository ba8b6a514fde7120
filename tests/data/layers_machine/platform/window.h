// Reaches for SDL and GL outside the SDL machine: refused.
#pragma once

#include <SDL2/SDL.h>
#include <GL/gl.h>
