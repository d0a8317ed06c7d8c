// Runs the whole game headless, in-process, as a player would: launch, touches at design points,
// the back key, simulated time, and looks at the scene, the saved state, the sounds and the host.
//
//   class MyLevel : public GameFixture {};
//   TEST_F(MyLevel, Finishes) {
//       startScene("Drink_View");                  // or launch() and walk from the splash
//       advance(1.1);                              // past the start lock
//       drag({320, 300}, {320, 700});               // design points of the play layer
//       EXPECT_EQ(store().intFor("Which_Phase_Done_7"), 1);
//   }
//
// Every test gets a fresh, empty writable folder (photos and the saved-state file go there), a fresh
// store and fresh recording audio and host.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game_application.h"
#include "engine/audio/audio.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/platform/headless.h"
#include "engine/platform/host.h"
#include "engine/store/store.h"
#include "tests/support/level_play.h"

// Public, so that tables of player actions (lambdas taking the fixture) can drive the game.
class GameFixture : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // The options of the next launch (window size, online, seed); change them before launching.
    eng::RunOptions& options() { return options_; }
    // The hosts of the next launch (default: the recording host and stand-in networks of gameHosts()).
    void useHosts(std::function<GameApplication::Hosts()> hosts) { hosts_ = std::move(hosts); }
    // Writes saved state before the launch, as an earlier run would have left it.
    void presetStore(const std::function<void(eng::Store&)>& fill);

    // Launches the game (it shows the splash screen). False if it did not start.
    bool launch();
    // Launches, then replaces the splash at once with a new scene of that class. False for an
    // unknown class.
    bool startScene(const std::string& sceneClass);
    // Launches and walks from the splash through the home screen and the loading screen to the
    // level list, and past its start lock (about 10.5 simulated seconds): ready for a tap.
    void launchToLevelList();

    eng::Headless& runner() const { return *runner_; }

    // ---- Input (design points of the play layer; see eng::Headless) ----
    void advance(double seconds) { runner_->wait(seconds); }
    void frames(int n) { runner_->frames(n); }
    void tapAt(eng::Vec2 design) { runner_->tap(design); }
    void drag(eng::Vec2 from, eng::Vec2 to, double seconds = 0.5) { runner_->drag(from, to, seconds); }
    void down(eng::Vec2 design) {
        runner_->down(design);
        runner_->frame();
        lastTouch_ = design;
    }
    void move(eng::Vec2 design) {
        runner_->move(design);
        runner_->frame();
        lastTouch_ = design;
    }
    void up(eng::Vec2 design) {
        runner_->up(design);
        runner_->frame();
    }
    // Lifts every finger still down where it was last put or moved.
    void lift() {
        while (runner_->touchHeld()) up(lastTouch_);
    }
    void back() { runner_->back(); }
    // A tap on the centre of a node's box wherever it is (scene-layer buttons, moved objects).
    void tapNode(const eng::Node* node);
    // A tap at world points of the running scene.
    void tapWorld(eng::Vec2 world) { runner_->tap(runner_->worldToDesign(world)); }
    // The design point (for tapAt/drag) at the centre of a node's box.
    eng::Vec2 designCentre(const eng::Node* node) const;

    // ---- What there is to see ----
    nlohmann::json dump() const { return runner_->dump(); }
    eng::Scene* scene() const;
    // The class of the running scene's own layer ("Main_Scrren", "LevelScreen", ...).
    std::string sceneClass() const { return LevelPlay::runningClass(); }
    // The running scene's own layer, as its class (null if it is another class).
    template <class T>
    T* sceneLayer() const {
        return LevelPlay::running<T>();
    }
    eng::Store& store() const { return eng::Store::shared(); }
    // An integer as the saved-state file on disk holds it (read by a fresh store on the same folder).
    int savedInt(const std::string& key) const;
    eng::RecordingAudio& audio() const;
    eng::Host& host() const { return eng::Host::shared(); }
    double now() const;
    const std::string& dataDir() const { return dataDir_; }

    // How many times an effect with that file name was started (at or after `since` seconds).
    int effectCount(const std::string& file, double since = -1) const;
    // How many times the host method was called.
    int hostCalls(const std::string& method) const;
    // How many times the audio engine was asked for that call ("playBackgroundMusic", ...).
    int audioCalls(const std::string& call) const;
    // The first node in the running scene (depth first) showing that picture, or null.
    eng::Node* findPicture(const std::string& picture) const;
    // The first node in the running scene (depth first) with that name, or null.
    eng::Node* findNamed(const std::string& name) const;
    // The same, a failure if there is none.
    eng::Node* named(const std::string& name) const { return LevelPlay::named(name); }
    // The id of the last effect started with that file, 0 for none. Later effects move the records:
    // keep the id and look the record up again (audio().effect(id)) after time has passed.
    unsigned lastEffect(const std::string& file) const;

    // ---- Checks every level shares ----
    // The looping effect `file` plays; the back key leads at once to the loading screen and the loop
    // stops right then, for good.
    void expectBackKeyStopsLoop(const std::string& file);

  private:
    std::unique_ptr<eng::Headless> makeRunner();

    eng::RunOptions options_;
    std::function<GameApplication::Hosts()> hosts_;
    std::string dataDir_;
    std::unique_ptr<eng::Headless> runner_;
    eng::Vec2 lastTouch_;
};

// A level folder's fixture: the game fixture handing out the folder's play helper, whose moves the
// tests make themselves (`play().carry(from, target)`).
template <class Play>
class LevelFixture : public GameFixture {
  public:
    Play play() const { return Play(runner()); }
};
