/*
 * Builds four menu buttons on one spot and turns their taps into opening, leaving, muting and
 * sharing. Taps arrive in settingAction, which chooses by tag; it shares open_ and fanOut with
 * penal_open. Opening the fan or pressing an extra button switches the three extras off, and one
 * delayed task switches them on again. Sharing runs in stages, from the gate through shareScreen
 * to the capture callback and afterCaptured, with isShareRunning barring a second start.
 */
#include "common/setting_panel.h"

#include "app/game_application.h"
#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/render_target.h"
#include "engine/store/store.h"
#include "engine/ui/menu.h"
#include "host/comman_bridge.h"
#include "host/parental_gate.h"

using namespace eng::act;

namespace {
constexpr eng::Vec2 kButtonsAt{388, 505};  // panel-local, visible-area mapping
constexpr float kOpenSpacing = 1.2f;       // button widths between fanned-out buttons
constexpr float kMoveStep = 0.1f;          // seconds per button index
constexpr float kEnableAfterOpen = 0.8f;
constexpr float kEnableAfterCompletion = 0.5f;
constexpr float kEnableAfterPress = 0.3f;
constexpr float kLeaveAfter = 0.5f;
constexpr float kKeypadAfter = 1.0f;
constexpr float kLevelPulseAfter = 1.0f;
constexpr const char* kSoundOn = "setting_3.png";
constexpr const char* kSoundOff = "Setting_3_off.png";
}  // namespace

std::unique_ptr<SettingPanel> SettingPanel::create() {
    auto panel = std::make_unique<SettingPanel>();
    panel->init();
    return panel;
}

bool SettingPanel::init() {
    scheduleOnce([this] { enableKeypad(); }, kKeypadAfter, "enableKeypad");
    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) { keyReleased(code); };
    addKeyListener(std::move(keys));

    layoutMode_ = 2;
    open_ = false;
    const float s = layout().meanFactor();
    auto menu = eng::Menu::create();
    menu->setPosition(0, 0);
    // k counts from 1 but buttons_ from 0: the sound button is buttons_[2] with tag 103, matching
    // kSoundTag. The extras start hidden and disabled on the settings button's own spot, where
    // closing sends them back.
    for (int k = 1; k <= 4; ++k) {
        const std::string picture = "setting_" + std::to_string(k) + ".png";
        auto item =
            eng::MenuItemImage::create(picture, picture, [this](eng::MenuItemImage* b) { settingAction(b); });
        item->setScale(s);
        item->setPosition(visibleMap(kButtonsAt.x, kButtonsAt.y));
        if (k > 1) {
            item->setVisible(false);
            item->setEnabled(false);
        }
        buttons_[k - 1] = menu->addItem(std::move(item), 0, 100 + k);
    }
    menu_ = addChild(std::move(menu));
    const char* sound = globals().isMusicOn ? kSoundOn : kSoundOff;
    buttons_[2]->setNormalPictureName(sound);
    buttons_[2]->setPressedPictureName(sound);
    disablePanel();
    return true;
}

// The layer's own keyboard handling, on top of the listener made at creation: both lead to the same
// handler, and the first change of scene silences the other (the panel is gone with its scene).
void SettingPanel::enableKeypad() {
    if (keypadOn_) return;
    keypadOn_ = true;
    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) { keyReleased(code); };
    addKeyListener(std::move(keys));
}

void SettingPanel::keyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack || globals().isReviewRunning) return;
    replaceSceneByName("Loading_Screen");
}

void SettingPanel::tapSound() {
    eng::Audio::shared().playEffect("tap button.mp3");
}

void SettingPanel::enablePanel() {
    for (int k = 1; k < 4; ++k) buttons_[k]->setEnabled(true);
}

void SettingPanel::disablePanel() {
    for (int k = 1; k < 4; ++k) buttons_[k]->setEnabled(false);
}

// Drops a pending switch-on first, so the latest call sets the time: opening at 0 s, closing, and
// reopening at 0.4 s enables the buttons at 1.2 s, not at 0.8 s.
void SettingPanel::enableAfter(float seconds) {
    unschedule("enablePanel");
    scheduleOnce([this] { enablePanel(); }, seconds, "enablePanel");
}

// Fanned out to the right of the settings button, each one 1.2 of its width further. Measured from
// the settings button (not from where the button happens to be mid-flight), so a quick close and
// reopen still lands every button on its place.
eng::Vec2 SettingPanel::openPosition(int k) const {
    const eng::Vec2 home = buttons_[0]->position();
    const float width = buttons_[k]->contentSize().width;
    // For a content width of 100 and a width factor of 1, button 2 goes 2 * 1.2 * 100 = 240 points
    // right of home.
    return {home.x + k * kOpenSpacing * width * layout().widthFactor(), home.y};
}

// Stopping the old actions matters after a quick close, whose trailing hide() would otherwise
// still run and hide a button just fanned out. It can also cut a pulse or jelly part-way, so a tap
// passes resetScale to put the scale back to 1; a completion leaves the scale as it is.
void SettingPanel::fanOut(bool resetScale) {
    for (int k = 1; k <= 3; ++k) {
        eng::MenuItemImage* b = buttons_[k];
        b->stopAllActions();
        if (resetScale) b->setScale(1);
        b->runAction(sequence(show(), moveTo(k * kMoveStep, openPosition(k))));
    }
}

