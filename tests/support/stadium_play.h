// Plays the stadium levels by touches, as a player would: the ground decoration (level 5,
// `Stadium_Decorate`). For the folder's tests and for a test of the whole game. Each level starts
// with its scene running and ends when the next level is stored open.
//
//   StadiumPlay play(runner());
//   play.decorateGround();   // level 5
#pragma once

#include <functional>

#include "tests/support/level_play.h"

class StadiumPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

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
