// Level 10: dressing up a cricketer. The figure stands in the middle; a category panel on the left
// offers ten kinds of clothes and gear. A category's button swaps that panel for the item panel of
// its eight items, whose close button swaps them back. The backdrop changes at once, everything
// else flies onto the figure; the cap, the helmet and the hat take each other's place. Once every
// category has had an item the level is complete and the dressed figure is photographed for the
// completion screen.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "shell/scene_frame.h"

class DecorationPanel;
namespace eng {
class Sprite;
}

class Dreess_Up : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Dreess_Up>(); }
    const char* className() const override { return "Dreess_Up"; }
    bool init();

    static constexpr int kCategories = 10;
    static constexpr const char* kPhotoFile = "Dressup_Main.png";

    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();
    void Parti_Pos(eng::Vec2 point);
    void set_touch_on();
    void set_touch_off();
    // Swaps the category panel and the item panel, whichever is in.
    void Panel_Effets();
    // Writes the dressed figure, without the backdrop, the panels, particles or flying copies.
    void take_photo();

    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* itemPanel() const { return itemPanel_; }
    eng::Sprite* categoryPanel() const { return categoryPanel_; }
    eng::Sprite* closeButton() const { return closeButton_; }
    eng::Sprite* body() const { return body_; }
    eng::Sprite* face() const { return face_; }
    // The target picture of a category, counted from 0 (0 is the backdrop).
    eng::Sprite* target(int category) const { return targets_[category]; }
    bool itemPanelOpen() const;

    void dumpExtra(nlohmann::json& j) const override;

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildFigure();
    void buildPanels();
    void closeItemPanel();
    void wearOnlyOneHeadwear(int category);
    void finishDressing();
    int nextToDress() const;
    void collectPassing(eng::Node& node, std::vector<eng::Node*>& out) const;

    DecorationPanel* decoration_ = nullptr;
    std::array<eng::Sprite*, kCategories> targets_{};
    eng::Sprite* body_ = nullptr;
    eng::Sprite* face_ = nullptr;
    eng::Sprite* itemPanel_ = nullptr;
    eng::Sprite* categoryPanel_ = nullptr;
    eng::Sprite* closeButton_ = nullptr;
    bool closeTouch_ = false;  // the followed touch pressed the close button
};
