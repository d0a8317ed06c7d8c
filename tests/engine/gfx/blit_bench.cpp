// The compositor's paths per pixel on a tall phone's screen (2.25 pixels a point): a picture laid at
// the screen's scale from its copy and resampled as it is laid, scaled by the game (upright), turned
// by it, and the full-frame fade at every screen of the real-play benchmark's table.
// Goals: a turned picture at most twice the upright one's cost per pixel (Drink_View's grinder turns
// as it pours); the fade costing per pixel at every screen what it costs at the design size.
// Run: build/tests/blit_bench (counters: ns_per_pixel; the turned one also turned_x_upright).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>

#include "engine/gfx/blit.h"
#include "engine/gfx/scaled_pictures.h"

namespace {

constexpr float kScale = 2.25f;
constexpr int kScreenWidth = 1440, kScreenHeight = 3200;
constexpr int kPictureWidth = 300, kPictureHeight = 400;

// The grinder's jar, or where the game's pictures are not built a jar of the same kind: opaque in
// the middle, soft towards its rim, transparent around it.
cairo_surface_t* jar() {
    static cairo_surface_t* s = [] {
        cairo_surface_t* game =
            cairo_image_surface_create_from_png(WG_BINARY_DIR "/assets/FV_Grinder_Front.png");
        if (cairo_surface_status(game) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_format(game) == CAIRO_FORMAT_ARGB32)
            return game;
        cairo_surface_destroy(game);
        cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
        auto* data = cairo_image_surface_get_data(p);
        const int stride = cairo_image_surface_get_stride(p);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const double dx = (x - kPictureWidth / 2.0) / (kPictureWidth / 2.0),
                             dy = (y - kPictureHeight / 2.0) / (kPictureHeight / 2.0);
                const double d = std::sqrt(dx * dx + dy * dy);
                const auto a = static_cast<std::uint32_t>(d < 0.8 ? 255 : d < 1 ? 255 * (1 - d) / 0.2 : 0);
                const std::uint32_t c = a * 3 / 4;
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                    a << 24 | c << 16 | (a / 2) << 8 | a / 3;
            }
        cairo_surface_mark_dirty(p);
        return p;
    }();
    return s;
}

struct Screen {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kScreenWidth, kScreenHeight);
    eng::blit::Canvas canvas{cairo_image_surface_get_data(surface),
                             cairo_image_surface_get_stride(surface),
                             kScreenWidth,
                             kScreenHeight,
                             {0, 0, kScreenWidth, kScreenHeight}};
    ~Screen() { cairo_surface_destroy(surface); }
};

// The picture at `scale` times the screen's (`screen` pixels a point), turned by `degrees`, centred
// on the screen.
int jarWidth() {
    return cairo_image_surface_get_width(jar());
}
int jarHeight() {
    return cairo_image_surface_get_height(jar());
}

eng::Affine placed(float screen, float scale, float degrees) {
    const float s = screen * scale, r = degrees * static_cast<float>(M_PI) / 180;
    const float c = std::cos(r) * s, n = std::sin(r) * s;
    const float cx = kScreenWidth / 2.0f, cy = kScreenHeight / 2.0f, hw = jarWidth() / 2.0f,
                hh = jarHeight() / 2.0f;
    return {c, n, -n, c, cx - (c * hw - n * hh), cy - (n * hw + c * hh)};
}

double coveredPixels(float screen, float scale) {
    return static_cast<double>(jarWidth()) * jarHeight() * screen * screen * scale * scale;
}

void perPixel(benchmark::State& state, double pixels) {
    state.counters["ns_per_pixel"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AtTheScreensScaleFromItsCopy(benchmark::State& state) {
    Screen screen;
    const eng::blit::Resampled grid = eng::blit::resampledAt(kScale, 0, 0, jarWidth(), jarHeight());
    std::shared_ptr<const eng::ScaledCopy> copy = eng::ScaledCopy::make(jar(), grid);
    for (auto _ : state)
        eng::blit::resampledPicture(screen.canvas, jar(), grid, copy->pixels(), copy->held(), 400, 1200, 1,
                                    eng::blit::Op::Over);
    perPixel(state, coveredPixels(kScale, 1));
}

void BM_AtTheScreensScaleResampled(benchmark::State& state) {
    Screen screen;
    const eng::blit::Resampled grid = eng::blit::resampledAt(kScale, 0, 0, jarWidth(), jarHeight());
    for (auto _ : state)
        eng::blit::resampledPicture(screen.canvas, jar(), grid, nullptr, {}, 400, 1200, 1,
                                    eng::blit::Op::Over);
    perPixel(state, coveredPixels(kScale, 1));
}

void BM_ScaledByTheGame(benchmark::State& state) {
    Screen screen;
    for (auto _ : state)
        eng::blit::picture(screen.canvas, jar(), placed(kScale, 0.93f, 0), 1, eng::blit::Op::Over);
    perPixel(state, coveredPixels(kScale, 0.93f));
}

// A picture turned by the game, against the same picture upright at the same scale measured beside
// it: at a phone's scale (upright: scaled, as the grinder's jar is drawn there) and at the design
// size (upright: moved by a fraction of a pixel, as the grinder shakes).
void turnedAgainstUpright(benchmark::State& state, float screen, float scale) {
    Screen target;
    const eng::Affine turned = placed(screen, scale, 37), straight = placed(screen, scale, 0);
    eng::Affine nudged = straight;
    nudged.tx += 0.37f;
    nudged.ty += 0.61f;
    for (auto _ : state) eng::blit::picture(target.canvas, jar(), turned, 1, eng::blit::Op::Over);
    perPixel(state, coveredPixels(screen, scale));
    auto time = [&](const eng::Affine& m) {
        const int n = 40;
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        for (int i = 0; i < n; ++i) eng::blit::picture(target.canvas, jar(), m, 1, eng::blit::Op::Over);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return ((b.tv_sec - a.tv_sec) * 1e9 + static_cast<double>(b.tv_nsec - a.tv_nsec)) / n;
    };
    const double u = time(nudged), t = time(turned);
    state.counters["turned_x_upright"] = t / u;
}

void BM_TurnedByTheGame(benchmark::State& state) {
    turnedAgainstUpright(state, kScale, 0.93f);
}

void BM_TurnedAtTheDesignSize(benchmark::State& state) {
    turnedAgainstUpright(state, 1, 1);
}

void BM_Fade(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    float amount = 0.1f;
    for (auto _ : state) {
        // In place, as the renderer lays it over the scene's frame.
        eng::blit::fade(frame, frame, {0, 0, 0}, amount);
        amount = amount > 0.9f ? 0.1f : amount + 0.03f;
    }
    cairo_surface_destroy(frame);
    perPixel(state, static_cast<double>(w) * h);
}

BENCHMARK(BM_AtTheScreensScaleFromItsCopy);
BENCHMARK(BM_AtTheScreensScaleResampled);
BENCHMARK(BM_ScaledByTheGame);
BENCHMARK(BM_TurnedByTheGame);
BENCHMARK(BM_TurnedAtTheDesignSize);
BENCHMARK(BM_Fade)->Args({640, 1136})->Args({768, 1024})->Args({1080, 2400})->Args({1440, 3200});

}  // namespace
