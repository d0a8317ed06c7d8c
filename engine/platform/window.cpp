#include "engine/platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/audio/mixer_audio.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/host.h"
#include "engine/platform/recorder.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr Clock::duration kFrameInterval =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Stage::kFrameInterval));
// After a stall the window catches up this many frames at most, then lets the rest go.
constexpr int kMostFramesAtOnce = 4;

// A variable that is set but empty counts as unset. Either X11 or Wayland is enough.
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

// The emulated device scaled down (never up) to fit the display's usable area.
SDL_Point fittedSize(int width, int height) {
    double scale = 1.0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        scale = std::min({1.0, 0.95 * usable.w / width, 0.95 * usable.h / height});
    return {std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

// The window on the desktop, showing the emulated device's frame. The frame goes straight into the
// window's own pixels, only where it changed, and only those parts are sent to the screen: a
// frame's cost follows what moved in it.
class DesktopWindow {
  public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // False, having said why, when there is no display to open it on.
    bool open(Size device);
    // Puts what changed of the frame on the screen; nothing at all when nothing changed.
    void show(cairo_surface_t* frame, const std::vector<blit::Clip>& changed);
    // Puts the frame shown last on the screen again (the window was uncovered or resized).
    void showAgain();
    uint64_t presented() const { return presented_; }
    // A point of the window in the device's pixels, whatever the window's scale.
    SDL_Point toDevice(int x, int y) const;

  private:
    // The window's pixels, once more after the window changed size; null when there are none.
    SDL_Surface* screen();

    bool initialised_ = false;
    uint64_t presented_ = 0;
    int width_ = 0, height_ = 0;  // the device's
    SDL_Window* window_ = nullptr;
    cairo_surface_t* last_ = nullptr;  // the frame shown last, referenced
};

DesktopWindow::~DesktopWindow() {
    if (last_) cairo_surface_destroy(last_);
    if (window_) SDL_DestroyWindow(window_);
    if (initialised_) SDL_Quit();
}

bool DesktopWindow::open(Size device) {
    if (!hasDisplay()) {
        sayNoDisplay("DISPLAY is not set");
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        sayNoDisplay(SDL_GetError());
        return false;
    }
    initialised_ = true;
    // The window's own pixels where the system has them (MIT-SHM on X11): a frame sends only what
    // changed, where a texture would be drawn and presented whole.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    width_ = static_cast<int>(device.width);
    height_ = static_cast<int>(device.height);
    const SDL_Point size = fittedSize(width_, height_);
    window_ = SDL_CreateWindow("Whirligo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                               SDL_WINDOW_SHOWN);
    if (!window_ || !screen()) {
        sayNoDisplay(SDL_GetError());
        return false;
    }
    return true;
}

SDL_Surface* DesktopWindow::screen() {
    return SDL_GetWindowSurface(window_);
}

SDL_Point DesktopWindow::toDevice(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return {x, y};
    return {static_cast<int>(static_cast<long long>(x) * width_ / w),
            static_cast<int>(static_cast<long long>(y) * height_ / h)};
}

void DesktopWindow::show(cairo_surface_t* frame, const std::vector<blit::Clip>& changed) {
    // A still screen costs nothing: the window already holds this frame.
    if (changed.empty()) return;
    SDL_Surface* to = screen();
    if (!to) return;
    // Cairo's ARGB32 is SDL's ARGB8888 in native byte order: the frame is read where it lies.
    SDL_Surface* from =
        SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(frame), width_, height_, 32,
                                           cairo_image_surface_get_stride(frame), SDL_PIXELFORMAT_ARGB8888);
    if (!from) return;
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    if (to->w == width_ && to->h == height_) {
        std::vector<SDL_Rect> rects;
        rects.reserve(changed.size());
        for (const blit::Clip& c : changed) {
            SDL_Rect r{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
            SDL_BlitSurface(from, &r, to, &r);
            rects.push_back(r);
        }
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    } else {
        // Scaled down to fit the display: parts scaled apart would not meet exactly, so all of it.
        SDL_BlitScaled(from, nullptr, to, nullptr);
        SDL_UpdateWindowSurface(window_);
    }
    SDL_FreeSurface(from);
    if (last_ != frame) {
        if (last_) cairo_surface_destroy(last_);
        last_ = cairo_surface_reference(frame);
    }
    ++presented_;
}

void DesktopWindow::showAgain() {
    if (last_) show(last_, {blit::Clip{0, 0, width_, height_}});
}

// One run of the game in the window: the player's input handed to the game (and the recorder),
// frames at the pace of the clock, the marks F12 asks for.
class WindowRun {
  public:
    WindowRun(const RunOptions& options, Recorder* recorder) : options_(options), recorder_(recorder) {}

    // False, having said why, when the run cannot be prepared or the application does not start.
    bool start(const ApplicationFactory& factory);
    // Until the window is closed or the game asks to quit.
    void play(DesktopWindow& window);
    // Ends the recording and the run; `beforeClose` runs while the last scene still stands, and
    // its answer is returned.
    bool finish(const std::function<bool()>& beforeClose);

    uint64_t frames() const { return frames_; }
    uint64_t presented() const { return presented_; }
    double wallSeconds() const { return wall_; }

  private:
    // Draws what changed; a picture still on its way is left out until it is in, never waited for.
    void draw(DesktopWindow& window);
    // Handles the events waiting; false once the window is closed.
    bool pollEvents();
    void handle(const SDL_Event& e);
    void touch(TouchPhase phase, int x, int y);
    void keyDown(const SDL_KeyboardEvent& key);
    void keyUp(const SDL_KeyboardEvent& key);
    void windowChanged(Uint8 event);
    void goToBackground();
    void comeToForeground();
    // Steps the frames due by now, one per 1/60 s; how many.
    int stepDueFrames();
    void mark();

    const RunOptions& options_;
    Recorder* recorder_;
    std::unique_ptr<Application> app_;
    DesktopWindow* window_ = nullptr;  // while playing
    std::vector<blit::Clip> changed_;
    bool fingerDown_ = false, background_ = false, quit_ = false, markAsked_ = false;
    bool drawOwed_ = false;   // frames were stepped since the last drawing
    bool showAgain_ = false;  // the window lost what it showed
    uint64_t frames_ = 0, presented_ = 0;
    double wall_ = 0;
    Clock::time_point nextFrame_;
};

bool WindowRun::start(const ApplicationFactory& factory) {
    std::unique_ptr<Audio> audio = MixerAudio::create();  // warns once when there is no device
    std::string error;
    if (!prepareRun(options_, std::move(audio), std::make_unique<DesktopHost>(), &error)) {
        std::fprintf(stderr, "whirligo: %s\n", error.c_str());
        return false;
    }
    // Frames go at the pace of the clock: a scene change waits for its pictures, not the frame.
    // A recorded play steps as the headless replay will, or the replay would end elsewhere.
    Stage::shared().setRealTime(!recorder_);
    // The saved state as the application will find it.
    if (recorder_) recorder_->begin(options_);
    if (startApplication(factory, app_, nullptr)) return true;
    std::fprintf(stderr, "whirligo: the application did not start\n");
    return false;
}

void WindowRun::play(DesktopWindow& window) {
    window_ = &window;
    const auto started = Clock::now();
    nextFrame_ = started;
    while (pollEvents()) {
        if (stepDueFrames() > 0) drawOwed_ = true;
        if (Stage::shared().quitRequested()) break;
        if (drawOwed_) draw(window);
        if (showAgain_) window.showAgain();
        showAgain_ = false;
        std::this_thread::sleep_until(std::min(nextFrame_, Clock::now() + kFrameInterval));
    }
    wall_ = std::chrono::duration<double>(Clock::now() - started).count();
    presented_ = window.presented();
    window_ = nullptr;
}

void WindowRun::draw(DesktopWindow& window) {
    drawOwed_ = false;
    window.show(Renderer::shared().updateFrame(static_cast<int>(options_.windowSize.width),
                                               static_cast<int>(options_.windowSize.height), &changed_),
                changed_);
}

bool WindowRun::finish(const std::function<bool()>& beforeClose) {
    if (recorder_) recorder_->finish();
    const bool ok = !beforeClose || beforeClose();
    endRun(std::move(app_));
    return ok;
}

bool WindowRun::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    return !quit_;
}

void WindowRun::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                fingerDown_ = true;
                touch(TouchPhase::Began, e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (fingerDown_) touch(TouchPhase::Moved, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && fingerDown_) {
                fingerDown_ = false;
                touch(TouchPhase::Ended, e.button.x, e.button.y);
            }
            break;
        case SDL_KEYDOWN:
            keyDown(e.key);
            break;
        case SDL_KEYUP:
            keyUp(e.key);
            break;
        case SDL_WINDOWEVENT:
            windowChanged(e.window.event);
            break;
        default:
            break;
    }
}

void WindowRun::touch(TouchPhase phase, int x, int y) {
    const SDL_Point at = window_ ? window_->toDevice(x, y) : SDL_Point{x, y};
    const Vec2 world = Stage::shared().pixelToWorld({static_cast<float>(at.x), static_cast<float>(at.y)});
    Stage::shared().dispatcher().dispatchTouches(phase, {{0, world}});
    if (!recorder_) return;
    if (phase == TouchPhase::Began) recorder_->down(world);
    if (phase == TouchPhase::Moved) recorder_->move(world);
    if (phase == TouchPhase::Ended) recorder_->up(world);
}

void WindowRun::keyDown(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    if (isBackKey(key.keysym.sym)) Stage::shared().dispatcher().dispatchKey(kKeyBack, true);
    if (key.keysym.sym == SDLK_F12) markAsked_ = true;
}

void WindowRun::keyUp(const SDL_KeyboardEvent& key) {
    if (!isBackKey(key.keysym.sym)) return;
    Stage::shared().dispatcher().dispatchKey(kKeyBack, false);
    // The game answers the key's release; the replay presses and releases at once.
    if (recorder_) recorder_->back();
}

void WindowRun::windowChanged(Uint8 event) {
    if (event == SDL_WINDOWEVENT_EXPOSED || event == SDL_WINDOWEVENT_SIZE_CHANGED) showAgain_ = true;
    if (event == SDL_WINDOWEVENT_MINIMIZED && !background_) {
        goToBackground();
    } else if (event == SDL_WINDOWEVENT_RESTORED && background_) {
        comeToForeground();
    }
}

void WindowRun::goToBackground() {
    background_ = true;
    if (fingerDown_) {
        fingerDown_ = false;
        Stage::shared().dispatcher().dispatchTouches(TouchPhase::Cancelled, {{0, {}}});
    }
    app_->applicationDidEnterBackground();
    if (recorder_) recorder_->background();
}

void WindowRun::comeToForeground() {
    background_ = false;
    app_->applicationWillEnterForeground();
    if (recorder_) recorder_->foreground();
}

int WindowRun::stepDueFrames() {
    const auto now = Clock::now();
    int due = 0;
    while (nextFrame_ <= now && due < kMostFramesAtOnce) {
        stepStage();
        ++frames_;
        if (recorder_) recorder_->stepped();
        nextFrame_ += kFrameInterval;
        ++due;
        // After a step, so that the input of the same poll has reached the game as it will headless.
        if (markAsked_) {
            markAsked_ = false;
            mark();
        }
    }
    if (nextFrame_ <= now) nextFrame_ = now + kFrameInterval;
    return due;
}

void WindowRun::mark() {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06llu", static_cast<unsigned long long>(frames_));
    const std::string dumpFile = std::string(name) + ".json", shotFile = std::string(name) + ".png";
    std::string err;
    // Below the data folder and never through a link placed there under a mark's name.
    bool dumped = writeJsonFileBeneath(options_.dataDir, dumpFile, dumpState(), &err);
    if (!dumped) log::warn("F12: %s in %s", err.c_str(), options_.dataDir.c_str());
    bool shot = Renderer::shared().saveFrame(options_.dataDir, shotFile, &err);
    if (!shot)
        log::warn("F12: cannot save the screenshot %s in %s (%s)", shotFile.c_str(), options_.dataDir.c_str(),
                  err.c_str());
    if (dumped || shot)
        std::printf("whirligo: frame %llu: %s%s%s in %s\n", static_cast<unsigned long long>(frames_),
                    dumped ? dumpFile.c_str() : "", dumped && shot ? " and " : "",
                    shot ? shotFile.c_str() : "", options_.dataDir.c_str());
    std::fflush(stdout);
    if (recorder_) recorder_->mark(dumpFile, shotFile);
}

}  // namespace

WindowResult runWindow(const RunOptions& options, ApplicationFactory factory,
                       std::function<bool()> beforeClose, Recorder* recorder) {
    if (recorder && !recorder->isOpen()) recorder = nullptr;
    DesktopWindow window;
    if (!window.open(options.windowSize)) return {.noDisplay = true, .ok = false};
    WindowRun run(options, recorder);
    WindowResult result;
    result.ok = run.start(factory);
    if (result.ok) run.play(window);
    if (!run.finish(beforeClose)) result.ok = false;
    result.frames = run.frames();
    result.presented = run.presented();
    result.wallSeconds = run.wallSeconds();
    return result;
}

}  // namespace eng
