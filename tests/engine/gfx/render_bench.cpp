// The heaviest frame the game draws: 13 stacked full-screen pictures that each show one small
// item, 40 small rotated sprites and 2 particle systems, at 640 x 1136. Measured with trimmed
// pictures (as the game draws) and naively (every picture painted whole) for the ratio.
// Targets: at most 2 ms per frame on one core, at least 5 times faster than the naive frame.
// Run: build/tests/render_bench (the Time column is milliseconds per frame).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite.h"

namespace {

// The benchmarks share these sizes: the window, the design resolution and each layer picture are
// all kWidth x kHeight, so every layer spans the whole frame at one picture pixel to one screen
// pixel.
constexpr int kWidth = 640, kHeight = 1136;
constexpr int kLayers = 13, kSprites = 40;

// The static is filled by a lambda that runs on the first call alone, so the pictures are painted
// and encoded once per process and later buildScene() calls reuse the same folder. The process id
// in its name keeps two runs at the same time from writing over each other.
std::filesystem::path folder() {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("wg_render_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        auto png = [&](const std::string& name, int w, int h, auto paint) {
            // A new ARGB32 surface starts fully transparent, so whatever paint leaves uncovered
            // stays transparent in the PNG. The context is destroyed before the surface is written
            // and released.
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(s);
            paint(cr);
            cairo_destroy(cr);
            cairo_surface_write_to_png(s, (d / name).c_str());
            cairo_surface_destroy(s);
        };
        for (int i = 0; i < kLayers; ++i) {
            // A full-screen picture, transparent but for one item of about 90 x 110.
            png("layer_" + std::to_string(i) + ".png", kWidth, kHeight, [i](cairo_t* cr) {
                // The remainders scatter the items yet keep each one whole inside the picture: x
                // ends at most at 60 + 479 + 90 = 629 of 640, y at 80 + 939 + 110 = 1129 of 1136.
                // Layer 4, for instance, gets 548 % 480 = 68, so x = 128, and 1004 % 940 = 64, so
                // y = 144.
                double x = 60 + (i * 137) % 480, y = 80 + (i * 251) % 940;
                cairo_set_source_rgba(cr, 0.2 + 0.05 * i, 0.5, 0.9 - 0.05 * i, 1);
                cairo_rectangle(cr, x, y, 90, 110);
                cairo_fill(cr);
            });
        }
        png("token.png", 48, 48, [](cairo_t* cr) {
            cairo_set_source_rgba(cr, 1, 0.8, 0.1, 1);
            cairo_arc(cr, 24, 24, 22, 0, 2 * M_PI);
            cairo_fill(cr);
        });
        png("spark.png", 16, 16, [](cairo_t* cr) {
            cairo_pattern_t* g = cairo_pattern_create_radial(8, 8, 0, 8, 8, 8);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
            cairo_set_source(cr, g);
            cairo_paint(cr);
            cairo_pattern_destroy(g);
        });
        // The stream is a temporary, closed at the end of this statement, so the description is
        // complete on disk before a particle system reads it.
        std::ofstream(d / "burst.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>60</integer><key>duration</key><real>-1</real>
<key>particleLifespan</key><real>1</real><key>particleLifespanVariance</key><real>0.3</real>
<key>angle</key><real>90</real><key>angleVariance</key><real>180</real>
<key>speed</key><real>120</real><key>speedVariance</key><real>40</real>
<key>gravityy</key><real>-100</real>
<key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.9</real><key>startColorBlue</key><real>0.4</real>
<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>0.2</real>
<key>startParticleSize</key><real>20</real><key>startParticleSizeVariance</key><real>8</real>
<key>finishParticleSize</key><real>8</real><key>sourcePositionVariancex</key><real>30</real>
<key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
<key>textureFileName</key><string>spark.png</string>
</dict></plist>)";
        return d;
    }();
    return dir;
}

