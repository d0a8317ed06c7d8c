#pragma once
// The sound engine of the window: SDL2_mixer.
//
// - Music through Mix_Music (one at a time), effects through Mix_Chunk, loaded once per file.
// - Each effect id is tied to the mixer channel it plays on; stopping an id whose sound has ended (and
//   whose channel now plays another effect) does nothing.
// - Volumes 0..1 map to the mixer's 0..128; an effect's gain multiplies the effects volume on its
//   channel; pan -1 (left) .. 1 (right) through Mix_SetPanning.
// - Pitch: the mixer cannot change it; effects play at their own pitch (one warning the first time).
// - A missing or unreadable sound warns once per name and is not played; the call is still recorded.
// - Every call is also kept by a RecordingAudio, so the runner's dump looks the same as headless.

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace eng {

class MixerAudio : public RecordedAudio {
  public:
    struct Options {
        // SDL's "dummy" and "disk" drivers play nowhere; tests may still want a working mixer on them.
        bool allowSilentDriver = false;
        int channels = 32;
    };

    // The mixer on the system's audio device, or nullptr with one warning when there is none (no device,
    // or only SDL's silent drivers, as in a headless run): the front-end then keeps the recording engine.
    static std::unique_ptr<MixerAudio> create(const Options& options);
    static std::unique_ptr<MixerAudio> create() { return create(Options{}); }

    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void playBackgroundMusic(const std::string& file, bool loop = true) override;
    void stopBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    bool isBackgroundMusicPlaying() const override { return musicPlaying(); }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

    // What the mixer does right now.
    bool effectPlaying(unsigned id) const;
    // The mixer volume (0..128) of a playing effect's channel; -1 when it does not play.
    int effectVolume(unsigned id) const;
    bool musicPlaying() const;

  private:
    explicit MixerAudio(int channels);
    Mix_Chunk* chunk(const std::filesystem::path& file);
    int channelOf(unsigned id) const;
    int channelVolume(float gain) const;

    _Mix_Music* music_ = nullptr;
    std::map<std::filesystem::path, Mix_Chunk*> chunks_;  // nullptr for files that could not be read
    std::vector<unsigned> owner_;                         // effect id per channel, 0 for none
    std::vector<float> gain_;                             // gain per channel
};

}  // namespace eng
