// Level 2, first scene: the player saws the tops off two trees and loads the two logs onto a truck,
// then the workshop scene `Bat_Maker_Two` takes over.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Bat_Maker_One : public SceneFrame {
  public:
    // The stages of the story, in the order the player goes through them.
    enum class Step { CutTreeOne = 1, CutTreeTwo, LoadLogOne, LoadLogTwo, HandOver };
    // What the finger is carrying.
    enum class Drag { None = 0, Saw = 101, LogOne = 102, LogTwo = 103 };

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Bat_Maker_One>(); }
    const char* className() const override { return "Bat_Maker_One"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;
    // Leaving in the middle of sawing (the back key) must not leave the saw sound looping.
    void onExit() override;

    Step step() const { return step_; }
    Drag dragMode() const { return drag_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildTrees();
    void buildSawAndTruck();

    void pickUpSaw();
    void moveSaw();
    void cutTreeOne();
    void cutTreeTwo();
    void pickUpLogOne();
    void moveLogOne();
    void pickUpLogTwo();
    void moveLogTwo();
    void putBackDragged();
    void handOver();
    void stopSawSound();

    Step step_ = Step::CutTreeOne;
    Drag drag_ = Drag::None;
    eng::Vec2 startPoint_;
    eng::Vec2 touchPoint_;
    unsigned sawEffect_ = 0;

    eng::Sprite* treeOneTop_ = nullptr;
    eng::Sprite* treeTwoTop_ = nullptr;
    eng::Sprite* logOne_ = nullptr;
    eng::Sprite* logTwo_ = nullptr;
    eng::Sprite* saw_ = nullptr;
    eng::Sprite* truck_ = nullptr;
    eng::Sprite* rearWheel_ = nullptr;
    eng::Sprite* frontWheel_ = nullptr;
};
