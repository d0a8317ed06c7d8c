// Level 9, first scene: the player pages through three cricketers and picks the one to shave.
#pragma once

#include <array>
#include <memory>

#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Shaving_Selection : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene();
    const char* className() const override { return "Shaving_Selection"; }

    bool init();

    int index() const { return index_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& touch) override;

  private:
    void showCricketer(int index);
    void pick();

    int index_ = 1;
    std::array<eng::Sprite*, 3> cricketers_{};
    eng::Sprite* next_ = nullptr;
    eng::Sprite* previous_ = nullptr;
};
