// The platform's key table: virtual-key codes (console/keycodes.h) from the
// window's key events, answered like an asynchronous key-state query.
#pragma once

#include "console/keycodes.h"

#include <cstdint>

// The virtual-key code of an SDL key code (SDL_Keycode), 0 for keys without one.
int VirtualKeyFromSDL(int32_t sdlKey);

// The key table, fed by the window's events.
void KeyTableDown(int code);
void KeyTableUp(int code);
void KeyTableReleaseAll(); // focus lost: every key up
// Down and pressed-since-last-query bits; the query clears the pressed bit.
int KeyTableQuery(int code);
