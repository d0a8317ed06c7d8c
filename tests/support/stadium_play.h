// Plays the stadium levels by touches, as a player would: the floodlight repair (level 3,
// `Light_Repair`), the cleaning (level 4, `Claening_View`) and the ground decoration (level 5,
// `Stadium_Decorate`). For the folder's tests and for a test of the whole game. Each level starts
// with its scene running and ends when the next level is stored open.
//
//   StadiumPlay play(runner());
//   play.repairLights();     // level 3
//   play.cleanStadium();     // level 4
//   play.decorateGround();   // level 5
#pragma once

#include <functional>

#include "engine/core/geometry.h"
#include "levels/stadium/claening_view.h"
#include "levels/stadium/light_repair.h"
#include "tests/support/level_play.h"

namespace stadium {
using eng::Vec2;

constexpr Vec2 kCarry = LevelPlay::kCarry;

// The floodlight repair (level 3).
constexpr Vec2 kSwitch{309, 265};
constexpr Vec2 kCracked[Light_Repair::kLamps] = {{158, 973}, {481, 869}, {158, 766},
                                                 {481, 661}, {249, 869}, {572, 765}};
constexpr double kSlack = 0.05;
constexpr double kThunderDone = 4.0 + kSlack;  // after the first switch-on: the box is in place

// The stadium cleaning (level 4).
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

}  // namespace stadium

class StadiumPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

    // ---- Level 3 ----
    // From the start of the scene: the switch, the thunder, six new lamps, the switch again.
    void repairLights();
    // From the start of the scene until the new lamps are wanted.
    void untilLampsWanted();
    // New lamp i from the box, in one move, over cracked lamp k.
    void carryLamp(int i, int k);
    // ... then past the gate.
    void fitLamp(int i, int k);
    void fitAllLamps();

    // ---- Level 4 ----
    // From the start of the scene: the dust brushed, the puddles wiped, the rubbish binned.
    void cleanStadium();
    // Move events with the held tool over `at`, the finger wobbling by a point so each is a move.
    void rubOver(eng::Vec2 at, int events);
    void cleanWith(eng::Vec2 tool, const eng::Vec2 (&patches)[3]);
    // From the start of the scene until the puddles are wanted, and on until the rubbish is.
    void untilWater();
    void untilRubbish();
    // Piece i from its place, in one move, into the bin.
    void throwIntoBin(int i);
    // ... then past the gate.
    void bin(int i);

    // ---- Level 5 ----
    static constexpr double kPanelsIn = 1.6;  // the column, then the item panel, have slid in
    // From the start of the scene: one item of each of the seven categories, each landed.
    // `look(n)` is called after n items (from 0, with the panels in, to 7).
    void decorateGround(const std::function<void(int items)>& look = {});
    // The item that category `category` (from 0) gets.
    static int groundItem(int category) { return 8 - category % 3; }
    // Thumbnail `item` of the shown list (items 6 to 8 are in view when a list comes in).
    void pickGroundItem(int item);
    // The button of `category`, until the lists have changed places and the game listens again.
    void chooseGroundCategory(int category);
};
