// The rate-us popup: five stars; one to three lead to the contact button (a feedback mail), four or
// five to the rate button (the store page); the close button just closes. While it is up,
// `isReviewRunning` makes every scene ignore touches and the back key.
#pragma once

#include <memory>

#include "engine/core/input.h"
#include "engine/core/node.h"

namespace eng {
class MenuItemImage;
class Sprite;
}  // namespace eng

class RatePopup : public eng::Layer {
  public:
    static constexpr const char* kName = "RatePopup";
    static constexpr int kStarTag = 101;  // stars 101..105
    static constexpr int kContactTag = 201;
    static constexpr int kRateTag = 202;

    static std::unique_ptr<RatePopup> create();
    const char* className() const override { return "RatePopup"; }

    int chosenStars() const { return chosen_; }
    eng::Node* panel() const { return panel_; }
    eng::Node* backdrop() const { return backdrop_; }

    // Called by the bridge just before one of the three ways out removes the popup: the bridge
    // then gives the scene its touches back itself, a moment later.
    void closing() { closing_ = true; }
    // A popup that dies with its scene (the scene was replaced while it was up) gives touches
    // back at once, or the next screen would ignore every touch and the back key for good.
    void onExit() override;

  private:
    bool init();
    void onTouchBegan(const std::vector<eng::Touch>& touches);
    void chooseStars(int count);
    static void jelly(eng::Node* node);

    eng::Node* backdrop_ = nullptr;
    eng::Node* panel_ = nullptr;
    eng::MenuItemImage* close_ = nullptr;
    eng::MenuItemImage* stars_[5] = {};
    eng::Sprite* lit_[5] = {};
    eng::MenuItemImage* contact_ = nullptr;
    eng::MenuItemImage* rate_ = nullptr;
    int chosen_ = 0;
    bool closing_ = false;
};
