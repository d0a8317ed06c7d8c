/*
 * Runs the game without a window, one frame at a time, on calls from scripts and tests. Touch and
 * key calls only append to a queue; the next frame() hands them to the stage's dispatcher, steps
 * the stage and, when asked, draws and checks the picture. Backgrounding and scene starts skip the
 * queue and act at once. While a recording is on, the accepted calls are also written to a script
 * writer, with the frames between them.
 */
#include "engine/platform/headless.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/host.h"
#include "engine/store/store.h"

namespace eng {

Headless::Headless(RunOptions options, ApplicationFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

Headless::~Headless() {
    close();
}

// The flag makes a second call a no-op, so the destructor may follow an explicit close.
void Headless::close() {
    if (!launched_) return;
    launched_ = false;
    endRun(std::move(app_));
}

bool Headless::launch() {
    return launchWith({});
}

// Copies the keys out first, because launchWith closes the running store before it opens the next.
// With a data folder the list stays empty and the state comes from that folder.
bool Headless::relaunch(Size window, uint64_t seed) {
    std::vector<std::pair<std::string, StoreValue>> kept;
    if (options_.dataDir.empty())
        for (const auto& [key, value] : Store::shared().entries()) kept.emplace_back(key, value);
    options_.windowSize = window;
    options_.seed = seed;
    return launchWith(kept);
}

bool Headless::launchWith(const std::vector<std::pair<std::string, StoreValue>>& keys) {
    close();
    error_.clear();
    queue_.clear();
    held_.clear();
    background_ = false;
    framesRun_ = 0;
    wall_ = 0;
    // A recording does not outlive its run; startRecording has to be called again after a
    // relaunch.
    scriptWriter_.reset();
    if (!prepareRun(options_, nullptr, nullptr, &error_)) return false;
    // Set before the application starts, so that a run whose application declines is still torn
    // down by close().
    launched_ = true;
    // The keys go back before the application starts, since the game reads its saved state then.
    for (const auto& [key, value] : keys) Store::shared().set(key, value);

    return startApplication(factory_, app_, &error_);
}

// ---- Frames ----

void Headless::deliver() {
    Dispatcher& d = Stage::shared().dispatcher();
    // Handlers may queue more (a game that simulates input); those wait for the next frame.
    std::vector<Input> now;
    now.swap(queue_);
    for (const Input& in : now) {
        switch (in.kind) {
            case Input::Down:
                d.dispatchTouches(TouchPhase::Began, {{in.id, in.world}});
                break;
            case Input::Move:
                d.dispatchTouches(TouchPhase::Moved, {{in.id, in.world}});
                break;
            case Input::Up:
                d.dispatchTouches(TouchPhase::Ended, {{in.id, in.world}});
                break;
            case Input::KeyDown:
                d.dispatchKey(in.id, true);
                break;
            case Input::KeyUp:
                d.dispatchKey(in.id, false);
                break;
        }
    }
}

void Headless::frame() {
    auto t0 = std::chrono::steady_clock::now();
    deliver();
    stepStage();
    if (options_.drawFrames) drawFrame();
    if (scriptWriter_ && !replayedFrame_) scriptWriter_->frames(1);
    double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++framesRun_;
    wall_ += dt;
    if (observer_) observer_(dt);
}

void Headless::drawFrame() {
    int w = static_cast<int>(options_.windowSize.width), h = static_cast<int>(options_.windowSize.height);
    Renderer::shared().updateFrame(w, h);
    std::string difference;
    // Only the first fault is kept; later frames skip the check. The counter goes up after
    // drawing, so the first frame, with framesRun_ at 0, is reported as frame 1.
    if (options_.checkFrames && frameFault_.empty() && !Renderer::shared().checkLastFrame(&difference))
        frameFault_ = "frame " + std::to_string(framesRun_ + 1) +
                      " was drawn unlike the same frame drawn whole: " + difference;
}

void Headless::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void Headless::wait(double seconds) {
    // 0.5 s gives 30 frames; 0.005 s is 0.3 of a frame and rounds to none.
    if (seconds > 0) frames(static_cast<int>(std::lround(seconds * 60)));
}

// ---- Recording ----

void Headless::startRecording() {
    scriptWriter_.emplace();
    // The seed decides the game's random draws; the runner's --seed gives it back.
    scriptWriter_->comment("seed " + std::to_string(options_.seed));
    for (const auto& [key, value] : Store::shared().entries()) scriptWriter_->store(key, value);
    // The game reads its saved state when it starts: start it again on what was just stored.
    if (!Store::shared().entries().empty()) scriptWriter_->relaunch();
}

std::string Headless::recording() const {
    if (!scriptWriter_) return {};
    ScriptWriter copy = *scriptWriter_;
    return copy.text();
}

// ---- Input ----

void Headless::down(Vec2 design) {
    if (scriptWriter_) scriptWriter_->down(design);
    // Takes the lowest id not held: with 0 and 1 down the next is 2. up() frees an id before its
    // Ended is delivered, but the queue keeps order, so a reuse in the same frame still comes
    // after it.
    int id = 0;
    while (std::find(held_.begin(), held_.end(), id) != held_.end()) ++id;
    held_.push_back(id);
    queue_.push_back({Input::Down, id, designPointToWorld(design)});
}

void Headless::move(Vec2 design) {
    if (held_.empty()) {
        log::warn("runner: a move without a touch down is ignored");
        return;
    }
    if (scriptWriter_) scriptWriter_->move(design);
    queue_.push_back({Input::Move, held_.back(), designPointToWorld(design)});
}

void Headless::up(Vec2 design) {
    if (held_.empty()) {
        log::warn("runner: an up without a touch down is ignored");
        return;
    }
    if (scriptWriter_) scriptWriter_->up(design);
    queue_.push_back({Input::Up, held_.back(), designPointToWorld(design)});
    held_.pop_back();
}

void Headless::tap(Vec2 design) {
    down(design);
    frame();
    up(design);
    frame();
}

void Headless::drag(Vec2 from, Vec2 to, double seconds) {
    down(from);
    frame();
    // 0.5 s gives 30 moves, at 1/30, 2/30 and so on up to the end point, and 32 frames with the
    // down and the up. With zero seconds there are no moves, only those two frames.
    int moves = seconds > 0 ? static_cast<int>(std::lround(seconds * 60)) : 0;
    for (int i = 1; i <= moves; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(moves);
        move(from + (to - from) * t);
        frame();
    }
    up(to);
    frame();
}

void Headless::back() {
    if (scriptWriter_) scriptWriter_->back();
    queue_.push_back({Input::KeyDown, kKeyBack, {}});
    queue_.push_back({Input::KeyUp, kKeyBack, {}});
    // The runner's back runs this frame itself, so writing it down too would add a frame on
    // replay.
    replayedFrame_ = true;
    frame();
    replayedFrame_ = false;
}

// Repeated calls are dropped, so the application hears each change once. The call runs no frame.
void Headless::background() {
    if (background_) return;
    if (scriptWriter_) scriptWriter_->background();
    background_ = true;
    if (app_) app_->applicationDidEnterBackground();
}

void Headless::foreground() {
    if (!background_) return;
    if (scriptWriter_) scriptWriter_->foreground();
    background_ = false;
    if (app_) app_->applicationWillEnterForeground();
}

bool Headless::start(const std::string& sceneClass) {
    auto scene = SceneRegistry::shared().create(sceneClass);
    // Returns before the recording step, so an unknown class leaves no line in the script.
    if (!scene) return false;
    if (scriptWriter_) scriptWriter_->start(sceneClass);
    Stage::shared().runWithScene(std::move(scene));
    return true;
}

// ---- Screen ----

bool Headless::shot(const std::string& file, std::string* error) {
    const std::filesystem::path path(file);
    std::string why;
    const bool ok = path.is_absolute() ? Renderer::shared().saveFrame(path.parent_path().string(),
                                                                      path.filename().string(), &why)
                                       : Renderer::shared().saveFrame("", file, &why);
    if (ok) return true;
    if (error) *error = "cannot save the screenshot " + file + " (" + why + ")";
    return false;
}

Vec2 Headless::worldToDesign(Vec2 world) const {
    return worldToDesignPoint(world);
}

std::optional<Vec2> Headless::pictureCentre(const std::string& picture, int n) const {
    return pictureCentreInDesign(picture, n);
}

}  // namespace eng
