// The stadium levels played with the finger: the places a player touches and the floodlight
// repair's moves, for every test of the folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "levels/stadium/light_repair.h"
#include "tests/support/game_fixture.h"

namespace stadium {

using eng::Vec2;

// The floodlight repair.
constexpr Vec2 kSwitch{309, 265};
constexpr Vec2 kCracked[Light_Repair::kLamps] = {{158, 973}, {481, 869}, {158, 766},
                                                 {481, 661}, {249, 869}, {572, 765}};
constexpr Vec2 kCarry{0, 50};  // a carried lamp sits this far above the finger
constexpr double kSlack = 0.05;
constexpr double kThunderDone = 4.0 + kSlack;  // after the first switch-on: the box is in place

inline eng::Node* newLamp(const GameFixture& f, int i) {
    eng::Node* found = f.findNamed("new_lamp_" + std::to_string(i));
    EXPECT_NE(found, nullptr) << "new_lamp_" << i;
    return found;
}

// From the running repair scene's start: the switch on and the thunder over, the lamps wanted.
inline void untilLampsWanted(GameFixture& f) {
    f.advance(1.1);
    f.tapAt(kSwitch);
    f.advance(kThunderDone);
    ASSERT_EQ(f.sceneLayer<Light_Repair>()->step(), Light_Repair::Step::ReplaceLamps);
}

// New lamp i from the box, in one move, over cracked lamp k.
inline void carryLamp(GameFixture& f, int i, int k) {
    f.down(f.designCentre(newLamp(f, i)));
    f.move(kCracked[k - 1] - kCarry);
    f.up(kCracked[k - 1] - kCarry);
}

}  // namespace stadium
