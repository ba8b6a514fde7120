// Virtual-key codes of SDL's keys and the key table's query semantics.
#include "platform/keymap.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace {

// Checks the two steps from an SDL key to a key state: the translation to a virtual-key code, then
// the table that records presses under such codes. The table outlives a test and a query changes
// it, so the order of calls matters.
TEST(KeyMap, CodesOfKeys) {
    struct Case {
        SDL_Keycode key;
        int code;
    } cases[] = {
        {SDLK_a, 'A'},       {SDLK_z, 'Z'},         {SDLK_0, '0'},       {SDLK_9, '9'},
        {SDLK_SPACE, 32},    {SDLK_LEFT, 37},       {SDLK_UP, 38},       {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},     {SDLK_F1, 112},        {SDLK_F12, 123},     {SDLK_RETURN, 13},
        {SDLK_ESCAPE, 27},   {SDLK_TAB, 9},         {SDLK_BACKSPACE, 8}, {SDLK_LSHIFT, 16},
        {SDLK_RSHIFT, 16},   {SDLK_LCTRL, 17},      {SDLK_LALT, 18},     {SDLK_PAGEUP, 33},
        {SDLK_HOME, 36},     {SDLK_DELETE, 46},     {SDLK_KP_0, 96},     {SDLK_KP_9, 105},
        {SDLK_KP_PLUS, 107}, {SDLK_BACKQUOTE, 192}, {SDLK_MINUS, 189},   {SDLK_LEFTBRACKET, 219},
        {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromSDL(c.key), c.code) << c.key;
}

TEST(KeyTable, DownAndPressedSinceTheLastQuery) {
    KeyTableReleaseAll();
    // Querying once uses up a press left over from earlier, so the next query must return 0.
    KeyTableQuery('A');
    EXPECT_EQ(KeyTableQuery('A'), 0);
    KeyTableDown('A');
    EXPECT_EQ(KeyTableQuery('A'), KEYSTATE_DOWN | KEYSTATE_PRESSED);
    EXPECT_EQ(KeyTableQuery('A'), KEYSTATE_DOWN);
    KeyTableUp('A');
    EXPECT_EQ(KeyTableQuery('A'), 0);
    // A tap between two queries: not down, but pressed once.
    KeyTableDown('B');
    KeyTableUp('B');
    EXPECT_EQ(KeyTableQuery('B'), KEYSTATE_PRESSED);
    EXPECT_EQ(KeyTableQuery('B'), 0);
    // Both Shift keys are one code, up only when both are.
    KeyTableDown(16);
    // The table counts presses: two downs and one up leave one key held.
    KeyTableDown(16);
    KeyTableUp(16);
    EXPECT_TRUE(KeyTableQuery(16) & KEYSTATE_DOWN);
    KeyTableUp(16);
    EXPECT_FALSE(KeyTableQuery(16) & KEYSTATE_DOWN);
    KeyTableDown('C');
    KeyTableReleaseAll();
    // Only the down bit is tested, because the press itself may still be reported.
    EXPECT_FALSE(KeyTableQuery('C') & KEYSTATE_DOWN);
    // Codes at and beyond both ends of the table: a press is ignored and the query gives 0.
    for (int bad : {-1, 0, 256, 1000}) {
        KeyTableDown(bad);
        EXPECT_EQ(KeyTableQuery(bad), 0);
    }
}

} // namespace
