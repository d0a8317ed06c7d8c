// Plays the refreshment levels by touches, as a player would: the juice (level 6, `Drink_View`),
// the salad (level 7, `Salad_View`) and the tea or the coffee (level 8, `Tea_Coffe_Selection` and
// then `Tea_View` or `Coffe_View`). For the folder's tests and for a test of the whole game. Each
// level starts with its first scene running and ends when the next level is stored open.
//
//   RefreshmentsPlay play(runner());
//   play.makeJuice();        // level 6
//   play.makeSalad();        // level 7
//   play.makeDrink(false);   // level 8 by the tea
#pragma once

#include <functional>

#include "engine/core/geometry.h"
#include "levels/refreshments/drink_view.h"
#include "levels/refreshments/making_scene.h"
#include "tests/support/level_play.h"

namespace refreshments {
using eng::Vec2;

constexpr Vec2 kCarry = LevelPlay::kCarry;

// The juice scene (level 6).
constexpr Vec2 kBowlFruit{120, 282};
constexpr Vec2 kGrinderGlow{354, 583};
constexpr Vec2 kButton{353, 278};
constexpr Vec2 kJarBelowButton{375, 500};
constexpr Vec2 kGlassGlow{568, 358};
constexpr Vec2 kGlassServed{320, 275};
// The glass is held by its foot: its probe sits this far from the finger.
constexpr Vec2 kProbeFromFinger{30, 225};
constexpr Vec2 kMouthGlow[2] = {{368, 812}, {369, 804}};

// The salad (level 7).
namespace salad {
constexpr double kPanelIn = 2.6;    // the food panel has slid in (and the start lock is over)
constexpr double kNextGate = 3.35;  // the panel is out and back, touches are taken again
// The pick of each of the seven picks: the bowl, the dressing, five toppings.
constexpr int kPicks[7] = {8, 7, 6, 7, 6, 8, 7};
}  // namespace salad

// The tea and coffee scenes (level 8).
constexpr Vec2 kTeaChoice{168, 282};
constexpr Vec2 kCoffeeChoice{487, 282};
constexpr Vec2 kWaterJug{550, 257};
constexpr Vec2 kMilk{550, 257};
constexpr Vec2 kPowder{542, 301};
constexpr Vec2 kPourGlow{237, 717};
constexpr Vec2 kGlassBesideMachine{556, 289};
constexpr Vec2 kMachineGlow{244, 451};
constexpr Vec2 kSwitch{245, 267};
constexpr Vec2 kGlassBesideTray{77, 282};
constexpr Vec2 kCupGlow{317, 483};

}  // namespace refreshments

class RefreshmentsPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

    // ---- Level 6 ----
    // From the start of the scene: the fruit, the grinder on and off, the juice into the glass, the
    // straw, the glass to the cricketer's mouth; done when he drinks.
    void makeJuice(int fruitItem = 8, int strawItem = 8);
    // The player's way from the start of the scene until the step `last` is reached and its
    // animation has settled.
    void juiceTo(Drink_View::Step last, int fruitItem = 8, int strawItem = 8);
    // The served glass up to the cricketer's mouth; `whileHeld` looks at the scene once the glass is
    // in the hand.
    void serveJuice(const std::function<void()>& whileHeld = {});
    eng::Vec2 juiceItem(Drink_View::List list, int n) const;

    // ---- Level 7 ----
    // From the start of the scene: a bowl, a dressing and five toppings. `look(n)` is called after
    // n picks (from 0, with the panel in and no pick yet, to 7).
    void makeSalad(const std::function<void(int picks)>& look = {});
    // Thumbnail `item` of the shown list.
    void saladPick(int item);
    // The next button, until the panel is back with the next list and touches are taken.
    void saladNext();

    // ---- Level 8 ----
    // Moments of the drink that a test may look at.
    static constexpr int kDrinkChosen = 1;     // the making scene has just started
    static constexpr int kCupDesignShown = 2;  // the cup's designs are offered
    static constexpr int kToppingOn = 3;       // coffee: a topping is on the drink
    static constexpr int kCupListShown = 4;    // coffee: the next button brought the cup's list
    // From the start of the choice scene: the tea or the coffee, made and served in a cup of the
    // sixth design; `look` hears the moments above.
    void makeDrink(bool coffee, const std::function<void(int moment)>& look = {});
    // From the start of the choice scene until the chosen making scene runs.
    void chooseDrink(bool coffee);
    // The player's way from the start of a making scene until the step `last` is reached and its
    // animation has settled.
    void makeTo(MakingScene::Step last);
    eng::Vec2 drinkItem(int list, int n) const;
};
