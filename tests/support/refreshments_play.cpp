/*
 * Plays levels 6 to 8 by touches. The juice and the hot drinks run from tables of stages: each
 * stage acts, must change the scene's step at once, and then waits for its animation, so a caller
 * can stop at a chosen step. The salad is a plain loop of picks with the next button between
 * lists. The tables hold only the way forward from a scene's start, so juiceTo and makeTo must
 * begin there.
 */
#include "tests/support/refreshments_play.h"

#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/refreshments/coffe_view.h"
#include "levels/refreshments/salad_view.h"

using namespace refreshments;

namespace {
// One stage of a level: the player's action and how long its animation keeps the scene closed.
struct Stage {
    // Run only when its turn comes, so item positions are read from the scene as it stands then.
    std::function<void()> act;
    // Seconds; 0 where the next stage needs no pause.
    double settle;
};
}  // namespace

// ---- Level 6 ----

eng::Vec2 RefreshmentsPlay::juiceItem(Drink_View::List list, int n) const {
    // Items are counted from 1, so item 8 is items[7].
    return centre(running<Drink_View>()->list(list).items[n - 1]);
}

void RefreshmentsPlay::serveJuice(const std::function<void()>& whileHeld) {
    // Characters count from 1. For character 2 the glow is (369, 804), and with the probe at (30,
    // 225) from the finger the finger goes to (339, 579).
    const eng::Vec2 glow = kMouthGlow[running<Drink_View>()->character() - 1];
    down(kGlassServed);
    // Runs with the finger still down, before the move that brings the glass to the mouth.
    if (whileHeld) whileHeld();
    move(glow - kProbeFromFinger);
    up(glow - kProbeFromFinger);
}

void RefreshmentsPlay::juiceTo(Drink_View::Step last, int fruitItem, int strawItem) {
    Drink_View* layer = running<Drink_View>();
    ASSERT_NE(layer, nullptr);
    wait(2.6);  // the start lock and the panel's slide-in
    const Stage stages[] = {
        {[&] { tapAt(juiceItem(Drink_View::Fruits, fruitItem)); }, 1.6},
        {[&] { carry(kBowlFruit, kGrinderGlow); }, 1.1},
        {[&] { tapAt(kButton); }, 1.6},
        {[&] { tapAt(kButton); }, 0},
        {[&] { carry(kJarBelowButton, kGlassGlow); }, 3.6},
        {[&] { tapAt(juiceItem(Drink_View::Straws, strawItem)); }, 0.6},
        {[&] { serveJuice(); }, 0},
    };
    for (const Stage& stage : stages) {
        // Tested before acting, so reaching `last` ends the play only after the previous stage has
        // settled. This relies on the steps being declared in playing order.
        if (layer->step() >= last) return;
        const Drink_View::Step before = layer->step();
        stage.act();
        // Compared before the wait: the step has to change on the touch itself, not during the
        // animation.
        ASSERT_NE(layer->step(), before) << "stuck in step " << static_cast<int>(before);
        wait(stage.settle);
    }
}

void RefreshmentsPlay::makeJuice(int fruitItem, int strawItem) {
    juiceTo(Drink_View::Step::Done, fruitItem, strawItem);
}

// ---- Level 7 ----

void RefreshmentsPlay::saladPick(int item) {
    DecorationPanel& deco = *running<Salad_View>()->decoration();
    tapNode(deco.thumbnail(deco.currentCategory(), item));
    wait(0.05);
}

void RefreshmentsPlay::saladNext() {
    tapNode(running<Salad_View>()->nextButton());
    wait(salad::kNextGate);
}

void RefreshmentsPlay::makeSalad(const std::function<void(int picks)>& look) {
    ASSERT_NE(running<Salad_View>(), nullptr);
    wait(salad::kPanelIn);
    // Eight rounds for seven picks: the round with picks == 7 only calls look and returns before
    // kPicks would be read past its end.
    for (int picks = 0; picks <= 7; ++picks) {
        if (look) look(picks);
        // The next button comes before the second and third picks only; picks 3 to 6 stay in the
        // list that pick 2 opened.
        if (::testing::Test::HasFatalFailure() || picks == 7) return;
        // The bowl and the dressing each end their list; the toppings share the last one.
        if (picks == 1 || picks == 2) saladNext();
        saladPick(salad::kPicks[picks]);
    }
}

// ---- Level 8 ----

eng::Vec2 RefreshmentsPlay::drinkItem(int list, int n) const {
    // The list counts from 0 but the item from 1.
    return centre(running<MakingScene>()->list(list).items[n - 1]);
}

void RefreshmentsPlay::chooseDrink(bool coffee) {
    ASSERT_EQ(runningClass(), "Tea_Coffe_Selection");
    wait(1.1);
    tapAt(coffee ? kCoffeeChoice : kTeaChoice);
    wait(0.6);
    ASSERT_EQ(runningClass(), coffee ? "Coffe_View" : "Tea_View");
}

void RefreshmentsPlay::makeTo(MakingScene::Step last) {
    MakingScene* layer = running<MakingScene>();
    ASSERT_NE(layer, nullptr);
    wait(1.1);  // the start lock
    const Stage stages[] = {
        {[&] { carry(kWaterJug, kPourGlow); }, 3.6},
        {[&] { carry(kMilk, kPourGlow); }, 3.6},
        {[&] { carry(kPowder, kPourGlow); }, 3.6},
        {[&] { carry(kGlassBesideMachine, kMachineGlow); }, 0},
        {[&] { tapAt(kSwitch); }, 2.1},
        {[&] { tapAt(kSwitch); }, 1.6},
        {[&] { carry(kGlassBesideTray, kCupGlow); }, 3.1},
    };
    for (const Stage& stage : stages) {
        // Same contract as in juiceTo: stages already passed are not skipped, so a call halfway
        // through a drink would begin again with the water jug.
        if (layer->step() >= last) return;
        const MakingScene::Step before = layer->step();
        stage.act();
        ASSERT_NE(layer->step(), before) << "stuck in step " << static_cast<int>(before);
        wait(stage.settle);
    }
}

void RefreshmentsPlay::makeDrink(bool coffee, const std::function<void(int moment)>& look) {
    auto see = [&](int moment) {
        if (look) look(moment);
        return !::testing::Test::HasFatalFailure();
    };
    chooseDrink(coffee);
    if (::testing::Test::HasFatalFailure() || !see(kDrinkChosen)) return;
    makeTo(MakingScene::Step::CupDesign);
    // Also stops the play when makeTo gave up early, since the step then falls short of CupDesign.
    ASSERT_EQ(running<MakingScene>()->step(), MakingScene::Step::CupDesign);
    if (!see(kCupDesignShown)) return;
    // Coffee has a list of toppings before the cups, so its cup designs are list 1, while the
    // tea's are list 0.
    if (coffee) {
        tapAt(drinkItem(0, 7));
        if (!see(kToppingOn)) return;
        tapNode(running<Coffe_View>()->nextButton());
        wait(3.4);
        if (!see(kCupListShown)) return;
    }
    tapAt(drinkItem(coffee ? 1 : 0, 6));
}
