// Level 2, third scene: painting the bat. The finished bat stands in the middle; two buttons on the
// left choose the paint or the grip, and a panel sliding in from the right offers ten items of the
// chosen kind. A tap paints the item onto the bat at once; once both kinds have an item the level is
// complete.
#pragma once

#include <memory>

#include "shell/scene_frame.h"

class DecorationPanel;

class Bat_Maker_Three : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Bat_Maker_Three>(); }
    const char* className() const override { return "Bat_Maker_Three"; }
    bool init();

    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();

    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* itemPanel() const { return itemPanel_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    bool startLockRunning() const;

    DecorationPanel* decoration_ = nullptr;
    eng::Sprite* itemPanel_ = nullptr;
    eng::Vec2 touchPoint_;
};
