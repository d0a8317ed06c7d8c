// Level 3: the player switches the floodlights on, a thunderbolt cracks six lamps, a box of new
// lamps slides in and the player drags one onto each cracked lamp; switching on again finishes.
#pragma once

#include <array>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Light_Repair : public SceneFrame {
  public:
    enum class Step { SwitchOn = 1, ReplaceLamps, SwitchOnAgain, Done };
    enum class Drag { None = 0, Lamp = 101 };
    static constexpr int kLamps = 6;

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Light_Repair>(); }
    const char* className() const override { return "Light_Repair"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;

    // Scheduled once by the first switch-on.
    void Create_Thunder_Animation();

    Step step() const { return step_; }
    Drag dragMode() const { return drag_; }
    int repairedCount() const { return repaired_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildLampsAndBox();

    void switchOn();
    void takeLamp(int i);
    void moveLamp();
    void fitLamp(int k);
    void missLamp();
    void switchOnForGood();

    Step step_ = Step::SwitchOn;
    Drag drag_ = Drag::None;
    int chosen_ = 0;     // the new lamp taken from the box, 1..6
    int repairing_ = 0;  // the cracked lamp being replaced, 1..6
    int repaired_ = 0;
    eng::Vec2 touchPoint_;

    eng::Sprite* lightOn_ = nullptr;
    eng::Sprite* switch_ = nullptr;
    eng::Sprite* box_ = nullptr;
    eng::Sprite* thunder_ = nullptr;
    eng::Sprite* carrier_ = nullptr;
    std::array<eng::Sprite*, kLamps> cracked_{};
    std::array<eng::Sprite*, kLamps> fresh_{};
    std::array<helper_class*, kLamps> lampHints_{};
};
