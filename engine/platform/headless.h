#pragma once
// The headless front-end: the game on simulated time, driven by scripted touches, keys and app
// events, with state dumps and screenshots. The command-line runner and the game's tests both use
// it in-process.
//
// - Points are design points of the game's play layer, mapped to world points with
//   eng::designPointToWorld (the game installs the mapper).
// - Touch phases and keys are queued and delivered at the start of the next frame, in order; `tap`,
//   `drag` and `back` run the frames they need themselves (a tap: down delivered in one frame, up in
//   the next).
// - One finger at a time is enough for the game; a `down` while another touch is held starts a
//   second touch, and `move`/`up` act on the touch that went down last.

#include <cairo.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/input.h"
#include "engine/platform/application.h"
#include "engine/platform/run.h"
#include "engine/platform/script_writer.h"
#include "engine/store/store.h"

namespace eng {

class Headless {
  public:
    Headless(RunOptions options, ApplicationFactory factory);
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    // Resets the stage, opens the store in the data folder (in memory when it is empty), installs the
    // recording sound engine and host, seeds the random numbers, sets the frame size to the window
    // size and starts the application. False (see `error()`) when the application declines or the
    // data folder cannot be made.
    bool launch();
    const std::string& error() const { return error_; }
    // Ends the run: scenes, then the application, then the services (the store is closed).
    void close();
    // Launches again with this window size and seed on the same data folder; a store kept in
    // memory keeps its keys across.
    bool relaunch(Size window, uint64_t seed);
    Application* application() const { return app_.get(); }
    const RunOptions& options() const { return options_; }

    // One frame: queued input is delivered, then the stage steps.
    void frame();
    void frames(int n);
    void wait(double seconds);  // round(seconds x 60) frames

    void tap(Vec2 design);
    void drag(Vec2 from, Vec2 to, double seconds = 0.5);
    void down(Vec2 design);
    void move(Vec2 design);
    void up(Vec2 design);
    // True while some touch is down (or queued to go down) and not yet up.
    bool touchHeld() const { return !held_.empty(); }
    void back();
    void background();
    void foreground();
    bool inBackground() const { return background_; }

    // Replaces the running scene at once with a new scene of that class; false for an unknown class.
    bool start(const std::string& sceneClass);

    nlohmann::json dump() const { return dumpState(); }
    // Saves the frame as PNG at the window size; false when it cannot. A relative `file` (a
    // script's) is below the current folder and reached through no link; an absolute one (a
    // test's own) is in its folder, not through a link of its name.
    bool shot(const std::string& file, std::string* error = nullptr);

    // The centre, in design points, of the n-th visible node on screen (counting from the front)
    // that shows the picture; a name without a folder also matches pictures in folders.
    std::optional<Vec2> pictureCentre(const std::string& picture, int n = 1) const;
    // World points of the running scene to design points (the inverse of the game's mapper).
    Vec2 worldToDesign(Vec2 world) const;

    // Runs a runner script (script.h); 0 when it ran to its end, 1 at the first failed expect, 2 for
    // a script error. `message` gets "line N: ..." for 1 and 2.
    int runScript(const std::string& text, std::string* message);

    // From now on, what the run is given (touches, keys, scene starts, the frames between them)
    // is written down as a runner script that plays it again: the saved state as it stands, a
    // relaunch on it, then the input. Scripted plays are recorded from tests this way.
    void startRecording();
    std::string recording() const;

    // Frames run since launch, and the wall time they took.
    uint64_t framesRun() const { return framesRun_; }
    double wallSeconds() const { return wall_; }
    // With frames checked: the first frame whose drawing differed from the frame drawn whole.
    const std::string& frameFault() const { return frameFault_; }
    // Called after each frame with its wall time in seconds, drawing included when every frame is
    // drawn (the monkey's watchdog, the frame-time benchmarks).
    void setFrameObserver(std::function<void(double)> fn) { observer_ = std::move(fn); }

  private:
    struct Input {
        enum Kind { Down, Move, Up, KeyDown, KeyUp } kind;
        int id = 0;
        Vec2 world;
    };
    void deliver();
    bool launchWith(const std::vector<std::pair<std::string, StoreValue>>& keys);
    void drawFrame();

    RunOptions options_;
    ApplicationFactory factory_;
    std::unique_ptr<Application> app_;
    std::string error_;
    std::vector<Input> queue_;
    std::vector<int> held_;  // touch ids down, in order of going down
    bool background_ = false;
    bool launched_ = false;
    uint64_t framesRun_ = 0;
    double wall_ = 0;
    std::function<void(double)> observer_;
    std::optional<ScriptWriter> scriptWriter_;
    bool replayedFrame_ = false;  // a frame that the recorded command runs itself on replay
    std::string frameFault_;      // the first frame drawn wrong, when frames are checked
};

}  // namespace eng
