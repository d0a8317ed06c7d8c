/*
 * Checks the hint hand, the glow, the particle bursts and the pulse animations on a running scene,
 * by moving the game clock and looking at the nodes in between. Most tests start one effect, step
 * to just before and just after a moment when it should change, and compare visibility, position,
 * scale or opacity. Delays count from the call, so the waits within a test add up. Sounds are
 * counted from a remembered start time, which keeps those of scene start-up out of the result.
 */
#include <gtest/gtest.h>

#include "app/game_application.h"
#include "common/helper_class.h"
#include "engine/core/actions.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

namespace {

class Hints : public GameFixture {
  protected:
    helper_class* hint() { return sceneLayer<SceneFrame>()->hintLayer(); }
    // The scene starts after the base set-up, once for each test. No test calls Hint_main itself:
    // the hint sprites are expected to be ready by then.
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(startScene("Panel_Test_Scene"));
    }
};

TEST_F(Hints, HintMainMakesThreeHiddenSprites) {
    for (eng::Sprite* s : {hint()->hintHand(), hint()->hintGlow(), hint()->secondHand()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(s->localZOrder(), 1000000);
    }
    EXPECT_EQ(hint()->hintHand()->pictureName(), "hand_indigation.png");
    EXPECT_EQ(hint()->hintGlow()->pictureName(), "particle_hint.png");
    // The second hand appears by fading in, so it has to start fully transparent as well as
    // hidden.
    EXPECT_EQ(hint()->secondHand()->opacity(), 0);
}

TEST_F(Hints, BlinkHintShowsThePulsingGlowAfterItsDelay) {
    hint()->blink_hint(0.5f, 100, 200);
    eng::Sprite* glow = hint()->hintGlow();
    EXPECT_EQ(glow->position(), eng::Vec2(100, 200));
    advance(0.45);
    EXPECT_FALSE(glow->isVisible());
    advance(0.1);
    EXPECT_TRUE(glow->isVisible());
    advance(0.05);  // the pulse ran from the start, hidden: 0.9 at 0.2, 0.6, 1.0, ...
    // At 0.60 s in all. A pulse begun only when the glow appeared, at 0.5, would be about half way
    // down here instead of at its low point.
    EXPECT_NEAR(glow->scale(), 0.9f, 0.01f);
    advance(0.2);
    EXPECT_NEAR(glow->scale(), 1.0f, 0.01f);
}

TEST_F(Hints, OneWayHintMovesWhileHiddenAndShowsAfterTheDelay) {
    // The arguments are travel time, start point, end point, delay and angle. The hand goes from y
    // = 550 to 500 in 0.5 s and is back at 550 after another 0.5 s.
    hint()->one_way_hint(0.5f, 170, 550, 170, 500, 0, -180);
    eng::Sprite* hand = hint()->hintHand();
    EXPECT_FLOAT_EQ(hand->rotation(), -180);
    advance(0.05);
    EXPECT_TRUE(hand->isVisible());
    advance(0.45);
    EXPECT_NEAR(hand->positionY(), 500, 1);
    advance(0.5);
    EXPECT_NEAR(hand->positionY(), 550, 1);
}

// A new hand hint replaces a running one without the caller hiding it first: the old walk and its
// pending show are gone, so the hand never walks two ways or shows before the new delay.
TEST_F(Hints, OneWayHintReplacesTheRunningHandHint) {
    eng::Sprite* hand = hint()->hintHand();
    hint()->one_way_hint(0.5f, 100, 100, 500, 100, 0.2f, 0);
    advance(0.3);
    ASSERT_TRUE(hand->isVisible());
    hint()->one_way_hint(0.5f, 300, 600, 300, 900, 1.0f, 0);
    EXPECT_FALSE(hand->isVisible());
    // More than two would mean that something of the replaced hint is still running on the hand.
    EXPECT_EQ(hand->numberOfRunningActions(), 2u);  // the new walk and its delayed show
    advance(0.5);
    EXPECT_FALSE(hand->isVisible()) << "the old hint's show must not fire";
    EXPECT_NEAR(hand->positionX(), 300, 0.01f) << "the old walk must not move the hand";
    EXPECT_NEAR(hand->positionY(), 900, 1);
    // Now 1.05 s after the second call, just past its delay of 1.0. The walk had already reached
    // its end while the hand was hidden.
    advance(0.55);
    EXPECT_TRUE(hand->isVisible());
}

TEST_F(Hints, SecondHandWaitsThenFadesInAndOutWhereItWasPut) {
    hint()->blink_hint_2(0.5f, 120, 340, 45);
    eng::Sprite* hand = hint()->secondHand();
    EXPECT_EQ(hand->position(), eng::Vec2(120, 340));
    EXPECT_FLOAT_EQ(hand->rotation(), 45);
    advance(0.45);
    EXPECT_FALSE(hand->isVisible());
    advance(0.1);
    EXPECT_TRUE(hand->isVisible());
    // The fade takes 0.75 s each way. After 0.05 s of it the opacity is about 17 of 255; at 1.25 s
    // it is full, at 2.0 s gone and at 2.75 s full again.
    EXPECT_LT(hand->opacity(), 40);  // it first becomes visible by fading in
    advance(0.7);                    // 0.5 + 0.75: fully in
    EXPECT_GT(hand->opacity(), 240);
    advance(0.75);  // and out again
    EXPECT_LT(hand->opacity(), 15);
    advance(0.75);
    EXPECT_GT(hand->opacity(), 240);  // over and over
    hint()->hide_hint();
    EXPECT_FALSE(hand->isVisible());
    // Hiding also sets the opacity back to 0, so the next hint fades in from nothing instead of
    // flashing up at the strength where this one stopped.
    EXPECT_EQ(hand->opacity(), 0);
    EXPECT_EQ(hand->numberOfRunningActions(), 0);
}

TEST_F(Hints, HideThenShowLeavesTheHandStandingWhereItWas) {
    hint()->one_way_hint(1.0f, 100, 100, 300, 100, 0, 0);
    advance(0.5);
    hint()->hide_hint();
    const eng::Vec2 at = hint()->hintHand()->position();
    EXPECT_FALSE(hint()->hintHand()->isVisible());
    // Showing makes the hand visible without restarting its walk. It was stopped half way, near x
    // = 200, and must still be there half a second later.
    hint()->show_hint();
    advance(0.5);
    EXPECT_TRUE(hint()->hintHand()->isVisible());
    EXPECT_EQ(hint()->hintHand()->position(), at);
}

TEST_F(Hints, TwoStepBurstsWithinTheDelayGiveOneAtTheSecondPoint) {
    const double t0 = now();
    hint()->parti_main({100, 100}, 0.5f);
    eng::ParticleSystem* first = hint()->stepParticles();
    advance(0.3);
    // Replaces the waiting burst and starts the delay afresh. The first was due at 0.5 s, the
    // second is due at 0.3 + 0.5 = 0.8, so nothing may sound at 0.75 and the burst must be running
    // at 0.85.
    hint()->parti_main({400, 400}, 0.5f);
    eng::ParticleSystem* second = hint()->stepParticles();
    EXPECT_NE(first, second);
    EXPECT_EQ(second->position(), eng::Vec2(400, 400));
    EXPECT_FALSE(second->isActive());
    advance(0.45);
    EXPECT_EQ(effectCount("particle_sparkle.mp3", t0), 0);
    advance(0.1);
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(first->isActive());
    EXPECT_GE(effectCount("particle_sparkle.mp3", t0), 1);
    // A burst plays two sounds. At least one is the sparkle and the other may be either file, so
    // only the sum is fixed.
    EXPECT_EQ(effectCount("particle_sparkle.mp3", t0) + effectCount("particle1.mp3", t0), 2);
}

TEST_F(Hints, SecondKindBurstHasItsOwnSoundAndTimer) {
    const double t0 = now();
    hint()->parti_main_two({50, 50}, 0);
    // Called second and with a longer delay: were the timers shared, this call would hold back the
    // burst that is due at once.
    hint()->parti_main({60, 60}, 1.0f);
    advance(0.05);
    EXPECT_EQ(effectCount("particle.mp3", t0), 1);
    EXPECT_TRUE(hint()->secondStepParticles()->isActive());
    EXPECT_FALSE(hint()->stepParticles()->isActive());
}

// The switch works through the effects volume: every celebration is still played, inaudibly.
TEST_F(Hints, CelebrationSoundsPlayWithSoundSwitchedOff) {
    GameApplication::setSoundStatus(0);
    const double t0 = now();
    hint()->parti_main({100, 100}, 0);
    hint()->parti_main_two({200, 200}, 0);
    hint()->parti_full_main(0);
    advance(0.05);
    EXPECT_EQ(effectCount("particle_sparkle.mp3", t0) + effectCount("particle1.mp3", t0), 2);
    EXPECT_EQ(effectCount("particle.mp3", t0), 1);
    EXPECT_EQ(effectCount("cheer.mp3", t0), 1);
    // A volume of 0 together with the counts above shows that switching sound off mutes the
    // effects but does not skip the calls that play them.
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0);
}

