// Level 1, making the balls: played headless with touches at design points, as a child would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/audio/audio.h"
#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "levels/workshop/ball_maker.h"
#include "shell/level_screen.h"
#include "tests/levels/workshop/workshop_fixture.h"

using eng::Vec2;
using namespace workshop;

namespace {

// Gives the tests their suite name and is the base of the fixtures below, which start from later
// parts of the level.
class BallMaker : public WorkshopFixture {};

// ---------------------------------------------------------------------------------------------
// The whole level from the level list, with touches alone.

TEST_F(BallMaker, PlaysThroughFromTheLevelListToLevelTwoOpen) {
    launchToLevelList();
    ASSERT_FALSE(HasFatalFailure());
    auto* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levelButton(2)->opacity(), LevelScreen::kDimmed);
    tapNode(list->levelButton(1));
    advance(0.6);  // the fade into the level
    ASSERT_EQ(sceneClass(), "Ball_Maker");
    EXPECT_EQ(globals().which_phase, 1);

    // Each part has handed over to the next.
    play().makeBalls([&](int done) {
        // The number passed in counts finished parts, so after part 1 the second must exist and
        // the first must be gone from the scene.
        ASSERT_NE(part(kPartOne + done), nullptr) << "after part " << done;
        EXPECT_EQ(part(kPartOne + done - 1), nullptr) << "after part " << done;
    });
    ASSERT_FALSE(HasFatalFailure());
    // The unlock is already saved while the celebration is still to come, so leaving early does
    // not lose it.
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 0);
    advance(3.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    // Confetti from part four's own hint layer.
    ASSERT_NE(maker()->hintLayer(), nullptr);
    // Each part has a hint layer of its own, so this shows that the confetti does not hang on a
    // part that has been removed.
    EXPECT_EQ(maker()->hintLayer()->parent(), part(kPartFour));
    EXPECT_NE(maker()->hintLayer()->fullParticles(), nullptr);

    // Every step was heard; the looping stove and machine were stopped.
    EXPECT_EQ(effectCount("stove_burning.mp3"), 2);
    EXPECT_EQ(effectCount("ball_put.mp3"), 16);  // eight onto the plate, eight out of the boiling bowl
    EXPECT_EQ(effectCount("ball_drop_inside.mp3"), 8);
    EXPECT_EQ(effectCount("last_view_ball_machine.mp3"), 1);
    // A looping sound does not end by itself, so each one must have a recorded stop by now.
    for (const auto& e : audio().effects()) {
        if (e.loop) {
            EXPECT_TRUE(e.stopped.has_value()) << e.file << " still playing";
        }
    }
    // knob, 4 carbon, bowl, 2 presses, 8 pressed balls, 8 plate balls, knob, 4 pencil, 4 knife, 4 pieces,
    // stick
    EXPECT_GE(effectCount("tap button.mp3"), 37);

    // The settings panel has opened by itself; its level button leads on.
    advance(0.6);
    ASSERT_TRUE(maker()->settingPanel()->isOpen());
    const eng::Node* levelButton = findPicture("setting_2.png");
    ASSERT_NE(levelButton, nullptr);
    ASSERT_TRUE(levelButton->isVisible());
    tapNode(levelButton);
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    // The list from the start of the test went away with its scene, so the pointer has to be
    // fetched again.
    list = sceneLayer<LevelScreen>();
    EXPECT_EQ(list->levelButton(2)->opacity(), LevelScreen::kOpen);
    EXPECT_EQ(list->openCount(), 2);
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 1);
}

// ---------------------------------------------------------------------------------------------
// Part one.

