/*
 * Plays music and effects through SDL2_mixer. The calls that play, stop or set a volume go to
 * record_ first, which supplies the effect ids, the resolved file of each effect and the volumes
 * that are read back here. An effect then passes from its resolved path through the chunk cache to
 * a free channel, and owner_ and gain_, both indexed by channel, remember who plays there and how
 * loud. create must have opened SDL audio and the mixer before an object exists, and the
 * destructor closes them again.
 */
#include "engine/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace eng {

std::unique_ptr<MixerAudio> MixerAudio::create(const Options& options) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warn("no audio device (%s); sounds are recorded, not played", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    // SDL can start successfully on a driver that makes no sound, so success above does not prove
    // there is a device.
    if (!options.allowSilentDriver && driver &&
        (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)) {
        log::warn("no audio device (SDL audio driver \"%s\"); sounds are recorded, not played", driver);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // MP3 and OGG support are optional; WAV always plays.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log::warn("no audio device (%s); sounds are recorded, not played", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The mixer's own answer sizes owner_ and gain_, so a channel number it returns can index them
    // directly. A count of zero or less falls back to 32.
    int channels = Mix_AllocateChannels(options.channels > 0 ? options.channels : 32);
    return std::unique_ptr<MixerAudio>(new MixerAudio(channels));
}

MixerAudio::MixerAudio(int channels) : owner_(channels, 0), gain_(channels, 1.0f) {
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    Mix_Volume(-1, MIX_MAX_VOLUME);
}

MixerAudio::~MixerAudio() {
    // Playback halts before the music and chunks are freed, because the mixer reads their memory
    // while playing. The mixer must still be open for the freeing, so closing comes last.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [file, chunk] : chunks_) {
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::filesystem::path& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* loaded = Mix_LoadWAV(file.c_str());
    if (!loaded) {
        log::warnOnce("sound-load:" + file.string(), "the sound " + file.string() + " cannot be read (" +
                                                         Mix_GetError() + "); it is not played");
    }
    // A failed load is stored too, as nullptr, so later requests for that path do not read the
    // disk again.
    chunks_.emplace(file, loaded);
    return loaded;
}

// A sound that ends by itself leaves its id in owner_, so a match counts only while the channel
// still plays. Id 0 marks a free channel and is refused at once.
int MixerAudio::channelOf(unsigned id) const {
    if (id == 0) return -1;
    for (size_t c = 0; c < owner_.size(); ++c) {
        if (owner_[c] == id) return Mix_Playing(static_cast<int>(c)) ? static_cast<int>(c) : -1;
    }
    return -1;
}

// With an effects volume of 0.5 and a gain of 0.5 this gives 0.5 * 0.5 * 128 = 32.
int MixerAudio::channelVolume(float gain) const {
    float v = effectsVolume() * clampVolume(gain) * MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(v));
}

void MixerAudio::playBackgroundMusic(const std::string& file, bool loop) {
    record_.playBackgroundMusic(file, loop);
    // The old music stops and is freed before the new file is looked up, so a missing file leaves
    // silence.
    Mix_HaltMusic();
    if (music_) {
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    auto path = resolve(file);
    if (!path) return;
    music_ = Mix_LoadMUS(path->c_str());
    if (!music_) {
        log::warnOnce("sound-load:" + path->string(), "the music " + path->string() + " cannot be read (" +
                                                          Mix_GetError() + "); it is not played");
        return;
    }
    Mix_VolumeMusic(static_cast<int>(std::lround(backgroundMusicVolume() * MIX_MAX_VOLUME)));
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        log::warnOnce("sound-play:" + path->string(),
                      "the music " + path->string() + " cannot be played (" + Mix_GetError() + ")");
    }
}

void MixerAudio::stopBackgroundMusic() {
    record_.stopBackgroundMusic();
    // The loaded music stays in music_ until the next play call or the destructor frees it.
    Mix_HaltMusic();
}

void MixerAudio::setBackgroundMusicVolume(float volume) {
    record_.setBackgroundMusicVolume(volume);
    Mix_VolumeMusic(static_cast<int>(std::lround(backgroundMusicVolume() * MIX_MAX_VOLUME)));
}

bool MixerAudio::musicPlaying() const {
    return Mix_PlayingMusic() != 0;
}

unsigned MixerAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    unsigned id = record_.playEffect(file, loop, pitch, pan, gain);
    if (pitch != 1.0f) {
        log::warnOnce("sound-pitch",
                      "the mixer cannot change an effect's pitch; effects play at their own pitch");
    }
    const RecordingAudio::EffectRecord* rec = record_.effect(id);
    if (!rec || !rec->resolved) return id;
    Mix_Chunk* c = chunk(*rec->resolved);
    if (!c) return id;
    // The last argument counts extra rounds, so 0 plays the effect once; for Mix_PlayMusic above,
    // 1 means once.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(owner_.size())) {
        log::warnOnce("sound-channels", "every sound channel is busy; an effect was not played");
        return id;
    }
    owner_[channel] = id;
    gain_[channel] = gain;
    // Volume belongs to the channel and outlasts a sound, so it is set anew for each effect.
    Mix_Volume(channel, channelVolume(gain));
    // Only the side away from the pan gets quieter: pan 0.5 gives left 128 and right 255. A pan
    // that is not finite counts as centre.
    float p = std::isfinite(pan) ? std::fmax(-1.0f, std::fmin(1.0f, pan)) : 0.0f;
    Uint8 left = static_cast<Uint8>(std::lround(255.0f * (p > 0.0f ? 1.0f - p : 1.0f)));
    Uint8 right = static_cast<Uint8>(std::lround(255.0f * (p < 0.0f ? 1.0f + p : 1.0f)));
    Mix_SetPanning(channel, left, right);  // 255/255 removes the panning of an earlier effect
    return id;
}

void MixerAudio::stopEffect(unsigned id) {
    record_.stopEffect(id);
    int channel = channelOf(id);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    owner_[channel] = 0;
}

void MixerAudio::stopAllEffects() {
    record_.stopAllEffects();
    Mix_HaltChannel(-1);
    std::fill(owner_.begin(), owner_.end(), 0u);
}

void MixerAudio::setEffectsVolume(float volume) {
    record_.setEffectsVolume(volume);
    for (size_t c = 0; c < owner_.size(); ++c) {
        // gain_ keeps the gain given at play time, so the new volume can be applied without losing
        // it.
        if (owner_[c] != 0) Mix_Volume(static_cast<int>(c), channelVolume(gain_[c]));
    }
}

bool MixerAudio::effectPlaying(unsigned id) const {
    return channelOf(id) >= 0;
}

int MixerAudio::effectVolume(unsigned id) const {
    int channel = channelOf(id);
    // Passing -1 as the volume reads it without changing it.
    return channel < 0 ? -1 : Mix_Volume(channel, -1);
}

}  // namespace eng
