/*
 * Plays music and effects through the browser's Web Audio, with the C++ methods calling JavaScript
 * helpers that share one state object on Module. create must succeed first, since it makes that
 * object and starts decoding the asset folder. Calls that play, stop or set a volume go to the
 * recording engine first, which supplies effect ids and volumes, and then to the page. Nothing is
 * heard until a user gesture unlocks the context.
 */
#include "engine/audio/web_audio.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"

// The page's side: the context, the decoded sounds by path, the music and the effects playing.
// clang-format off
EM_JS(int, wg_audio_open, (const char* folder), {
  var Context = typeof window !== "undefined" && (window.AudioContext || window.webkitAudioContext);
  if (!Context) return 0;
  var a = Module["wgAudio"] = {
    context: new Context(), buffers: {}, effects: {}, music: null, wanted: null, unlocked: false
  };
  a.musicGain = a.context.createGain();
  a.effectsGain = a.context.createGain();
  a.musicGain.connect(a.context.destination);
  a.effectsGain.connect(a.context.destination);
  a.startMusic = function() {
    // Runs after a music request, a finished decode and an unlock, since any of these may be the
    // last condition to be met. Until then the request waits in `wanted`; music already playing is
    // left alone.
    var w = a.wanted;
    if (!w || a.music || !a.unlocked || !a.buffers[w.path]) return;
    var source = a.context.createBufferSource();
    source.buffer = a.buffers[w.path];
    source.loop = w.loop;
    source.connect(a.musicGain);
    source.onended = function() { if (a.music === source) a.music = null; };
    source.start();
    a.music = source;
  };
  var dir = UTF8ToString(folder);
  FS.readdir(dir).forEach(function(name) {
    if ([".wav", ".mp3", ".ogg"].indexOf(name.slice(-4).toLowerCase()) < 0) return;
    var path = dir + "/" + name;
    var bytes = FS.readFile(path);
    // The slice hands over a copy of just this file's bytes: decodeAudioData detaches the buffer
    // it is given, and `bytes` may be a view into a larger one.
    a.context.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length))
      .then(function(buffer) { a.buffers[path] = buffer; a.startMusic(); })
      .catch(function() { console.warn("whirligo: the sound " + path + " cannot be decoded; it is not played"); });
  });
  var unlock = function() {
    // Browsers keep a context suspended until a user gesture, so resuming happens inside these
    // handlers. They listen in the capture phase, ahead of handlers on the page's elements that
    // might stop the event.
    a.context.resume().then(function() { a.unlocked = true; a.startMusic(); });
  };
  ["touchend", "mouseup", "keyup"].forEach(function(type) { window.addEventListener(type, unlock, true); });
  a.unlockHandler = unlock;
  return 1;
});

// Stops the current music before storing the new request; a null path leaves nothing wanted, hence
// silence.
EM_JS(void, wg_audio_music, (const char* path, int loop), {
  var a = Module["wgAudio"];
  if (a.music) { a.music.onended = null; a.music.stop(); a.music = null; }
  a.wanted = path ? {path: UTF8ToString(path), loop: !!loop} : null;
  a.startMusic();
});

EM_JS(void, wg_audio_volume, (int music, double volume), {
  var a = Module["wgAudio"];
  (music ? a.musicGain : a.effectsGain).gain.value = volume;
});

// An effect asked for before the unlock or before its sound is decoded is dropped, not queued like
// music: it would come too late. Without a stereo panner it plays unpanned.
EM_JS(void, wg_audio_effect, (unsigned id, const char* path, int loop, double pitch, double pan, double gain), {
  var a = Module["wgAudio"];
  var buffer = a.buffers[UTF8ToString(path)];
  if (!a.unlocked || !buffer) return;
  var source = a.context.createBufferSource();
  source.buffer = buffer;
  source.loop = !!loop;
  source.playbackRate.value = pitch;
  var own = a.context.createGain();
  own.gain.value = gain;
  var last = own;
  if (a.context.createStereoPanner) {
    var panner = a.context.createStereoPanner();
    panner.pan.value = pan;
    own.connect(panner);
    last = panner;
  }
  source.connect(own);
  last.connect(a.effectsGain);
  source.onended = function() { if (a.effects[id] === source) delete a.effects[id]; };
  a.effects[id] = source;
  source.start();
});

// Id 0 stops all effects, which is free for this use because effect ids start at 1.
EM_JS(void, wg_audio_stop, (unsigned id), {
  var a = Module["wgAudio"];
  var stop = function(key) { var s = a.effects[key]; delete a.effects[key]; s.onended = null; s.stop(); };
  if (id) { if (a.effects[id]) stop(id); } else { Object.keys(a.effects).forEach(stop); }
});

EM_JS(int, wg_audio_state, (), {
  var a = Module["wgAudio"];
  return (a.unlocked ? 1 : 0) | (a.music ? 2 : 0) | (Object.keys(a.effects).length << 2);
});
// clang-format on

namespace eng {

namespace {
// Guards the page's audio parameters, which throw when set to NaN or infinity.
float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}
}  // namespace

std::unique_ptr<WebAudio> WebAudio::create() {
    if (!wg_audio_open(assetFolder().c_str())) {
        log::warn("this browser has no Web Audio; sounds are recorded, not played");
        return nullptr;
    }
    return std::unique_ptr<WebAudio>(new WebAudio());
}

void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
    record_.playBackgroundMusic(file, loop);
    // A name that resolves to nothing passes null, so the previous music stops even though no new
    // music starts.
    const auto path = resolve(file);
    wg_audio_music(path ? path->c_str() : nullptr, loop);
}

void WebAudio::stopBackgroundMusic() {
    record_.stopBackgroundMusic();
    wg_audio_music(nullptr, 0);
}

void WebAudio::setBackgroundMusicVolume(float volume) {
    record_.setBackgroundMusicVolume(volume);
    wg_audio_volume(1, backgroundMusicVolume());
}

unsigned WebAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = record_.playEffect(file, loop, pitch, pan, gain);
    const RecordingAudio::EffectRecord* rec = record_.effect(id);
    if (!rec || !rec->resolved) return id;
    // A pitch that is zero, negative or not finite plays at normal rate 1; a pan of 1.7 becomes 1.
    const float rate = finiteOr(pitch, 1.0f) > 0 ? finiteOr(pitch, 1.0f) : 1.0f;
    wg_audio_effect(id, rec->resolved->c_str(), loop, rate,
                    std::fmax(-1.0f, std::fmin(1.0f, finiteOr(pan, 0))), clampVolume(gain));
    return id;
}

void WebAudio::stopEffect(unsigned id) {
    record_.stopEffect(id);
    // Id 0 must not reach the page, where it would stop all the effects.
    if (id != 0) wg_audio_stop(id);
}

void WebAudio::stopAllEffects() {
    record_.stopAllEffects();
    wg_audio_stop(0);
}

void WebAudio::setEffectsVolume(float volume) {
    record_.setEffectsVolume(volume);
    wg_audio_volume(0, effectsVolume());
}

nlohmann::json WebAudio::toJson() const {
    nlohmann::json out = record_.toJson();
    // Bit 0 is the unlock, bit 1 the music and the rest the effect count: 15 means unlocked, music
    // playing and 3 effects.
    const int state = wg_audio_state();
    out["web"] = {
        {"unlocked", (state & 1) != 0}, {"musicHeard", (state & 2) != 0}, {"effectsHeard", state >> 2}};
    return out;
}

}  // namespace eng
