// The in-scene settings panel: closed, a single settings button near the top-left corner; a tap
// fans out the level button (back to the level list), the sound button (music and effects on or off
// together) and the camera button (past the grown-ups' gate, capture the screen and hand it to the
// host's share sheet). A
// completed level opens it itself (`penal_open`) and the level button starts to pulse. It also
// handles the back key like a level scene.
//
// The scene adds it at z 100 at visibleMapTop(-330, 578) (see SceneFrame).
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace eng {
class Menu;
class MenuItemImage;
}  // namespace eng

class SettingPanel : public eng::Layer {
  public:
    static constexpr int kSettingsTag = 101;
    static constexpr int kLevelTag = 102;
    static constexpr int kSoundTag = 103;
    static constexpr int kCameraTag = 104;
    static constexpr const char* kCaptureFile = "Saved_Image.png";

    static std::unique_ptr<SettingPanel> create();
    const char* className() const override { return "SettingPanel"; }
    bool init();

    // Opens the panel for a completed level; the level button pulses from 1 s later.
    void penal_open();
    // The level, sound and camera buttons (not the settings button).
    void enablePanel();
    void disablePanel();
    void settingAction(eng::MenuItemImage* sender);
    void jellyEffect(eng::Node* node);
    void level_btn_effect();
    // Leaves the level for the loading screen (then the level list).
    void navigationLevel();
    // The camera's work once a grown-up let it through: the capture, then the share sheet.
    void shareScreen();
    // End of a capture: shares the photo; after a failed one frees the camera again. Either way the
    // panel shows again.
    void afterCaptured(bool succeeded, const std::string& path);
    void keyReleased(int keyCode);
    void enableKeypad();

    bool isOpen() const { return open_; }
    // 1 settings, 2 level, 3 sound, 4 camera.
    eng::MenuItemImage* button(int k) const { return (k >= 1 && k <= 4) ? buttons_[k - 1] : nullptr; }
    eng::Menu* menu() const { return menu_; }

  private:
    eng::Vec2 openPosition(int k) const;
    void fanOut(bool resetScale);
    void enableAfter(float seconds);
    void tapSound();

    eng::MenuItemImage* buttons_[4] = {};
    eng::Menu* menu_ = nullptr;
    bool open_ = false;
    int layoutMode_ = 2;  // the extra buttons fan out to the right
    bool keypadOn_ = false;
};
