/*
 * Translates key codes by offset where both numberings run in sequence, and through a switch
 * elsewhere. Left and right Shift, Ctrl and Alt share one code each, as do the two Enter keys, so
 * the key table counts such pairs together.
 */
#include "platform/keymap.h"

#include <SDL2/SDL_keycode.h>

int VirtualKeyFromSDL(int32_t k) {
    // SDL's letter codes are lower case and the results upper case: 'd' gives 'A' + 3, which is
    // 'D'.
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1_CODE + (k - SDLK_F1);
    // SDL's F13 does not follow its F12, so the upper function keys need a range of their own; F13
    // gives VK_F1_CODE + 12.
    if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F1_CODE + 12 + (k - SDLK_F13);
    // SDL places keypad 0 after keypad 9, so only 1 to 9 fit the offset: keypad 5 gives 101.
    // Keypad 0 has its case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 97 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_BACKSPACE:
        return VK_BACK_CODE;
    case SDLK_TAB:
        return VK_TAB_CODE;
    case SDLK_CLEAR:
        return 12;
    case SDLK_RETURN:
        return VK_RETURN_CODE;
    case SDLK_KP_ENTER:
        return VK_RETURN_CODE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT_CODE;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL_CODE;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU_CODE;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CAPSLOCK:
        return 20;
    case SDLK_ESCAPE:
        return VK_ESCAPE_CODE;
    case SDLK_SPACE:
        return VK_SPACE_CODE;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_LEFT:
        return VK_LEFT_CODE;
    case SDLK_UP:
        return VK_UP_CODE;
    case SDLK_RIGHT:
        return VK_RIGHT_CODE;
    case SDLK_DOWN:
        return VK_DOWN_CODE;
    case SDLK_PRINTSCREEN:
        return 44;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    case SDLK_LGUI:
        return 91;
    case SDLK_RGUI:
        return 92;
    case SDLK_APPLICATION:
        return 93;
    case SDLK_KP_0:
        return 96;
    case SDLK_KP_MULTIPLY:
        return 106;
    case SDLK_KP_PLUS:
        return 107;
    case SDLK_KP_MINUS:
        return 109;
    case SDLK_KP_PERIOD:
        return 110;
    case SDLK_KP_DIVIDE:
        return 111;
    case SDLK_NUMLOCKCLEAR:
        return 144;
    case SDLK_SCROLLLOCK:
        return 145;
    // Punctuation keys do not keep their character values: the semicolon is 59 to SDL but 186
    // here.
    case SDLK_SEMICOLON:
        return 186;
    case SDLK_EQUALS:
        return 187;
    case SDLK_COMMA:
        return 188;
    case SDLK_MINUS:
        return 189;
    case SDLK_PERIOD:
        return 190;
    case SDLK_SLASH:
        return 191;
    case SDLK_BACKQUOTE:
        return 192;
    case SDLK_LEFTBRACKET:
        return 219;
    case SDLK_BACKSLASH:
        return 220;
    case SDLK_RIGHTBRACKET:
        return 221;
    case SDLK_QUOTE:
        return 222;
    default:
        // The key table ignores code 0, so a key without a mapping is never recorded as down,
        // though it can still type through text input.
        return 0;
    }
}