TEST_F(BallMaker, TouchesInTheFirstSecondAreIgnored) {
    ASSERT_TRUE(startScene("Ball_Maker"));
    // Half a second in, the level is still locked; the next wait brings the time just past the
    // full second.
    advance(0.5);
    tapAt(kKnobOne);
    EXPECT_EQ(step(), Ball_Maker::Step::StoveOff);
    EXPECT_EQ(effectCount("stove_burning.mp3"), 0);
    advance(0.5 + kSlack);
    tapAt(kKnobOne);
    // The same tap at the same place works now, so it was the lock that kept the first one out.
    EXPECT_EQ(step(), Ball_Maker::Step::Carbon);
    EXPECT_EQ(effectCount("stove_burning.mp3"), 1);
    EXPECT_EQ(in(kPartOne, "knob")->pictureName(), "Ball_1_Stove_On.png");
}

TEST_F(BallMaker, NothingAnswersWhileTheRatePopupIsUpThenTheBackKeyLeaves) {
    startBallMaker();
    play().switchOnStove();
    // The flag alone stands for the popup here; with it set, both the drag and the back key must
    // be ignored.
    globals().isReviewRunning = true;
    drag(kCarbon[0], kOverBowl);
    // Long enough for a dropped piece to have moved, so a late reaction would be caught too.
    advance(1.1);
    EXPECT_EQ(in(kPartOne, "carbon_1")->position(), kCarbon[0]);
    back();
    advance(kSlack);
    EXPECT_EQ(sceneClass(), "Ball_Maker");

    globals().isReviewRunning = false;
    // The key works as soon as the flag is cleared, with no wait in between.
    back();
    advance(kSlack);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

TEST_F(BallMaker, LeavingByTheBackKeyStopsTheBurningStove) {
    startBallMaker();
    play().switchOnStove();
    expectBackKeyStopsLoop("stove_burning.mp3");
}

TEST_F(BallMaker, LiquidRisesNineteenPercentPerCarbonPieceToSeventySix) {
    startBallMaker();
    play().switchOnStove();
    // The lookup returns a plain node, so the cast both gives access to the percentage and checks
    // that the liquid is a progress timer.
    auto* liquid = dynamic_cast<eng::ProgressTimer*>(in(kPartOne, "liquid"));
    ASSERT_NE(liquid, nullptr);
    for (int i = 1; i <= 4; ++i) {
        play().carbonIntoBowl(i);
        // The level goes 19, 38, 57, 76, which leaves the bowl short of full after the last piece.
        EXPECT_FLOAT_EQ(liquid->percentage(), 19.0f * static_cast<float>(i)) << "after piece " << i;
        // An opacity of 254 marks a piece as used up; a piece that missed the bowl must not carry
        // it.
        EXPECT_EQ(in(kPartOne, "carbon_" + std::to_string(i))->opacity(), 254);
    }
    EXPECT_EQ(step(), Ball_Maker::Step::GreenBowl);
    // More time must not raise the liquid any further, as it would if a rise were still running.
    advance(2);
    EXPECT_FLOAT_EQ(liquid->percentage(), 76.0f);
}

TEST_F(BallMaker, CarbonPieceReleasedUnmovedStaysAndAllPiecesPulseAgain) {
    startBallMaker();
    play().switchOnStove();
    eng::Node* piece = in(kPartOne, "carbon_2");
    const Vec2 onlyPieceTwo = kCarbon[1] + Vec2{0, 30};  // piece 1 overlaps its lower half
    down(onlyPieceTwo);
    EXPECT_EQ(piece->numberOfRunningActions(), 0);  // its pulse ends when it is picked up
    // The held piece is lifted from order 2 to 5 so that it is drawn over the others, and goes
    // back to 2 when it is let go.
    EXPECT_EQ(piece->localZOrder(), 5);
    up(onlyPieceTwo);
    EXPECT_EQ(piece->position(), kCarbon[1]);
    EXPECT_EQ(piece->localZOrder(), 2);
    // Picking one piece up ended its pulse, so letting it go has to start the pulse again on all
    // four.
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(in(kPartOne, "carbon_" + std::to_string(i))->numberOfRunningActions(), 0) << "piece " << i;

    // Carried part of the way and let go: back where it was picked up.
    drag(onlyPieceTwo, {450, 400});
    EXPECT_EQ(piece->position(), kCarbon[1]);
    EXPECT_NE(piece->opacity(), 254);
    EXPECT_EQ(step(), Ball_Maker::Step::Carbon);
}

TEST_F(BallMaker, PressAnswersTwiceInItsOwnStepOnly) {
    startBallMaker();
    eng::Node* press = in(kPartOne, "press");
    // Checks three signs at once: no movement begun, no change of place and no tap sound. It is
    // called in each step where the press must stay still.
    auto pressUntouched = [&](const char* when) {
        int before = taps();
        tapAt(kPress);
        advance(kSlack);
        EXPECT_EQ(press->numberOfRunningActions(), 0) << when;
        EXPECT_EQ(press->position(), (Vec2{179, 1050})) << when;
        EXPECT_EQ(taps(), before) << when;
    };
    pressUntouched("stove off");
    play().switchOnStove();
    pressUntouched("carbon");
    play().carbonUntilMixture();
    pressUntouched("green bowl");
    play().pour();
    ASSERT_EQ(step(), Ball_Maker::Step::Press);

    // The first press flattens the first row, balls 1 to 4; the second one does the row above it.
    tapAt(kPress);
    EXPECT_EQ(press->opacity(), 254);
    advance(1.0);
    EXPECT_NEAR(press->positionY(), 584, 1);
    // The second already spent is subtracted, so this ends just past 3.5 s after the tap, when the
    // press is back at rest.
    advance(3.5 - 1.0 + kSlack);
    EXPECT_EQ(press->position(), (Vec2{179, 1050}));
    for (int i = 1; i <= 8; ++i) {
        // Each place in the tray shows either its raw or its pressed ball, so the two checks are
        // exact opposites.
        EXPECT_EQ(trayBall("pressed_", i)->isVisible(), i <= 4) << "pressed ball " << i;
        EXPECT_EQ(trayBall("raw_", i)->isVisible(), i > 4) << "raw ball " << i;
    }
    // One press is not enough to leave the step, so a second tap must still be accepted.
    EXPECT_EQ(step(), Ball_Maker::Step::Press);

    tapAt(kPress);
    advance(1.0);
    // The press stops higher this time, at 643 against 584, because it comes down on the second
    // row.
    EXPECT_NEAR(press->positionY(), 643, 1);
    // The step moves on while the press is still down, not when it has gone back up.
    EXPECT_EQ(step(), Ball_Maker::Step::PressedBalls);
    advance(3.5 - 1.0 + kSlack);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_TRUE(trayBall("pressed_", i)->isVisible()) << "pressed ball " << i;
        EXPECT_FALSE(trayBall("raw_", i)->isVisible()) << "raw ball " << i;
    }
    pressUntouched("pressed balls");
}

