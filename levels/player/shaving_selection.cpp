#include "levels/player/shaving_selection.h"

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"
#include "levels/player/shaving_tables.h"

using namespace shaving;
namespace act = eng::act;

WG_REGISTER_SCENE(Shaving_Selection)

namespace {
// The choice scene has no play layer: its places are stretched over the visible area.
eng::Vec2 at(eng::Vec2 design) {
    return visibleMap(design.x, design.y);
}
}  // namespace

std::unique_ptr<eng::Scene> Shaving_Selection::createScene() {
    return wrap<Shaving_Selection>();
}

// Paging is up to the player; the one to shave is picked by a tap on him.
IdleTarget Shaving_Selection::idleTarget() const {
    return idle::tap(cricketers_);
}

bool Shaving_Selection::init() {
    // The choice has no play layer: its objects and hint layer sit on the scene layer.
    if (!initFrame({.level = kLevel, .background = kChoiceBackground, .playLayer = false})) return false;
    for (int k = 0; k < kCricketers; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, kChoiceCricketer, k + 1);
        cricketers_[k] = addChild(eng::Sprite::create(name));
    }
    showCricketer(1);
    next_ = addChild(eng::Sprite::create(kNextPicture));
    next_->setPosition(at(kChoiceNext));
    previous_ = addChild(eng::Sprite::create(kPreviousPicture));
    previous_->setPosition(at(kChoicePrevious));
    previous_->setOpacity(kDisabled);
    return finishFrame(kStartLock);
}

// The frame delivers touch began only past the review and start locks.
void Shaving_Selection::touchBegan(const eng::Touch& touch) {
    eng::Vec2 p = scenePoint(touch);
    if (next_->opacity() == kEnabled && next_->boundingBox().containsPoint(p)) {
        helper_class::Tap_sound();
        showCricketer(index_ + 1);
        (index_ == kCricketers ? next_ : previous_)->setOpacity(index_ == kCricketers ? kDisabled : kEnabled);
        return;
    }
    if (previous_->opacity() == kEnabled && previous_->boundingBox().containsPoint(p)) {
        helper_class::Tap_sound();
        showCricketer(index_ - 1);
        (index_ == 1 ? previous_ : next_)->setOpacity(index_ == 1 ? kDisabled : kEnabled);
        return;
    }
    eng::Vec2 corner = at(kPickBox.origin),
              far = at(kPickBox.origin + eng::Vec2{kPickBox.size.width, kPickBox.size.height});
    if (eng::Rect(corner, {far.x - corner.x, far.y - corner.y}).containsPoint(p)) pick();
}

void Shaving_Selection::showCricketer(int index) {
    index_ = index;
    for (auto* c : cricketers_) park(c);
    cricketers_[index - 1]->setPosition(at(kCricketerPlace));
}

// The chosen cricketer goes on to the shaving scene, without a transition.
void Shaving_Selection::pick() {
    helper_class::Tap_sound();
    globals().Which_Char_Shaving = index_;
    setToucheOff(kPickGate);
    runAction(
        act::sequence(act::delay(kHandOverDelay), act::callFunc([] { replaceSceneByName("Shaving_View"); })));
}
