/*
 * Turns sound names into files, measures WAV lengths and keeps a silent log of what the game asked
 * to hear. Audio's static functions hold the shared engine, clock and asset folder; RecordingAudio
 * builds on them. Each of its calls is logged with its time before it changes any state. No timer
 * ends an effect: settle works out from start and length which ones are over, and it runs before
 * effects are started, stopped or read.
 */
#include "engine/audio/audio.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "engine/core/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Audio>& sharedAudio() {
    static std::unique_ptr<Audio> instance;
    return instance;
}

Audio::Clock& sharedClock() {
    static Audio::Clock clock;
    return clock;
}

fs::path defaultAssetFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("WG_ASSETS"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link to the executable, the folder is taken relative to the working
    // directory.
    if (ec) return "assets";
    return exe.parent_path() / "assets";
}

std::optional<fs::path>& assetFolderOverride() {
    static std::optional<fs::path> folder;
    return folder;
}

bool isFile(const fs::path& path) {
    // With an error code the check does not throw; a missing or unreadable path simply gives
    // false.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

uint32_t le32(const unsigned char* p) {
    // The lowest byte comes first: 0x44, 0xAC, 0, 0 gives 44100. The top byte is widened to
    // unsigned before the shift, since 128 or more shifted by 24 does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

nlohmann::json optionalTime(const std::optional<double>& t) {
    return t ? nlohmann::json(*t) : nlohmann::json();
}

}  // namespace

Audio& Audio::shared() {
    auto& a = sharedAudio();
    // Made on first use, and again after install(nullptr) has emptied the holder.
    if (!a) a = std::make_unique<RecordingAudio>();
    return *a;
}

void Audio::install(std::unique_ptr<Audio> audio) {
    // Destroys the previous engine, so a reference obtained from shared() earlier must not be used
    // after this.
    sharedAudio() = std::move(audio);
}

void Audio::setClock(Clock clock) {
    sharedClock() = std::move(clock);
}

double Audio::now() {
    const Clock& clock = sharedClock();
    // Calling an empty std::function would throw, so a missing clock reads as 0.
    return clock ? clock() : 0.0;
}

void Audio::setAssetFolder(const fs::path& folder) {
    assetFolderOverride() = folder;
}

const fs::path& Audio::assetFolder() {
    // Worked out once, at the first call; later changes to the environment have no effect, while
    // setAssetFolder works at any time.
    static const fs::path fallback = defaultAssetFolder();
    const auto& chosen = assetFolderOverride();
    return chosen ? *chosen : fallback;
}

std::optional<fs::path> Audio::resolve(const std::string& file) {
    if (file.empty()) {
        log::warnOnce("sound:", "a sound without a name was asked for; it is not played");
        return std::nullopt;
    }
    fs::path asked = assetFolder() / file;
    if (isFile(asked)) return asked;
    fs::path wav = asked;
    wav.replace_extension(".wav");
    // The comparison spares a second look at the same path when the name already ends in .wav.
    if (wav != asked && isFile(wav)) return wav;
    log::warnOnce("sound:" + file, "the sound \"" + file + "\" is missing in " + assetFolder().string() +
                                       (wav != asked ? " (also as " + wav.filename().string() + ")" : "") +
                                       "; it is not played");
    return std::nullopt;
}

std::optional<double> Audio::durationOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::string_view(reinterpret_cast<char*>(header), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
        return std::nullopt;
    // Stays 0 until the format chunk has been read, which is how a data chunk that comes too early
    // is noticed.
    uint32_t byteRate = 0;
    // Walk the chunks: "fmt " gives the bytes per second, "data" the number of bytes.
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) return std::nullopt;
        std::string_view id(reinterpret_cast<char*>(chunk), 4);
        uint32_t size = le32(chunk + 4);
        if (id == "fmt ") {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return std::nullopt;
            byteRate = le32(fmt + 8);
            // Skips what is left of the chunk plus the pad byte that follows an odd size: 16 skips
            // 0 bytes, 18 skips 2, and 17 skips 1 + 1. The size check above keeps the subtraction
            // from wrapping around.
            in.seekg(std::streamoff(size - sizeof fmt + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            if (byteRate == 0) return std::nullopt;
            // A file cut short (an interrupted copy) plays only the bytes it still has.
            std::streamoff here = in.tellg();
            in.seekg(0, std::ios::end);
            std::streamoff end = in.tellg();
            if (here < 0 || end < here) return std::nullopt;
            // If the header promises 176400 bytes but 88200 remain, at 88200 bytes per second the
            // length is 1 s, not 2.
            return double(std::min<std::streamoff>(size, end - here)) / double(byteRate);
        } else {
            in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
        }
        if (!in) return std::nullopt;
    }
    return std::nullopt;
}

float Audio::clampVolume(float volume) {
    // Negated on purpose: every ordered comparison with NaN is false, so a plain "volume <= 0"
    // would let it through.
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return volume > 1.0f ? 1.0f : volume;
}

// ---------------------------------------------------------------------------------------------------

RecordingAudio::RecordingAudio(Clock clock) : clock_(std::move(clock)) {}

double RecordingAudio::time() const {
    return clock_ ? clock_() : Audio::now();
}

void RecordingAudio::settle(double now) const {
    for (EffectRecord& e : effects_) {
        // The end is put where the sound ran out, not at the time of asking: started at 2 with
        // length 1.5 and looked at from 10, it stopped at 3.5. Loops and unknown lengths are left
        // running.
        if (!e.stopped && !e.loop && e.length && now >= e.started + *e.length)
            e.stopped = e.started + *e.length;
    }
}

void RecordingAudio::record(double now, const char* call, nlohmann::json args) {
    calls_.push_back(Call{now, call, std::move(args)});
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    double now = time();
    record(now, "playBackgroundMusic", nlohmann::json::array({file, loop}));
    // Called just for its warning; the music counts as playing even when the file is missing.
    resolve(file);
    music_ = file;
    musicLoop_ = loop;
}

void RecordingAudio::stopBackgroundMusic() {
    record(time(), "stopBackgroundMusic", nlohmann::json::array());
    music_.reset();
}

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    // The log keeps the volume as asked for and the member the clamped one: 1.5 is logged, 1 is
    // kept.
    record(time(), "setBackgroundMusicVolume", nlohmann::json::array({volume}));
    musicVolume_ = clampVolume(volume);
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    double now = time();
    settle(now);
    record(now, "playEffect", nlohmann::json::array({file, loop, pitch, pan, gain}));
    EffectRecord e;
    // A missing sound gets an id and a record too, so ids stay in step with positions in the list.
    e.id = nextId_++;
    e.file = file;
    e.loop = loop;
    e.pitch = pitch;
    e.pan = pan;
    e.gain = gain;
    e.started = now;
    e.resolved = resolve(file);
    if (e.resolved) {
        auto it = lengths_.find(*e.resolved);
        // Each file is measured once. An unknown length is stored as well, so an MP3 is not opened
        // again at every play.
        if (it == lengths_.end()) it = lengths_.emplace(*e.resolved, durationOf(*e.resolved)).first;
        e.length = it->second;
    }
    effects_.push_back(std::move(e));
    // Read from the stored record, as e has been moved from.
    return effects_.back().id;
}

