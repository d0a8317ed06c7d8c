// Level 12, the last level: decorating the clean trophy. Four buttons on the left choose the
// colour, the handles, the top or the base; a strip of five thumbnails at the bottom offers the
// chosen kind, and each pick flies onto the trophy. The colour also repaints the handles and the
// top. With all four kinds on, a photo of the trophy is saved and a next button leads to the
// completion screen.
#pragma once

#include <memory>

#include "shell/scene_frame.h"

class DecorationPanel;

class Trophy_Decorate : public SceneFrame {
  public:
    static constexpr const char* kPhotoFile = "Trophy_Decoration.png";
    static constexpr int kCategories = 4;

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Trophy_Decorate>(); }
    const char* className() const override { return "Trophy_Decorate"; }
    bool init();

    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();
    void take_photo();

    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* categoryButton(int category) const { return buttons_[category]; }
    eng::Sprite* nextButton() const { return next_; }
    // Target picture of a category, counted from 0.
    eng::Sprite* target(int category) const { return targets_[category]; }
    int colour() const { return colour_; }

    void dumpExtra(nlohmann::json& out) const override;

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildButtons();
    void buildTrophy();
    void rememberPick(int category, int item);
    std::string itemPicture(int category, int item) const;
    void recolourParts(int category);
    void finishTrophy();
    void openCompletionScreen();

    DecorationPanel* decoration_ = nullptr;
    eng::Sprite* buttons_[kCategories] = {};
    eng::Sprite* targets_[kCategories] = {};
    eng::Sprite* next_ = nullptr;
    int colour_ = 1;
    int handles_ = 0;
    int top_ = 0;
    eng::Vec2 touchPoint_;
};
