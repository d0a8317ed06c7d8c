/*
 * Plays the workshop scenes by drags and taps at fixed design points, followed by waits a little
 * longer than the game's own closed times. Level 1 is a fixed sequence: makeBalls() runs three
 * part methods, then drops the stick. Level 2 goes through three scenes, and its shaping part is
 * driven by the scene's own step, which playTo() looks up in the move table. The steps build on
 * each other, so a wait that is cut short makes the following touch miss.
 */
#include "tests/support/workshop_play.h"

#include <gtest/gtest.h>

#include <string>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/workshop/ball_maker.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_three.h"

using namespace workshop;

// ---- Level 1 ----

void WorkshopPlay::switchOnStove() {
    tapAt(kKnobOne);
    wait(kSlack);
}

void WorkshopPlay::carbonIntoBowl(int i) {
    runner_.drag(kCarbon[i - 1], kOverBowl);
    wait(1.0 + kSlack);
}

void WorkshopPlay::carbonUntilMixture() {
    for (int i = 1; i <= 4; ++i) carbonIntoBowl(i);
    wait(1.0 + 0.5);  // the mixture comes, the green bowl slides in
}

void WorkshopPlay::pour() {
    runner_.drag(kGreenBowl, kOverTray);
    wait(5.4 + kSlack);
}

void WorkshopPlay::pressOnce() {
    tapAt(kPress);
    wait(3.5 + kSlack);
}

void WorkshopPlay::plateBall(int i) {
    runner_.drag(pressedBall(i), kOverPlate);
    wait(0.75 + kSlack);
}

void WorkshopPlay::playPartOne() {
    switchOnStove();
    carbonUntilMixture();
    pour();
    pressOnce();
    pressOnce();
    for (int i = 1; i <= 8; ++i) plateBall(i);
    // plateBall(8) has already waited 0.85 s, so this wait brings the time since the last ball to
    // 1.45 s.
    wait(0.5 + kSlack);  // part two replaces part one 1.25 s after the last ball
}

void WorkshopPlay::dip(int i) {
    runner_.drag(kPlateTwo[i - 1], kOverCan);
    wait(0.65 + kSlack);
}

void WorkshopPlay::playPartTwo() {
    for (int i = 1; i <= 8; ++i) dip(i);
    wait(0.35 + kSlack);
}

void WorkshopPlay::boil() {
    tapAt(kKnobThree);
    wait(7.8 + kSlack);
}

void WorkshopPlay::stroke(Vec2 at) {
    tapAt(at);
    wait(2.0 + kSlack);
}

void WorkshopPlay::traceAndCut() {
    for (Vec2 p : kPencil) stroke(p);
    for (Vec2 p : kKnife) stroke(p);
}

void WorkshopPlay::fitPiece(int i) {
    // The piece rides 50 above the finger, so the finger stops 50 below the target: for piece 1,
    // at (78, 338) for (78, 388).
    runner_.drag(kPieces[i - 1], kTargets[i - 1] - Vec2{0, 50});
    wait(0.5 + kSlack);
}

void WorkshopPlay::playPartThree() {
    boil();
    traceAndCut();
    for (int i = 1; i <= 4; ++i) fitPiece(i);
    wait(0.75 + kSlack);
}

void WorkshopPlay::dropStick() {
    down(kStick);
    move(kIntoMachine);
    up(kIntoMachine);
}

void WorkshopPlay::makeBalls(const std::function<void(int part)>& afterPart) {
    ASSERT_NE(running<Ball_Maker>(), nullptr);
    wait(kStartLock + kSlack);
    // A std::function can hold a pointer to a member function; the object then comes as the first
    // argument, hence the call with *this.
    const std::function<void(WorkshopPlay&)> parts[] = {
        &WorkshopPlay::playPartOne, &WorkshopPlay::playPartTwo, &WorkshopPlay::playPartThree};
    for (int part = 1; part <= 3; ++part) {
        parts[part - 1](*this);
        if (afterPart) afterPart(part);
        // A fatal failure inside a part or the callback ends just that function. Without this test
        // the next part would play on.
        if (::testing::Test::HasFatalFailure()) return;
    }
    dropStick();
    wait(kMachineRuns + kSlack);
}

// ---- Level 2 ----

void WorkshopPlay::cutBothTrees() {
    using namespace felling;
    wait(1.1);
    carry(kSaw, kTreeOneGlow);
    wait(3.6);
    carry(kSaw, kTreeTwoGlow);
    wait(8.1);
    ASSERT_EQ(running<Bat_Maker_One>()->step(), Bat_Maker_One::Step::LoadLogOne);
}

void WorkshopPlay::fellTrees() {
    using namespace felling;
    cutBothTrees();
    if (::testing::Test::HasFatalFailure()) return;
    carry(kLogOne, kTruckGlow);
    wait(0.3);
    carry(kLogTwo, kTruckGlow);
    wait(2.1);  // the workshop fades in
}

eng::Node* WorkshopPlay::toolItem(int tool) const {
    return named("tool_item_" + std::to_string(tool));
}

Vec2 WorkshopPlay::from(int tool) const {
    // Tool 0 has a fixed place; the others are found by node name at the time of the call.
    return tool == 0 ? shaping::kWoodStock : centre(toolItem(tool));
}

void WorkshopPlay::drop(const shaping::Move& m) {
    carry(from(m.tool), m.glow);
}

const shaping::Move& WorkshopPlay::moveOf(shaping::Step step) {
    // Relies on the table standing in the enum's order, with the value of its first step being 1.
    return shaping::kMoves[static_cast<int>(step) - 1];
}

void WorkshopPlay::playTo(shaping::Step step) {
    auto* layer = running<Bat_Maker_Two>();
    ASSERT_NE(layer, nullptr);
    // The step is read again after each drop. If a drop does not advance it, the ASSERT ends a
    // loop that would otherwise not finish.
    while (layer->step() != step) {
        const shaping::Move& m = moveOf(layer->step());
        drop(m);
        ASSERT_NE(layer->step(), m.step) << "the move of step " << static_cast<int>(m.step) << " did nothing";
        wait(m.settle);
    }
}

void WorkshopPlay::shapeBat() {
    wait(1.1);
    playTo(shaping::Step::HandOver);
    wait(shaping::kHandOver);
}

void WorkshopPlay::paintBat() {
    auto* painting = running<Bat_Maker_Three>();
    ASSERT_NE(painting, nullptr);
    wait(2.1);  // the start lock; the panel has slid in
    pickPaint(8);
    choosePaintList(1);
    // Taken from the second list, because pickPaint() asks for the current category when it taps.
    pickPaint(10);
    wait(0.55);
}

void WorkshopPlay::pickPaint(int item) {
    DecorationPanel& deco = *running<Bat_Maker_Three>()->decoration();
    tapNode(deco.thumbnail(deco.currentCategory(), item));
    wait(0.05);
}

void WorkshopPlay::choosePaintList(int category) {
    tapNode(running<Bat_Maker_Three>()->decoration()->button(category));
    wait(0.7);  // the lists change places; the touch gate opens after 0.6 s
}

void WorkshopPlay::makeBat() {
    ASSERT_EQ(runningClass(), "Bat_Maker_One");
    fellTrees();
    ASSERT_EQ(runningClass(), "Bat_Maker_Two");
    shapeBat();
    ASSERT_EQ(runningClass(), "Bat_Maker_Three");
    paintBat();
}
