// The felling scene of level 2, played with the finger: two trees sawn in order, two logs loaded in
// order, then the workshop scene takes over through a fade.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "levels/workshop/bat_maker_one.h"
#include "tests/levels/workshop/workshop_fixture.h"

using namespace workshop;
using namespace workshop::felling;

namespace {

using Step = Bat_Maker_One::Step;

// Plays the felling scene with simulated touches and checks the layer's step, the positions and
// running actions of named nodes, the sounds and the scene class. The steps run CutTreeOne,
// CutTreeTwo, LoadLogOne, LoadLogTwo, HandOver, and the tests carry the saw or a log to its glow
// to move along them. Waits go through advance() and must outlast the animations, about 3.6 s
// after the first cut and 8.1 s after the second. SetUp starts the scene anew for each test.
class BatMakerOneTest : public WorkshopFixture {
  protected:
    void SetUp() override {
        WorkshopFixture::SetUp();
        ASSERT_TRUE(startScene("Bat_Maker_One"));
        layer_ = sceneLayer<Bat_Maker_One>();
        ASSERT_NE(layer_, nullptr);
    }

    eng::Node* glow() const { return layer_->hintLayer()->hintGlow(); }

    // Not owned, and fetched once for the scene started in SetUp. After the hand-over or the back
    // key the tests turn to the scene class, the stage, the store or the sounds and leave this
    // pointer alone.
    Bat_Maker_One* layer_ = nullptr;
};

TEST_F(BatMakerOneTest, PlayThroughLoadsBothLogsAndHandsOverToTheWorkshop) {
    EXPECT_EQ(dump()["globals"]["which_phase"], 2);
    EXPECT_FALSE(glow()->isVisible()) << "no hint at the start";
    EXPECT_GT(named("saw")->numberOfRunningActions(), 0) << "the saw pulses as the cue";

    advance(1.1);
    play().carry(kSaw, kTreeOneGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeTwo);
    EXPECT_EQ(effectCount("saw_wood.mp3"), 1);
    advance(3.6);
    EXPECT_TRUE(isParked(named("tree_1_top")));
    EXPECT_EQ(named("log_1")->opacity(), 255);
    EXPECT_EQ(named("saw")->position(), kSaw) << "the saw is back at its place";

    play().carry(kSaw, kTreeTwoGlow);
    EXPECT_EQ(layer_->step(), Step::LoadLogOne);
    // Covers the tree's fall and the truck's whole drive: the truck still waits at x = -300 after
    // 3.9 s and stands at 1018 by 8.1 s.
    advance(8.1);
    EXPECT_TRUE(isParked(named("tree_2_top")));
    EXPECT_TRUE(isParked(named("saw")));
    EXPECT_EQ(named("truck")->position(), Vec2(1018, 450));

    play().carry(kLogOne, kTruckGlow);
    EXPECT_EQ(layer_->step(), Step::LoadLogTwo);
    advance(0.3);
    EXPECT_EQ(named("log_1")->position(), Vec2(475, 377));

    play().carry(kLogTwo, kTruckGlow);
    EXPECT_EQ(layer_->step(), Step::HandOver);
    advance(0.3);
    EXPECT_EQ(named("log_2")->position(), Vec2(475, 430));
    // Two pick-ups of the saw and one of each log make four.
    EXPECT_EQ(effectCount("tap button.mp3"), 4) << "one tap per pick-up";
    for (const auto& e : audio().effects()) {
        if (e.file == "saw_wood.mp3") {
            EXPECT_TRUE(e.loop);
            EXPECT_TRUE(e.stopped.has_value()) << "each sawing stops its sound";
        }
    }
    // With the 0.3 s above this makes 1.6 s since the last log reached the truck, just past the
    // delay of 1.5 s.
    advance(1.3);
    EXPECT_EQ(sceneClass(), "Bat_Maker_Two");
    EXPECT_EQ(store().intFor("Which_Phase_Done_3"), 0) << "level 2 is finished in its last scene";
}

TEST_F(BatMakerOneTest, TouchesInTheFirstSecondAreIgnored) {
    advance(0.5);
    play().carry(kSaw, kTreeOneGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeOne);
    // Drag None and the missing tap sound show that the touch was refused at the pick-up; the
    // unchanged step alone would also fit a saw that was carried and dropped in vain.
    EXPECT_EQ(layer_->dragMode(), Bat_Maker_One::Drag::None);
    EXPECT_EQ(named("saw")->position(), kSaw);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
}

TEST_F(BatMakerOneTest, SawCutsOnlyTheTreeOfItsStep) {
    advance(1.1);
    // Step 1: the glow waits at tree 1; tree 2's top is not a target.
    play().carry(kSaw, kTreeTwoGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeOne);
    EXPECT_EQ(named("saw")->position(), kSaw) << "a missed drop puts the saw back";
    EXPECT_EQ(named("saw")->numberOfRunningActions(), 0) << "the pulse does not come back after a miss";
    EXPECT_EQ(effectCount("saw_wood.mp3"), 0);

    play().carry(kSaw, kTreeOneGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeTwo);
    EXPECT_GT(named("tree_1_top")->numberOfRunningActions(), 0);
    EXPECT_EQ(named("tree_2_top")->numberOfRunningActions(), 0);
    advance(3.6);
    EXPECT_GT(named("saw")->numberOfRunningActions(), 0) << "the saw pulses again after the first tree";
    EXPECT_EQ(named("tree_2_top")->position(), Vec2(116, 729));

    // Step 2: the saw at tree 1's place does nothing more.
    play().carry(kSaw, kTreeOneGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeTwo);
    // The count still stands at 1 from the first cut, so a second sawing at tree 1 would show here
    // as 2.
    EXPECT_EQ(effectCount("saw_wood.mp3"), 1);
    play().carry(kSaw, kTreeTwoGlow);
    EXPECT_EQ(layer_->step(), Step::LoadLogOne);
    EXPECT_GT(named("tree_2_top")->numberOfRunningActions(), 0);
}

TEST_F(BatMakerOneTest, TruckDrivesInAfterTheSecondCutAndTheFirstLogGlowsWhenItStops) {
    advance(1.1);
    play().carry(kSaw, kTreeOneGlow);
    advance(3.6);
    play().carry(kSaw, kTreeTwoGlow);
    const double cut = now();
    advance(3.9);
    EXPECT_EQ(named("truck")->position(), Vec2(-300, 450)) << "still waiting at " << now() - cut;
    EXPECT_GT(named("front_wheel")->numberOfRunningActions(), 0);
    advance(4.2);
    EXPECT_EQ(named("truck")->position(), Vec2(1018, 450));
    EXPECT_EQ(named("front_wheel")->numberOfRunningActions(), 0) << "the wheels stop with the truck";
    EXPECT_EQ(named("rear_wheel")->numberOfRunningActions(), 0);
    EXPECT_TRUE(glow()->isVisible());
    EXPECT_EQ(glow()->position(), kLogOne);
}

TEST_F(BatMakerOneTest, LogsLoadOnlyInOrder) {
    play().cutBothTrees();
    play().carry(kLogTwo, kTruckGlow);
    EXPECT_EQ(layer_->step(), Step::LoadLogOne);
    EXPECT_EQ(named("log_2")->position(), kLogTwo) << "log 2 waits for log 1";

    // A missed drop puts log 1 back under the other objects.
    play().carry(kLogOne, {320, 800});
    EXPECT_EQ(named("log_1")->position(), kLogOne);
    EXPECT_EQ(named("log_1")->localZOrder(), 1);

    play().carry(kLogOne, kTruckGlow);
    EXPECT_EQ(layer_->step(), Step::LoadLogTwo);
    advance(0.3);
    // Earlier pick-ups have already sounded, so the test compares with this count instead of a
    // fixed number; a touch on the loaded log must add nothing.
    const int taps = effectCount("tap button.mp3");
    play().carry({475, 377}, kTruckGlow);  // log 1 again, now on the truck
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    EXPECT_EQ(named("log_1")->position(), Vec2(475, 377));
    EXPECT_EQ(layer_->step(), Step::LoadLogTwo);
}

TEST_F(BatMakerOneTest, HandOverComesOneAndAHalfSecondsAfterTheLastLog) {
    play().cutBothTrees();
    play().carry(kLogOne, kTruckGlow);
    advance(0.3);
    down(kLogTwo);
    // The finger stops kCarry short of the glow, which brings the carried log onto it. The step
    // changes during this move, before the release, so the delay is measured from here.
    move(kTruckGlow - kCarry);
    ASSERT_EQ(layer_->step(), Step::HandOver);
    up(kTruckGlow - kCarry);
    // 1.4 s is short of the delay and 1.4 + 0.15 = 1.55 s is past it, which pins the change
    // between the two. sceneClass() already names the new scene while the fade is running.
    advance(1.4);
    EXPECT_EQ(sceneClass(), "Bat_Maker_One");
    advance(0.15);
    EXPECT_EQ(sceneClass(), "Bat_Maker_Two");
    EXPECT_TRUE(eng::Stage::shared().isInTransition()) << "through a fade";
    advance(0.5);
    EXPECT_FALSE(eng::Stage::shared().isInTransition()) << "the fade lasts half a second";
}

TEST_F(BatMakerOneTest, ACarriedSawNeitherMovesNorDropsWhileTheRateUsPopupIsUp) {
    advance(1.1);
    down(kSaw);
    ASSERT_EQ(layer_->dragMode(), Bat_Maker_One::Drag::Saw);
    globals().isReviewRunning = true;
    move(kTreeOneGlow - kCarry);
    EXPECT_EQ(named("saw")->position(), kSaw);
    EXPECT_EQ(layer_->step(), Step::CutTreeOne);
    EXPECT_EQ(effectCount("saw_wood.mp3"), 0);
    up(kTreeOneGlow - kCarry);
    EXPECT_EQ(layer_->dragMode(), Bat_Maker_One::Drag::Saw) << "the release is not seen either";
    globals().isReviewRunning = false;

    // The drag mode is still Saw because the release went unseen; a fresh touch must be able to
    // take the saw up again from that state.
    play().carry(kSaw, kTreeOneGlow);
    EXPECT_EQ(layer_->step(), Step::CutTreeTwo);
}

// A second finger neither drops the carried saw nor carries it off.
TEST_F(BatMakerOneTest, ASecondFingerLeavesTheSawInTheFirstFingersHand) {
    advance(1.1);
    down(kSaw);
    ASSERT_EQ(layer_->dragMode(), Bat_Maker_One::Drag::Saw);
    // The first finger is still down on the saw. The second one's touch, its move by 10 in x and y
    // and its release must change neither the drag mode nor the saw's position; the later move to
    // tree 1 is the first finger's again.
    down({600, 1000});
    move({610, 1010});
    up({610, 1010});
    EXPECT_EQ(layer_->dragMode(), Bat_Maker_One::Drag::Saw);
    EXPECT_EQ(named("saw")->position(), kSaw);
    move(kTreeOneGlow - kCarry);
    EXPECT_EQ(layer_->step(), Step::CutTreeTwo);
    up(kTreeOneGlow - kCarry);
}

TEST_F(BatMakerOneTest, BackKeyLeavesForTheLoadingScreen) {
    advance(1.1);
    play().carry(kSaw, kTreeOneGlow);
    // No wait follows the cut, so the scene is left while the looping saw sound is still running.
    back();
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    // Without this check the loop below would pass even if no saw sound had been played.
    ASSERT_EQ(effectCount("saw_wood.mp3"), 1);
    for (const auto& e : audio().effects())
        if (e.file == "saw_wood.mp3") {
            EXPECT_TRUE(e.stopped.has_value()) << "the saw sound ends with the scene";
        }
}

}  // namespace
