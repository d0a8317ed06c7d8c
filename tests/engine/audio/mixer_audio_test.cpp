/*
 * Checks the engine that really mixes sound through SDL, on SDL's dummy driver so that nothing is
 * heard. Tests create a mixer, play generated WAV files and ask which effects or music are active
 * and how loud. The mixer also keeps a record of the calls, which includes sounds that could not
 * be played. Where even the dummy driver does not open, tests needing a mixer skip themselves.
 */
#include "engine/audio/mixer_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/engine/audio/audio_fixture.h"

using eng::MixerAudio;

namespace {

class MixerAudioTest : public wgtest::AudioFixture {
  protected:
    void SetUp() override {
        AudioFixture::SetUp();
        // Must be set before a mixer is created, because SDL picks its driver when audio is
        // opened.
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // plays nowhere: tests never make a sound
    }
    std::unique_ptr<MixerAudio> silentMixer() {
        MixerAudio::Options options;
        // Without this, create() refuses the dummy driver and returns null.
        options.allowSilentDriver = true;
        return MixerAudio::create(options);
    }
};

TEST_F(MixerAudioTest, SilentDriverCountsAsNoDeviceWithOneWarning) {
    EXPECT_EQ(MixerAudio::create(), nullptr);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("recorded"), std::string::npos) << warnings_[0];
}

TEST_F(MixerAudioTest, EffectsPlayStopAndFollowTheVolume) {
    auto mixer = silentMixer();
    if (!mixer) GTEST_SKIP() << "SDL cannot open even its dummy audio driver here";
    // Written as .wav but played below as .mp3 too, so the fallback is exercised here as well.
    writeWav("Sound/loop.wav", 1.0, 22050);

    unsigned full = mixer->playEffect("Sound/loop.mp3", true);
    unsigned half = mixer->playEffect("Sound/loop.mp3", true, 1.0f, 0.7f, 0.5f);
    EXPECT_TRUE(mixer->effectPlaying(full));
    EXPECT_TRUE(mixer->effectPlaying(half));
    // Full volume is 128 and the gain scales it: 128 * 0.5 = 64.
    EXPECT_EQ(mixer->effectVolume(full), 128);
    EXPECT_EQ(mixer->effectVolume(half), 64);

    // Must reach effects already playing. The factors multiply, so the second drops to 128 * 0.5 *
    // 0.5 = 32.
    mixer->setEffectsVolume(0.5f);
    EXPECT_EQ(mixer->effectVolume(full), 64);
    EXPECT_EQ(mixer->effectVolume(half), 32);

    mixer->stopEffect(full);
    EXPECT_FALSE(mixer->effectPlaying(full));
    EXPECT_TRUE(mixer->effectPlaying(half));
    unsigned third = mixer->playEffect("Sound/loop.wav", true);
    mixer->stopAllEffects();
    EXPECT_FALSE(mixer->effectPlaying(half));
    EXPECT_FALSE(mixer->effectPlaying(third));

    const auto& effects = mixer->record().effects();
    // Stopping ends playback but removes nothing from the record.
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_TRUE(effects[0].stopped.has_value());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(MixerAudioTest, MusicPlaysAndStops) {
    auto mixer = silentMixer();
    if (!mixer) GTEST_SKIP() << "SDL cannot open even its dummy audio driver here";
    writeWav("bg.wav", 1.0, 22050);
    mixer->playBackgroundMusic("bg.mp3", true);
    EXPECT_TRUE(mixer->musicPlaying());
    mixer->setBackgroundMusicVolume(0.1f);
    EXPECT_EQ(mixer->backgroundMusicVolume(), 0.1f);
    mixer->stopBackgroundMusic();
    EXPECT_FALSE(mixer->musicPlaying());
    EXPECT_TRUE(mixer->toJson()["music"].is_null());
}

TEST_F(MixerAudioTest, MissingOrUnreadableSoundsWarnOnceAndAreNotPlayed) {
    auto mixer = silentMixer();
    if (!mixer) GTEST_SKIP() << "SDL cannot open even its dummy audio driver here";
    writeFile("broken.wav", "not a sound at all");
    for (int i = 0; i < 3; ++i) {
        // A sound that fails still gets an id, and asking about that id answers false.
        EXPECT_FALSE(mixer->effectPlaying(mixer->playEffect("absent.mp3")));
        EXPECT_FALSE(mixer->effectPlaying(mixer->playEffect("broken.wav")));
    }
    mixer->playBackgroundMusic("absent.mp3");
    EXPECT_FALSE(mixer->musicPlaying());
    // One warning for each of the two names over seven calls; the absent music was already
    // reported as an effect. The record counts the effects alone: 3 rounds of 2.
    EXPECT_EQ(warnings_.size(), 2u);
    EXPECT_EQ(mixer->record().effects().size(), 6u);
}

TEST_F(MixerAudioTest, PitchIsNotSupportedAndSaysSoOnce) {
    auto mixer = silentMixer();
    if (!mixer) GTEST_SKIP() << "SDL cannot open even its dummy audio driver here";
    writeWav("hit.wav", 0.5, 22050);
    // The effect is played in spite of its pitch. A different pitch afterwards adds no second
    // warning.
    EXPECT_TRUE(mixer->effectPlaying(mixer->playEffect("hit.wav", false, 1.5f)));
    mixer->playEffect("hit.wav", false, 0.5f);
    EXPECT_EQ(warnings_.size(), 1u);
}

}  // namespace
