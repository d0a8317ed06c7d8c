/*
 * Checks the engine that records sounds instead of playing them, together with the file lookup and
 * WAV length reading it relies on. Tests write files into the temporary asset folder, move a clock
 * by hand, play and stop sounds, and then read the records back. What a record reports depends on
 * three things: the clock, whether a file was found for the name, and whether its length is known.
 * The asset folder, clock and shared engine are static state of Audio, so a test that sets the
 * clock also clears it.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "tests/engine/audio/audio_fixture.h"

using eng::Audio;
using eng::RecordingAudio;
using nlohmann::json;

namespace {

class RecordingAudioTest : public wgtest::AudioFixture {
  protected:
    // Declared before the engine so that it is initialised first. The engine's clock reads it
    // through this, so assigning t_ is all it takes to move time.
    double t_ = 0.0;
    RecordingAudio audio_{[this] { return t_; }};
};

TEST_F(RecordingAudioTest, KeepsWhatPlayedWhen) {
    // These bytes are no WAV, so the click has no known length and lasts until it is stopped by
    // hand.
    writeFile("Sound/click.mp3", "mp3 bytes");
    writeWav("Sound/crowd.wav", 3.0);
    t_ = 0.5;
    audio_.playBackgroundMusic("Sound/bg.mp3", true);
    unsigned click = audio_.playEffect("Sound/click.mp3");
    t_ = 1.0;
    unsigned crowd = audio_.playEffect("Sound/crowd.mp3", true, 1.0f, -0.5f, 0.8f);
    t_ = 2.0;
    audio_.stopEffect(click);
    audio_.setBackgroundMusicVolume(0.1f);
    audio_.setEffectsVolume(0.5f);

    EXPECT_EQ(click, 1u);
    EXPECT_EQ(crowd, 2u);
    // The record keeps the name as requested, crowd.mp3, although crowd.wav is the file found.
    // Volumes are floats widened to double, hence 0.10000000149011612 for 0.1f. The crowd sound
    // loops, so it has no stop time.
    EXPECT_EQ(audio_.toJson(), json::parse(R"({
        "music": "Sound/bg.mp3", "musicVolume": 0.10000000149011612, "effectsVolume": 0.5,
        "effects": [
            {"id": 1, "file": "Sound/click.mp3", "loop": false, "started": 0.5, "stopped": 2.0},
            {"id": 2, "file": "Sound/crowd.mp3", "loop": true, "started": 1.0, "stopped": null}
        ]})"));
    const auto* rec = audio_.effect(crowd);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->pan, -0.5f);
    EXPECT_EQ(rec->gain, 0.8f);
    EXPECT_EQ(rec->resolved, assets_ / "Sound/crowd.wav");

    // Six calls so far: the music, two effects, one stop and two volumes. Index 2 is thus the
    // second effect, the one with explicit pitch, pan and gain.
    ASSERT_EQ(audio_.calls().size(), 6u);
    EXPECT_EQ(audio_.calls()[2].call, "playEffect");
    EXPECT_EQ(audio_.calls()[2].time, 1.0);
    EXPECT_EQ(audio_.calls()[2].args,
              json::parse(R"(["Sound/crowd.mp3", true, 1.0, -0.5, 0.800000011920929])"));

    audio_.stopBackgroundMusic();
    EXPECT_TRUE(audio_.toJson()["music"].is_null());
}

TEST_F(RecordingAudioTest, StoppingOneOrAllKeepsTheFirstStopTime) {
    writeFile("a.mp3", "x");
    unsigned a = audio_.playEffect("a.mp3", true);
    unsigned b = audio_.playEffect("a.mp3", true);
    unsigned c = audio_.playEffect("a.mp3", true);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    t_ = 1.0;
    audio_.stopEffect(b);
    audio_.stopEffect(0);    // never an effect
    audio_.stopEffect(999);  // not started yet: nothing happens
    t_ = 2.0;
    // Already stopped at 1.0, so neither this nor stopAllEffects may move its time to 2.0.
    audio_.stopEffect(b);
    audio_.stopAllEffects();
    EXPECT_EQ(audio_.effect(a)->stopped, 2.0);
    EXPECT_EQ(audio_.effect(b)->stopped, 1.0);
    EXPECT_EQ(audio_.effect(c)->stopped, 2.0);
    // Stopped effects stay in the list, and their ids are not reused: the next one started gets c
    // + 1.
    EXPECT_EQ(audio_.effects().size(), 3u);

    t_ = 3.0;
    unsigned d = audio_.playEffect("a.mp3");
    EXPECT_EQ(d, c + 1);
    EXPECT_TRUE(audio_.playing(d));
    EXPECT_FALSE(audio_.playing(a));
}

TEST_F(RecordingAudioTest, EffectOfKnownLengthStopsWhenItEnds) {
    writeWav("hit.wav", 0.25);
    t_ = 1.0;
    // The name falls back to hit.wav, whose 0.25 s are known, so the sound started at 1.0 is over
    // at 1.25.
    unsigned once = audio_.playEffect("hit.mp3");
    unsigned looping = audio_.playEffect("hit.wav", true);
    t_ = 1.2;
    EXPECT_TRUE(audio_.playing(once));
    EXPECT_TRUE(audio_.toJson()["effects"][0]["stopped"].is_null());
    t_ = 1.3;
    EXPECT_FALSE(audio_.playing(once));
    // The stop time is worked out from start and length. It is not the 1.3 at which the question
    // was asked.
    EXPECT_EQ(audio_.effect(once)->stopped, 1.25);
    t_ = 1.4;
    audio_.stopEffect(once);  // already over: keeps its own end
    EXPECT_EQ(audio_.effect(once)->stopped, 1.25);
    t_ = 100.0;
    // A loop ignores the length of its file: 99 s after the start it still plays.
    EXPECT_TRUE(audio_.playing(looping));
}

TEST_F(RecordingAudioTest, VolumesAreClampedAndNeverSkipACall) {
    struct Case {
        float in;
        float out;
    };
    const Case cases[] = {{0.1f, 0.1f},  {1.0f, 1.0f}, {0.0f, 0.0f},
                          {-1.0f, 0.0f}, {2.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        audio_.setBackgroundMusicVolume(c.in);
        // Half the input, so the two volumes differ and one stored in place of the other would
        // show. 2.5 becomes 1.25, which is clamped to 1; NaN becomes 0 for both.
        audio_.setEffectsVolume(c.in * 0.5f);
        EXPECT_EQ(audio_.backgroundMusicVolume(), c.out);
        EXPECT_EQ(audio_.effectsVolume(),
                  std::isnan(c.in) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, c.in * 0.5f)));
    }
    writeFile("click.mp3", "x");
    audio_.setEffectsVolume(0.0f);  // sound switched off: the game still plays, at volume 0
    audio_.playEffect("click.mp3");
    EXPECT_EQ(audio_.effects().size(), 1u);
}

TEST_F(RecordingAudioTest, SoundNamesFallBackToWavOfTheSameStem) {
    writeFile("a.mp3", "x");
    writeWav("b.wav", 0.1);
    writeFile("c.mp3", "x");
    writeWav("c.wav", 0.1);
    writeWav("Sound/e.wav", 0.1);
    struct Case {
        const char* name;
        std::optional<const char*> file;
    };
    // An exact match wins, as for c.mp3 where both files exist. Only then is .mp3 exchanged for
    // .wav, in the same folder as the name asked for.
    const Case cases[] = {
        {"a.mp3", "a.mp3"},
        {"b.mp3", "b.wav"},
        {"c.mp3", "c.mp3"},
        {"b.wav", "b.wav"},
        {"Sound/e.mp3", "Sound/e.wav"},
        {"missing.mp3", std::nullopt},
        {"a.wav", std::nullopt},  // only .mp3 exists: no fallback the other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = Audio::resolve(c.name);
        // Compared before either value is used, so that c.file is only dereferenced when a file is
        // expected.
        ASSERT_EQ(found.has_value(), c.file.has_value());
        if (found) {
            EXPECT_EQ(*found, assets_ / *c.file);
        }
    }
}

TEST_F(RecordingAudioTest, MissingSoundWarnsOnceAndIsStillRecorded) {
    audio_.playEffect("Sound/nope.mp3");
    audio_.playEffect("Sound/nope.mp3", true);
    audio_.playBackgroundMusic("Sound/nope.mp3");
    audio_.playEffect("Sound/other.mp3");
    // Four calls but two names: the warning is given once per name, and effects and music share
    // that memory.
    ASSERT_EQ(warnings_.size(), 2u);
    EXPECT_NE(warnings_[0].find("Sound/nope.mp3"), std::string::npos) << warnings_[0];
    EXPECT_NE(warnings_[1].find("Sound/other.mp3"), std::string::npos) << warnings_[1];
    // Three effects, because the music call is not listed among them.
    ASSERT_EQ(audio_.effects().size(), 3u);
    EXPECT_FALSE(audio_.effects()[0].resolved.has_value());
    EXPECT_EQ(audio_.music(), "Sound/nope.mp3");
}

TEST_F(RecordingAudioTest, SharedEngineRecordsOnTheSharedClockUntilAnotherIsInstalled) {
    double stage = 4.5;
    // The clock refers to a local variable, so it must be cleared before this test returns;
    // TearDown does not do it.
    Audio::setClock([&] { return stage; });
    // Drops an engine that may have been installed, so shared() has to fall back on its own, which
    // is expected to be a recording one.
    Audio::install(nullptr);
    writeFile("x.mp3", "x");
    unsigned id = Audio::shared().playEffect("x.mp3");
    auto* rec = dynamic_cast<RecordingAudio*>(&Audio::shared());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->effect(id)->started, 4.5);

    auto own = std::make_unique<RecordingAudio>();
    // Ownership moves into Audio on the next line; the raw pointer stays behind only for the
    // comparison.
    RecordingAudio* raw = own.get();
    Audio::install(std::move(own));
    EXPECT_EQ(&Audio::shared(), raw);
    EXPECT_TRUE(raw->effects().empty());
    Audio::setClock({});
    // Without a clock the time is 0.
    EXPECT_EQ(Audio::now(), 0.0);
}

TEST_F(RecordingAudioTest, LengthIsReadFromWavHeadersOnly) {
    EXPECT_EQ(Audio::durationOf(writeWav("one.wav", 1.0)), 1.0);
    // 0.5 s at 22050 are 11025 bytes, divided by 22050 bytes per second: the rate must come from
    // the header.
    EXPECT_EQ(Audio::durationOf(writeWav("half.wav", 0.5, 22050)), 0.5);
    EXPECT_EQ(Audio::durationOf(writeFile("song.mp3", std::string(100, 'm'))), std::nullopt);
    // The explicit 16 is needed because the literal contains zero bytes, at which a plain C string
    // would end. It stops right after the fmt name, before the size of that chunk.
    EXPECT_EQ(Audio::durationOf(writeFile("short.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16))),
              std::nullopt);
    EXPECT_EQ(Audio::durationOf(assets_ / "absent.wav"), std::nullopt);
}

TEST_F(RecordingAudioTest, DamagedWavHeadersGiveNoLengthAndCutFilesTheirRealLength) {
    std::string good;
    {
        std::ifstream in(writeWav("good.wav", 1.0), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(good.size(), 44u + 8000);
    // Works on a copy and leaves good intact for the other cases. The offsets follow writeWav's
    // layout: 8 WAVE, 16 size of the fmt chunk, 28 bytes per second, 36 the data chunk with its
    // size at 40, 44 the samples.
    auto patched = [&](size_t at, std::string bytes) {
        return std::string(good).replace(at, bytes.size(), bytes);
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<double> length;
    };
    // The length follows the bytes really present: 2000 samples left give 2000 / 8000 = 0.25 s
    // although the header still claims 8000. An intact header with no samples is a length of 0,
    // which differs from no length at all.
    const Case cases[] = {
        {"cut in the RIFF header", good.substr(0, 10), std::nullopt},
        {"cut in the fmt chunk", good.substr(0, 30), std::nullopt},
        {"cut before the data chunk", good.substr(0, 40), std::nullopt},
        {"no sample bytes", good.substr(0, 44), 0.0},
        {"cut in the samples", good.substr(0, 44 + 2000), 0.25},
        {"no bytes per second", patched(28, std::string(4, '\0')), std::nullopt},
        {"fmt chunk too small", patched(16, std::string("\x04\0\0\0", 4)), std::nullopt},
        {"a chunk claiming 4 GB", patched(36, std::string("junk\xff\xff\xff\xff", 8)), std::nullopt},
        {"not a WAVE", patched(8, "AVI "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same path is overwritten each time, so a length remembered by file name would fail
        // here.
        EXPECT_EQ(Audio::durationOf(writeFile("damaged.wav", c.bytes)), c.length);
    }
}

}  // namespace
