// The sound device through OpenAL with ALUT: the buffers and sources of
// platform/sound.h's sounds.
#include "platform/sdl/sdl.h"

#include "core/zrfile.h"
#include "platform/sound.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// Loads a fixed set of sounds and plays them by index. One index i names the same sound in sounds,
// buffers and sources. Until SdlOpenSound has found a device, deviceOpen stays false and the play
// and close calls return without touching OpenAL.
static bool deviceOpen = false;
static ALuint buffers[SOUND_BUFFERS];
static ALuint sources[SOUND_SOURCES];

// Row order is the sound's index, and SOUND_COUNT may not exceed the four rows. Position and
// velocity are starting values, which SdlPlayImpact replaces on the source it plays.
static const struct {
    const char* file;
    float position[3];
    float velocity[3];
} sounds[4] = {
    {"sounds/shot.wav", {0, 0, 1}, {0, 0, 1}},
    {"sounds/glass.wav", {2, 0, -1}, {0, 0, 1}},
    {"sounds/whoosh.wav", {0, 0, 0}, {0, 0, 0}},
    {"sounds/ricochet.wav", {0, 0, 0}, {0, 0, 0}},
};

// Opens the default device. The back ends that fail on the way (ALSA without
// a card, OpenAL Soft's own log) write their reasons to standard error; the
// user only needs to know that there is no sound, so their log is turned
// off (unless the user set its level) and standard error is closed to them
// while the device is looked for.
static bool QuietInit() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    bool opened = alutInit(nullptr, nullptr);
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return opened;
}

bool SdlSoundOpen() {
    return deviceOpen;
}

void SdlOpenSound() {
    if (deviceOpen) return;
    // Without a device the program goes on silently, with one line saying so.
    if (!QuietInit()) {
        std::fprintf(stderr, "no audio device, running without sound (%s)\n",
                     alutGetErrorString(alutGetError()));
        return;
    }
    deviceOpen = true;
    // Standard output carries the --exec and --at results only.
    std::fprintf(stderr, "OpenAL demonstration application\n\n");

    ALfloat zero[3] = {0, 0, 0};
    ALfloat orientation[6] = {0, 0, 1, 0, 1, 0}; // at, then up
    alListenerfv(AL_POSITION, zero);
    alListenerfv(AL_VELOCITY, zero);
    alListenerfv(AL_ORIENTATION, orientation);

    alGenBuffers(SOUND_BUFFERS, buffers);
    for (ALuint b : buffers)
        if (!alIsBuffer(b)) {
            std::fprintf(stderr, "- Error creating buffers !!\n");
            std::exit(1);
        }
    for (int i = 0; i < SOUND_COUNT; i++) {
        // A missing file leaves its buffer empty: that source plays nothing.
        ALenum format;
        ALsizei size;
        ALfloat frequency;
        // A device or fifo in a sound's place would never end or would block.
        ALvoid* data = IsRegularFile(sounds[i].file)
                           ? alutLoadMemoryFromFile(sounds[i].file, &format, &size, &frequency)
                           : nullptr;
        if (data) {
            alBufferData(buffers[i], format, data, size, (ALsizei)frequency);
            std::free(data);
        }
    }

    alGenSources(SOUND_SOURCES, sources);
    for (ALuint s : sources)
        if (!alIsSource(s)) {
            std::fprintf(stderr, "- Error creating sources !!\n");
            std::exit(2);
        }
    for (int i = 0; i < SOUND_COUNT; i++) {
        alSourcef(sources[i], AL_PITCH, 1.0f);
        alSourcef(sources[i], AL_GAIN, 1.0f);
        alSourcefv(sources[i], AL_POSITION, sounds[i].position);
        alSourcefv(sources[i], AL_VELOCITY, sounds[i].velocity);
        alSourcei(sources[i], AL_BUFFER, (ALint)buffers[i]);
        alSourcei(sources[i], AL_LOOPING, AL_FALSE);
    }
}

void SdlCloseSound() {
    if (!deviceOpen) return;
    alSourceStop(sources[1]);
    alSourceStop(sources[0]);
    // Sources go before buffers, because a buffer still attached to a source cannot be deleted.
    // alutExit destroys the context, so it follows both.
    alDeleteSources(SOUND_SOURCES, sources);
    alDeleteBuffers(SOUND_BUFFERS, buffers);
    alutExit();
    deviceOpen = false;
}

// The index must be from 0 to SOUND_SOURCES - 1. A source that is still playing starts again from
// the beginning.
void SdlPlaySource(int index) {
    if (deviceOpen) alSourcePlay(sources[index]);
}

void SdlPlayImpact(int source, float gain) {
    if (!deviceOpen) return;
    ALuint s = sources[source];
    // Pitch, position and velocity come from shared variables, so they must be set before the
    // call. They stay on the source, and a later SdlPlaySource of it uses them too.
    alSourcef(s, AL_PITCH, soundpitch);
    alSourcef(s, AL_GAIN, gain);
    alSource3f(s, AL_POSITION, soundposition.x, soundposition.y, soundposition.z);
    alSource3f(s, AL_VELOCITY, soundvelocity.x, soundvelocity.y, soundvelocity.z);
    alSourcePlay(s);
}