TEST_F(BallMaker, PressedBallsGoToTheirOwnPlatePlaceAndComeBackWhenMissed) {
    startBallMaker();
    play().switchOnStove();
    play().carbonUntilMixture();
    play().pour();
    play().pressOnce();
    play().pressOnce();
    // One carrier shows whichever ball is being moved and is parked whenever no ball is in hand.
    eng::Node* carrier = in(kPartOne, "carrier");

    // Let go away from the plate: the ball is back in the tray and can be taken again.
    drag(pressedBall(6), {300, 700});
    EXPECT_TRUE(isParked(carrier));
    EXPECT_TRUE(trayBall("pressed_", 6)->isVisible());
    EXPECT_EQ(effectCount("ball_put.mp3"), 0);

    // In any order; ball i lands on plate place i.
    for (int i : {6, 2, 8}) {
        play().plateBall(i);
        eng::Node* onPlate = in(kPartOne, "plate_" + std::to_string(i));
        EXPECT_TRUE(onPlate->isVisible()) << "plate ball " << i;
        EXPECT_EQ(onPlate->opacity(), 254);
        // Balls count from 1 and the table of places from 0, so ball 6 lands on entry 5.
        EXPECT_EQ(onPlate->position(), kPlateOne[i - 1]);
        EXPECT_FALSE(trayBall("pressed_", i)->isVisible());
    }
    EXPECT_EQ(effectCount("ball_put.mp3"), 3);
    EXPECT_TRUE(isParked(carrier));

    // A taken ball's empty place in the tray gives nothing a second time.
    int before = taps();
    // The drag follows the full path to the plate, so a ball wrongly taken from the empty place
    // would have landed and been heard.
    drag(pressedBall(6), kOverPlate);
    advance(1);
    EXPECT_EQ(taps(), before);
    EXPECT_EQ(effectCount("ball_put.mp3"), 3);
    EXPECT_TRUE(isParked(carrier));
    EXPECT_EQ(step(), Ball_Maker::Step::PressedBalls);

    // The five balls not yet taken; with 6, 2 and 8 they make all eight, which ends the step.
    for (int i : {1, 3, 4, 5, 7}) play().plateBall(i);
    // The step changes with the last ball, but the scene changes half a second later, so both
    // moments are checked.
    EXPECT_EQ(step(), Ball_Maker::Step::Dipping);
    advance(0.5 + kSlack);
    EXPECT_EQ(part(kPartOne), nullptr);
    ASSERT_NE(part(kPartTwo), nullptr);
    EXPECT_EQ(maker()->background()->pictureName(), "Ball_2_Bg.png");
}

