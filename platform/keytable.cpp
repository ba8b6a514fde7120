#include "platform/keytable.h"

// One counter per code, so that left and right Shift held together read as
// one Shift that is up only when both are.
static unsigned char downCount[256];
static unsigned char pressed[256];

void KeyTableDown(int code) {
    if (code <= 0 || code > 255) return;
    if (downCount[code] < 255) downCount[code]++;
    pressed[code] = 1;
}

void KeyTableUp(int code) {
    if (code <= 0 || code > 255) return;
    if (downCount[code] > 0) downCount[code]--;
}

void KeyTableReleaseAll() {
    for (int i = 0; i < 256; i++)
        downCount[i] = 0;
}

int KeyTableQuery(int code) {
    if (code <= 0 || code > 255) return 0;
    int state = (downCount[code] ? KEYSTATE_DOWN : 0) | (pressed[code] ? KEYSTATE_PRESSED : 0);
    pressed[code] = 0;
    return state;
}
