// Plays the workshop levels by touches, as a player would: level 1 (`Ball_Maker`, four parts in one
// scene) and level 2 (`Bat_Maker_One`, `Bat_Maker_Two`, `Bat_Maker_Three`). For the folder's tests
// and for a test of the whole game. Each step starts where the one before left the scene and waits
// out what keeps its touches out.
//
//   WorkshopPlay play(runner());
//   play.makeBalls();   // level 1 from the start of its scene until level 2 is stored open
//   play.makeBat();     // level 2 from its first scene until level 3 is stored open
#pragma once

#include <functional>

#include "engine/core/geometry.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/level_play.h"

namespace workshop {

using eng::Vec2;

// A carried object sits this far above the finger.
constexpr Vec2 kCarry = LevelPlay::kCarry;

// ---- level 1 ----
constexpr int kPartOne = 6470, kPartTwo = 6471, kPartThree = 6472, kPartFour = 6473;
constexpr double kStartLock = 1.0;
// A little more than each gate, so the next touch gets through.
constexpr double kSlack = 0.1;
// From the stick's drop to the fourth ball out of the machine, when level 2 is stored open.
constexpr double kMachineRuns = 9.3;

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
// From the joining drop until the painting scene takes touches.
constexpr double kHandOver = 3.6;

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

}  // namespace workshop

class WorkshopPlay : public LevelPlay {
  public:
    using LevelPlay::LevelPlay;

    // ---- Level 1, from the start of the scene until level 2 is stored open ----
    // `afterPart` hears 1, 2 and 3 once each part has handed over to the next.
    void makeBalls(const std::function<void(int part)>& afterPart = {});

    // Part one: the stove, the carbon, the pour, two presses and the balls onto the plate.
    void switchOnStove();
    void carbonIntoBowl(int i);
    void carbonUntilMixture();
    void pour();
    void pressOnce();
    void plateBall(int i);
    void playPartOne();
    // Part two: each ball dipped into the can.
    void dip(int i);
    void playPartTwo();
    // Part three: the boiling, the pencil and the knife, the cut pieces onto the cover.
    void boil();
    void stroke(eng::Vec2 at);
    void traceAndCut();
    void fitPiece(int i);
    void playPartThree();
    // Part four: the stick straight into the machine's slot in one move, so the drop happens at a
    // known frame.
    void dropStick();

    // ---- Level 2, from the start of its first scene until level 3 is stored open ----
    void makeBat();

    // The felling: both trees sawn (from the start of the scene), then both logs onto the truck
    // until the workshop runs.
    void cutBothTrees();
    void fellTrees();
    // The workshop, from its start until the painting scene takes touches.
    void shapeBat();
    eng::Node* toolItem(int tool) const;
    eng::Vec2 from(int tool) const;
    // Picks up and brings the step's object in one move over the glow; the drop happens on that move.
    void drop(const workshop::shaping::Move& m);
    static const workshop::shaping::Move& moveOf(workshop::shaping::Step step);
    // Plays the steps in order until the scene waits in `step`.
    void playTo(workshop::shaping::Step step);
    // The painting, from its start: a blade colour, then the handle's list and a handle colour.
    void paintBat();
    // Thumbnail `item` of the shown list (items 7 to 10 are in view when a list comes in).
    void pickPaint(int item);
    // The button of `category`, until the lists have changed places and touches are taken.
    void choosePaintList(int category);
};
