/*
 * Plays the sawing and loading as a small state machine: step_ decides which object may be picked
 * up, and drag_ records what the finger carries. A touch down calls a pickUp method, which stores
 * the object's place in startPoint_ and lights the glow at its target. Touch moves carry the
 * object until it meets that glow; then the step's animation starts, step_ advances and drag_ is
 * cleared. A lift with drag_ still set means a miss and puts the object back. Animations run on
 * fixed delays, and setToucheOff gets the matching time so that the next pick-up waits for them.
 */
#include "levels/workshop/bat_maker_one.h"

#include <nlohmann/json.hpp>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

// The play layer's objects, in the order they are added.
constexpr Piece kTreeOneStump{
    .name = "tree_1_stump", .picture = "BM_1_Tree_1_Bottom.png", .place = {508, 625}, .z = 2};
// The anchor is the middle of the lower edge, so the rotation in fellTop tips the top over from
// the cut instead of spinning it about its centre.
constexpr Piece kTreeOneTop{.name = "tree_1_top",
                            .picture = "BM_1_Tree_1_Top.png",
                            .place = {520, 728},
                            .z = 4,
                            .anchor = {0.5f, 0.0f}};
// Both logs exist from the start with opacity 0 and are faded in by showLog. An unseen log still
// has a bounding box, which is why touchBegan checks step_ as well as the box.
constexpr Piece kLogOne{
    .name = "log_1", .picture = "BM_1_Tree_1_Cut.png", .place = {319, 422}, .z = 1, .opacity = 0};
constexpr Piece kTreeTwoStump{
    .name = "tree_2_stump", .picture = "BM_1_Tree_2_Bottom.png", .place = {128, 626}, .z = 2};
constexpr Piece kTreeTwoTop{.name = "tree_2_top",
                            .picture = "BM_1_Tree_2_Top.png",
                            .place = {116, 729},
                            .z = 4,
                            .anchor = {0.5f, 0.0f}};
constexpr Piece kLogTwo{
    .name = "log_2", .picture = "BM_1_Tree_2_Cut.png", .place = {196, 382}, .z = 2, .opacity = 0};
constexpr Piece kSaw{.name = "saw", .picture = "BM_1_Hand_Saver.png", .place = {330, 275}, .z = 3};
constexpr Piece kTruck{
    .name = "truck", .picture = "BM_1_Truck.png", .place = {-300, 450}, .z = 10, .anchor = {0.8f, 0.8f}};
// Truck-local.
constexpr Piece kRearWheel{.name = "rear_wheel", .picture = "BM_1_Wheel_back.png", .place = {216, 100}};
constexpr Piece kFrontWheel{.name = "front_wheel", .picture = "BM_1_Wheel_Front.png", .place = {736, 100}};
constexpr const char* kBackground = "BM_1_bg.png";

constexpr float kStartLock = 1.0f;
constexpr float kWheelTurn = 5.0f;  // seconds per full turn
constexpr int kDraggedZ = 10;
// Above the tree tops (4) and the saw (3) but below the truck (10), so a carried log slips behind
// the truck's picture and stays there after loading.
constexpr int kLogDraggedZ = 8;
constexpr int kFallingTopZ = 7;

// Where the glow waits for the saw, per tree.
constexpr Vec2 kTreeOneGlow{517, 727};
constexpr Vec2 kTreeTwoGlow{125, 726};

// Sawing: the saw goes up and down against the trunk.
struct Sawing {
    Vec2 from;
    Vec2 to;
    // A relative shift, unlike the absolute from and to. Its x sign goes with fallRotation: -150
    // with -90 falls to the left, 150 with 90 to the right.
    Vec2 fallBy;
    float fallRotation;
};
constexpr Sawing kSawTreeOne{
    .from = {470, 704}, .to = {470, 729}, .fallBy = {-150, -250}, .fallRotation = -90};
constexpr Sawing kSawTreeTwo{.from = {85, 706}, .to = {85, 726}, .fallBy = {150, -250}, .fallRotation = 90};
constexpr float kSawStroke = 0.2f;
constexpr unsigned kSawStrokes = 5;
constexpr float kTopWait = 2.0f;
constexpr float kTopFall = 0.5f;
constexpr float kTopRest = 0.5f;
constexpr float kTopFade = 0.5f;
constexpr float kLogWait = 3.0f;
constexpr float kLogFadeIn = 0.5f;
constexpr float kAfterCut = 3.5f;  // particles, the saw's pulse again, the gate
constexpr float kSawHome = 0.5f;

