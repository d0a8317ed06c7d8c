// Plays the player-care levels by touches, as a player would: the shaving (level 9,
// `Shaving_Selection` then `Shaving_View`) and the dressing up (level 10, `Dreess_Up`). For the
// folder's tests and for a test of the whole game. Each level starts with its first scene running
// and ends when the next level is stored open.
//
//   PlayerPlay play(runner());
//   play.shave(1);      // level 9 for the first cricketer
//   play.dressUp();     // level 10
#pragma once

#include <cstddef>
#include <functional>

#include "engine/core/geometry.h"
#include "levels/player/shaving_tables.h"
#include "tests/support/level_play.h"

class PlayerPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

    // ---- Level 9 ----
    // Moments of the shaving that a test may look at.
    static constexpr int kShavingStarted = 1;  // the shaving scene takes touches
    static constexpr int kLooksOffered = 2;    // the face is dry; the side panel of looks follows
    // From the start of the choice scene: cricketer `player` chosen, shaven tool by tool, and
    // finished with look `look` once the side panel is in; `see` hears the moments above.
    void shave(int player, int look = 8, const std::function<void(int moment)>& see = {});
    // From the start of the choice scene until the shaving scene takes touches.
    void chooseCricketer(int player);

    static eng::Vec2 icon(int k) { return shaving::kToolIcons[static_cast<size_t>(k - 1)]; }
    static eng::Vec2 offset(int k) { return shaving::kToolTable[static_cast<size_t>(k - 1)].offset; }
    static const shaving::PlayerPlaces& places(int player) {
        return shaving::kPlayerPlaces[static_cast<size_t>(player - 1)];
    }

    // Rubs with tool k so that its probe ends each move on one checkpoint after the other.
    void rubCheckpoints(int k, size_t from = 0, size_t to = shaving::kCheckpoints.size());
    void turnToPageTwo();
    void pickHairs(int player);
    void coverCuts(int player);
    void takeBandagesOff(int player);
    // Showers the face: each move meets the face box.
    void showerMoves(int moves);
    void dryDrops();
    void tapLook(int n);
    // Steps 1 to 3: the three rubbing tools, to where the tweezers are enabled.
    void shaveToHairs();
    // Steps 1 to 6 for a cricketer: to where tool 6 is enabled.
    void shaveToLotion(int player);

    // ---- Level 10 ----
    // From the start of the scene: every category dressed in turn, the last one's pick left open;
    // done when the photo is taken. `look(n)` is called after n categories (from 0, with the
    // category panel in, to 9).
    void dressUp(const std::function<void(int categories)>& look = {});
    // The item category `category` (from 0) gets.
    static int dressItem(int category) { return category < 9 ? 5 + category % 4 : 6; }
    // True when the node's box stands whole in view in the column of category buttons.
    bool wholeInColumn(const eng::Node* node) const;
    // The category's button (it must stand whole in view), until its item panel is open.
    void openCategory(int category);
    // Thumbnail `item` of the open list, until its copy has landed (items 5 to 8 stand whole in a
    // list that shows its top).
    void pickCloth(int item);
    void closePanel();
    // One category: opened, an item picked, closed again.
    void dress(int category, int item);
};
