#include "engine/platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/audio/mixer_audio.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/host.h"
#include "engine/platform/recorder.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

void sayNoDisplay(const char* why) {
    std::fprintf(stderr,
                 "whirligo: no display to open a window on (%s); run it without one: whirligo --headless "
                 "--script FILE\n",
                 why);
}

bool isBackKey(SDL_Keycode k) {
    return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
}

}  // namespace

WindowResult runWindow(const RunOptions& options, ApplicationFactory factory,
                       std::function<bool()> beforeClose, Recorder* recorder) {
    if (recorder && !recorder->isOpen()) recorder = nullptr;
    WindowResult result;
    if (!hasDisplay()) {
        sayNoDisplay("DISPLAY is not set");
        result.noDisplay = true;
        result.ok = false;
        return result;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        sayNoDisplay(SDL_GetError());
        result.noDisplay = true;
        result.ok = false;
        return result;
    }
    const int devW = static_cast<int>(options.windowSize.width),
              devH = static_cast<int>(options.windowSize.height);
    // Scale the emulated device down (never up) to fit the display's usable area.
    double scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        scale = std::min({1.0, 0.95 * usable.w / devW, 0.95 * usable.h / devH});
    int winW = std::max(1, static_cast<int>(devW * scale)),
        winH = std::max(1, static_cast<int>(devH * scale));

    SDL_Window* window = SDL_CreateWindow("Whirligo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW,
                                          winH, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, devW, devH)
                                    : nullptr;
    if (!texture) {
        sayNoDisplay(SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        result.noDisplay = true;
        result.ok = false;
        return result;
    }
    // Mouse positions then arrive in device pixels, whatever the window's scale.
    SDL_RenderSetLogicalSize(renderer, devW, devH);

    std::unique_ptr<Audio> audio = MixerAudio::create();  // warns once when there is no device
    std::string error;
    std::unique_ptr<Application> app;
    if (!prepareRun(options, std::move(audio), std::make_unique<DesktopHost>(), &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        result.ok = false;
    } else {
        // Frames go at the pace of the clock: a scene change waits for its pictures, not the frame.
        // A recorded play steps as the headless replay will, or the replay would end elsewhere.
        Stage::shared().setRealTime(!recorder);
        // The saved state as the application will find it.
        if (recorder) recorder->begin(options);
        if (!startApplication(factory, app, nullptr)) {
            std::fprintf(stderr, "whirligo: the application did not start\n");
            result.ok = false;
        }
    }

    Stage& stage = Stage::shared();
    Dispatcher& input = stage.dispatcher();
    // Cairo's ARGB32 is SDL's ARGB8888 in native byte order: the frame goes to the texture as it is,
    // only where it changed.
    std::vector<blit::Clip> changed;
    bool fingerDown = false, background = false, quit = !result.ok, markAsked = false;
    auto worldAt = [&](int x, int y) {
        return stage.pixelToWorld({static_cast<float>(x), static_cast<float>(y)});
    };
    auto touch = [&](TouchPhase phase, Vec2 world) {
        input.dispatchTouches(phase, {{0, world}});
        if (!recorder) return;
        if (phase == TouchPhase::Began) recorder->down(world);
        if (phase == TouchPhase::Moved) recorder->move(world);
        if (phase == TouchPhase::Ended) recorder->up(world);
    };
    // After a step, so that the input of the same poll has reached the game as it will headless.
    auto mark = [&] {
        char name[64];
        std::snprintf(name, sizeof name, "frame-%06llu", static_cast<unsigned long long>(result.frames));
        const fs::path folder(options.dataDir);
        const std::string dumpFile = std::string(name) + ".json", shotFile = std::string(name) + ".png";
        std::string err;
        bool dumped = writeJsonFile((folder / dumpFile).string(), dumpState(), &err);
        if (!dumped) log::warn("F12: %s", err.c_str());
        bool shot = Renderer::shared().saveFrame((folder / shotFile).string());
        if (!shot) log::warn("F12: cannot save the screenshot %s", (folder / shotFile).c_str());
        if (dumped || shot)
            std::printf("whirligo: frame %llu: %s%s%s in %s\n",
                        static_cast<unsigned long long>(result.frames), dumped ? dumpFile.c_str() : "",
                        dumped && shot ? " and " : "", shot ? shotFile.c_str() : "", options.dataDir.c_str());
        std::fflush(stdout);
        if (recorder) recorder->mark(dumpFile, shotFile);
    };

    using clock = std::chrono::steady_clock;
    const auto started = clock::now();
    auto nextFrame = started;
    const auto interval =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(Stage::kFrameInterval));
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !fingerDown) {
                        fingerDown = true;
                        touch(TouchPhase::Began, worldAt(e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (fingerDown) touch(TouchPhase::Moved, worldAt(e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && fingerDown) {
                        fingerDown = false;
                        touch(TouchPhase::Ended, worldAt(e.button.x, e.button.y));
                    }
                    break;
                case SDL_KEYDOWN:
                    if (isBackKey(e.key.keysym.sym) && !e.key.repeat) input.dispatchKey(kKeyBack, true);
                    if (e.key.keysym.sym == SDLK_F12 && !e.key.repeat) markAsked = true;
                    break;
                case SDL_KEYUP:
                    if (isBackKey(e.key.keysym.sym)) {
                        input.dispatchKey(kKeyBack, false);
                        // The game answers the key's release; the replay presses and releases at once.
                        if (recorder) recorder->back();
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background) {
                        background = true;
                        if (fingerDown) {
                            fingerDown = false;
                            input.dispatchTouches(TouchPhase::Cancelled, {{0, {}}});
                        }
                        app->applicationDidEnterBackground();
                        if (recorder) recorder->background();
                    } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && background) {
                        background = false;
                        app->applicationWillEnterForeground();
                        if (recorder) recorder->foreground();
                    }
                    break;
                default:
                    break;
            }
        }
        if (quit) break;

        // Real time: one stage frame per 1/60 s; after a stall, catch up a little, then let go.
        auto now = clock::now();
        int due = 0;
        while (nextFrame <= now && due < 4) {
            stepStage();
            ++result.frames;
            if (recorder) recorder->stepped();
            nextFrame += interval;
            ++due;
            if (markAsked) {
                markAsked = false;
                mark();
            }
        }
        if (nextFrame <= now) nextFrame = now + interval;
        if (stage.quitRequested()) break;

        if (due > 0) {
            cairo_surface_t* frame = Renderer::shared().updateFrame(devW, devH, &changed);
            const unsigned char* data = cairo_image_surface_get_data(frame);
            int stride = cairo_image_surface_get_stride(frame);
            for (const blit::Clip& c : changed) {
                SDL_Rect r{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
                SDL_UpdateTexture(texture, &r, data + static_cast<std::ptrdiff_t>(c.y0) * stride + c.x0 * 4,
                                  stride);
            }
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        std::this_thread::sleep_until(std::min(nextFrame, clock::now() + interval));
    }
    result.wallSeconds = std::chrono::duration<double>(clock::now() - started).count();

    if (recorder) recorder->finish();
    if (beforeClose && !beforeClose()) result.ok = false;
    endRun(std::move(app));
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return result;
}

}  // namespace eng