TEST_F(BallMaker, ASecondFingerCannotTakeABallWhileOneIsCarried) {
    startBallMaker();
    play().switchOnStove();
    play().carbonUntilMixture();
    play().pour();
    play().pressOnce();
    play().pressOnce();
    // From here the first finger holds ball 1 until a finger lifts.
    down(pressedBall(1));
    move({300, 700});
    down(pressedBall(2));  // a second finger on another ball takes nothing
    EXPECT_TRUE(trayBall("pressed_", 2)->isVisible());
    up(pressedBall(2));  // and its lifting lets the carried ball go back to the tray
    up({300, 700});
    EXPECT_TRUE(trayBall("pressed_", 1)->isVisible());
    EXPECT_TRUE(trayBall("pressed_", 2)->isVisible());

    // Nothing was lost: all eight still make part two come.
    for (int i = 1; i <= 8; ++i) play().plateBall(i);
    advance(0.5 + kSlack);
    EXPECT_NE(part(kPartTwo), nullptr);
}

TEST_F(BallMaker, GreenBowlLetGoAwayFromTheTrayGoesBackAndPoursOnTheNextDrag) {
    startBallMaker();
    play().switchOnStove();
    play().carbonUntilMixture();
    eng::Node* bowl = in(kPartOne, "green_bowl");
    ASSERT_EQ(bowl->position(), kGreenBowl);
    drag(kGreenBowl, {500, 900});
    EXPECT_EQ(bowl->position(), kGreenBowl);
    // The miss must not leave the hint hand showing over the bowl.
    EXPECT_FALSE(maker()->hintLayer()->hintHand()->isVisible());
    EXPECT_EQ(step(), Ball_Maker::Step::GreenBowl);

    // The pour: eight raw balls grow, 0.6 s apart, row by row.
    down(kGreenBowl);
    move(kOverTray);
    // The moment is noted before the finger lifts. The waits below are worked out from it, so the
    // time the touches themselves take does not add up.
    const double dropped = now();
    up(kOverTray);
    // The bowl jumps to the first row as soon as it is let go, and the step is already the next
    // one while the balls are still to come.
    EXPECT_EQ(bowl->position(), (Vec2{175, 493}));
    EXPECT_EQ(step(), Ball_Maker::Step::Press);
    // Ball n starts at 0.1 + 0.6 × (n - 1) s after the drop, so ball 5 starts at 2.5 s and ball 6
    // at 3.1 s. This stops at 2.8 s, between the two.
    advance(dropped + 0.1 + 0.6 * 4 + 0.3 - now());  // run 5 has begun the second row
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(trayBall("raw_", i)->scaleX() > 0, i <= 5) << "raw ball " << i;
    // The bowl has moved up 54 points, from 493 to 547, to pour the second row.
    EXPECT_EQ(bowl->position(), (Vec2{175, 547}));
    advance(dropped + 5.4 + kSlack - now());
    for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(trayBall("raw_", i)->scaleX(), 1.0f) << "raw ball " << i;
    // Once all eight are full size the bowl has no more work, and parking it keeps it out of
    // reach.
    EXPECT_TRUE(isParked(bowl));
}

