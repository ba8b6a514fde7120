// The sounds as the engine asks for them: which source an impact plays and
// the console's sound variables, with or without a device (the machine
// plays them, platform/machine.h).
#include "platform/sound.h"

#include "console/zrconsole.h"
#include "platform/machine.h"
#include "platform/platform.h"

float soundpitch = 1;
float soundgain = 1;
float3 soundposition(2, 0, -1);
float3 soundvelocity(0, 0, 1);
int LastSoundPlayed = -1;

static int impactSource = 0;

void InitSound() {
    Machine().openSound();
}

void ShutdownSound() {
    Machine().closeSound();
}

bool SoundDeviceOpen() {
    return Machine().soundOpen();
}

void PlaySound(int index) {
    if (index < 0 || index >= SOUND_COUNT) return;
    LastSoundPlayed = index;
    Machine().playSource(index);
}

void PlayImpactSound(float gain) {
    if (gain < 0.75f) impactSource = 1;
    LastSoundPlayed = impactSource;
    Machine().playImpact(impactSource, gain);
    impactSource = (impactSource + 1) % 2;
}

static void SoundTest() {
    PlayImpactSound(1.0f);
}

static ConsoleFunc cf_soundpitch("soundpitch", &soundpitch);
static ConsoleFunc cf_soundgain("soundgain", &soundgain);
static ConsoleFunc cf_soundposition("soundposition", &soundposition);
static ConsoleFunc cf_soundvelocity("soundvelocity", &soundvelocity);
static ConsoleFunc cf_soundtest("soundtest", SoundTest);
