// Virtual-key codes: the numbers key bindings test. Letters and digits are
// their upper-case characters, SPACE 32, the arrows 37 to 40, F1 112 and so
// on, so a binding written as bind \112 ... names F1 on every machine.
//
// Key states answer like an asynchronous key-state query: whether a key is
// down now and whether it went down since the last query of that key.
#pragma once

enum {
    VK_LBUTTON_CODE = 1,
    VK_RBUTTON_CODE = 2,
    VK_MBUTTON_CODE = 4,
    VK_BACK_CODE = 8,
    VK_TAB_CODE = 9,
    VK_RETURN_CODE = 13,
    VK_SHIFT_CODE = 16,
    VK_CONTROL_CODE = 17,
    VK_MENU_CODE = 18, // Alt
    VK_ESCAPE_CODE = 27,
    VK_SPACE_CODE = 32,
    VK_LEFT_CODE = 37,
    VK_UP_CODE = 38,
    VK_RIGHT_CODE = 39,
    VK_DOWN_CODE = 40,
    VK_F1_CODE = 112,
};

enum {
    KEYSTATE_DOWN = 0x8000,   // the key is down now
    KEYSTATE_PRESSED = 0x0001 // the key went down since its last query
};