// ---------------------------------------------------------------------------------------------
// Part two.

TEST_F(BallMaker, BallsAreDippedInAnyOrderAndAMissedBallReturnsToThePlate) {
    startBallMaker();
    play().playPartOne();
    ASSERT_NE(part(kPartTwo), nullptr);
    eng::Node* carrier = in(kPartTwo, "carrier");
    helper_class* hint = maker()->hintLayer();
    // Part two brings its own hint layer, so the pointer must be fetched after the change of part.
    ASSERT_EQ(hint->parent(), part(kPartTwo));
    EXPECT_FALSE(hint->hintHand()->isVisible() || hint->hintGlow()->isVisible() ||
                 hint->secondHand()->isVisible())
        << "part two opens with no hint";

    // Entry 4 is ball 5. It is dropped away from the bowl, so it must show on the plate again with
    // the carrier parked.
    drag(kPlateTwo[4], {500, 800});
    EXPECT_TRUE(isParked(carrier));
    EXPECT_TRUE(in(kPartTwo, "plate_5")->isVisible());

    int dipped = 0;
    // A mixed order that holds each of the eight balls once, so neither the order nor a neighbour
    // may matter.
    for (int i : {8, 3, 5, 1, 6, 2, 7, 4}) {
        play().dip(i);
        ++dipped;
        eng::Node* ball = in(kPartTwo, "plate_" + std::to_string(i));
        // A dipped ball is both marked with 254 and parked, so it cannot be picked up a second
        // time.
        EXPECT_EQ(ball->opacity(), 254) << "ball " << i;
        EXPECT_TRUE(isParked(ball)) << "ball " << i;
        EXPECT_EQ(effectCount("ball_drop_inside.mp3"), dipped);
    }
    // The next part comes a short while after the last ball has gone in, not with the drop itself.
    advance(0.35 + kSlack);
    EXPECT_EQ(part(kPartTwo), nullptr);
    ASSERT_NE(part(kPartThree), nullptr);
    EXPECT_EQ(maker()->background()->pictureName(), "Ball_1_BG.png");
}

// ---------------------------------------------------------------------------------------------
// Part three.

class BallMakerCover : public BallMaker {
  protected:
    // Plays the first two parts with touches, so these tests begin from the state a player would
    // really bring to part three.
    void SetUp() override {
        BallMaker::SetUp();
        startBallMaker();
        play().playPartOne();
        play().playPartTwo();
        ASSERT_NE(part(kPartThree), nullptr);
    }
};

TEST_F(BallMakerCover, OnlyTheKnobAnswersFirstThenBallsBoilInOrder) {
    EXPECT_FALSE(in(kPartThree, "flame")->isVisible());
    int before = taps();
    // The stove is still off, so the places of the pieces and the pencil must not answer yet.
    tapAt(kPieces[0]);
    tapAt(kPencil[0]);
    EXPECT_EQ(taps(), before);
    // Marks the start of the boiling, because the balls plated in part one have already made the
    // same sound.
    double on = now();
    tapAt(kKnobThree);
    EXPECT_EQ(step(), Ball_Maker::Step::Pencil);
    EXPECT_TRUE(in(kPartThree, "flame")->isVisible());
    advance(7.8 + kSlack);
    EXPECT_EQ(effectCount("ball_put.mp3", on), 8);
    for (int k = 1; k <= 8; ++k) EXPECT_TRUE(isParked(in(kPartThree, "bowl_" + std::to_string(k))));
    // The pencil showing is the sign that the balls are done and the next step can be played.
    EXPECT_TRUE(in(kPartThree, "pencil")->isVisible());
}

