#include "levels/player/shaving_selection.h"

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"
#include "levels/player/shaving_tables.h"
#include "shell/scene_registry.h"

using namespace shaving;
namespace act = eng::act;

WG_REGISTER_SCENE(Shaving_Selection)

std::unique_ptr<eng::Scene> Shaving_Selection::createScene() {
    return SceneFrame::wrap(std::make_unique<Shaving_Selection>());
}

bool Shaving_Selection::init() {
    if (!initFrame(kLevel, kChoiceBackground)) return false;
    for (int k = 0; k < kCricketers; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, kChoiceCricketer, k + 1);
        cricketers_[k] = addChild(eng::Sprite::create(name));
    }
    showCricketer(1);
    next_ = addChild(eng::Sprite::create(kNextPicture));
    next_->setPosition(visibleMap(kChoiceNext));
    previous_ = addChild(eng::Sprite::create(kPreviousPicture));
    previous_->setPosition(visibleMap(kChoicePrevious));
    previous_->setOpacity(kDisabled);
    startLock(kStartLock);
    return true;
}

void Shaving_Selection::onTouchBegan(const eng::Touch& touch) {
    if (globals().isReviewRunning || isStartLocked()) return;
    eng::Vec2 p = convertToNodeSpace(touch.location);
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
    if (visibleRect(kPickBox).containsPoint(p)) pick();
}

void Shaving_Selection::showCricketer(int index) {
    index_ = index;
    for (auto* c : cricketers_)
        c->setPosition(static_cast<float>(9000 + eng::random::next() % 1000),
                       static_cast<float>(9000 + eng::random::next() % 1000));
    cricketers_[index - 1]->setPosition(visibleMap(kCricketerPlace));
}

// The chosen cricketer goes on to the shaving scene, without a transition.
void Shaving_Selection::pick() {
    helper_class::Tap_sound();
    globals().Which_Char_Shaving = index_;
    setToucheOff(kPickGate);
    runAction(act::sequence(act::delay(kHandOverDelay), act::callFunc([] { replaceSceneByName("Shaving_View"); })));
}
