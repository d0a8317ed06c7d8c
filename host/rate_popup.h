// The rate-us popup: five stars; one to three lead to the contact button (a feedback mail), four or
// five to the rate button (the store page), each behind the grown-ups' gate; the close button just
// closes. It stays above every scene until one of its buttons closes it (a dialog of the stage's
// overlay: it takes every touch, and the back key does nothing). While it is up,
// `isReviewRunning` makes every scene ignore touches and the back key too.
#pragma once

#include <memory>

#include "engine/core/input.h"
#include "engine/core/node.h"
#include "host/overlay_dialog.h"

namespace eng {
class MenuItemImage;
class Sprite;
}  // namespace eng

class RatePopup : public OverlayDialog {
  public:
    static constexpr const char* kClassName = "RatePopup";
    static constexpr int kZ = 5000;
    static constexpr int kStarTag = 101;  // stars 101..105
    static constexpr int kContactTag = 201;
    static constexpr int kRateTag = 202;

    static std::unique_ptr<RatePopup> create();
    // The popup that is up, or null.
    static RatePopup* current() { return OverlayDialog::find<RatePopup>(); }
    const char* className() const override { return kClassName; }

    int chosenStars() const { return chosen_; }
    eng::Node* panel() const { return panel_; }
    eng::Node* backdrop() const { return backdrop_; }

    // Called by the bridge just before one of the three ways out removes the popup: the bridge
    // then gives the scene its touches back itself, a moment later.
    void closing() { closing_ = true; }
    // A popup taken down by anything else (a new run) gives touches back at once, or the next
    // screen would ignore every touch and the back key for good.
    void onExit() override;

  protected:
    void touchBegan(const eng::Touch& touch) override;
    void onBack() override {}

  private:
    bool init();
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
