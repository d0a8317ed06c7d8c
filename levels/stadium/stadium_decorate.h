// Level 5: decorating the cricket ground. A column of seven category buttons slides in on the left,
// an item panel with eight thumbnails per category on the right; a tap puts the item onto the
// ground, in three categories at once and in four with a copy that flies in. Once all seven have an
// item the level is complete.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "shell/scene_frame.h"

class DecorationPanel;

class Stadium_Decorate : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Stadium_Decorate>(); }
    const char* className() const override { return "Stadium_Decorate"; }
    bool init();

    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();
    void Parti_Pos(eng::Vec2 point);
    void set_touch_on();
    void set_touch_off();

    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* itemPanel() const { return itemPanel_; }
    eng::Sprite* pitch() const { return pitch_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    DecorationPanel* decoration_ = nullptr;
    eng::Sprite* itemPanel_ = nullptr;
    eng::Sprite* pitch_ = nullptr;
};
