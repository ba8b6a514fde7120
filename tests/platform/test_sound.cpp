// The impact sounds' alternation, observed without a device.
#include "console/zrconsole.h"
#include "platform/platform.h"
#include "platform/sound.h"

#include <gtest/gtest.h>

namespace {

TEST(Sound, HeadlessOpensNoDevice) {
    Headless = 1;
    InitSound();
    EXPECT_FALSE(SoundDeviceOpen());
    ShutdownSound();
}

TEST(Sound, ImpactsAlternateAndSoftOnesAreGlass) {
    Headless = 1;
    // Whatever earlier impacts left: a soft one always plays glass and
    // makes the next hard one a shot.
    PlayImpactSound(0.5f);
    EXPECT_EQ(LastSoundPlayed, SOUND_GLASS);
    EvaluateCommand("soundtest");
    EXPECT_EQ(LastSoundPlayed, SOUND_SHOT);
    EvaluateCommand("soundtest");
    EXPECT_EQ(LastSoundPlayed, SOUND_GLASS);
    PlayImpactSound(1.0f);
    EXPECT_EQ(LastSoundPlayed, SOUND_SHOT);
    PlayImpactSound(0.74f);
    EXPECT_EQ(LastSoundPlayed, SOUND_GLASS);
    PlayImpactSound(0.75f);
    EXPECT_EQ(LastSoundPlayed, SOUND_SHOT);
    PlaySound(SOUND_WHOOSH);
    EXPECT_EQ(LastSoundPlayed, SOUND_WHOOSH);
    PlaySound(SOUND_COUNT); // out of range: nothing
    EXPECT_EQ(LastSoundPlayed, SOUND_WHOOSH);
}

TEST(Sound, Variables) {
    EXPECT_STREQ(EvaluateCommand("soundposition"), "2.000000 0.000000 -1.000000");
    EXPECT_STREQ(EvaluateCommand("soundvelocity"), "0.000000 0.000000 1.000000");
    EXPECT_STREQ(EvaluateCommand("soundpitch"), "1.000000");
    EXPECT_STREQ(EvaluateCommand("soundgain"), "1.000000");
    EXPECT_STREQ(EvaluateCommand("soundposition -2 0 -1"), "-2.000000 0.000000 -1.000000");
    EXPECT_FLOAT_EQ(soundposition.x, -2);
    EvaluateCommand("soundposition 2");
}

} // namespace
