/*
 * Lets the player pick tea or coffee and goes on to the scene for that drink. init draws one of
 * two characters at random, keeps the number in the globals and places both drinks; a touch on
 * either leads to choose, which gives feedback and changes scene after a short delay.
 */
#include "levels/refreshments/tea_coffe_selection.h"

#include "app/globals.h"
#include "app/scene_registry.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"

namespace {

namespace act = eng::act;

constexpr const char* kBackground = "Food_View_Bg.png";
constexpr const char* kCricketer = "Food_View_Char_%d.png";
// Has no picture of its own; init sets it once the character is drawn.
constexpr Piece kCricketerPlace{.name = "cricketer", .place = {320, 568}};
constexpr Piece kTable{.name = "table", .picture = "Food_View_Bg_Table.png", .place = {320, 568}};
constexpr Piece kTea{.name = "tea_choice", .picture = "TC_Selection_1.png", .place = {168, 282}};
constexpr Piece kCoffee{.name = "coffee_choice", .picture = "TC_Selection_2.png", .place = {487, 282}};
constexpr float kStartLock = 1.0f;
constexpr float kLeaveAfter = 0.5f;

// Either drink goes on; the idle hand offers the tea, the first of the two.
constexpr IdleTarget kIdleTarget = idle::tap(kTea);

}  // namespace

WG_REGISTER_SCENE(Tea_Coffe_Selection)

bool Tea_Coffe_Selection::init() {
    if (!initFrame({.level = 8, .background = kBackground})) return false;
    globals().Which_Char = eng::random::range(1, 2);
    addPiece(playLayer_, kCricketerPlace)->setPictureName(numbered(kCricketer, globals().Which_Char));
    addPiece(playLayer_, kTable);
    tea_ = addPiece(playLayer_, kTea);
    coffee_ = addPiece(playLayer_, kCoffee);
    return finishFrame(kStartLock);
}

IdleTarget Tea_Coffe_Selection::idleTarget() const {
    return kIdleTarget;
}

void Tea_Coffe_Selection::touchBegan(const eng::Touch& t) {
    // The drinks are children of the play layer, so the touch must be in that layer's space to
    // compare with their boxes.
    const eng::Vec2 p = playPoint(t);
    if (tea_->boundingBox().containsPoint(p))
        choose(tea_, "Tea_View");
    else if (coffee_->boundingBox().containsPoint(p))
        choose(coffee_, "Coffe_View");
}

void Tea_Coffe_Selection::choose(eng::Sprite* choice, const char* nextScene) {
    helper_class::Tap_sound();
    helper_class::Scale_in_out_once(choice);
    // The lock lasts as long as the delay before leaving, so a second tap can't start another
    // scene change.
    setToucheOff(kLeaveAfter);
    // The lambda keeps only the pointer to the name, which must outlive the delay; the string
    // literals passed by touchBegan do.
    runAction(act::sequence(act::delay(kLeaveAfter),
                            act::callFunc([nextScene] { replaceSceneByName(nextScene); })));
}