TEST_F(BallMakerCover, BoiledBallsReachThePlateInBowlOrderEachHeardAsItLands) {
    tapAt(kKnobThree);
    const double on = now();
    for (int c = 1; c <= 8; ++c) {
        // Balls leave 0.8 s apart, beginning 0.1 s after the knob, so ball 3 leaves at 1.7 s.
        const double leaves = on + 0.1 + 0.8 * (c - 1);
        advance(leaves + 0.3 + 0.05 - now());
        // The count covers just the last tenth of a second, from 0.25 to 0.35 s after the ball
        // left, so it must hold this ball's sound and no neighbour's.
        EXPECT_EQ(effectCount("ball_put.mp3", leaves + 0.25), 1) << "ball " << c;
        // This is 0.75 s after the ball left and just before the next one leaves at 0.8 s, so
        // exactly c balls may show on the plate.
        advance(leaves + 0.7 + 0.05 - now());
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(in(kPartThree, "plate_" + std::to_string(k))->isVisible(), k <= c)
                << "after ball " << c;
    }
    EXPECT_EQ(effectCount("ball_put.mp3", on), 8);
}

TEST_F(BallMakerCover, EachStrokeTakesOnePointSevenSecondsAndTheNextTouchWaitsForTheGate) {
    play().boil();
    auto* line1 = dynamic_cast<eng::ProgressTimer*>(in(kPartThree, "line_1"));
    auto* line2 = dynamic_cast<eng::ProgressTimer*>(in(kPartThree, "line_2"));
    eng::Node* pencil = in(kPartThree, "pencil");
    tapAt(kPencil[0]);
    // The resting pencil is hidden during the stroke and comes back at the start of the next line.
    EXPECT_FALSE(pencil->isVisible());
    advance(1.6);
    // The mark still reads 0 shortly before the stroke ends and 100 just after, so a test cannot
    // follow the stroke by its percentage.
    EXPECT_FLOAT_EQ(line1->percentage(), 0.0f);
    advance(0.15);
    EXPECT_FLOAT_EQ(line1->percentage(), 100.0f);
    EXPECT_TRUE(pencil->isVisible());
    EXPECT_EQ(pencil->position(), kPencil[1]);

    int before = taps();
    tapAt(kPencil[1]);  // 1.75 s: the gate is still closed
    // A touch made at the closed gate must be dropped, not kept for later; two seconds would be
    // enough for a late stroke to show.
    advance(2.0);
    EXPECT_EQ(taps(), before);
    EXPECT_FLOAT_EQ(line2->percentage(), 0.0f);
    // The same place works after the wait, so the rejected touch has not used the line up.
    play().stroke(kPencil[1]);
    EXPECT_FLOAT_EQ(line2->percentage(), 100.0f);
}

TEST_F(BallMakerCover, PencilThenKnifeDrawAndCutFourLines) {
    play().boil();
    for (int k = 1; k <= 4; ++k) {
        play().stroke(kPencil[k - 1]);
        auto* mark = dynamic_cast<eng::ProgressTimer*>(in(kPartThree, "line_" + std::to_string(k)));
        EXPECT_FLOAT_EQ(mark->percentage(), 100.0f) << "line " << k;
    }
    // The fourth line hands over to the knife, which then goes through its own four places in the
    // same way.
    EXPECT_EQ(step(), Ball_Maker::Step::Knife);
    for (int k = 1; k <= 4; ++k) {
        play().stroke(kKnife[k - 1]);
        auto* piece = dynamic_cast<eng::ProgressTimer*>(in(kPartThree, "piece_" + std::to_string(k)));
        EXPECT_FLOAT_EQ(piece->percentage(), 100.0f) << "piece " << k;
    }
    EXPECT_EQ(step(), Ball_Maker::Step::CutPieces);
}

