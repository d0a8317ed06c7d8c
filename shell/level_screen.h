// The level list: a button for each level of app/levels.h, four a page, the pages side by side,
// next and previous arrows and a home button. Level N is open when "Which_Phase_Done_N" holds 1; an
// open level's button is opaque and starts the level (`Navigate`, through the registry, 0.5 s
// fade), a closed one is dimmed and does nothing. The starting page follows the count of open
// levels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/levels.h"
#include "shell/scene_frame.h"

class helper_class;
namespace eng {
class Sprite;
}

class LevelScreen : public GatedLayer {
  public:
    static constexpr int kButtonsPerPage = 4;
    static constexpr int kPages = (kLevelCount + kButtonsPerPage - 1) / kButtonsPerPage;
    static constexpr int kOpen = 255;
    static constexpr int kDimmed = 150;

    static std::unique_ptr<eng::Scene> createScene() { return wrap<LevelScreen>(); }
    const char* className() const override { return "LevelScreen"; }
    bool init();

    // The page that holds level n's button.
    static constexpr int pageOf(int level) { return (level - 1) / kButtonsPerPage + 1; }

    // Starts the level in `which_phase`; any other value does nothing.
    void Navigate();

    int currentPage() const { return page_; }
    int openCount() const { return openCount_; }
    eng::Sprite* levelButton(int level) const {
        return (level >= 1 && level <= kLevelCount) ? buttons_[level - 1] : nullptr;
    }
    eng::Sprite* nextArrow() const { return next_; }
    eng::Sprite* previousArrow() const { return previous_; }
    eng::Sprite* homeButton() const { return home_; }
    eng::Node* pageLayer() const { return pages_; }

  private:
    void onTouchesBegan(const std::vector<eng::Touch>& touches) override;
    void keyReleased(int keyCode);
    void showPage(int page);
    void turnPage(int by);
    void showArrows();

    int page_ = 1;
    int openCount_ = 0;
    float pageWidth_ = 0;  // the visible width the screen was built for
    eng::Sprite* background_ = nullptr;
    eng::Node* pages_ = nullptr;
    helper_class* hint_ = nullptr;
    eng::Sprite* buttons_[kLevelCount] = {};
    eng::Sprite* next_ = nullptr;
    eng::Sprite* previous_ = nullptr;
    eng::Sprite* home_ = nullptr;
};
