/*
 * Creates one button per place, each starting 250 design points to the left and sliding in after
 * its own delay, and returns them in the order of places, so that callers can match them by index.
 */
#include "levels/trophy/trophy_buttons.h"

#include "app/screen_fit.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"

namespace {
constexpr float kOffLeft = 250;
constexpr float kFirstWait = 0.5f;
constexpr float kWaitStep = 0.25f;
constexpr float kSlide = 0.5f;
}  // namespace

std::vector<eng::Sprite*> addSlidingButtons(eng::Node* sceneLayer, const char* pattern,
                                            std::span<const eng::Vec2> places, int z) {
    namespace act = eng::act;
    std::vector<eng::Sprite*> buttons;
    for (size_t i = 0; i < places.size(); ++i) {
        const eng::Vec2 at = places[i];
        auto button = eng::Sprite::create(numbered(pattern, static_cast<int>(i) + 1));
        button->setPosition(visibleMap(at.x - kOffLeft, at.y));
        eng::Sprite* raw = sceneLayer->addChild(std::move(button), z);
        // Waits grow by 0.25 s per button: the first starts at 0.5 s, the fourth at 1.25 s and
        // arrives at 1.75 s.
        raw->runAction(act::sequence(act::delay(kFirstWait + kWaitStep * static_cast<float>(i)),
                                     act::easeBackInOut(act::moveTo(kSlide, visibleMap(at.x, at.y)))));
        buttons.push_back(raw);
    }
    return buttons;
}
