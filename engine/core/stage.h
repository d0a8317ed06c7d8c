#pragma once
// The stage: runs one scene at a time on a frame clock of 1/60 s.
//
// One frame (`step`):
//   1. tasks handed over from other threads (and the results of background work) run;
//   2. every node of the running scene, in tree order, steps its timers, then its actions;
//      timers and actions added during the frame start on the next one;
//   3. a fade in progress advances; a scene replacement asked for during the frame takes effect
//      (one asked for between frames, from a touch handler or the runner, takes effect at once);
//   4. nodes removed during the frame are destroyed.
// The overlay (`overlay()`) holds nodes above every scene (advertisements, system dialogs): they
// outlive scene replacements, step after the running scene's nodes, draw over the scene and its
// fade, and their listeners are served before the scene's. `reset` empties it.
// Timers: a one-shot with delay d scheduled during frame k fires in the first frame at least d
// seconds later (d = 0: frame k + 1); a repeating timer fires at delay, delay + interval, ...,
// each planned from the one before, never from the frame it came in. A frame longer than an
// interval delivers every call due in it, a node's calls in the order they were planned for.
// While the frame loop is stopped (`pause`), `step` does nothing: no time, timer, action or frame
// advances.
// Replacing a scene through a fade: the new scene runs at once and gets the keys; the old one goes
// on running (actions, timers, particles, the sounds they start) while it is shown fading to black
// for the first half, but receives no touch or key. At the half it stops for good (it leaves the
// stage) and the new scene fades in; the old one is destroyed at the end. Touches reach neither
// scene during the whole fade. A scene change the old scene asks for while it fades out is ignored:
// it has already handed over.
// Background work (`workers()`): unless the stage runs in real time, a frame first waits for the
// work posted before it (its results then run with the frame's tasks) and ends by waiting for the
// work posted during it, so that a run never depends on how fast a worker is. In real time
// (the window) a replacement without a fade waits, the current scene running and shown, until the
// pictures in flight (the new scene's) are in, for at most `kLongestHold` (work that never ends
// cannot stop the game); touches reach no scene meanwhile. Other background work (a photo being
// written) holds nothing.
// Frame insets (`setFrameInsets`): bands of the window that something else covers (an advertising
// banner). The design resolution is fitted into the rest of the window and world points start at
// its bottom-left corner, so the overlay can still draw into the bands (at world points outside the
// visible area).
// Held scenes (`holdScenes`: something covers the whole game): the running scene and a fading one
// stand still (no timer, action or fade advances) and get no touch or key; the overlay goes on.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/task_queue.h"
#include "engine/core/workers.h"

namespace eng {

enum class ResolutionPolicy {
    ExactFit,     // the design size is stretched to the window
    FixedWidth,   // the design width fills the window; the visible height follows the window
    FixedHeight,  // the design height fills the window; the visible width follows the window
    ShowAll,      // the whole design size is shown, with borders
};

class Stage {
  public:
    static Stage& shared();

    static constexpr double kFrameInterval = 1.0 / 60.0;

    // Drops every scene and the tasks waiting for them, and resets clock, design resolution and
    // switches (tests, relaunch).
    void reset();

    // ---- Scenes ----
    void runWithScene(std::unique_ptr<Scene> scene);
    void replaceScene(std::unique_ptr<Scene> scene);
    void replaceSceneFade(float seconds, std::unique_ptr<Scene> scene, Color3B color = {0, 0, 0});
    // The scene whose nodes run (during a fade: the incoming one).
    Scene* runningScene() const { return running_.get(); }
    // During a fade: the scene to draw and the colour's opacity over it (0..1).
    Scene* sceneToDraw() const;
    float fadeAmount() const;
    Color3B fadeColor() const { return fadeColor_; }
    bool isInTransition() const { return outgoing_ != nullptr || fadeTotal_ > 0 || holding_; }
    // A replacement waiting for background work (real time only).
    bool isHoldingReplacement() const { return holding_; }
    static constexpr double kLongestHold = 2.0;
    // During the first half of a fade: the scene that is fading out, still running.
    Scene* outgoingScene() const { return outgoing_.get(); }
    // Always on the stage; made on first use.
    Scene& overlay();
    bool hasOverlayNodes() const { return overlay_ && overlay_->childCount() > 0; }

