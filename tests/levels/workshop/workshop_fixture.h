// The workshop levels as a player plays them, step by step: level 1 (`Ball_Maker`) and the three
// scenes of level 2. The folder's tests and its table of gated steps share these; the moves
// themselves are the shared play helper's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "levels/workshop/ball_maker.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/game_fixture.h"
#include "tests/support/workshop_play.h"

namespace workshop {

inline bool parked(const eng::Node* n) {
    return n->positionX() >= 9000 && n->positionY() >= 9000;
}

class WorkshopFixture : public GameFixture {
  public:
    eng::Node* named(const std::string& name) const {
        eng::Node* found = findNamed(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Picks up what lies at `from` and brings it, in one move, over `target` (the glow's place): the
    // drop happens on that move.
    void carry(Vec2 from, Vec2 target) { play().carry(from, target); }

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
    // The last start of that effect, or null.
    const eng::RecordingAudio::EffectRecord* lastEffect(const std::string& file) const {
        const eng::RecordingAudio::EffectRecord* found = nullptr;
        for (const auto& e : audio().effects())
            if (e.file == file) found = &e;
        return found;
    }
    // The looping sound plays; the back key leads to the loading screen and the sound has stopped.
    void expectBackKeyStopsLoop(const std::string& file) {
        const auto* loop = lastEffect(file);
        ASSERT_NE(loop, nullptr) << file;
        EXPECT_TRUE(audio().playing(loop->id)) << file;
        back();
        advance(kSlack);
        ASSERT_EQ(sceneClass(), "Loading_Screen");
        EXPECT_FALSE(audio().playing(loop->id)) << file;
    }

    // ---- the level, step by step, as a player plays it ----
    WorkshopPlay play() { return WorkshopPlay(runner()); }
    void switchOnStove() { play().switchOnStove(); }
    void carbonIntoBowl(int i) { play().carbonIntoBowl(i); }
    void carbonUntilMixture() { play().carbonUntilMixture(); }
    void pour() { play().pour(); }
    void pressOnce() { play().pressOnce(); }
    void plateBall(int i) { play().plateBall(i); }
    void playPartOne() { play().playPartOne(); }
    void dip(int i) { play().dip(i); }
    void playPartTwo() { play().playPartTwo(); }
    void boil() { play().boil(); }
    void stroke(Vec2 at) { play().stroke(at); }
    void traceAndCut() { play().traceAndCut(); }
    void fitPiece(int i) { play().fitPiece(i); }
    void playPartThree() { play().playPartThree(); }
    void dropStick() { play().dropStick(); }

    // ---- level 2, felling: both trees sawn, from the start ----
    void cutBothTrees() { play().cutBothTrees(); }

    // ---- level 2, shaping ----
    eng::Node* item(int tool) const { return named("tool_item_" + std::to_string(tool)); }
    Vec2 from(int tool) const { return tool == 0 ? shaping::kWoodStock : designCentre(item(tool)); }
    void drop(const shaping::Move& m) { play().drop(m); }
    const shaping::Move& moveOf(shaping::Step step) const { return WorkshopPlay::moveOf(step); }
    void playTo(shaping::Step step) { play().playTo(step); }
};

}  // namespace workshop
