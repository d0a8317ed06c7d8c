// The refreshment levels played with the finger: the places a player touches and the player's way
// through the juice scene and the tea and coffee scenes, for every test of the folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "levels/refreshments/drink_view.h"
#include "levels/refreshments/making_scene.h"
#include "tests/support/game_fixture.h"

namespace refreshments {

using eng::Vec2;

constexpr Vec2 kCarry{0, 50};  // a carried object sits this far above the finger

// The juice scene.
constexpr Vec2 kBowlFruit{120, 282};
constexpr Vec2 kGrinderGlow{354, 583};
constexpr Vec2 kButton{353, 278};
constexpr Vec2 kJarBelowButton{375, 500};
constexpr Vec2 kGlassGlow{568, 358};
constexpr Vec2 kGlassServed{320, 275};
constexpr Vec2 kProbeFromFinger{30, 225};
constexpr Vec2 kMouthGlow[2] = {{368, 812}, {369, 804}};
constexpr Vec2 kGlassAtMouth[2] = {{335, 634}, {336, 627}};

// The tea and coffee scenes.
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

// Picks up what lies at `from` and brings it, in one move, over `target` (the glow's place).
inline void carry(GameFixture& f, Vec2 from, Vec2 target, Vec2 offset = kCarry) {
    f.down(from);
    f.move(target - offset);
    f.up(target - offset);
}

// Where item n (from 1) of a panel list is on screen.
inline Vec2 drinkItem(const GameFixture& f, Drink_View::List list, int n) {
    return f.designCentre(f.sceneLayer<Drink_View>()->list(list).items[n - 1]);
}
inline Vec2 makingItem(const GameFixture& f, int list, int n) {
    return f.designCentre(f.sceneLayer<MakingScene>()->list(list).items[n - 1]);
}

// The player's way through the running juice scene until the step `last` is reached and its
// animation has settled.
inline void playDrinkTo(GameFixture& f, Drink_View::Step last, int fruitItem = 8, int strawItem = 8) {
    using Step = Drink_View::Step;
    Drink_View* layer = f.sceneLayer<Drink_View>();
    ASSERT_NE(layer, nullptr);
    f.advance(2.6);  // the start lock and the panel's slide-in
    const struct {
        std::function<void()> act;
        double settle;
    } stages[] = {
        {[&] { f.tapAt(drinkItem(f, Drink_View::Fruits, fruitItem)); }, 1.6},
        {[&] { carry(f, kBowlFruit, kGrinderGlow); }, 1.1},
        {[&] { f.tapAt(kButton); }, 1.6},
        {[&] { f.tapAt(kButton); }, 0},
        {[&] { carry(f, kJarBelowButton, kGlassGlow); }, 3.6},
        {[&] { f.tapAt(drinkItem(f, Drink_View::Straws, strawItem)); }, 0.6},
        {[&] { carry(f, kGlassServed, kMouthGlow[layer->character() - 1], kProbeFromFinger); }, 0},
    };
    for (const auto& stage : stages) {
        if (layer->step() >= last) return;
        const Step before = layer->step();
        stage.act();
        ASSERT_NE(layer->step(), before) << "stuck in step " << static_cast<int>(before);
        f.advance(stage.settle);
    }
}

// The player's way through the running tea or coffee scene until the step `last` is reached and
// its animation has settled.
inline void makeTo(GameFixture& f, MakingScene::Step last) {
    using Step = MakingScene::Step;
    MakingScene* layer = f.sceneLayer<MakingScene>();
    ASSERT_NE(layer, nullptr);
    f.advance(1.1);  // the start lock
    const struct {
        std::function<void()> act;
        double settle;
    } stages[] = {
        {[&] { carry(f, kWaterJug, kPourGlow); }, 3.6},
        {[&] { carry(f, kMilk, kPourGlow); }, 3.6},
        {[&] { carry(f, kPowder, kPourGlow); }, 3.6},
        {[&] { carry(f, kGlassBesideMachine, kMachineGlow); }, 0},
        {[&] { f.tapAt(kSwitch); }, 2.1},
        {[&] { f.tapAt(kSwitch); }, 1.6},
        {[&] { carry(f, kGlassBesideTray, kCupGlow); }, 3.1},
    };
    for (const auto& stage : stages) {
        if (layer->step() >= last) return;
        const Step before = layer->step();
        stage.act();
        ASSERT_NE(layer->step(), before) << "stuck in step " << static_cast<int>(before);
        f.advance(stage.settle);
    }
}

}  // namespace refreshments
