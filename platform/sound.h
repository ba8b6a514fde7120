// Sound effects through OpenAL (the SDL machine's platform/sdl/sound.cpp):
// a fixed set of WAV files under "sounds/" loaded into buffers at start, one
// source per sound. Positions are in the listener's own space; the listener
// stays at the origin. Headless, or when no audio device exists, everything
// runs silently.
#pragma once

#include "core/math3d.h"

enum {
    SOUND_BUFFERS = 8,
    SOUND_SOURCES = 16,
#if TESSEL_BSP
    SOUND_COUNT = 3, // shot, glass, whoosh
#else
    SOUND_COUNT = 4, // shot, glass, whoosh, ricochet
#endif
};

enum { SOUND_SHOT = 0, SOUND_GLASS = 1, SOUND_WHOOSH = 2, SOUND_RICOCHET = 3 };

extern float soundpitch;     // pitch of impact sounds
extern float soundgain;      // registered only; it changes nothing
extern float3 soundposition; // where impact sounds play
extern float3 soundvelocity;

// Starts source index (0 to SOUND_COUNT-1) from the beginning.
void PlaySound(int index);
// Hard impacts alternate between the shot and the glass sound; a soft one
// (gain below 0.75) is always glass and makes the next hard one a shot.
void PlayImpactSound(float gain);

// The source the last PlaySound or PlayImpactSound started, -1 before any:
// kept with or without a device, so the choice can be observed.
extern int LastSoundPlayed;
// True while a device is open.
bool SoundDeviceOpen();
