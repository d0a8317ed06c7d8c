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
#include "tests/support/player_play.h"

namespace player {

using namespace shaving;
using eng::Vec2;

class PlayerFixture : public LevelFixture<PlayerPlay> {
  public:
    Shaving_View* view() const { return sceneLayer<Shaving_View>(); }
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
        ASSERT_TRUE(startScene("Shaving_Selection"));
        play().chooseCricketer(player);
    }
};

}  // namespace player
