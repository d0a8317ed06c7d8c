/*
 * Runs the coffee-making scene on top of MakingScene, adding a second item list and a button that
 * leads to it. The setup creates both lists but shows only the toppings. Touches go to the button
 * first and otherwise to the base class. Pressing it slides the side panel out and back, and a
 * timed callback swaps the lists meanwhile. listIndex_ records which list is in use, and both the
 * idle hint and the handling of a chosen item depend on it.
 */
#include "levels/refreshments/coffe_view.h"

#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"

namespace {

namespace act = eng::act;
using eng::Vec2;

constexpr MakingLook kCoffee{.machineFrames = "TC_Machine_Coffe_Ani_%d.png",
                             .powder = "TC_Use_Coffe.png",
                             .cupFrames = "TC_Coffe_Glass_Ani_%d.png"};
constexpr const char* kListItems = "TC_Panel_%d_%d.png";
// Zero-based positions in lists_; the number passed for the picture names is one higher, so list 0
// uses 1.
constexpr int kToppings = 0;
constexpr int kCupDesigns = 1;
constexpr int kListSize = 8;
constexpr float kStartLock = 1.0f;
constexpr const char* kToppingPicture = "TC_Use_1_%d.png";

// Panel-local.
constexpr Piece kNext{.name = "next_button", .picture = "DV_Panle_Close.png", .place = {152, 602}};
constexpr float kNextScale = 1.3f;
constexpr Vec2 kListAway{-300, 60};
// The panel leaves and comes back lower while the lists change places.
constexpr Vec2 kPanelOut{-300, 678};
constexpr Vec2 kPanelBack{88, 678};
constexpr float kPanelMove = 1.5f;
constexpr float kPanelPause = 0.2f;
// Equal to kPanelMove, so the swap falls as the panel finishes sliding out.
constexpr float kListsChange = 1.5f;
// Slightly longer than the whole slide: 1.5 + 0.2 + 1.5 = 3.2 seconds.
constexpr float kNextGate = 3.3f;

}  // namespace

WG_REGISTER_SCENE(Coffe_View)

bool Coffe_View::init() {
    if (!initMaking(kCoffee)) return false;
    // The order of these two calls must match kToppings and kCupDesigns, which index lists_.
    lists_.push_back(addPanelList(kListItems, kToppings + 1, kListSize));
    lists_.push_back(addPanelList(kListItems, kCupDesigns + 1, kListSize));
    lists_[kToppings].view->setPosition(kListShown);
    next_ = addPiece(sidePanel_, kNext);
    next_->setScale(kNextScale * layout().meanFactor());
    return finishFrame(kStartLock);
}

// A topping first, then the next button brings the cup's designs. The toppings' list starts with
// its first item counted as chosen, so a topping on the drink is any other item chosen.
IdleTarget Coffe_View::idleTarget() const {
    const bool toppingOn = listIndex_ == kToppings && chosen_ != 1;
    if (step() == Step::CupDesign && toppingOn && next_->isVisible()) return idle::tap(next_);
    return MakingScene::idleTarget();
}

void Coffe_View::touchBegan(const eng::Touch& t) {
    // The button is a child of the side panel, so the touch is converted to panel space before the
    // box test.
    if (next_->isVisible() &&
        next_->boundingBox().containsPoint(sidePanel_->convertToNodeSpace(t.location))) {
        pressNext();
        return;
    }
    MakingScene::touchBegan(t);
}

void Coffe_View::pressNext() {
    helper_class::Tap_sound();
    sidePanel_->runAction(
        act::sequence(act::easeBackInOut(act::moveTo(kPanelMove, visibleMap(kPanelOut.x, kPanelOut.y))),
                      act::delay(kPanelPause),
                      act::easeBackInOut(act::moveTo(kPanelMove, visibleMap(kPanelBack.x, kPanelBack.y)))));
    scheduleOnce([this] { Change_Scroll(); }, kListsChange, "Change_Scroll");
    setToucheOff(kNextGate);
    // The new list starts with the first item counted as chosen, as the tray does.
    chosen_ = 1;
}

void Coffe_View::Change_Scroll() {
    next_->setVisible(false);
    // On the last list there is nothing to advance to, so listIndex_ stays in range.
    if (listIndex_ + 1 >= listCount()) return;
    lists_[listIndex_].view->setPosition(kListAway);
    ++listIndex_;
    lists_[listIndex_].view->setPosition(kListShown);
}

// Both lists number their items alike, so only listIndex_ tells a topping from a cup design.
void Coffe_View::itemChosen(int item) {
    if (listIndex_ == kToppings)
        chooseTopping(item);
    else
        chooseCupDesign(item);
}

void Coffe_View::chooseTopping(int item) {
    helper_class::Tap_sound();
    chosen_ = item;
    drinkSurface_->setPictureName(numbered(kToppingPicture, item));
    hint_->parti_main(tray_->position(), 0);
}
