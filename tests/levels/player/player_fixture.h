// The player-care levels as a player plays them: level 9, choosing a cricketer and shaving him tool
// by tool. The folder's tests and its table of gated steps share these.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "engine/gfx/sprite.h"
#include "levels/player/shaving_tables.h"
#include "levels/player/shaving_view.h"
#include "tests/support/game_fixture.h"

namespace player {

using namespace shaving;
using eng::Vec2;

class PlayerFixture : public GameFixture {
  public:
    Shaving_View* view() const { return sceneLayer<Shaving_View>(); }
    const shaving::PlayerPlaces& places(int player) const {
        return kPlayerPlaces[static_cast<size_t>(player - 1)];
    }
    Vec2 icon(int k) const { return kToolIcons[static_cast<size_t>(k - 1)]; }
    Vec2 offset(int k) const { return kToolTable[static_cast<size_t>(k - 1)].offset; }
    shaving::Step step() const { return view()->step(); }

    // The play layer's sprites that show a picture, in the order they were added.
    std::vector<const eng::Sprite*> sprites(const std::string& picture) const {
        std::vector<const eng::Sprite*> out;
        for (const auto& child : view()->playLayer()->children()) {
            const auto* s = dynamic_cast<const eng::Sprite*>(child.get());
            if (s && s->pictureName() == picture) out.push_back(s);
        }
        // Children are kept in drawing order; arrival order is what the set-up table gives.
        std::stable_sort(out.begin(), out.end(), [](const eng::Sprite* a, const eng::Sprite* b) {
            return a->arrival() < b->arrival();
        });
        return out;
    }
    std::string named(const char* pattern, int a, int b = 0) const {
        char name[64];
        std::snprintf(name, sizeof name, pattern, a, b);
        return name;
    }
    // Seconds since the start of the first effect of that name played since `since`.
    std::optional<double> startOf(const std::string& file, double since) const {
        for (const auto& e : audio().effects())
            if (e.file == file && e.started >= since - 1e-9) return e.started;
        return std::nullopt;
    }
    void advanceTo(double time) { advance(time - now()); }

    // The choice scene, past its start lock.
    void startChoice() {
        ASSERT_TRUE(startScene("Shaving_Selection"));
        advance(1.1);
    }

    // Picks the cricketer and waits for the shaving scene to accept touches.
    void startShaving(int player) {
        startChoice();
        for (int i = 1; i < player; ++i) tapAt(kChoiceNext);
        tapAt({320, 400});
        advance(0.6);
        ASSERT_EQ(sceneClass(), "Shaving_View");
        ASSERT_EQ(globals().Which_Char_Shaving, player);
        advance(1.1);
    }

    // Rubs with tool k so that its probe ends each move on one checkpoint after the other.
    void rubCheckpoints(int k, size_t from = 0, size_t to = kCheckpoints.size()) {
        down(icon(k));
        Vec2 last = icon(k);
        for (size_t i = from; i < to; ++i) {
            last = kCheckpoints[i] - offset(k);
            move(last);
        }
        up(last);
    }

    void turnToPageTwo() {
        tapAt(kPageNext);
        advance(0.6);
    }

    void pickHairs(int player) {
        down(icon(4));
        Vec2 last;
        for (Vec2 hair : places(player).hairs) {
            last = hair - offset(4);
            move(last);
            advance(0.35);
        }
        up(last);
    }

    void coverCuts(int player) {
        down(icon(5));
        Vec2 last;
        for (Vec2 cut : places(player).cuts) {
            last = cut - kDragLift;
            move(last);
        }
        up(last);
    }

    void takeBandagesOff(int player) {
        for (Vec2 bandage : places(player).bandages) {
            tapAt(bandage);
            advance(0.6);
        }
        advance(0.6);
    }

    // Showers the face: each move meets the face box.
    void showerMoves(int moves) {
        for (int i = 0; i < moves; ++i) move(Vec2{420.0f + static_cast<float>(i % 2), 480});
    }

    void dryDrops() {
        down(icon(8));
        Vec2 last;
        for (Vec2 drop : kDrops) {
            last = drop - kDragLift;
            move(last);
            if (step() == Step::Looks) break;  // the towel has gone back to the panel
        }
        up(last);
    }

    void tapLook(int n) {
        char name[32];
        std::snprintf(name, sizeof name, kLookItem, n);
        tapNode(findPicture(name));
    }

    // Steps 1 to 3: the three rubbing tools, to where the tweezers are enabled.
    void shaveToHairs() {
        rubCheckpoints(1);
        ASSERT_EQ(step(), Step::Foam);
        rubCheckpoints(2);
        ASSERT_EQ(step(), Step::Razor);
        rubCheckpoints(3);
        ASSERT_EQ(step(), Step::Hairs);
    }

    // Steps 1 to 6 for a cricketer: to where tool 6 is enabled.
    void shaveToLotion(int player) {
        shaveToHairs();
        pickHairs(player);
        ASSERT_EQ(step(), Step::Bandages);
        turnToPageTwo();
        coverCuts(player);
        ASSERT_EQ(step(), Step::BandagesOff);
        takeBandagesOff(player);
        ASSERT_EQ(step(), Step::Lotion);
    }
};

}  // namespace player
