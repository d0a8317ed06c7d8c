// Every touch in the drinks gets an answer the player sees: the tea or coffee chosen is pressed, the
// machine's switch is pressed when it acts and shakes when the machine is not ready, a cup design
// is pressed when it goes on the cup and shakes when it is already there.
#include <gtest/gtest.h>

#include "common/refusal.h"
#include "engine/gfx/sprite.h"
#include "levels/refreshments/making_scene.h"
#include "tests/support/game_fixture.h"
#include "tests/support/refreshments_play.h"
#include "tests/support/touch_answer.h"

namespace {

class TouchAnswers : public GameFixture {
  protected:
    MakingScene* making() { return sceneLayer<MakingScene>(); }
    // Taps the node and watches it; checks the refusal's sound and wiggle, or the press.
    void expectAnswer(const char* what, eng::Node* node, bool refused) {
        SCOPED_TRACE(what);
        ASSERT_NE(node, nullptr);
        const int refusals = effectCount(kRefusalSound);
        AnswerWatch watch(node);
        tapNode(node);
        const TouchAnswer seen = watch.over(runner(), refused ? 0.5 : kPressWithin);
        if (refused) {
            EXPECT_EQ(effectCount(kRefusalSound), refusals + 1);
            EXPECT_GT(seen.widestTurn, kShakenDegrees);
            EXPECT_NEAR(seen.restingTurn, 0, 0.01);
        } else {
            EXPECT_EQ(effectCount(kRefusalSound), refusals);
            EXPECT_LT(seen.smallestScale, kPressedScale);
        }
    }
};

TEST_F(TouchAnswers, TheChosenDrinkIsPressed) {
    for (const char* choice : {"tea_choice", "coffee_choice"}) {
        ASSERT_TRUE(startScene("Tea_Coffe_Selection"));
        advance(1.1);
        expectAnswer(choice, findNamed(choice), false);
    }
}

TEST_F(TouchAnswers, TheSwitchIsPressedWhenTheMachineRunsAndShakesOtherwise) {
    using Step = MakingScene::Step;
    ASSERT_TRUE(startScene("Tea_View"));
    RefreshmentsPlay play(runner());
    advance(1.1);
    eng::Node* power = findNamed("switch");
    expectAnswer("before the water", power, true);
    EXPECT_EQ(making()->step(), Step::Water);
    play.makeTo(Step::StartMachine);
    ASSERT_EQ(making()->step(), Step::StartMachine);
    expectAnswer("switched on", power, false);
    EXPECT_EQ(making()->step(), Step::StopMachine);
}

TEST_F(TouchAnswers, ACupDesignIsPressedOntoTheCupAndShakesWhenItIsOnAlready) {
    ASSERT_TRUE(startScene("Tea_View"));
    RefreshmentsPlay play(runner());
    play.makeTo(MakingScene::Step::CupDesign);
    ASSERT_EQ(making()->step(), MakingScene::Step::CupDesign);
    const PanelList& cups = making()->list(0);  // it opens on its last designs
    expectAnswer("a cup", cups.items[6], false);
    EXPECT_EQ(making()->chosenItem(), 7);
    expectAnswer("the same cup again", cups.items[6], true);
    expectAnswer("another cup", cups.items[7], false);
    EXPECT_EQ(making()->chosenItem(), 8);
}

}  // namespace