void RecordingAudio::stopEffect(unsigned id) {
    double now = time();
    // Settling first lets an effect that ran out earlier keep its own end: length 1 from time 0,
    // stopped at 5, stays at 1.
    settle(now);
    record(now, "stopEffect", nlohmann::json::array({id}));
    // Ids are given in order, so the record of id n is at n - 1.
    if (id == 0 || id > effects_.size()) return;
    EffectRecord& e = effects_[id - 1];
    if (!e.stopped) e.stopped = now;
}

void RecordingAudio::stopAllEffects() {
    double now = time();
    settle(now);
    record(now, "stopAllEffects", nlohmann::json::array());
    for (EffectRecord& e : effects_) {
        if (!e.stopped) e.stopped = now;
    }
}

void RecordingAudio::setEffectsVolume(float volume) {
    record(time(), "setEffectsVolume", nlohmann::json::array({volume}));
    effectsVolume_ = clampVolume(volume);
}

const std::vector<RecordingAudio::EffectRecord>& RecordingAudio::effects() const {
    // Settled on reading, so the list is true for the current time. The reference stays valid, but
    // pointers to its records may dangle after the next playEffect, which can move them.
    settle(time());
    return effects_;
}

const RecordingAudio::EffectRecord* RecordingAudio::effect(unsigned id) const {
    const auto& all = effects();
    return id == 0 || id > all.size() ? nullptr : &all[id - 1];
}

bool RecordingAudio::playing(unsigned id) const {
    const EffectRecord* e = effect(id);
    return e && !e->stopped;
}

nlohmann::json RecordingAudio::toJson() const {
    nlohmann::json effects = nlohmann::json::array();
    // The explicit this is needed because the local array hides the method of the same name.
    for (const EffectRecord& e : this->effects()) {
        effects.push_back({{"id", e.id},
                           {"file", e.file},
                           {"loop", e.loop},
                           {"started", e.started},
                           {"stopped", optionalTime(e.stopped)}});
    }
    return {{"music", music_ ? nlohmann::json(*music_) : nlohmann::json()},
            {"musicVolume", musicVolume_},
            {"effectsVolume", effectsVolume_},
            {"effects", std::move(effects)}};
}

}  // namespace eng
