// The platform's key table: virtual-key codes (console/keycodes.h) down and
// pressed, fed by the window's events and answered like an asynchronous
// key-state query.
#pragma once

#include "console/keycodes.h"

void KeyTableDown(int code);
void KeyTableUp(int code);
void KeyTableReleaseAll(); // focus lost: every key up
// Down and pressed-since-last-query bits; the query clears the pressed bit.
int KeyTableQuery(int code);
