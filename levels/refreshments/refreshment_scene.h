// What the juice scene and the tea and coffee scenes share: the side panel "Food_Panel.png" with its
// lists of item pictures and their tap test, the fly-in copy of a chosen item, the carried object
// (picked up, riding above the finger, put back after a missed drop), the pours with their sounds,
// and the fill displays.
//
// Sounds: every effect these scenes start is kept under its own role ("mixer", "pour", "drink",
// ...) with its own id, stopped by that id when its pour ends and, whatever is still playing, when
// the scene is left, so the back key never leaves a pour or a loop running on the next screens.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "shell/scene_frame.h"

namespace eng {
class ProgressTimer;
class ScrollView;
class Sprite;
}  // namespace eng

// A vertical list of item pictures in the side panel, item 1 lowest, opening at its top.
struct PanelList {
    eng::ScrollView* view = nullptr;
    std::vector<eng::Sprite*> items;  // item n at n - 1
};

class RefreshmentScene : public SceneFrame {
  public:
    static constexpr eng::Vec2 kPanelHidden{-300, 730};
    static constexpr eng::Vec2 kPanelShown{88, 730};
    static constexpr eng::Vec2 kListHidden{-300, 30};
    static constexpr eng::Vec2 kListShown{32, 60};
    static constexpr float kTapDistance = 10;  // scene-layer points

    eng::Sprite* sidePanel() const { return sidePanel_; }
    // The effect id playing under a role, 0 for none.
    unsigned effectId(const std::string& role) const;

    void onExit() override;
    void dumpExtra(nlohmann::json& out) const override;

  protected:
    // The side panel on the scene layer (z 2, under the settings panel), off screen at the left.
    void addSidePanel();
    // Slides the side panel to `to` (design point, mapped to the visible area) after `wait`, eased
    // back in and out.
    void slidePanel(float wait, eng::Vec2 to, float seconds);
    // Items "pattern" with (k, n), n = 1..count, in a list parked at the panel's left.
    PanelList addPanelList(const char* pattern, int k, int count);
    // The item of `list` a tap ending at `t` picks, skipping `chosen`; 0 when the tap lies outside
    // the list's view or on no item.
    int tappedItem(const eng::Touch& t, const PanelList& list, int chosen) const;
    // The item of `list` under a tap ending at `t`, chosen or not; 0 for none.
    int itemAt(const eng::Touch& t, const PanelList& list) const { return tappedItem(t, list, 0); }
    // True when the followed touch ends close enough to where it began to count as a tap.
    bool isTap(const eng::Touch& t) const;
    // A growing copy of `picture` with sparkles flies from the end of touch `t` to `to` (play layer).
    eng::Sprite* flyInCopy(const std::string& picture, const eng::Touch& t, eng::Vec2 to, float globalZ = 0);

    // A bar that fills upward from 0 %, at the centre of `parent`, behind it.
    static eng::ProgressTimer* addFill(eng::Sprite* parent, const char* picture, const char* name);
    // A stream picture that plays `frames` for ever and is only shown and hidden.
    static void runStream(eng::Node* stream, std::vector<std::string> frames, float perFrame);

    // ---- The carried object ----
    // Tap sound, hints hidden, the glow at the target; `node` is carried from where it stands.
    void pickUp(eng::Node* node, eng::Vec2 glowAt);
    // The carried object follows the finger (play-layer point); true when it meets the glow.
    bool follow(eng::Vec2 finger);
    // A missed drop: back where it was picked up, the glow hidden.
    void putBack();
    eng::Node* carried() const { return carried_; }
    void letGo() { carried_ = nullptr; }
    // Still sliding in or out: it cannot be taken yet.
    static bool isMoving(const eng::Node* node);

    // ---- Sounds ----
    void startEffect(const std::string& role, const char* file, bool loop = false);
    void stopEffect(const std::string& role);

    eng::Sprite* sidePanel_ = nullptr;

  private:
    eng::Node* carried_ = nullptr;
    eng::Vec2 carriedFrom_;
    std::map<std::string, unsigned> effects_;
};
