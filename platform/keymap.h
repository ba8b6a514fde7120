// The SDL machine's key codes: virtual-key codes (console/keycodes.h) from
// the window's key events, kept in the key table (platform/keytable.h).
#pragma once

#include "console/keycodes.h"
#include "platform/keytable.h"

#include <cstdint>

// The virtual-key code of an SDL key code (SDL_Keycode), 0 for keys without one.
int VirtualKeyFromSDL(int32_t sdlKey);
