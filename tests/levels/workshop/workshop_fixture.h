// The workshop levels as a player plays them, step by step: level 1 (`Ball_Maker`) and the three
// scenes of level 2. The folder's tests and its table of gated steps share these.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "levels/workshop/ball_maker.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/game_fixture.h"

namespace workshop {

using eng::Vec2;

// A carried object sits this far above the finger.
constexpr Vec2 kCarry{0, 50};

inline bool parked(const eng::Node* n) {
    return n->positionX() >= 9000 && n->positionY() >= 9000;
}

// ---- level 1 ----
constexpr int kPartOne = 6470, kPartTwo = 6471, kPartThree = 6472, kPartFour = 6473;
constexpr double kStartLock = 1.0;
// A little more than each gate, so the next touch gets through.
constexpr double kSlack = 0.1;

// Where things are, in design points (the play layers sit at the design origin).
constexpr Vec2 kKnobOne{316, 304};
constexpr Vec2 kCarbon[4] = {{567, 333}, {570, 360}, {63, 324}, {65, 351}};
constexpr Vec2 kOverBowl{325, 560};  // the piece rides 50 above: into the hand over the bowl
constexpr Vec2 kGreenBowl{363, 671};
constexpr Vec2 kOverTray{170, 470};
constexpr Vec2 kPress{179, 900};
constexpr Vec2 kTrayOrigin{177 - 165, 331 - 95};  // the tray's bottom-left corner
constexpr Vec2 kPressed[8] = {{48, 75},  {125, 75},  {201, 75},  {277, 75},
                              {48, 128}, {125, 128}, {201, 128}, {277, 128}};
constexpr Vec2 kOverPlate{499, 300};
constexpr Vec2 kPlateOne[8] = {{410, 354}, {460, 367}, {514, 370}, {567, 366},
                               {597, 344}, {548, 329}, {499, 325}, {448, 327}};
constexpr Vec2 kPlateTwo[8] = {{410, 334}, {460, 347}, {514, 350}, {567, 346},
                               {597, 324}, {548, 309}, {499, 305}, {448, 307}};
constexpr Vec2 kOverCan{221, 690};
constexpr Vec2 kKnobThree{193, 274};
constexpr Vec2 kPencil[4] = {{514, 459}, {525, 392}, {338, 458}, {336, 395}};
constexpr Vec2 kKnife[4] = {{472, 477}, {484, 410}, {295, 475}, {298, 412}};
constexpr Vec2 kPieces[4] = {{475, 364}, {486, 297}, {300, 362}, {299, 299}};
constexpr Vec2 kTargets[4] = {{78, 388}, {82, 344}, {80, 301}, {84, 249}};
constexpr Vec2 kStick{133, 882};
constexpr Vec2 kIntoMachine{143, 545};

inline Vec2 pressedBall(int i) {
    return kTrayOrigin + kPressed[i - 1];
}

// ---- level 2, felling ----
namespace felling {
constexpr Vec2 kSaw{330, 275};
constexpr Vec2 kTreeOneGlow{517, 727};
constexpr Vec2 kTreeTwoGlow{125, 726};
constexpr Vec2 kLogOne{319, 422};
constexpr Vec2 kLogTwo{196, 382};
constexpr Vec2 kTruckGlow{499, 446};
}  // namespace felling

// ---- level 2, shaping ----
namespace shaping {
using Step = Bat_Maker_Two::Step;
constexpr Vec2 kWoodStock{432, 582};
constexpr Vec2 kBenchGlow{304, 276};
constexpr Vec2 kToolGlow{324, 276};
constexpr Vec2 kJoinGlow{342, 262};
constexpr int kLit = 255;
constexpr int kDim = 150;

// One player move per step: what to pick up, where the glow waits, how long the step's animation
// keeps the scene closed.
struct Move {
    Step step;
    int tool;  // 0: a wood piece from the stock
    Vec2 glow;
    double settle;
};
constexpr Move kMoves[] = {
    {Step::WoodForBlade, 0, kBenchGlow, 0.1},
    {Step::BladeOutline, 1, kToolGlow, 4.5},
    {Step::BladeCut, 2, kToolGlow, 4.2},
    {Step::BladeGlue, 3, kToolGlow, 3.85},
    {Step::BladeWipe, 4, kToolGlow, 5.35},
    {Step::WoodForHandle, 0, kBenchGlow, 0.1},
    {Step::HandleOutline, 1, kToolGlow, 4.1},
    {Step::HandleCut, 2, kToolGlow, 3.8},
    {Step::HandleGlue, 3, kToolGlow, 2.35},
    {Step::HandleWipe, 4, kToolGlow, 4.1},
    {Step::Join, 5, kJoinGlow, 0},
};
}  // namespace shaping

class WorkshopFixture : public GameFixture {
  public:
    eng::Node* named(const std::string& name) const {
        eng::Node* found = findNamed(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Picks up what lies at `from` and brings it, in one move, over `target` (the glow's place): the
    // drop happens on that move.
    void carry(Vec2 from, Vec2 target) {
        down(from);
        move(target - kCarry);
        up(target - kCarry);
    }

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
    void switchOnStove() {
        tapAt(kKnobOne);
        advance(kSlack);
    }
    void carbonIntoBowl(int i) {
        drag(kCarbon[i - 1], kOverBowl);
        advance(1.0 + kSlack);
    }
    void carbonUntilMixture() {
        for (int i = 1; i <= 4; ++i) carbonIntoBowl(i);
        advance(1.0 + 0.5);  // the mixture comes, the green bowl slides in
    }
    void pour() {
        drag(kGreenBowl, kOverTray);
        advance(5.4 + kSlack);
    }
    void pressOnce() {
        tapAt(kPress);
        advance(3.5 + kSlack);
    }
    void plateBall(int i) {
        drag(pressedBall(i), kOverPlate);
        advance(0.75 + kSlack);
    }
    void playPartOne() {
        switchOnStove();
        carbonUntilMixture();
        pour();
        pressOnce();
        pressOnce();
        for (int i = 1; i <= 8; ++i) plateBall(i);
        advance(0.5 + kSlack);  // part two replaces part one 1.25 s after the last ball
    }
    void dip(int i) {
        drag(kPlateTwo[i - 1], kOverCan);
        advance(0.65 + kSlack);
    }
    void playPartTwo() {
        for (int i = 1; i <= 8; ++i) dip(i);
        advance(0.35 + kSlack);
    }
    void boil() {
        tapAt(kKnobThree);
        advance(7.8 + kSlack);
    }
    void stroke(Vec2 at) {
        tapAt(at);
        advance(2.0 + kSlack);
    }
    void traceAndCut() {
        for (Vec2 p : kPencil) stroke(p);
        for (Vec2 p : kKnife) stroke(p);
    }
    void fitPiece(int i) {
        drag(kPieces[i - 1], kTargets[i - 1] - Vec2{0, 50});
        advance(0.5 + kSlack);
    }
    void playPartThree() {
        boil();
        traceAndCut();
        for (int i = 1; i <= 4; ++i) fitPiece(i);
        advance(0.75 + kSlack);
    }
    // Straight into the slot in one move, so the drop happens at a known frame.
    void dropStick() {
        down(kStick);
        move(kIntoMachine);
        up(kIntoMachine);
    }

    // ---- level 2, felling: both trees sawn, from the start ----
    void cutBothTrees() {
        using namespace felling;
        advance(1.1);
        carry(kSaw, kTreeOneGlow);
        advance(3.6);
        carry(kSaw, kTreeTwoGlow);
        advance(8.1);
        ASSERT_EQ(sceneLayer<Bat_Maker_One>()->step(), Bat_Maker_One::Step::LoadLogOne);
    }

    // ---- level 2, shaping ----
    eng::Node* item(int tool) const { return named("tool_item_" + std::to_string(tool)); }
    Vec2 from(int tool) const { return tool == 0 ? shaping::kWoodStock : designCentre(item(tool)); }
    // Picks up and brings the object in one move over the glow; the drop happens on that move.
    void drop(const shaping::Move& m) { carry(from(m.tool), m.glow); }
    const shaping::Move& moveOf(shaping::Step step) const {
        return shaping::kMoves[static_cast<int>(step) - 1];
    }
    // Plays the steps in order until the scene waits in `step`.
    void playTo(shaping::Step step) {
        auto* layer = sceneLayer<Bat_Maker_Two>();
        ASSERT_NE(layer, nullptr);
        while (layer->step() != step) {
            const shaping::Move& m = moveOf(layer->step());
            drop(m);
            ASSERT_NE(layer->step(), m.step)
                << "the move of step " << static_cast<int>(m.step) << " did nothing";
            advance(m.settle);
        }
    }
};

}  // namespace workshop
