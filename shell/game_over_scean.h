// The completion screen after the last level: the dressed-up player and the decorated trophy (photos from
// the writable folder) on a table, a home button that resets all progress and a button for the
// maker's other apps, behind the grown-ups' gate. A photo file that is missing is left out.
#pragma once

#include <memory>
#include <vector>

#include "shell/scene_frame.h"

class helper_class;
namespace eng {
class Sprite;
}

class Game_Over_Scean : public GatedLayer {
  public:
    static constexpr const char* kPlayerPhoto = "Dressup_Main.png";
    static constexpr const char* kTrophyPhoto = "Trophy_Decoration.png";

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Game_Over_Scean>(); }
    const char* className() const override { return "Game_Over_Scean"; }
    bool init();

    eng::Sprite* playerPhoto() const { return playerPhoto_; }
    eng::Sprite* trophyPhoto() const { return trophyPhoto_; }
    eng::Sprite* homeButton() const { return home_; }
    eng::Sprite* moreButton() const { return more_; }

  private:
    void onTouchesBegan(const std::vector<eng::Touch>& touches) override;
    void keyReleased(int keyCode);
    eng::Sprite* addPhoto(const char* file, eng::Vec2 at, float scale);
    void leaveOutDamagedPhotos();
    static constexpr const char* kPhotoCheck = "photo_check";

    eng::Sprite* background_ = nullptr;
    eng::Node* playLayer_ = nullptr;
    helper_class* hint_ = nullptr;
    eng::Sprite* playerPhoto_ = nullptr;
    eng::Sprite* trophyPhoto_ = nullptr;
    eng::Sprite* more_ = nullptr;
    eng::Sprite* home_ = nullptr;
};