// Builds the whole scene anew from a reset stage. The callers choose trimming before they call it,
// and the fixed seed starts the random numbers at the same point each time, so the trimmed and
// naive frames can be compared.
void buildScene() {
    eng::Stage& st = eng::Stage::shared();
    st.reset();
    st.setFrameSize({kWidth, kHeight});
    st.setDesignResolution({kWidth, kHeight}, eng::ResolutionPolicy::FixedWidth);
    eng::Pictures::setAssetFolder(folder().string());
    eng::random::seed(3);
    auto scene = eng::Scene::create();
    for (int i = 0; i < kLayers; ++i) {
        auto* layer = scene->addChild(eng::Sprite::create("layer_" + std::to_string(i) + ".png"));
        layer->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    }
    for (int i = 0; i < kSprites; ++i) {
        // BM_HeaviestFrameTurning finds these sprites by their local z of 2, so nothing else in
        // the scene may use that value.
        auto* s = scene->addChild(eng::Sprite::create("token.png"), 2);
        // Eight columns by five rows: sprite 39 sits in column 7, row 4, at (565, 950). No two
        // share an angle or a scale, so one turned drawing can't serve for all of them.
        s->setPosition(40 + (i % 8) * 75.0f, 150 + (i / 8) * 200.0f);
        s->setRotation(i * 17.0f);
        s->setScale(0.8f + 0.01f * i);
    }
    for (int i = 0; i < 2; ++i) {
        auto* ps = scene->addChild(eng::ParticleSystem::create("burst.plist"), 3);
        ps->setPosition(200 + 240 * i, 600);
        // Ninety steps make 1.5 s, longer than the longest life in the description (1 + 0.3 s), so
        // the first particles have already died and been replaced.
        for (int f = 0; f < 90; ++f) ps->update(1 / 60.0f);  // a full, steady stream
    }
    st.runWithScene(std::move(scene));
}

// Mean wall time over a fixed number of frames, for use outside the benchmark's own loop. `frames`
// must be above zero because the total is divided by it.
double msPerFrame(cairo_surface_t* surface, int frames) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) eng::Renderer::shared().renderToSurface(surface);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void run(benchmark::State& state, bool trimmed) {
    eng::Pictures::setTrimming(trimmed);
    buildScene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    // Only the work inside this loop is timed; building the scene and creating the surface stay
    // outside it.
    for (auto _ : state) {
        eng::Renderer::shared().renderToSurface(surface);
        // Makes the compiler treat the pixels as read, so it can't drop writes to them.
        benchmark::ClobberMemory();
    }
    // The timed loop is over here, so these extra frames don't count in the Time column. Both
    // figures are means per frame, which is why 50 and 20 frames can be compared: 2 ms against 12
    // ms would give a ratio of 6.
    if (trimmed) {
        // The same frame drawn naively in the same run, for the ratio.
        double fast = msPerFrame(surface, 50);
        eng::Pictures::setTrimming(false);
        buildScene();
        double naive = msPerFrame(surface, 20);
        state.counters["ms_per_frame"] = fast;
        state.counters["naive_ms_per_frame"] = naive;
        state.counters["times_faster_than_naive"] = naive / fast;
    }
    cairo_surface_destroy(surface);
    // Trimming is a setting shared by the whole process, so it is switched back on for whatever
    // runs next.
    eng::Pictures::setTrimming(true);
    eng::Stage::shared().reset();
}

void BM_HeaviestFrame(benchmark::State& state) {
    run(state, true);
}
void BM_HeaviestFrameNaive(benchmark::State& state) {
    run(state, false);
}

// The same frame while the 40 sprites turn a little every frame (nothing kept between frames).
void BM_HeaviestFrameTurning(benchmark::State& state) {
    // Set here as well, so the result doesn't depend on which benchmark ran before.
    eng::Pictures::setTrimming(true);
    buildScene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    // Borrowed pointers: the scene owns the nodes. They stay valid because the loop only turns
    // them and the stage is reset after the last use.
    std::vector<eng::Node*> sprites;
    for (auto& c : eng::Stage::shared().runningScene()->children())
        if (c->localZOrder() == 2) sprites.push_back(c.get());
    for (auto _ : state) {
        for (eng::Node* s : sprites) s->setRotation(s->rotation() + 1.5f);
        eng::Renderer::shared().renderToSurface(surface);
        benchmark::ClobberMemory();
    }
    cairo_surface_destroy(surface);
    eng::Stage::shared().reset();
}

BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaviestFrameNaive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaviestFrameTurning)->Unit(benchmark::kMillisecond);

}  // namespace
