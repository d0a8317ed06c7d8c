#pragma once
// The sound engine: background music and effects behind one interface, with two backends.
//
// - `RecordingAudio` (headless runs, tests, and the fallback without an audio device) plays nothing and
//   keeps every call with its time, so a test can ask what played when.
// - `MixerAudio` (engine/audio/mixer_audio.h) plays through SDL2_mixer in the window.
//
// Sound names resolve in the asset folder: "x.mp3" is that file if it exists, else "x.wav" (same stem).
// A name that resolves to nothing warns once. Volumes are 0..1 (clamped); switching sound off is done
// with the volumes, so every call still happens. Effect ids start at 1; 0 is never an effect.
// Everything is called on the main thread.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Audio {
  public:
    using Clock = std::function<double()>;

    virtual ~Audio() = default;

    virtual void playBackgroundMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float backgroundMusicVolume() const = 0;
    // Whether music is playing now (at whatever volume).
    virtual bool isBackgroundMusicPlaying() const = 0;

    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;

    // {"music": file or null, "musicVolume", "effectsVolume", "effects": [{"id", "file", "loop", "started",
    // "stopped"}]} for the runner's dump.
    virtual nlohmann::json toJson() const = 0;

    // The sound engine the game uses: a recording one until the front-end installs another.
    static Audio& shared();
    // Replaces the shared sound engine; nullptr restores a fresh recording one.
    static void install(std::unique_ptr<Audio> audio);

    // The time recorded with each call when a backend has no clock of its own (the stage's simulated
    // seconds); by default always 0.
    static void setClock(Clock clock);
    static double now();

    // The folder sounds are looked up in: WG_ASSETS if set, else <folder of the executable>/assets.
    static void setAssetFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& assetFolder();
    // The file a sound name stands for, or nothing (with one warning per name) if neither it nor its
    // ".wav" sibling exists.
    static std::optional<std::filesystem::path> resolve(const std::string& file);
    // The length in seconds of a sound file, when it can be read from its header (WAV); nothing otherwise.
    static std::optional<double> durationOf(const std::filesystem::path& file);

  protected:
    static float clampVolume(float volume);
};

// Plays nothing; keeps every call. A non-looping effect counts as stopped when its length has passed,
// if the length is known (WAV files); otherwise (MP3, missing files) only stopEffect/stopAllEffects stop
// it. Calls for a missing sound warn once and are still kept, so tests see what the game asked for.
class RecordingAudio : public Audio {
  public:
    struct EffectRecord {
        unsigned id = 0;
        std::string file;  // the name the game asked for
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        double started = 0.0;
        std::optional<double> stopped;
        std::optional<std::filesystem::path> resolved;  // nothing for a missing sound
        std::optional<double> length;                   // seconds, when known
    };
    struct Call {
        double time = 0.0;
        std::string call;     // the member's name, e.g. "playEffect"
        nlohmann::json args;  // its arguments, in order
    };

    // Without a clock the calls take Audio::now().
    explicit RecordingAudio(Clock clock = {});

    void setClock(Clock clock) { clock_ = std::move(clock); }

    void playBackgroundMusic(const std::string& file, bool loop = true) override;
    void stopBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override { return musicVolume_; }
    // Music asked for and not stopped since.
    bool isBackgroundMusicPlaying() const override { return music_.has_value(); }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return effectsVolume_; }

    nlohmann::json toJson() const override;

    // Every effect started since creation, in order of starting.
    const std::vector<EffectRecord>& effects() const;
    const EffectRecord* effect(unsigned id) const;
    // Whether the effect is playing at the current time.
    bool playing(unsigned id) const;
    // The music playing (the name asked for), or nothing after stopBackgroundMusic.
    const std::optional<std::string>& music() const { return music_; }
    bool musicLoops() const { return musicLoop_; }
    const std::vector<Call>& calls() const { return calls_; }

  private:
    double time() const;
    // Marks effects whose length has passed as stopped at their end.
    void settle(double now) const;
    void record(double now, const char* call, nlohmann::json args);

    Clock clock_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::optional<std::string> music_;
    bool musicLoop_ = false;
    unsigned nextId_ = 1;
    mutable std::vector<EffectRecord> effects_;
    std::vector<Call> calls_;
    std::map<std::filesystem::path, std::optional<double>> lengths_;
};

// A sound engine that plays for real and keeps every call in a RecordingAudio as well, so that the
// runner's dump reads the same whatever plays the sound.
class RecordedAudio : public Audio {
  public:
    float backgroundMusicVolume() const override { return record_.backgroundMusicVolume(); }
    float effectsVolume() const override { return record_.effectsVolume(); }
    nlohmann::json toJson() const override { return record_.toJson(); }
    const RecordingAudio& record() const { return record_; }

  protected:
    RecordingAudio record_;
};

}  // namespace eng
