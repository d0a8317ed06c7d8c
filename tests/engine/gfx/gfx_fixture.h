#pragma once
// Small pixel fixtures for the drawing tests: a stage whose window is a few pixels wide, pictures
// written into a temporary folder, and pixel reading helpers.

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng::testing {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;  // straight (not premultiplied) 0..255
};

// The first pixel where two surfaces of the same size differ, or "" when they are the same.
inline std::string difference(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    for (int y = 0; y < h; ++y) {
        auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) +
                                                          y * cairo_image_surface_get_stride(a));
        auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) +
                                                          y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x)
            if (ra[x] != rb[x]) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return {};
}

inline Pixel pixelOf(cairo_surface_t* s, int x, int yFromTop) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + yFromTop * stride)[x];
    Pixel px;
    px.a = p >> 24;
    auto un = [&](int v) { return px.a ? (v * 255 + px.a / 2) / px.a : 0; };
    px.r = un((p >> 16) & 0xff);
    px.g = un((p >> 8) & 0xff);
    px.b = un(p & 0xff);
    return px;
}

class GfxTest : public ::testing::Test {
  protected:
    // A window of `window` pixels showing the same number of design points.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("wg_gfx_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Pictures::setAssetFolder(dir.string());
        Pictures::clear();
        ScaledPictures::clear();
        log::resetOnce();
        log::setSink([this](log::Level level, const std::string& m) {
            if (level == log::Level::Warning) warnings.push_back(m);
        });
        Stage& st = Stage::shared();
        st.reset();
        st.setFrameSize({kWindow, kWindow});
        st.setDesignResolution({kWindow, kWindow}, ResolutionPolicy::ExactFit);
        st.setWritablePath(dir.string());
        auto s = Scene::create();
        scene = s.get();
        st.runWithScene(std::move(s));
    }
    void TearDown() override {
        Stage::shared().reset();
        Pictures::clear();
        log::setSink({});
        if (frame) cairo_surface_destroy(frame);
        std::filesystem::remove_all(dir);
    }

    // Writes a PNG of w x h pixels; `paint(x, yFromTop)` gives each pixel (straight colour).
    std::string writePicture(const std::string& name, int w, int h,
                             const std::function<Pixel(int, int)>& paint) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel p = paint(x, y);
                auto pm = [&](int v) { return static_cast<std::uint32_t>(v * p.a / 255); };
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                    (static_cast<std::uint32_t>(p.a) << 24) | (pm(p.r) << 16) | (pm(p.g) << 8) | pm(p.b);
            }
        cairo_surface_mark_dirty(s);
        std::string path = (dir / name).string();
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
        return path;
    }

    void advance(double seconds) {
        for (long i = 0, n = std::lround(seconds * 60); i < n; ++i) Stage::shared().step();
    }
    // Renders the stage at the window size and keeps the frame.
    void render() {
        if (frame) cairo_surface_destroy(frame);
        frame = Renderer::shared().renderFrame();
    }
    // The colour at a world point (y up) of the last frame.
    Pixel at(float x, float y) const {
        return pixelOf(frame, static_cast<int>(x), static_cast<int>(kWindow - 1 - y));
    }

    static constexpr float kWindow = 40;
    std::filesystem::path dir;
    std::vector<std::string> warnings;
    Scene* scene = nullptr;
    cairo_surface_t* frame = nullptr;
};

// The same picture: full size, kept rectangle, opacity, placeholder or not, and every pixel.
inline void expectSamePicture(const Picture& a, const Picture& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_EQ(a.trimLeft(), b.trimLeft());
    EXPECT_EQ(a.trimTop(), b.trimTop());
    EXPECT_EQ(a.trimWidth(), b.trimWidth());
    EXPECT_EQ(a.trimHeight(), b.trimHeight());
    EXPECT_EQ(a.opaque(), b.opaque());
    EXPECT_EQ(a.isPlaceholder(), b.isPlaceholder());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

inline bool near(const Pixel& p, int r, int g, int b, int tol = 3) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

}  // namespace eng::testing