// The truck drives in after the second cut.
constexpr Vec2 kTruckStop{1018, 450};
// Wait and drive add up to 8 s, the value of kAfterSecondCut, so the truck has stopped when the
// glow points at log one and touches count again.
constexpr float kTruckWait = 4.0f;
constexpr float kTruckDrive = 4.0f;
constexpr float kAfterSecondCut = 8.0f;  // glow at log 1 and the gate

// Loading the logs onto the truck.
constexpr Vec2 kTruckGlow{499, 446};
constexpr Vec2 kTruckSparkle{496, 408};
constexpr Vec2 kLogOneOnTruck{475, 377};
constexpr Vec2 kLogTwoOnTruck{475, 430};
constexpr float kLogSlide = 0.25f;
constexpr float kAfterLastLog = 1.5f;  // the gate and the hand-over
constexpr float kHandOverFade = 0.5f;
constexpr const char* kNextScene = "Bat_Maker_Two";

// The next touch of each step: the saw to each tree, then each log onto the truck.
using Step = Bat_Maker_One::Step;
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::CutTreeOne, idle::drag(kSaw, kTreeOneGlow)},
    {Step::CutTreeTwo, idle::drag(kSaw, kTreeTwoGlow)},
    {Step::LoadLogOne, idle::drag(kLogOne, kTruckGlow)},
    {Step::LoadLogTwo, idle::drag(kLogTwo, kTruckGlow)},
};

}  // namespace

WG_REGISTER_SCENE(Bat_Maker_One)

bool Bat_Maker_One::init() {
    if (!initFrame({.level = 2, .background = kBackground})) return false;
    buildTrees();
    buildSawAndTruck();
    step_ = Step::CutTreeOne;
    // No hint at the start: the pulsing saw is the cue.
    return finishFrame(kStartLock);
}

void Bat_Maker_One::buildTrees() {
    eng::Node* play = playLayer_;
    addPiece(play, kTreeOneStump);
    treeOneTop_ = addPiece(play, kTreeOneTop);
    logOne_ = addPiece(play, kLogOne);
    addPiece(play, kTreeTwoStump);
    treeTwoTop_ = addPiece(play, kTreeTwoTop);
    logTwo_ = addPiece(play, kLogTwo);
}

void Bat_Maker_One::buildSawAndTruck() {
    eng::Node* play = playLayer_;
    saw_ = addPiece(play, kSaw);
    helper_class::Scale_in_out(saw_);
    truck_ = addPiece(play, kTruck);
    rearWheel_ = addPiece(truck_, kRearWheel);
    frontWheel_ = addPiece(truck_, kFrontWheel);
    // The wheels are children of the truck, so they travel with it. They turn from the start,
    // while the truck still waits at x -300, and cutTreeTwo stops them when it arrives.
    for (eng::Sprite* wheel : {rearWheel_, frontWheel_})
        wheel->runAction(act::repeatForever(act::rotateBy(kWheelTurn, 360)));
}

IdleTarget Bat_Maker_One::idleTarget() const {
    return idleTargetFor(kIdleSteps, step_);
}

void Bat_Maker_One::dumpExtra(nlohmann::json& out) const {
    out["step"] = static_cast<int>(step_);
    out["drag_mode"] = static_cast<int>(drag_);
}

// ---- Touches ----

void Bat_Maker_One::touchBegan(const eng::Touch& t) {
    const Vec2 p = touchPoint_ = playPoint(t);
    if (saw_->boundingBox().containsPoint(p)) {
        // The saw shadows the logs: only its own steps answer.
        if (step_ == Step::CutTreeOne || step_ == Step::CutTreeTwo) pickUpSaw();
    } else if (logOne_->boundingBox().containsPoint(p) && step_ == Step::LoadLogOne) {
        pickUpLogOne();
    } else if (logTwo_->boundingBox().containsPoint(p) && step_ == Step::LoadLogTwo) {
        // Unlike the saw's branch, the log tests carry their step in the condition. A touch inside
        // both log boxes therefore falls through to the log whose turn it is, even when log one
        // already lies on the truck.
        pickUpLogTwo();
    }
}

