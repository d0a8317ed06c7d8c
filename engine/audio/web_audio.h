#pragma once
// The sound engine of the page: Web Audio.
//
// - Every sound of the asset folder is decoded once, when the engine is made, ahead of any scene; a
//   sound still being decoded when asked for is not heard that time.
// - The browser lets sound start only after the player's first touch: the context is unlocked then,
//   and the music asked for before starts; effects asked for before it are dropped, without error.
// - Music and effects each go through their own gain, the volumes; an effect's gain and pan are its
//   own nodes, its pitch the playback rate.
// - Every call is also kept by a RecordingAudio, so the runner's dump looks the same as headless,
//   with a "web" entry saying whether sound is unlocked and the music heard.

#include <memory>

#include "engine/audio/audio.h"

namespace eng {

class WebAudio : public RecordedAudio {
  public:
    // The engine on the page's Web Audio, or nullptr with one warning when the browser has none.
    static std::unique_ptr<WebAudio> create();

    void playBackgroundMusic(const std::string& file, bool loop = true) override;
    void stopBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    bool isBackgroundMusicPlaying() const override { return record_.isBackgroundMusicPlaying(); }

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

    nlohmann::json toJson() const override;

  private:
    WebAudio() = default;
};

}  // namespace eng
