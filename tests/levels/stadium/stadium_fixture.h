// The stadium levels played with the finger: the places a player touches and the moves of the
// floodlight repair and of the cleaning, for every test of the folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "levels/stadium/claening_view.h"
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

// The stadium cleaning.
constexpr Vec2 kBrushIn{568, 986};
constexpr Vec2 kWiperIn{62, 965};
constexpr Vec2 kDust[] = {{73, 824}, {395, 823}, {559, 542}};
constexpr Vec2 kWater[] = {{244, 535}, {382, 340}, {88, 682}};
constexpr Vec2 kPieces[Claening_View::kPieces] = {
    {235, 116}, {82, 180}, {85, 543}, {360, 548}, {246, 700}, {167, 828}, {573, 701}, {280, 278},
    {443, 575}, {53, 432}, {76, 73},  {495, 905}, {71, 272},  {328, 784}, {255, 419},
};
constexpr Vec2 kBin{518, 187};
constexpr int kEventsToClean = 51;  // 255 in steps of 5

// Move events with the held tool over `at`, the finger wobbling by a point so each is a move.
inline void rubOver(GameFixture& f, Vec2 at, int events) {
    for (int n = 0; n < events; ++n) f.move(at - kCarry + Vec2(n % 2 ? 1.0f : -1.0f, 0));
}
inline void cleanWith(GameFixture& f, Vec2 tool, const Vec2 (&patches)[3]) {
    f.down(tool);
    for (Vec2 p : patches) rubOver(f, p, kEventsToClean);
    f.up(patches[2] - kCarry);
}
// From the running cleaning scene's start until the wiper is in.
inline void untilWater(GameFixture& f) {
    f.advance(1.3);
    cleanWith(f, kBrushIn, kDust);
    ASSERT_EQ(f.sceneLayer<Claening_View>()->phase(), Claening_View::Phase::Water);
    f.advance(1.1);
}
// ... and on until the rubbish waits.
inline void untilRubbish(GameFixture& f) {
    untilWater(f);
    cleanWith(f, kWiperIn, kWater);
    ASSERT_EQ(f.sceneLayer<Claening_View>()->phase(), Claening_View::Phase::Rubbish);
    f.advance(0.6);
}
// Piece i from its place, in one move, into the bin.
inline void throwIntoBin(GameFixture& f, int i) {
    f.down(kPieces[i - 1]);
    f.move(kBin - kCarry);
    f.up(kBin - kCarry);
}

}  // namespace stadium
