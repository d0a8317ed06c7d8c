// The refreshment levels played with the finger: the places a player touches and the player's way
// through the juice scene and the tea and coffee scenes, for every test of the folder. The moves
// themselves are the shared play helper's.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "levels/refreshments/drink_view.h"
#include "levels/refreshments/making_scene.h"
#include "tests/support/game_fixture.h"
#include "tests/support/refreshments_play.h"

namespace refreshments {

// Where the glass stands at each cricketer's mouth.
constexpr Vec2 kGlassAtMouth[2] = {{335, 634}, {336, 627}};

// Picks up what lies at `from` and brings it, in one move, over `target` (the glow's place).
inline void carry(GameFixture& f, Vec2 from, Vec2 target, Vec2 offset = kCarry) {
    RefreshmentsPlay(f.runner()).carry(from, target, offset);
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
    RefreshmentsPlay(f.runner()).juiceTo(last, fruitItem, strawItem);
}

// The player's way through the running tea or coffee scene until the step `last` is reached and
// its animation has settled.
inline void makeTo(GameFixture& f, MakingScene::Step last) {
    RefreshmentsPlay(f.runner()).makeTo(last);
}

}  // namespace refreshments
