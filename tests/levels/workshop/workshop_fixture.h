// The workshop levels as a player plays them, step by step: level 1 (`Ball_Maker`) and the three
// scenes of level 2. The folder's tests and its table of gated steps share these; the moves
// themselves are the shared play helper's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/parking.h"
#include "engine/core/node.h"
#include "levels/workshop/ball_maker.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/game_fixture.h"
#include "tests/support/workshop_play.h"

namespace workshop {

class WorkshopFixture : public LevelFixture<WorkshopPlay> {
  public:
    // ---- level 1 ----
    // Level 1 past its start lock.
    void startBallMaker() {
        ASSERT_TRUE(startScene("Ball_Maker"));
        ASSERT_EQ(sceneClass(), "Ball_Maker");
        advance(kStartLock + kSlack);
    }
    Ball_Maker* maker() const { return sceneLayer<Ball_Maker>(); }
    eng::Node* part(int tag) const { return maker() ? maker()->childByTag(tag) : nullptr; }
    eng::Node* in(int tag, const std::string& name) const {
        eng::Node* layer = part(tag);
        return layer ? layer->childByName(name) : nullptr;
    }
    eng::Node* tray() const { return in(kPartOne, "tray"); }
    eng::Node* trayBall(const std::string& kind, int i) const {
        return tray()->childByName(kind + std::to_string(i));
    }
    Ball_Maker::Step step() const { return maker()->step(); }
    int taps() const { return effectCount("tap button.mp3"); }
};

}  // namespace workshop