void SettingPanel::settingAction(eng::MenuItemImage* sender) {
    switch (sender->tag()) {
        case kSettingsTag:
            tapSound();
            jellyEffect(sender);
            if (open_) {
                open_ = false;
                disablePanel();
                for (int k = 1; k <= 3; ++k) {
                    eng::MenuItemImage* b = buttons_[k];
                    b->stopAllActions();
                    b->setScale(1);
                    b->runAction(sequence(moveTo(k * kMoveStep, buttons_[0]->position()), hide()));
                }
            } else {
                tapSound();
                open_ = true;
                disablePanel();
                // 0.8 s outlasts the longest flight, 3 * 0.1 s for the camera button, so the
                // extras cannot be pressed while they fan out.
                enableAfter(kEnableAfterOpen);
                fanOut(true);
            }
            break;
        case kLevelTag:
            // This comes before the tap sound, or it would silence that as well.
            eng::Audio::shared().stopAllEffects();
            tapSound();
            disablePanel();
            enableAfter(kEnableAfterPress);
            jellyEffect(sender);
            scheduleOnce([this] { navigationLevel(); }, kLeaveAfter, "navigationLevel");
            break;
        case kSoundTag:
            jellyEffect(sender);
            if (globals().isMusicOn) {
                tapSound();
                sender->setNormalPictureName(kSoundOff);
                sender->setPressedPictureName(kSoundOff);
                GameApplication::setMusicStatus(0);
                GameApplication::setSoundStatus(0);
            } else {
                sender->setNormalPictureName(kSoundOn);
                sender->setPressedPictureName(kSoundOn);
                GameApplication::setMusicStatus(1);
                GameApplication::setSoundStatus(1);
                GameApplication::playMusicIfSilent();
            }
            disablePanel();
            enableAfter(kEnableAfterPress);
            break;
        case kCameraTag:
            if (globals().isShareRunning) break;
            tapSound();
            jellyEffect(sender);
            disablePanel();
            enableAfter(kEnableAfterPress);
            ParentalGate::ask([this] { shareScreen(); }, this);
            break;
        default:
            break;
    }
}

// Past the grown-ups' gate (gone from the screen by now, so not in the picture).
void SettingPanel::shareScreen() {
    // Checked again because the gate's answer comes after the press: another share may have
    // started since settingAction looked.
    if (globals().isShareRunning) return;
    CommanBridge::getInstance()->showLoadingBar();
    setVisible(false);  // not in the picture
    // The panel may be gone with its scene when the capture reports back. The handle then yields
    // null and the result is dropped, where a captured `this` would dangle.
    eng::NodeHandle self = handle();
    eng::captureScreen(kCaptureFile, [self](bool ok, const std::string& path) {
        if (auto* panel = static_cast<SettingPanel*>(self.get())) panel->afterCaptured(ok, path);
    });
    globals().isShareRunning = true;
}

void SettingPanel::afterCaptured(bool succeeded, const std::string& path) {
    if (succeeded) {
        CommanBridge::getInstance()->openShareSheet(path);
    } else {
        // Nothing to share, so the host never reports a share done: free the camera here and bring
        // the panel back, or it would stay hidden for the rest of the level.
        eng::log::warn("the photo for sharing could not be saved (%s)", path.c_str());
        globals().isShareRunning = false;
    }
    setVisible(true);
}

// On a panel already open, the buttons keep their places and just the pulse is scheduled. Its 1 s
// wait is well past the level button's 0.1 s flight.
void SettingPanel::penal_open() {
    if (!open_) {
        open_ = true;
        disablePanel();
        enableAfter(kEnableAfterCompletion);
        fanOut(false);
    }
    scheduleOnce([this] { level_btn_effect(); }, kLevelPulseAfter, "level_btn_effect");
}

void SettingPanel::level_btn_effect() {
    const float s = layout().meanFactor();
    // One beat takes 0.6 s. The pulse never ends by itself; the stopAllActions of a close or a
    // fan-out ends it.
    buttons_[1]->runAction(repeatForever(sequence(scaleTo(0.3f, 0.9f * s), scaleTo(0.3f, 1.0f * s))));
}

// Squeezes the width, then the height, and settles at the layout factors. The targets are
// absolute, so repeated taps do not build up: with both factors 1 the scale goes (0.9, 1), (1,
// 0.9), (1, 1).
void SettingPanel::jellyEffect(eng::Node* node) {
    const ScreenFit& f = layout();
    const float w = f.widthFactor(), h = f.heightFactor();
    node->runAction(
        sequence(scaleTo(0.1f, 0.9f * w, 1.0f * h), scaleTo(0.1f, 1.0f * w, 0.9f * h), scaleTo(0.1f, w, h)));
}

void SettingPanel::navigationLevel() {
    replaceSceneByName("Loading_Screen");
}
