// Reaches into one machine instead of the interface: refused.
#pragma once

#include "platform/sdl/sdl.h"