void Bat_Maker_One::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    switch (drag_) {
        case Drag::Saw:
            moveSaw();
            break;
        case Drag::LogOne:
            moveLogOne();
            break;
        case Drag::LogTwo:
            moveLogTwo();
            break;
        case Drag::None:
            break;
    }
}

void Bat_Maker_One::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ != Drag::None) putBackDragged();
}

// ---- Step actions ----

void Bat_Maker_One::pickUpSaw() {
    // The pulse from Scale_in_out changes the scale, so it is stopped and the scale set back to 1;
    // otherwise the saw would go on pulsing in the hand or keep whatever size the pulse had
    // reached.
    saw_->stopAllActions();
    saw_->setScale(1);
    helper_class::Tap_sound();
    hint_->hide_hint();
    // putBackDragged returns the saw here after a miss, and the cuts use the same point:
    // cutTreeOne places the saw back on it, cutTreeTwo slides it there before parking it.
    startPoint_ = saw_->position();
    drag_ = Drag::Saw;
    Vec2 glow = step_ == Step::CutTreeOne ? kTreeOneGlow : kTreeTwoGlow;
    hint_->blink_hint(0, glow.x, glow.y);
}

void Bat_Maker_One::moveSaw() {
    carryAt(saw_, touchPoint_);
    saw_->setLocalZOrder(kDraggedZ);
    if (!meetsHintGlow(saw_)) return;
    if (step_ == Step::CutTreeOne)
        cutTreeOne();
    else if (step_ == Step::CutTreeTwo)
        cutTreeTwo();
}

namespace {

// The saw goes up and down the trunk.
eng::ActionPtr sawStrokes(const Sawing& s) {
    return act::repeat(act::sequence(act::moveTo(kSawStroke, s.to), act::moveTo(kSawStroke, s.from)),
                       kSawStrokes);
}

// The tree top falls over, lies a moment, fades and is parked.
void fellTop(eng::Sprite* top, const Sawing& s) {
    top->setLocalZOrder(kFallingTopZ);
    top->runAction(
        act::sequence(act::delay(kTopWait),
                      act::spawn(act::rotateTo(kTopFall, s.fallRotation), act::moveBy(kTopFall, s.fallBy)),
                      act::delay(kTopRest), act::fadeOut(kTopFade), act::callFunc([top] { park(top); })));
}

void showLog(eng::Sprite* log) {
    log->runAction(act::sequence(act::delay(kLogWait), act::fadeIn(kLogFadeIn)));
}

}  // namespace

void Bat_Maker_One::cutTreeOne() {
    saw_->setLocalZOrder(kSaw.z);
    sawEffect_ = eng::Audio::shared().playEffect("saw_wood.mp3", true);
    hint_->hide_hint();
    saw_->setPosition(kSawTreeOne.from);
    saw_->stopAllActions();
    saw_->runAction(act::sequence(sawStrokes(kSawTreeOne), act::callFunc([this] { stopSawSound(); }),
                                  act::place(startPoint_)));
    fellTop(treeOneTop_, kSawTreeOne);
    showLog(logOne_);
    hint_->parti_main(kLogOne.place, kAfterCut);
    // The pulse waits 3.5 s like the gate: the strokes must be over first, and it comes back as
    // the cue once the saw can be taken to the second tree.
    scheduleOnce([this] { helper_class::Scale_in_out(saw_); }, kAfterCut, "saw_pulse");
    setToucheOff(kAfterCut);
    // Cleared while the finger is still down, so the coming touchEnded does not call
    // putBackDragged and pull the saw out of its strokes.
    drag_ = Drag::None;
    step_ = Step::CutTreeTwo;
}