TEST_F(Hints, PulseShapes) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. They give pulses
        // with different parameters one common form.
        void (*run)(eng::Node*);
        double at;    // seconds after the start
        float scale;  // expected scale then
        int running;  // actions still running then
    };
    // An endless pulse leaves one action running and a single one leaves none. Given 0.6, the
    // single pulse dips to 0.5 at 0.2 s and is back before 0.45.
    const Case cases[] = {
        {"Scale_in_out low", [](eng::Node* n) { helper_class::Scale_in_out(n); }, 0.3, 0.9f, 1},
        {"Scale_in_out back", [](eng::Node* n) { helper_class::Scale_in_out(n); }, 0.6, 1.0f, 1},
        {"Scale_in_out again", [](eng::Node* n) { helper_class::Scale_in_out(n); }, 0.9, 0.9f, 1},
        {"Scale_in_out_2_once low", [](eng::Node* n) { helper_class::Scale_in_out_2_once(n, 0.6f); }, 0.2,
         0.5f, 1},
        {"Scale_in_out_2_once end", [](eng::Node* n) { helper_class::Scale_in_out_2_once(n, 0.6f); }, 0.45,
         0.6f, 0},
        {"Scale_in_out_2 back", [](eng::Node* n) { helper_class::Scale_in_out_2(n, 0.8f); }, 0.6, 0.8f, 1},
    };
    eng::Sprite* node = sceneLayer<SceneFrame>()->background();
    for (const Case& c : cases) {
        node->stopAllActions();
        node->setScale(1);
        // It moves nothing but lasts 5 s, longer than any case, so if a pulse failed to stop it
        // the count of running actions would be one too high.
        node->runAction(eng::act::moveBy(5, {0, 0}));  // a running action the pulse must stop first
        c.run(node);
        advance(c.at);
        EXPECT_NEAR(node->scale(), c.scale, 0.01f) << c.name;
        EXPECT_EQ(node->numberOfRunningActions(), c.running) << c.name;
    }
}

TEST_F(Hints, PulsesAndTapSound) {
    eng::Sprite* node = sceneLayer<SceneFrame>()->background();
    helper_class::Scale_in_out_once(node);
    advance(0.1);
    EXPECT_NEAR(node->scale(), 0.93f, 0.01f);
    advance(0.12);
    // By 0.22 s the single pulse is over, with the scale exactly at 1 and no action left behind.
    EXPECT_FLOAT_EQ(node->scale(), 1.0f);
    EXPECT_EQ(node->numberOfRunningActions(), 0);
    helper_class::Scale_in_out_2(node, 0.8f);
    advance(0.3);
    // This pulse swings around the scale it is given, from 0.8 down to 0.7, and not around the
    // node's current scale of 1.
    EXPECT_NEAR(node->scale(), 0.7f, 0.01f);
    EXPECT_EQ(node->numberOfRunningActions(), 1);
    const double t0 = now();
    helper_class::Tap_sound();
    EXPECT_EQ(effectCount("tap button.mp3", t0), 1);
}

}  // namespace
