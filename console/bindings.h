// Key bindings. Outside the console line (console/consoleline.h) the
// keyboard acts only through bindings: once per frame PollBindings asks the
// state of every bound key and evaluates its commands.
#pragma once

#include "core/zrlist.h"

enum {
    BINDING_COMMAND_SIZE = 256, // a press or release command is at most 255 characters
    KEYSDOWN_CODES = 256,       // keysdown reports codes 0 to 255
};

// One bound key. Bindings with a state variable (the mouse buttons) count as
// down while that integer is non-zero; the others ask the keyboard. Creating
// a binding appends it to KeyBindings, destroying it removes it.
struct KeyBinding {
    unsigned char key = 0;                   // virtual-key code; 0 for the mouse buttons
    char press[BINDING_COMMAND_SIZE] = {};   // evaluated while down (see repeat)
    char release[BINDING_COMMAND_SIZE] = {}; // evaluated in every frame while up; empty: none
    int repeat = 0;                          // non-zero: press runs every frame while down
    int held = 0;                            // down in the previous poll
    int* state = nullptr;                    // MouseLeft / MouseRight, or null

    KeyBinding();
    ~KeyBinding();
    KeyBinding(const KeyBinding&) = delete;
    KeyBinding& operator=(const KeyBinding&) = delete;
};

extern List<KeyBinding*> KeyBindings; // in order of creation

// Once per frame from the message pump, unless ConsoleTyping is set.
void PollBindings();
// The key name that bind takes for the binding's key (SPACE, MouseLeft, Q,
// \112, ...), written into name.
void BindingKeyName(const KeyBinding* b, char* name, int size);
// Frees every binding (tests).
void RemoveAllBindings();

// Where key states come from: the bits KEYSTATE_DOWN and KEYSTATE_PRESSED of
// console/keycodes.h. The default asks the platform; tests install their own
// (null goes back to the platform's).
typedef int (*KeyStateQuery)(int code);
void SetKeyStateQuery(KeyStateQuery query);
// The platform, when it starts, hands in its key-state query and the mouse
// button states that the MouseLeft and MouseRight bindings follow.
void InstallPlatformInput(KeyStateQuery query, int* mouseLeft, int* mouseRight);