void Bat_Maker_One::cutTreeTwo() {
    saw_->setLocalZOrder(kSaw.z);
    sawEffect_ = eng::Audio::shared().playEffect("saw_wood.mp3", true);
    hint_->hide_hint();
    saw_->setPosition(kSawTreeTwo.from);
    saw_->stopAllActions();
    eng::Sprite* saw = saw_;
    // Parking the saw after its last cut matters for touches too: touchBegan tests the saw first,
    // so if it stayed in place its box would swallow touches meant for a log behind it.
    saw_->runAction(act::sequence(sawStrokes(kSawTreeTwo), act::callFunc([this] { stopSawSound(); }),
                                  act::moveTo(kSawHome, startPoint_), act::callFunc([saw] { park(saw); })));
    fellTop(treeTwoTop_, kSawTreeTwo);
    showLog(logTwo_);
    hint_->parti_main(kLogTwo.place, kAfterCut);
    eng::Sprite* rear = rearWheel_;
    eng::Sprite* front = frontWheel_;
    truck_->runAction(act::sequence(act::delay(kTruckWait), act::moveTo(kTruckDrive, kTruckStop),
                                    act::callFunc([rear, front] {
                                        rear->stopAllActions();
                                        front->stopAllActions();
                                    })));
    hint_->blink_hint(kAfterSecondCut, kLogOne.place.x, kLogOne.place.y);
    setToucheOff(kAfterSecondCut);
    drag_ = Drag::None;
    step_ = Step::LoadLogOne;
}

void Bat_Maker_One::pickUpLogOne() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    startPoint_ = logOne_->position();
    hint_->blink_hint(0, kTruckGlow.x, kTruckGlow.y);
    drag_ = Drag::LogOne;
}

void Bat_Maker_One::moveLogOne() {
    carryAt(logOne_, touchPoint_);
    logOne_->setLocalZOrder(kLogDraggedZ);
    if (!meetsHintGlow(logOne_)) return;
    hint_->hide_hint();
    logOne_->stopAllActions();
    logOne_->runAction(act::moveTo(kLogSlide, kLogOneOnTruck));
    setToucheOff(kLogSlide);
    hint_->parti_main(kTruckSparkle, kLogSlide);
    drag_ = Drag::None;
    hint_->blink_hint(kLogSlide, kLogTwo.place.x, kLogTwo.place.y);
    step_ = Step::LoadLogTwo;
}

void Bat_Maker_One::pickUpLogTwo() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    startPoint_ = logTwo_->position();
    drag_ = Drag::LogTwo;
    hint_->blink_hint(0, kTruckGlow.x, kTruckGlow.y);
}

void Bat_Maker_One::moveLogTwo() {
    carryAt(logTwo_, touchPoint_);
    logTwo_->setLocalZOrder(kLogDraggedZ);
    if (!meetsHintGlow(logTwo_)) return;
    hint_->hide_hint();
    logTwo_->stopAllActions();
    logTwo_->runAction(act::moveTo(kLogSlide, kLogTwoOnTruck));
    setToucheOff(kAfterLastLog);
    hint_->parti_main(kTruckSparkle, kLogSlide);
    // HandOver has no branch in touchBegan and no row in kIdleSteps, so nothing more can be picked
    // up in the 1.5 s before the next scene.
    step_ = Step::HandOver;
    drag_ = Drag::None;
    runAction(act::sequence(act::delay(kAfterLastLog), act::callFunc([this] { handOver(); })));
}

// A drop that missed: the object goes back where it was picked up.
void Bat_Maker_One::putBackDragged() {
    switch (drag_) {
        case Drag::Saw:
            saw_->setPosition(startPoint_);
            break;
        case Drag::LogOne:
            logOne_->setPosition(startPoint_);
            logOne_->setLocalZOrder(kLogOne.z);
            break;
        case Drag::LogTwo:
            logTwo_->setPosition(startPoint_);
            logTwo_->setLocalZOrder(kLogTwo.z);
            break;
        case Drag::None:
            break;
    }
    hint_->hide_hint();
    drag_ = Drag::None;
}

void Bat_Maker_One::stopSawSound() {
    // Zero stands for no sound playing. Clearing the id makes a second call do nothing, as when
    // onExit follows a finished cut.
    if (sawEffect_ != 0) eng::Audio::shared().stopEffect(sawEffect_);
    sawEffect_ = 0;
}

void Bat_Maker_One::onExit() {
    stopSawSound();
    SceneFrame::onExit();
}

void Bat_Maker_One::handOver() {
    replaceSceneByName(kNextScene, kHandOverFade);
}
