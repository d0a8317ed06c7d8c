// Level 8, first scene: the cricketer at the table and the two choices, tea and coffee; the choice
// opens its making scene.
#pragma once

#include <memory>

#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Tea_Coffe_Selection : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Tea_Coffe_Selection>(); }
    const char* className() const override { return "Tea_Coffe_Selection"; }
    bool init();

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;

  private:
    void choose(eng::Sprite* choice, const char* nextScene);

    eng::Sprite* tea_ = nullptr;
    eng::Sprite* coffee_ = nullptr;
};
