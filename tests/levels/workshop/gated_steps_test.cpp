// Every workshop step that keeps touches out while it plays: a touch just before its gate ends
// changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <vector>

#include "common/decoration_panel.h"
#include "levels/workshop/bat_maker_three.h"
#include "tests/levels/workshop/workshop_fixture.h"
#include "tests/support/gated_steps.h"

using namespace workshop;

namespace {

using Row = GatedStep<WorkshopFixture>;
using WorkshopGates = GatedStepsTest<WorkshopFixture>;

// The finger goes down, moves once to where it lets go, and is lifted: the drop happens on the move.
void carryFinger(WorkshopFixture& f, Vec2 from, Vec2 finger) {
    f.down(from);
    f.move(finger);
    f.up(finger);
}

// Each reach starts the level afresh and plays up to its step, so no row depends on another. The
// helper lambdas are captured by value because the rows outlive this function.
std::vector<Row> ballMakerRows() {
    // Stops with the mixture poured and the press not yet used.
    auto toPress = [](WorkshopFixture& f) {
        f.startBallMaker();
        f.play().switchOnStove();
        f.play().carbonUntilMixture();
        f.play().pour();
    };
    // Stops after the boiling, where the first pencil stroke can be made.
    auto toPartThree = [](WorkshopFixture& f) {
        f.startBallMaker();
        f.play().playPartOne();
        f.play().playPartTwo();
        f.play().boil();
    };
    return {
        {.name = "BallCarbon",
         .reach =
             [](WorkshopFixture& f) {
                 f.startBallMaker();
                 f.play().switchOnStove();
             },
         .act = [](WorkshopFixture& f) { carryFinger(f, kCarbon[0], kOverBowl); },
         .gate = 1.0,
         .next = [](WorkshopFixture& f) { f.down(kCarbon[1]); }},
        {.name = "BallPouring",
         .reach =
             [](WorkshopFixture& f) {
                 f.startBallMaker();
                 f.play().switchOnStove();
                 f.play().carbonUntilMixture();
             },
         .act = [](WorkshopFixture& f) { carryFinger(f, kGreenBowl, kOverTray); },
         .gate = 5.4,
         .next = [](WorkshopFixture& f) { f.tapAt(kPress); },
         .watch = {"press"}},
        {.name = "BallFirstPress",
         .reach = toPress,
         .act = [](WorkshopFixture& f) { f.tapAt(kPress); },
         .gate = 3.5,
         .next = [](WorkshopFixture& f) { f.tapAt(kPress); }},
        {.name = "BallSecondPress",
         .reach =
             [toPress](WorkshopFixture& f) {
                 toPress(f);
                 // One press is already done, so the act is the second one. After it the touch
                 // that must work is taking a ball, not another press.
                 f.play().pressOnce();
             },
         .act = [](WorkshopFixture& f) { f.tapAt(kPress); },
         .gate = 3.5,
         .next = [](WorkshopFixture& f) { f.down(pressedBall(1)); }},
        {.name = "BallPlating",
         .reach =
             [toPress](WorkshopFixture& f) {
                 toPress(f);
                 // Both presses have to be over before a ball can be carried to the plate.
                 f.play().pressOnce();
                 f.play().pressOnce();
             },
         .act = [](WorkshopFixture& f) { carryFinger(f, pressedBall(1), kOverPlate); },
         .gate = 0.75,
         .next = [](WorkshopFixture& f) { f.down(pressedBall(2)); }},
        {.name = "BallDipping",
         .reach =
             [](WorkshopFixture& f) {
                 f.startBallMaker();
                 f.play().playPartOne();
             },
         .act = [](WorkshopFixture& f) { carryFinger(f, kPlateTwo[0], kOverCan); },
         .gate = 0.65,
         .next = [](WorkshopFixture& f) { f.down(kPlateTwo[1]); }},
        {.name = "BallBoiling",
         .reach =
             [](WorkshopFixture& f) {
                 f.startBallMaker();
                 f.play().playPartOne();
                 // Goes no further than part two, because the knob tap that starts the boiling is
                 // the act being timed; toPartThree includes it.
                 f.play().playPartTwo();
             },
         .act = [](WorkshopFixture& f) { f.tapAt(kKnobThree); },
         .gate = 7.8,
         .next = [](WorkshopFixture& f) { f.tapAt(kPencil[0]); }},
        {.name = "BallPencilStroke",
         .reach = toPartThree,
         .act = [](WorkshopFixture& f) { f.tapAt(kPencil[0]); },
         .gate = 2.0,
         .next = [](WorkshopFixture& f) { f.tapAt(kPencil[1]); }},
        {.name = "BallKnifeStroke",
         .reach =
             [toPartThree](WorkshopFixture& f) {
                 toPartThree(f);
                 // The knife takes over when every pencil line is drawn, so all of them are
                 // stroked first.
                 for (Vec2 p : kPencil) f.play().stroke(p);
             },
         .act = [](WorkshopFixture& f) { f.tapAt(kKnife[0]); },
         .gate = 2.0,
         .next = [](WorkshopFixture& f) { f.tapAt(kKnife[1]); }},
        {.name = "BallFittingPiece",
         .reach =
             [toPartThree](WorkshopFixture& f) {
                 toPartThree(f);
                 // The act then lets the finger go kCarry short of the target, so that the carried
                 // piece itself lands on it.
                 f.play().traceAndCut();
             },
         .act = [](WorkshopFixture& f) { carryFinger(f, kPieces[0], kTargets[0] - kCarry); },
         .gate = 0.5,
         .next = [](WorkshopFixture& f) { f.down(kPieces[1]); }},
    };
}

std::vector<Row> fellingRows() {
    using namespace felling;
    auto start = [](WorkshopFixture& f) {
        // ASSERT_TRUE returns from the function it stands in, so a lambda that uses it must return
        // void.
        ASSERT_TRUE(f.startScene("Bat_Maker_One"));
        f.advance(1.1);
    };
    return {
        {.name = "SawTreeOne",
         .reach = start,
         .act = [](WorkshopFixture& f) { f.play().carry(kSaw, kTreeOneGlow); },
         .gate = 3.5,
         .next = [](WorkshopFixture& f) { f.down(kSaw); }},
        {.name = "SawTreeTwo",
         .reach =
             [start](WorkshopFixture& f) {
                 start(f);
                 f.play().carry(kSaw, kTreeOneGlow);
                 // A tenth more than the 3.5 second gate of the first tree, so the saw can be
                 // taken again.
                 f.advance(3.6);
             },
         .act = [](WorkshopFixture& f) { f.play().carry(kSaw, kTreeTwoGlow); },
         .gate = 8.0,
         .next = [](WorkshopFixture& f) { f.down(kLogOne); }},
        {.name = "LogOntoTheTruck",
         .reach =
             [](WorkshopFixture& f) {
                 ASSERT_TRUE(f.startScene("Bat_Maker_One"));
                 f.play().cutBothTrees();
             },
         .act = [](WorkshopFixture& f) { f.play().carry(kLogOne, kTruckGlow); },
         .gate = 0.25,
         .next = [](WorkshopFixture& f) { f.down(kLogTwo); }},
    };
}

// Each tool stroke of the shaping scene, and how long it keeps the scene closed.
std::vector<Row> shapingRows() {
    using namespace shaping;
    struct Stroke {
        const char* name;
        Step step;
        // Seconds from the drop until touches count again. For the pencil and cutter strokes it
        // lies just above the animation's length: the blade pencil's 29 frames at 0.15 s take 4.35
        // s, against a gate of 4.4.
        double gate;
    };
    constexpr Stroke kStrokes[] = {
        {"BladePencil", Step::BladeOutline, 4.4},   {"BladeCutter", Step::BladeCut, 4.1},
        {"BladeGlue", Step::BladeGlue, 3.75},       {"BladeMop", Step::BladeWipe, 5.25},
        {"HandlePencil", Step::HandleOutline, 4.0}, {"HandleCutter", Step::HandleCut, 3.7},
        {"HandleGlue", Step::HandleGlue, 2.25},     {"HandleMop", Step::HandleWipe, 4.0},
    };
    std::vector<Row> rows;
    for (const Stroke& s : kStrokes) {
        // A copy for the lambdas below to capture by value; they run long after the loop and its
        // table are gone.
        const Step step = s.step;
        rows.push_back(
            {.name = s.name,
             .reach =
                 [step](WorkshopFixture& f) {
                     ASSERT_TRUE(f.startScene("Bat_Maker_Two"));
                     f.advance(1.1);
                     f.play().playTo(step);
                 },
             .act = [step](WorkshopFixture& f) { f.play().drop(WorkshopPlay::moveOf(step)); },
             .gate = s.gate,
             // The next step's wood or tool taken up.
             .next =
                 [step](WorkshopFixture& f) {
                     // Relies on the steps being numbered in playing order: BladeWipe leads to
                     // WoodForHandle, HandleWipe to Join. The table ends at HandleWipe, so the
                     // following step still has a move to look up.
                     f.down(f.play().from(
                         WorkshopPlay::moveOf(static_cast<Step>(static_cast<int>(step) + 1)).tool));
                 }});
    }
    return rows;
}

std::vector<Row> paintingRows() {
    // Looks the button up at the moment of the touch, since no scene exists yet when the rows are
    // built.
    auto button = [](WorkshopFixture& f, int category) {
        return f.sceneLayer<Bat_Maker_Three>()->decoration()->button(category);
    };
    return {
        {.name = "PaintCategoryChange",
         .reach =
             [](WorkshopFixture& f) {
                 ASSERT_TRUE(f.startScene("Bat_Maker_Three"));
                 // A longer wait than the 1.1 seconds used for the other two scenes of this level.
                 f.advance(2.1);
             },
         .act = [button](WorkshopFixture& f) { f.tapNode(button(f, 1)); },
         .gate = 0.6,
         .next = [button](WorkshopFixture& f) { f.tapNode(button(f, 0)); }},
    };
}

std::vector<Row> workshopRows() {
    std::vector<Row> rows;
    // The four functions need the same signature, or the braced list has no single type to deduce.
    // The vector each one returns lives until its inner loop ends, so moving the rows out of it is
    // sound.
    for (auto part : {ballMakerRows, fellingRows, shapingRows, paintingRows})
        for (Row& r : part()) rows.push_back(std::move(r));
    return rows;
}

TEST_P(WorkshopGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

// The table is built while GoogleTest registers the tests, before any fixture exists, which is why
// rows hold functions to run later and not scene objects. It yields 22 tests: ten for the balls,
// three for felling, eight for shaping and one for painting.
INSTANTIATE_TEST_SUITE_P(Workshop, WorkshopGates, ::testing::ValuesIn(workshopRows()),
                         gatedStepName<WorkshopFixture>);

}  // namespace
