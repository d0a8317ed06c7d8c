/*
 * Gives each audio test a fresh asset folder and a list of the warnings logged, and undoes both
 * afterwards. Tests write files under a relative name and then play or resolve them by that name.
 * The folder, the log sink and the installed engine are global to the process, so a derived
 * fixture that overrides SetUp must call this one first.
 */
#pragma once
// A temporary asset folder with sound files, and the warnings logged while a test runs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace wgtest {

class AudioFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the string holds the real path afterwards.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "wg-audio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        assets_ = pattern;
        eng::Audio::setAssetFolder(assets_);
        // Forgets which once-only warnings were already given, so that a test's count doesn't
        // depend on earlier tests.
        eng::log::resetOnce();
        eng::log::setSink([this](eng::log::Level level, const std::string& text) {
            if (level == eng::log::Level::Warning) warnings_.push_back(text);
        });
    }
    void TearDown() override {
        // The sink captures this and must be gone before the fixture is.
        eng::log::setSink({});
        eng::Audio::install(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(assets_, ec);
    }

    // A silent 8-bit mono WAV of the given length.
    std::filesystem::path writeWav(const std::string& name, double seconds, uint32_t rate = 8000) {
        std::filesystem::path path = assets_ / name;
        std::filesystem::create_directories(path.parent_path());
        // One byte per sample: 0.25 s at 8000 gives 2000 bytes.
        uint32_t bytes = static_cast<uint32_t>(seconds * rate);
        std::string out = "RIFF";
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        auto put16 = [&](uint16_t v) {
            out.push_back(static_cast<char>(v & 0xff));
            out.push_back(static_cast<char>(v >> 8));
        };
        // The RIFF size leaves out its own first 8 bytes: 44 of header less 8 is 36.
        put32(36 + bytes);
        out += "WAVEfmt ";
        put32(16);
        put16(1);     // PCM
        put16(1);     // mono
        put32(rate);  // samples per second
        put32(rate);  // bytes per second
        put16(1);     // block align
        put16(8);     // bits per sample
        out += "data";
        put32(bytes);
        // Unsigned 8-bit samples rest at 0x80, not 0.
        out.append(bytes, static_cast<char>(0x80));
        std::ofstream(path, std::ios::binary) << out;
        return path;
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = assets_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path assets_;
    std::vector<std::string> warnings_;
};

}  // namespace wgtest