    // ---- Frame loop ----
    void step();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }
    double time() const { return time_; }
    uint64_t frame() const { return frame_; }

    // ---- Screen ----
    void setFrameSize(Size pixels) {
        frameSize_ = pixels;
        updateResolution();
    }
    Size frameSize() const { return frameSize_; }
    void setDesignResolution(Size design, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    ResolutionPolicy policy() const { return policy_; }
    // The part of the design plane the window shows, and where it starts.
    Size visibleSize() const { return visibleSize_; }
    Vec2 visibleOrigin() const { return visibleOrigin_; }
    // The window size in points (the engine's "window size").
    Size winSize() const { return design_; }
    // Window pixels (origin top-left, y down) to world points (origin bottom-left, y up), and back.
    Vec2 pixelToWorld(Vec2 pixel) const;
    Vec2 worldToPixel(Vec2 world) const;
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Window pixels at the bottom and the top that the design resolution leaves out.
    void setFrameInsets(float bottomPixels, float topPixels);
    float bottomInset() const { return insetBottom_; }
    float topInset() const { return insetTop_; }

    // ---- Covering ----
    void holdScenes(bool held) { scenesHeld_ = held; }
    bool scenesHeld() const { return scenesHeld_; }

    // ---- Services ----
    Dispatcher& dispatcher() { return dispatcher_; }
    TaskQueue& tasks() { return tasks_; }
    Workers& workers() { return workers_; }
    // Real time (the window): frames do not wait for background work; see above. Reset turns it off.
    void setRealTime(bool on) { realTime_ = on; }
    bool isRealTime() const { return realTime_; }
    const std::string& writablePath() const { return writablePath_; }
    void setWritablePath(std::string path);
    // Opens a link with whatever the platform provides; false when nothing can open it.
    bool openURL(const std::string& url);
    void setURLOpener(std::function<bool(const std::string&)> opener) { urlOpener_ = std::move(opener); }
    // Asks the front-end to end the program at the end of the frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Sections that the layers above the engine add to the runner's dump ("globals", "layout", ...).
    void setDumpSection(const std::string& name, std::function<nlohmann::json()> fn);
    const std::map<std::string, std::function<nlohmann::json()>>& dumpSections() const {
        return dumpSections_;
    }

    // Engine internals: nodes removed during a frame wait here until its end.
    void retire(std::unique_ptr<Node> node);
    bool isWalking() const { return walking_ > 0; }
    void flushRetired();

  private:
    Stage() = default;
    void updateResolution();
    void beginReplacement();
    bool holdsReplacement();
    void replaceNow();
    void walkScene(Scene& scene);
    void stopOutgoing();

    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> outgoing_;
    std::unique_ptr<Scene> pending_;
    std::unique_ptr<Scene> overlay_;
    float pendingFade_ = 0;
    Color3B pendingColor_;
    bool hasPending_ = false;
    bool replacing_ = false;
    bool holding_ = false;
    double heldFor_ = 0;
    bool realTime_ = false;
    bool outgoingSpeaks_ = false;  // the fading-out scene's own code is running
    double fadeTotal_ = 0;
    double fadeElapsed_ = 0;
    Color3B fadeColor_;

    bool paused_ = false;
    double time_ = 0;
    uint64_t frame_ = 0;
    int walking_ = 0;

    Size frameSize_{640, 1136};
    Size requested_{640, 1136};
    Size design_{640, 1136};
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
    Size visibleSize_{640, 1136};
    Vec2 visibleOrigin_;
    float scaleX_ = 1, scaleY_ = 1;
    Vec2 viewportOffset_;
    float insetBottom_ = 0, insetTop_ = 0;
    bool scenesHeld_ = false;

    Dispatcher dispatcher_;
    TaskQueue tasks_;
    // After the task queue: its threads are joined before the queue they deliver to goes.
    Workers workers_{tasks_};
    std::string writablePath_;
    std::function<bool(const std::string&)> urlOpener_;
    bool quitRequested_ = false;
    std::map<std::string, std::function<nlohmann::json()>> dumpSections_;
    std::vector<std::unique_ptr<Node>> retired_;
    void gatherNodes(Node& n);
    std::vector<Node*> walk_;
};

}  // namespace eng
