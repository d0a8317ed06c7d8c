// Plays the trophy levels by touches, as a player would: for the trophy levels' own tests and for
// a test of the whole game. Each step starts with its scene running (put on the stage directly or
// reached from the level list) and waits out what keeps its touches out.
//
//   TrophyPlay play(runner());
//   play.cleanTrophy();      // level 11 until it is complete
//   play.decorateTrophy();   // level 12 up to the shown next button
//   play.tapNext();          // the completion screen
#pragma once

#include <array>

#include "engine/core/geometry.h"
#include "tests/support/level_play.h"

class Trophy_Cleaner;
class Trophy_Decorate;

class TrophyPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

    // ---- Level 11, Trophy_Cleaner ----
    // Seconds from the scene's start until its buttons are in and touches are taken.
    static constexpr double kCleanerReady = 2.1;
    // From the start of the scene: each tool in turn rubs all its dirt away, until the level is
    // complete.
    void cleanTrophy();
    // Picks up the lit tool `tool` (from 1), rubs every layer of its dirt away and lets go.
    void cleanWithTool(int tool);
    // Where the finger goes for `tool`'s probe to sit on layer `layer` (from 0) of its dirt.
    eng::Vec2 fingerOn(int tool, int layer) const;
    // `events` touch-moved events, one a frame, wiggling a point about `design` (the finger down).
    void rub(eng::Vec2 design, int events);

    Trophy_Cleaner* cleaner() const;

    // ---- Level 12, Trophy_Decorate ----
    // Seconds from the scene's start until its four buttons have slid in and touches are taken.
    static constexpr double kDecorateReady = 1.8;
    // From the start of the scene: one item per category in order (items[c] for category c), each
    // landed, until the trophy is finished and its next button shows.
    void decorateTrophy(std::array<int, 4> items = {2, 3, 4, 5});
    // Taps thumbnail `item` of the shown strip and waits until the copy has landed and touches are
    // open again.
    void pickItem(int item);
    // Taps the button of `category` (from 0) and waits until its strip is in and touches are open.
    void chooseCategory(int category);
    // The next button, then the completion screen is running.
    void tapNext();

    Trophy_Decorate* decorate() const;
};
