// The home screen: title, character, the play button (through the loading screen to the level
// list) and the music switch, with intro and idle animations. Locked for its first 2.5 s; the back
// key asks the host for its exit dialog.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/node.h"

class helper_class;
namespace eng {
class Sprite;
}

class Main_Scrren : public eng::Layer {
  public:
    static std::unique_ptr<eng::Scene> createScene();
    const char* className() const override { return "Main_Scrren"; }
    bool init();

    void first_effect();
    void touch_true() { touchLock_ = false; }
    bool touchLocked() const { return touchLock_; }

    eng::Sprite* title() const { return title_; }
    eng::Sprite* playButton() const { return play_; }
    eng::Sprite* musicButton() const { return music_; }
    helper_class* hintLayer() const { return hint_; }

  private:
    void onTouchesBegan(const std::vector<eng::Touch>& touches);
    void keyReleased(int keyCode);

    helper_class* hint_ = nullptr;
    eng::Sprite* title_ = nullptr;
    eng::Sprite* play_ = nullptr;
    eng::Sprite* music_ = nullptr;
    bool touchLock_ = false;
};
