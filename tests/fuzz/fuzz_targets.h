#pragma once
// The readers of outside input, each as one fuzz target: libFuzzer drives them in the fuzz build
// (scripts/fuzz.sh), and the normal tests replay the seed corpus and every input that ever failed.
// A target must never crash, hang or leak, whatever the bytes; what it answers does not matter.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/fx/particle_emitter.h"
#include "engine/fx/plist.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/png_file.h"
#include "engine/platform/script.h"
#include "engine/store/store.h"
#include "host/ad_answer.h"

namespace wgfuzz {

namespace fs = std::filesystem;

inline std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own for the readers that take files, removed when the process ends.
struct Scratch {
    fs::path dir;
    Scratch() {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "wg-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) pattern = (base / ("wg-fuzz-" + std::to_string(getpid()))).string();
        dir = pattern;
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

inline const fs::path& scratch() {
    static const Scratch s;
    return s.dir;
}

inline void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The PNG reader: the header read from the head of a file (believed only as far as the file's
// length backs it), the packing, the pixels and the trimming of what it decodes.
inline int png(const uint8_t* data, size_t size) {
    std::string why;
    int w = 0, h = 0;
    const std::string_view bytes = bytesOf(data, size);
    if (eng::readPngSize(bytes.substr(0, 69), size, &w, &h, &why) && (w <= 0 || h <= 0)) abort();
    eng::pack::readInfo(data, size);
    if (cairo_surface_t* s = eng::decodePng(bytes, &why)) eng::Picture::fromSurface(s, "fuzz.png");
    return 0;
}

// The particle description reader: the property list, then the description read from it.
inline int plist(const uint8_t* data, size_t size) {
    std::string why;
    if (auto root = eng::parsePlist(std::string(bytesOf(data, size)), &why)) {
        eng::ParticleDescription d;
        eng::ParticleDescription::fromPlist(*root, d, &why);
    }
    return 0;
}

// The runner's script parser (checking only: running would need a game).
inline int script(const uint8_t* data, size_t size) {
    std::string message;
    eng::checkScript(bytesOf(data, size), &message);
    return 0;
}

// The WAV header reader that finds a sound's length.
inline int wav(const uint8_t* data, size_t size) {
    fs::path file = scratch() / "fuzz.wav";
    writeFile(file, bytesOf(data, size));
    eng::Audio::durationOf(file);
    return 0;
}

// The store's file: opened (checked, read, perhaps set aside), written to and closed.
inline int store(const uint8_t* data, size_t size) {
    fs::path dir = scratch() / "store";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    writeFile(dir / eng::Store::kDefaultFileName, bytesOf(data, size));
    {
        auto s = eng::Store::open(dir);
        for (const auto& [key, value] : s->entries()) s->stringFor(key);
        s->setInt("Which_Phase_Done_2", 1);
        s->flush();
    }
    fs::remove_all(dir, ec);
    return 0;
}

// The advertising configuration answer, as the server's body arrives.
inline int ads(const uint8_t* data, size_t size) {
    const std::string_view body = bytesOf(data, size);
    if (auto config = readAdAnswer(body)) {
        for (const auto* sequence :
             {&config->bannerAdSequence, &config->intertialAdSequence, &config->rewardAdSequence})
            if (*sequence && (*sequence)->size() > kMaxAdSequence) abort();
    }
    leadingInt(body);
    return 0;
}

struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};
inline constexpr Target kTargets[] = {
    {"png", png}, {"plist", plist}, {"script", script}, {"wav", wav}, {"store", store}, {"ads", ads},
};

// Warnings are the readers' normal answer to bad bytes: they are not printed a million times.
inline void quiet() {
    eng::log::setSink([](eng::log::Level, const std::string&) {});
}

}  // namespace wgfuzz
