#pragma once
// The application object the front-ends drive: created once, told when launching has finished and
// when the app goes to the background and comes back. The game derives its own.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Application {
  public:
    virtual ~Application() = default;
    // Builds the first scene; false ends the program.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The window's size changed (the stage has the new frame size): the screen is fitted again.
    virtual void applicationDidChangeFrameSize() {}
};

// The largest window side the front-ends make, in pixels: the largest screen the game is fitted to,
// with a wide margin. A frame costs memory by its area (a 16384 x 16384 one is a gigabyte).
constexpr int kLargestWindowSide = 4096;

// How the front-end was started; the game reads it (the host answers, the seed, the folders).
struct RunOptions {
    bool headless = false;
    Size windowSize{640, 1136};  // the emulated device, in pixels
    std::string dataDir;         // the writable folder
    std::string assetsDir;       // the asset folder
    uint64_t seed = 1;
    bool online = false;  // what the host answers when asked for a network connection
    // Headless: draw every frame as the window would (to measure drawing), not only on `shot`.
    bool drawFrames = false;
    // Headless: every frame drawn is also drawn whole and compared; the first difference fails the
    // script (a node whose drawing the renderer did not see change).
    bool checkFrames = false;
    // Values of the options the game declared (`declareRunOption`), by name without the dashes.
    std::map<std::string, std::string> extra;
};

// An option the layers above the engine accept on the command line as `--NAME VALUE`. Declared from
// static initialisers, before the command line is read.
struct RunOptionInfo {
    std::string name;
    std::string value;  // what the value is, for the usage text ("SPEC", "FILE")
    std::string help;
    // Whether a value will do, asked as the command line is read, so that a bad one is refused
    // like any bad option; false with the reason. None: any value does.
    std::function<bool(const std::string& value, std::string* why)> check = {};
};
void declareRunOption(RunOptionInfo option);
const std::vector<RunOptionInfo>& declaredRunOptions();

// Counts the runs of this process: each `prepareRun` starts a new one (tests launch many). State
// that belongs to one run compares it to know when to start afresh.
uint64_t runNumber();
void beginRun();

// The options of the running front-end (defaults until one starts).
RunOptions& runOptions();

// Maps a point of the game's design rectangle (the runner's script coordinates) to world points of
// the running scene. The game installs its own (its play layer's offset and the scene's scale);
// the default is the identity.
void setDesignPointMapper(std::function<Vec2(Vec2)> mapper);
Vec2 designPointToWorld(Vec2 design);
// World points of the running scene back to design points (the inverse of the mapper).
Vec2 worldToDesignPoint(Vec2 world);
// The centre, in design points, of the n-th visible node on screen (counting from the front) that
// shows the picture; a name without a folder also matches pictures in folders.
std::optional<Vec2> pictureCentreInDesign(const std::string& picture, int n = 1);

}  // namespace eng