// One drop of a piece: how far from the target it lands, and whether it should stay there.
struct Reach {
    Vec2 off;
    bool fits;
};

TEST_F(BallMakerCover, CutPieceFitsWithinTwentyPointsOnBothAxes) {
    play().boil();
    play().traceAndCut();
    ASSERT_EQ(step(), Ball_Maker::Step::CutPieces);
    // The misses come first because a piece that fits stays in place and could not be dragged
    // again. The last entry sits on the limit on both axes, while 21 on a single axis is already
    // too far.
    const Reach reaches[] = {
        {{21, 0}, false},  {{0, 21}, false},  {{-21, 0}, false},
        {{0, -21}, false}, {{21, 21}, false}, {{20, 20}, true},
    };
    eng::Node* piece = in(kPartThree, "piece_2");
    for (const Reach& r : reaches) {
        // The piece is carried 50 points above the finger, so the finger goes 50 lower. For the
        // offset (20, 20) it stands at (20, -30) from the target.
        Vec2 finger = kTargets[1] + r.off - Vec2{0, 50};
        down(kPieces[1]);
        move(finger);
        up(finger);
        // Gives a missed piece time to travel back before its place is checked, and the next try
        // needs it there.
        advance(0.5 + kSlack);
        EXPECT_EQ(piece->opacity() == 254, r.fits) << r.off.x << "," << r.off.y;
        EXPECT_EQ(piece->position(), r.fits ? kTargets[1] : kPieces[1]) << r.off.x << "," << r.off.y;
    }
    // Piece 1 does not fit target 2.
    down(kPieces[0]);
    // The drop is exactly on target 2, so it is the wrong piece and not the distance that sends it
    // back.
    move(kTargets[1] - Vec2{0, 50});
    up(kTargets[1] - Vec2{0, 50});
    EXPECT_EQ(in(kPartThree, "piece_1")->position(), kPieces[0]);

    // With piece 2 already in place these three complete the cover, again out of order.
    play().fitPiece(1);
    play().fitPiece(4);
    play().fitPiece(3);
    EXPECT_EQ(step(), Ball_Maker::Step::CoverDone);
    advance(0.75 + kSlack);
    EXPECT_EQ(part(kPartThree), nullptr);
    EXPECT_NE(part(kPartFour), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Part four and the end of the level.

class BallMakerMachine : public BallMakerCover {
  protected:
    void SetUp() override {
        BallMakerCover::SetUp();
        // A failed assertion in the base set-up returns from that function alone, so without this
        // check part three would be played on a scene that is not there.
        if (HasFatalFailure()) return;
        play().playPartThree();
        ASSERT_NE(part(kPartFour), nullptr);
    }
};

TEST_F(BallMakerMachine, StickAnswersOnce) {
    eng::Node* stick = in(kPartFour, "stick");
    // A miss puts the stick back and leaves the step open, so the real drop below still counts as
    // the first.
    drag(kStick, {400, 900});  // let go away from the slot
    EXPECT_EQ(stick->position(), kStick);
    EXPECT_EQ(step(), Ball_Maker::Step::Stick);

    play().dropStick();
    EXPECT_EQ(step(), Ball_Maker::Step::Machine);
    // Longer than the whole run of the machine, so the stick is tried again after all movement has
    // ended.
    advance(12 + kSlack);
    Vec2 rest = stick->position();
    EXPECT_EQ(rest, (Vec2{138, 447}));
    int before = taps();
    // The drag starts where the stick now rests, so it is refused because its work is done and not
    // because the finger missed it.
    drag(rest, {400, 900});
    EXPECT_EQ(stick->position(), rest);
    EXPECT_EQ(taps(), before);
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(isParked(in(kPartFour, "raw_" + std::to_string(k))));
}

TEST_F(BallMakerMachine, FourBallsGoThroughTheMachineOnItsTimeline) {
    // The places where the finished balls come to rest, in the order in which they leave the
    // machine.
    constexpr Vec2 kOut[4] = {{580, 338}, {525, 392}, {453, 336}, {441, 411}};
    down(kStick);
    move(kIntoMachine);
    const double dropped = now();
    up(kIntoMachine);
    for (int c = 1; c <= 4; ++c) {
        // Balls enter 2.85 s apart, the first at 0.75 s, so the fourth enters at 0.75 + 2.85 × 3 =
        // 9.3 s.
        const double enters = dropped + 0.75 + 2.85 * (c - 1);
        eng::Node* raw = in(kPartFour, "raw_" + std::to_string(c));
        eng::Node* done = in(kPartFour, "finished_" + std::to_string(c));
        // A second after entering, the raw ball must be gone while its finished one has not yet
        // begun to come out.
        advance(enters + 1.0 + 0.05 - now());
        EXPECT_TRUE(isParked(raw)) << "raw ball " << c;
        EXPECT_EQ(done->position(), (Vec2{123, 375})) << "finished ball " << c << " still waits";
        // The finished ball starts at 1.5 s and travels for 1.25 s. The check at 2.8 s falls just
        // before the next ball enters at 2.85 s.
        advance(enters + 1.5 + 1.25 + 0.05 - now());
        EXPECT_EQ(done->position(), kOut[c - 1]) << "finished ball " << c;
    }
    // The machine sound runs from 0.75 s to the fourth ball at 9.3 s.
    const auto* machine = audio().effect(lastEffect("last_view_ball_machine.mp3"));
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->loop);
    // The sound can start and stop on a frame only, so a small tolerance is allowed around each
    // time.
    EXPECT_NEAR(machine->started - dropped, 0.75, 0.02);
    ASSERT_TRUE(machine->stopped.has_value());
    EXPECT_NEAR(*machine->stopped - dropped, 9.3, 0.02);
}

TEST_F(BallMakerMachine, LeavingByTheBackKeyStopsTheMachine) {
    play().dropStick();
    advance(2);
    expectBackKeyStopsLoop("last_view_ball_machine.mp3");
    // Leaving two seconds into the run must not open the next level, which is earned when the
    // fourth ball enters.
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 0);
}

