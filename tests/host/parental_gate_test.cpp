#include <gtest/gtest.h>

#include <functional>

#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/application.h"
#include "engine/ui/progress_timer.h"
#include "host/parental_gate.h"
#include "shell/level_screen.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"

namespace {

using dialog_steps::holdGate;

// The gate over the level list, asked for by hand: `passes` counts what got through.
class Gate : public GameFixture {
  public:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(startScene("LevelScreen"));
        advance(1.1);
    }
    ParentalGate* ask(const eng::Node* owner = nullptr) {
        return ParentalGate::ask([this] { ++passes; }, owner);
    }
    ParentalGate* gate() { return ParentalGate::current(); }
    eng::Vec2 button() { return designCentre(gate()->holdButton()); }
    LevelScreen* list() { return sceneLayer<LevelScreen>(); }
    int passes = 0;
};

TEST_F(Gate, AGrownUpHoldingTheButtonForThreeSecondsGetsThroughOnce) {
    ASSERT_NE(ask(), nullptr);
    down(button());
    advance(2.9);
    EXPECT_TRUE(gate()->isHeld());
    EXPECT_GT(gate()->ring()->percentage(), 90);
    EXPECT_EQ(passes, 0);
    advance(0.15);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(gate(), nullptr);
    lift();
    advance(5);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(dump()["dialogs"]["log"].back()["what"], "passed");
}

// However a young child pokes, drags or leans on the screen, nothing gets through and the gate
// stays up.
TEST_F(Gate, AChildsTouchesNeverGetThrough) {
    struct Case {
        const char* name;
        std::function<void(Gate&)> play;
    };
    const Case cases[] = {
        {"a tap on the button", [](Gate& g) { g.tapAt(g.button()); }},
        {"quick taps on the button",
         [](Gate& g) {
             for (int i = 0; i < 40; ++i) {
                 g.tapAt(g.button());
                 g.advance(0.1);
             }
         }},
        {"held a little less than asked", [](Gate& g) { holdGate(g, ParentalGate::kHoldSeconds - 0.1); }},
        {"held, then slid off and held on",
         [](Gate& g) {
             g.down(g.button());
             g.advance(2.0);
             g.move(g.button() + eng::Vec2{0, 300});
             g.advance(3.0);
             g.lift();
         }},
        {"a drag across the button",
         [](Gate& g) {
             g.drag(g.button() - eng::Vec2{250, 0}, g.button() + eng::Vec2{250, 0}, 0.8);
         }},
        {"taps all over the screen",
         [](Gate& g) {
             for (float x = 20; x < 640; x += 80)
                 for (float y = 20; y < 1136; y += 80)
                     if (!g.gate()->closeButton()->worldBoundingBox().containsPoint(
                             eng::designPointToWorld({x, y})))
                         g.tapAt({x, y});
         }},
        {"a finger resting elsewhere while another taps the button",
         [](Gate& g) {
             g.down({100, 100});
             for (int i = 0; i < 10; ++i) g.tapAt(g.button());
             g.advance(4);
             g.lift();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startScene("LevelScreen"));
        advance(1.1);
        passes = 0;
        ASSERT_NE(ask(), nullptr);
        c.play(*this);
        advance(4);
        EXPECT_EQ(passes, 0);
        ASSERT_NE(gate(), nullptr);
        EXPECT_FALSE(gate()->isHeld());
        EXPECT_FLOAT_EQ(gate()->ring()->percentage(), 0);
        EXPECT_EQ(sceneClass(), "LevelScreen");
    }
}

// Early, the ring empties with a low sound and a shake, and the next try starts from nothing.
TEST_F(Gate, LettingGoEarlyIsRefusedAndTheNextHoldStartsAgain) {
    ask();
    const eng::Vec2 rest = gate()->holdButton()->position();
    holdGate(*this, 2.0);
    EXPECT_EQ(effectCount("Gate_Let_Go.mp3"), 1);
    EXPECT_FALSE(gate()->isHeld());
    EXPECT_GT(gate()->holdButton()->numberOfRunningActions(), 0) << "the button shakes";
    advance(0.3);
    EXPECT_FLOAT_EQ(gate()->ring()->percentage(), 0);
    EXPECT_EQ(gate()->holdButton()->position(), rest);
    holdGate(*this, 2.0);  // with the first try, more than the three seconds, but not at once
    advance(1.5);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(effectCount("Gate_Let_Go.mp3"), 2);
}

// While it is up the level list below hears no touch and no back key; the back key closes the gate.
TEST_F(Gate, TheSceneBelowHearsNothingAndTheBackKeyClosesTheGate) {
    ask();
    const eng::Vec2 next = designCentre(list()->nextArrow());
    tapAt(next);
    advance(0.4);
    EXPECT_EQ(list()->currentPage(), 1);
    back();
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(sceneClass(), "LevelScreen") << "the back key was the gate's";
    tapAt(next);
    advance(0.4);
    EXPECT_EQ(list()->currentPage(), 2);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(dump()["dialogs"]["log"].back()["what"], "back");
}

TEST_F(Gate, ItsCrossClosesItAndNothingHappens) {
    ask();
    tapNode(gate()->closeButton());
    EXPECT_EQ(gate(), nullptr);
    advance(4);
    EXPECT_EQ(passes, 0);
}

// Its scene replaced under it (a level's own timer), the gate of that scene's button goes too.
TEST_F(Gate, AGateWhoseOwnerLeavesTheStageClosesUnpassed) {
    ask(list());
    down(button());
    advance(1.0);
    ASSERT_TRUE(runner().start("Main_Scrren"));
    advance(3);
    EXPECT_EQ(gate(), nullptr);
    EXPECT_EQ(passes, 0);
}

// A finger whose lifting never reaches the gate (the touches were dropped with a scene change)
// holds nothing.
TEST_F(Gate, AFingerTheDispatcherForgotHoldsNothing) {
    ask();
    down(button());
    advance(1.0);
    ASSERT_TRUE(runner().start("Main_Scrren"));
    advance(3);
    ASSERT_NE(gate(), nullptr);
    EXPECT_FALSE(gate()->isHeld());
    EXPECT_EQ(passes, 0);
}

TEST_F(Gate, OneGateAtATime) {
    ParentalGate* first = ask();
    int second = 0;
    EXPECT_EQ(ParentalGate::ask([&] { ++second; }), nullptr);
    EXPECT_EQ(gate(), first);
    dialog_steps::passGate(*this);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(second, 0);
}

}  // namespace