TEST_F(BallMakerMachine, UnlockIsWrittenOnceAtTheFourthRunBeforeTheCelebration) {
    down(kStick);
    move(kIntoMachine);
    double dropped = now();
    up(kIntoMachine);
    ASSERT_EQ(step(), Ball_Maker::Step::Machine);
    // Stops a tenth of a second before the fourth ball enters. The time already passed since the
    // drop is subtracted.
    advance(9.3 - 0.1 - (now() - dropped));
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 0);
    EXPECT_EQ(effectCount("last_view_ball_machine.mp3"), 1);
    // Crosses the 9.3 s mark, to about 9.4 s; the celebration is still more than three seconds
    // away.
    advance(0.2);
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 0);

    // Nothing writes it again: not the celebration, not the panel.
    store().remove("Which_Phase_Done_2");
    // Goes on to two seconds past the celebration at 12.8 s, so the panel has had time to open
    // too. With the key removed, any second write would bring it back.
    advance(12.8 - 9.4 + 2);
    EXPECT_FALSE(store().contains("Which_Phase_Done_2"));
    // Counts from just before 12.8 s, which ties the one cheer to its due time, 3.5 s after the
    // unlock.
    EXPECT_EQ(effectCount("cheer.mp3", dropped + 12.8 - 0.05), 1);
}

}  // namespace
