// Level 1, its last two parts: boiling the balls, tracing and cutting the cover and fitting its
// pieces; then the ball machine and the end of the level.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/done_mark.h"
#include "common/helper_class.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "levels/workshop/ball_maker.h"
#include "levels/workshop/ball_maker_tables.h"

using eng::Vec2;
namespace act = eng::act;
using namespace ball_maker;

namespace {

// ---- part three ----
constexpr const char* kPartThreeBackground = "Ball_1_BG.png";
constexpr Placed kPlateBack{.picture = "Ball_1_Plate_back.png", .place = {499, 289}};
// Entry k is where bowl ball k+1 ends up: the shared carrier flies to this point, then the hidden
// plate ball already standing here is shown. Moving an entry therefore moves both the end of the
// flight and the resting ball.
constexpr Vec2 kPlateBalls[8] = {{410, 314}, {460, 327}, {514, 320}, {567, 326},
                                 {597, 304}, {548, 289}, {499, 285}, {448, 287}};
constexpr Placed kPlateFront{.picture = "Ball_1_Plate_Front.png", .place = {499, 289}, .z = 2};
constexpr Placed kStove{.picture = "Ball_3_Stove_Main.png", .place = {193, 320}};
constexpr Placed kFlame{.picture = "Ball_1_Stove_Flame.png", .place = {192, 364}};
constexpr Placed kKnob{.picture = "Ball_3_Stove_Off.png", .place = {193, 274}};
constexpr const char* kKnobOn = "Ball_3_Stove_On.png";
constexpr Placed kBowlBack{.picture = "Ball_3_Bowl_Back.png", .place = {263, 464}};
constexpr Vec2 kBowlBalls[8] = {{276, 414}, {225, 392}, {167, 387}, {113, 407},
                                {97, 462},  {160, 450}, {222, 452}, {282, 471}};
constexpr Placed kBowlFront{.picture = "Ball_3_Bowl_Front.png", .place = {263, 464}, .z = 2};
constexpr Placed kLeather{.picture = "Ball_3_Leather_Main.png", .place = {402, 326}};
constexpr const char* kCutPiece = "Ball_3_Leather_White.png";
constexpr const char* kLineMark = "Ball_3_Leather_Line.png";
// Leather quarters in stroke order. Line mark i and cut piece i share entry i, and the same index
// picks the piece's target in kCoverTargets, so the two tables must keep the same order.
constexpr Vec2 kPiecePlaces[4] = {{475, 364}, {486, 297}, {300, 362}, {299, 299}};
constexpr const char* kKnife = "Ball_3_Leather_Knife.png";
constexpr Placed kPencil{.picture = "Ball_3_Leather_Pencil.png", .place = {514, 459}};
constexpr Placed kKnifeStroke{.picture = "Ball_3_Knif_Animation_17.png", .place = {507, 458}};
constexpr Placed kLineStroke{.picture = "Ball_3_Line_Animation_17.png", .place = {507, 458}};
constexpr const char* kKnifeFrames = "Ball_3_Knif_Animation_%d.png";
constexpr const char* kLineFrames = "Ball_3_Line_Animation_%d.png";
constexpr int kStrokeFrames = 17;
constexpr float kStrokeFrame = 0.1f;
constexpr Vec2 kCoverTargets[4] = {{78, 388}, {82, 344}, {80, 301}, {84, 249}};
// A cut piece fits when it is this close to its place on both axes.
constexpr float kFitReach = 20;

// Where the pencil and the knife wait for their next stroke, and where the stroke plays.
constexpr StrokeTool kPencilTool{.frames = kLineFrames, .next = {{525, 392}, {338, 458}, {336, 395}}};
constexpr Vec2 kKnifeFirst{472, 477};
constexpr StrokeTool kKnifeTool{.frames = kKnifeFrames, .next = {{484, 410}, {295, 475}, {298, 412}}};
// Shared by the pencil and knife stroke sprites, which both start at (507, 458). Stroke 1 moves
// its sprite to entry 0, stroke 3 to entry 2; the fourth has no successor.
constexpr Vec2 kStrokeNext[3] = {{518, 390}, {331, 456}, {330, 393}};

constexpr float kBoilInterval = 0.8f, kBoilFirst = 0.1f;
constexpr int kBoilRuns = 8;
// Has to outlast the whole boiling run: the eighth ball starts at 0.1 + 7 * 0.8 = 5.7 s and the
// leather appears 1.7 s later, at 7.4 s. Changing the interval, the run count or kLeatherDelay
// means recalculating this.
constexpr float kBoilGate = 7.8f;
constexpr Vec2 kBowlRim{316, 445};
constexpr float kBowlRimTime = 0.3f;
constexpr float kBallPutSound = 0.3f;
constexpr Vec2 kCarrierStart{458, 378};
// Wait and travel add up to 0.7 s, equal to kPlateShow, so the plate ball appears just as the
// carrier lands. The sum must also stay below kBoilInterval, since a single carrier serves all
// eight balls.
constexpr float kCarrierWait = 0.35f, kCarrierTravel = 0.35f;
constexpr float kPlateShow = 0.7f;
constexpr float kLeatherDelay = 1.7f;
// Longer than kStrokeEnd, so the mark, the tool's return and any step change are done before
// touches come back. kStrokeEnd itself matches the animation: 17 frames of 0.1 s.
constexpr float kStrokeGate = 2.0f;
constexpr float kStrokeEnd = 1.7f;
constexpr float kFitTime = 0.5f;
constexpr float kFitGate = 0.5f;
constexpr float kPartThreeEnd = 1.25f;
constexpr Hand kKnobHand{.from = {188, 174}, .to = {188, 199}};

// ---- part four ----
constexpr Placed kMachine{.picture = "Ball_3_Machine.png", .place = {320, 568}};
constexpr Placed kStick{.picture = "Ball_3_Stick.png", .place = {133, 882}};
constexpr Placed kMachineFront{.picture = "Ball_3_Machine_Front.png", .place = {320, 568}, .z = 2};
constexpr const char* kFinishedBall = "Ball_3_Ball_Main.png";
constexpr Vec2 kMachineInlet{123, 375};
constexpr Vec2 kRawBallStart{-250, 375};
constexpr float kRawBallScale = 1.2f;
constexpr Vec2 kOutputPlaces[4] = {{580, 338}, {525, 392}, {453, 336}, {441, 411}};
constexpr Hand kStickHand{.from = {263, 882}, .to = {213, 882}, .rotation = -90};
constexpr Vec2 kSlotHint{143, 595};
constexpr float kSlotHintRotation = -180;
// The machine front has z 2: a carried stick is drawn above it, while a resting stick at 1 is
// drawn below it and so slides in behind the front.
constexpr int kStickCarried = 5, kStickResting = 1;
constexpr Vec2 kStickDropped{138, 577}, kStickIn{138, 447};
constexpr float kStickInTime = 0.5f;
constexpr Vec2 kStickParticles{128, 497};
constexpr float kMachineGate = 12.0f;
constexpr float kMachineSound = 0.75f;
// One ball takes 1.5 + 1.25 = 2.75 s from its start to its output place, just under the interval,
// so a ball comes to rest before the next one sets off.
constexpr float kMachineInterval = 2.85f, kMachineFirst = 0.75f;
constexpr int kMachineRuns = 4;
constexpr float kIntoMachine = 1.0f;
constexpr float kOutWait = 1.5f, kOutTime = 1.25f, kOutTurn = -720;
constexpr float kPanelOpens = 3.5f;

// The next touch of each step of parts three and four (each cut piece goes to its own place on the
// cover); the second hint hand at the slot is where the stick is dropped.
using Step = Ball_Maker::Step;
// CutPieces is left out because its answer depends on which pieces are still loose;
// laterIdleTarget works that out itself.
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::BoilStoveOff, idle::tap("knob")},
    {Step::Pencil, idle::tap("pencil")},
    {Step::Knife, idle::tap("knife")},
    {Step::Stick, idle::drag("stick", kSlotHint)},
};

// Frame numbers start at 1 and run through kStrokeFrames inclusive, so the pattern's %d takes the
// values 1 to 17.
std::vector<std::string> strokeFrames(const char* pattern) {
    std::vector<std::string> frames;
    for (int n = 1; n <= kStrokeFrames; ++n) frames.push_back(numbered(pattern, n));
    return frames;
}

// Starts at 0 percent, so nothing of the picture shows although the timer already stands in its
// place. strokeEnded later sets it to 100 in one step, which makes the line or the piece appear
// whole.
std::unique_ptr<eng::ProgressTimer> radial(const char* picture, Vec2 place) {
    auto timer = eng::ProgressTimer::create(picture);
    timer->setType(eng::ProgressTimer::Type::Radial);
    timer->setPercentage(0);
    timer->setPosition(place);
    return timer;
}

}  // namespace

// Of the stroke animations, only frame 17 is listed, as the starting picture of each stroke
// sprite; frames 1 to 16 are not prepared here.
void Ball_Maker::prepareLaterParts() {
    preparePictures({kPartThreeBackground,
                     kPlateBack.picture,
                     kPlateFront.picture,
                     kStove.picture,
                     kFlame.picture,
                     kKnob.picture,
                     kKnobOn,
                     kBowlBack.picture,
                     kBowlFront.picture,
                     kLeather.picture,
                     kCutPiece,
                     kLineMark,
                     kKnife,
                     kPencil.picture,
                     kKnifeStroke.picture,
                     kLineStroke.picture,
                     kMachine.picture,
                     kStick.picture,
                     kMachineFront.picture,
                     kFinishedBall});
}

IdleTarget Ball_Maker::laterIdleTarget() const {
    if (step_ != Step::CutPieces) return idleTargetFor(kIdleSteps, step_);
    // Suggests the lowest-numbered piece not yet marked done, whatever order the player fits them
    // in. With pieces 1 and 3 fitted, the answer is piece 2 and its own target.
    for (int i = 0; i < 4; ++i)
        if (!isDone(three_.cutPieces[i])) return idle::drag(three_.cutPieces[i], kCoverTargets[i]);
    return {};
}

// ---- part three: boiling, tracing, cutting, fitting ----

void Ball_Maker::Create_Part_Three() {
    background()->setPictureName(kPartThreeBackground);
    step_ = Step::BoilStoveOff;
    eng::Node* layer = addPartLayer(kPartTags[2]);
    auto& t = three_;
    t.plateBack = addPiece(layer, kPlateBack);
    // The balls go in between the back and front pictures, and the front has z 2, so they appear
    // to lie inside the plate. The bowl below is layered the same way.
    for (int k = 0; k < 8; ++k) {
        t.plateBalls[k] = add(layer, kPlateBall, kPlateBalls[k]);
        t.plateBalls[k]->setVisible(false);
        t.plateBalls[k]->setName("plate_" + std::to_string(k + 1));
    }
    t.plateFront = addPiece(layer, kPlateFront);
    t.stove = addPiece(layer, kStove);
    t.flame = addPiece(layer, kFlame);
    t.flame->setVisible(false);
    t.flame->setName("flame");
    t.knob = addPiece(layer, kKnob);
    t.knob->setName("knob");
    t.bowlBack = addPiece(layer, kBowlBack);
    for (int k = 0; k < 8; ++k) {
        t.bowlBalls[k] = add(layer, kPlateBall, kBowlBalls[k]);
        t.bowlBalls[k]->setName("bowl_" + std::to_string(k + 1));
    }
    t.bowlFront = addPiece(layer, kBowlFront);
    t.leather = addPiece(layer, kLeather);
    t.leather->setVisible(false);
    for (int i = 0; i < 4; ++i) {
        // The layer takes ownership of the timer; three_ keeps only the plain pointer that
        // addChild returns.
        t.cutPieces[i] =
            layer->addChild(radial(kCutPiece, kPiecePlaces[i]), 0, "piece_" + std::to_string(i + 1));
        t.lineMarks[i] =
            layer->addChild(radial(kLineMark, kPiecePlaces[i]), 0, "line_" + std::to_string(i + 1));
    }
    // The knife waits at the parking point until the fourth pencil line is drawn. leatherReady
    // makes it visible early, but only lineDrawn brings it onto the leather.
    t.knife = add(layer, kKnife, parkedPoint());
    t.knife->setVisible(false);
    t.knife->setName("knife");
    t.pencil = addPiece(layer, kPencil);
    t.pencil->setVisible(false);
    t.pencil->setName("pencil");
    t.knifeStroke = addPiece(layer, kKnifeStroke);
    t.knifeStroke->setVisible(false);
    t.lineStroke = addPiece(layer, kLineStroke);
    t.lineStroke->setVisible(false);
    t.carrier = add(layer, kPlateBall, parkedPoint(), kCarrierZ);
    showHand(hint_, kKnobHand);
}

// Each branch tests the step as well as the box, because the tools and pieces exist from the start
// of the part, hidden or empty. Where pieces overlap, the lowest-numbered one is taken.
void Ball_Maker::partThreeBegan(Vec2 p) {
    auto& t = three_;
    if (t.knob->boundingBox().containsPoint(p) && step_ == Step::BoilStoveOff) return switchOnBoiling();
    if (t.pencil->boundingBox().containsPoint(p) && step_ == Step::Pencil) return drawLine();
    if (t.knife->boundingBox().containsPoint(p) && step_ == Step::Knife) return cutLine();
    for (int i = 0; i < 4; ++i)
        if (t.cutPieces[i]->boundingBox().containsPoint(p) && step_ == Step::CutPieces)
            return takeCutPiece(i + 1, p);
}

void Ball_Maker::partThreeMoved(Vec2 p) {
    if (drag_ != Drag::CutPiece) return;
    eng::ProgressTimer* piece = three_.cutPieces[dragIndex_ - 1];
    // The fit is measured from the carried piece's position, not from the finger. For piece 1,
    // with target (78, 388), a held point of (95, 370) is off by 17 and 18 and fits; (99, 388) is
    // off by 21 and does not.
    Vec2 held = p + kCarryOffset;
    piece->setPosition(held);
    Vec2 target = kCoverTargets[dragIndex_ - 1];
    if (std::abs(held.x - target.x) <= kFitReach && std::abs(held.y - target.y) <= kFitReach)
        fitCutPiece(dragIndex_);
}

void Ball_Maker::partThreeEnded() {
    // A piece that has just fitted has already cleared drag_, so lifting the finger afterwards
    // does not send it back to the leather.
    if (drag_ != Drag::CutPiece) return;
    hint_->hide_hint();
    three_.cutPieces[dragIndex_ - 1]->setPosition(startPoint_);
    drag_ = Drag::None;
}

void Ball_Maker::switchOnBoiling() {
    auto& t = three_;
    effectId_ = playEffect("stove_burning.mp3", true);
    t.knob->setPictureName(kKnobOn);
    helper_class::Tap_sound();
    hint_->hide_hint();
    t.flame->setVisible(true);
    hint_->parti_main(t.flame->position(), 0);
    count_ = 0;
    // The step moves on before the balls have left the bowl, which stops the knob from answering
    // twice. The touch gate below must hold until the leather is out, or a touch on the pencil's
    // place would start a stroke and advance the count_ that the balls are using.
    step_ = Step::Pencil;
    schedule([this](float) { Ball_Three_ani(); }, kBoilInterval, kBoilRuns, kBoilFirst, "Ball_Three_ani");
    setToucheOff(kBoilGate);
}

void Ball_Maker::Ball_Three_ani() {
    auto& t = three_;
    // count_ is the 1-based number of this run and indexes the bowl ball, its plate place and its
    // plate ball together, so it must be 0 when the schedule starts.
    int c = ++count_;
    t.bowlBalls[c - 1]->runAction(act::sequence(act::moveTo(kBowlRimTime, kBowlRim), parkAction()));
    // The background's short delay also keeps new touches out while the ball is in the air.
    background()->stopAllActions();
    background()->runAction(
        act::sequence(act::delay(kBallPutSound), act::callFunc([] { playEffect("ball_put.mp3"); })));
    // The carrier stands in for the ball on the second half of its way: the bowl ball parks at the
    // rim after 0.3 s, and at 0.35 s the carrier is placed at its start and flies to the plate.
    t.carrier->stopAllActions();
    t.carrier->runAction(act::sequence(act::delay(kCarrierWait), act::place(kCarrierStart),
                                       act::moveTo(kCarrierTravel, kPlateBalls[c - 1]), parkAction()));
    t.plateBalls[c - 1]->runAction(act::sequence(act::delay(kPlateShow), act::show()));
    if (c < kBoilRuns) return;
    hint_->parti_main(kPlateBack.place, kPlateShow);
    scheduleOnce([this] { leatherReady(); }, kLeatherDelay, "leather_ready");
    // playStroke counts the pencil lines with the same counter, so it has to start again from 0.
    count_ = 0;
    step_ = Step::Pencil;
}

void Ball_Maker::leatherReady() {
    auto& t = three_;
    // The boiling pieces are parked rather than removed, so the pointers in three_ stay usable
    // while the part's layer exists.
    for (eng::Node* n : {t.plateBack, t.plateFront, t.stove, t.flame, t.knob, t.bowlBack, t.bowlFront})
        park(n);
    for (auto* ball : t.plateBalls) park(ball);
    stopLoop();
    for (eng::Node* n : {t.leather, t.knife, t.pencil}) n->setVisible(true);
    hint_->blink_hint(0, kPencil.place.x, kPencil.place.y);
}

void Ball_Maker::drawLine() {
    playStroke(three_.pencil, three_.lineStroke, kPencilTool, &Ball_Maker::lineDrawn);
}

void Ball_Maker::lineDrawn(int k) {
    auto& t = three_;
    if (strokeEnded(t.lineMarks[k - 1], t.pencil, t.lineStroke, k)) return;
    t.knife->setPosition(kKnifeFirst);
    t.knife->setVisible(true);
    step_ = Step::Knife;
    count_ = 0;
    hint_->blink_hint(0, kKnifeFirst.x, kKnifeFirst.y);
}

void Ball_Maker::cutLine() {
    playStroke(three_.knife, three_.knifeStroke, kKnifeTool, &Ball_Maker::lineCut);
}

// The cut piece itself serves as the mark here: filling it to 100 percent puts the white piece on
// the leather, ready to be dragged once the fourth cut is done.
void Ball_Maker::lineCut(int k) {
    auto& t = three_;
    if (strokeEnded(t.cutPieces[k - 1], t.knife, t.knifeStroke, k)) return;
    hint_->blink_hint(0, kPiecePlaces[0].x, kPiecePlaces[0].y);
    step_ = Step::CutPieces;
    count_ = 0;
}

void Ball_Maker::playStroke(eng::Sprite* tool, eng::Sprite* stroke, const StrokeTool& how,
                            void (Ball_Maker::*ended)(int)) {
    helper_class::Tap_sound();
    hint_->hide_hint();
    // The stroke number is captured by value for the delayed call, which passes it to lineDrawn or
    // lineCut to choose the matching mark.
    int k = ++count_;
    tool->setVisible(false);
    setToucheOff(kStrokeGate);
    stroke->runAction(act::sequence(act::animate(strokeFrames(how.frames), kStrokeFrame), act::hide()));
    stroke->setVisible(true);
    scheduleOnce([this, k, ended] { (this->*ended)(k); }, kStrokeEnd, "stroke_end");
    // The tool moves while it is hidden, so it reappears at the next line's start without a
    // visible jump.
    if (k <= 3)
        tool->setPosition(how.next[k - 1]);
    else
        park(tool);
}

// Line k is on the leather; true while lines are left (the stroke sprite waits at the next one).
bool Ball_Maker::strokeEnded(eng::ProgressTimer* mark, eng::Sprite* tool, eng::Sprite* stroke, int k) {
    mark->setPercentage(100);
    tool->setVisible(true);  // after the fourth line it shows where it is parked
    if (k <= 3) {
        stroke->setPosition(kStrokeNext[k - 1]);
        return true;
    }
    park(stroke);
    return false;
}

void Ball_Maker::takeCutPiece(int i, Vec2 p) {
    eng::ProgressTimer* piece = three_.cutPieces[i - 1];
    helper_class::Tap_sound();
    hint_->hide_hint();
    // Must be saved before carryAt moves the piece; partThreeEnded puts a missed piece back at
    // this point.
    startPoint_ = piece->position();
    carryAt(piece, p);
    drag_ = Drag::CutPiece;
    dragIndex_ = i;
    hint_->blink_hint(0, kCoverTargets[i - 1].x, kCoverTargets[i - 1].y);
}

void Ball_Maker::fitCutPiece(int i) {
    eng::ProgressTimer* piece = three_.cutPieces[i - 1];
    hint_->hide_hint();
    piece->stopAllActions();
    piece->runAction(act::moveTo(kFitTime, kCoverTargets[i - 1]));
    // Marked before the allDone test, otherwise the fourth piece would not count and part four
    // would never be started.
    markDone(piece);
    hint_->parti_main(kCoverTargets[i - 1], kFitTime);
    drag_ = Drag::None;
    if (allDone(three_.cutPieces)) {
        // The 1.25 s delay leaves time for the last piece's 0.5 s slide. Until then, CoverDone
        // matches no branch in partThreeBegan.
        finishPart(kPartTags[2], kPartThreeEnd, &Ball_Maker::Create_Part_Four);
        setToucheOff(kPartThreeEnd);
        step_ = Step::CoverDone;
    } else {
        setToucheOff(kFitGate);
    }
}

// ---- part four: the ball machine ----

void Ball_Maker::Create_Part_Four() {
    step_ = Step::Stick;
    count_ = 0;
    eng::Node* layer = addPartLayer(kPartTags[3]);
    auto& f = four_;
    f.machine = addPiece(layer, kMachine);
    f.stick = addPiece(layer, kStick);
    f.stick->setName("stick");
    f.machineFront = addPiece(layer, kMachineFront);
    for (int k = 0; k < 4; ++k) {
        // Finished balls wait at the inlet, where the raw balls go in, and leave from there, so
        // one ball seems to pass through the machine and come out changed.
        f.finishedBalls[k] = add(layer, kFinishedBall, kMachineInlet);
        f.finishedBalls[k]->setName("finished_" + std::to_string(k + 1));
        f.rawBalls[k] = add(layer, kPlateBall, kRawBallStart);
        f.rawBalls[k]->setScale(kRawBallScale);
        f.rawBalls[k]->setName("raw_" + std::to_string(k + 1));
    }
    showHand(hint_, kStickHand);
}

void Ball_Maker::partFourBegan(Vec2 p) {
    if (four_.stick->boundingBox().containsPoint(p) && step_ == Step::Stick) takeStick();
}

void Ball_Maker::partFourMoved(Vec2 p) {
    if (drag_ != Drag::Stick) return;
    carryAt(four_.stick, p);
    // Raised before the overlap test, because stickIntoMachine lowers the stick again; in the
    // reverse order a dropped stick would stay above the machine front.
    four_.stick->setLocalZOrder(kStickCarried);
    // The second hint hand is the drop area, not just decoration. takeStick places it at the slot,
    // so moving or resizing that hint also changes where the stick is accepted.
    if (four_.stick->boundingBox().intersectsRect(hint_->secondHand()->boundingBox())) stickIntoMachine();
}

void Ball_Maker::partFourEnded() {
    if (drag_ != Drag::Stick) return;
    hint_->hide_hint();
    four_.stick->setPosition(startPoint_);
    four_.stick->setLocalZOrder(kStickResting);
    drag_ = Drag::None;
}

void Ball_Maker::takeStick() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    hint_->blink_hint_2(0, kSlotHint.x, kSlotHint.y, kSlotHintRotation);
    drag_ = Drag::Stick;
    startPoint_ = four_.stick->position();
}

void Ball_Maker::stickIntoMachine() {
    eng::Sprite* stick = four_.stick;
    stick->setPosition(kStickDropped);
    stick->setLocalZOrder(kStickResting);
    hint_->hide_hint();
    hint_->parti_main(kStickParticles, kStickInTime);
    stick->stopAllActions();
    stick->runAction(act::moveTo(kStickInTime, kStickIn));
    setToucheOff(kMachineGate);
    background()->stopAllActions();
    // The sound starts after 0.75 s, together with the first ball. Its id is kept in effectId_ so
    // that ballsFinished can stop the loop.
    background()->runAction(act::sequence(act::delay(kMachineSound), act::callFunc([this] {
                                              effectId_ = playEffect("last_view_ball_machine.mp3", true);
                                          })));
    schedule([this](float) { Move_Ball_Ani(); }, kMachineInterval, kMachineRuns, kMachineFirst,
             "Move_Ball_Ani");
    drag_ = Drag::None;
    // The stick answers once: nothing in part four takes input after this.
    step_ = Step::Machine;
}

void Ball_Maker::Move_Ball_Ani() {
    auto& f = four_;
    int c = ++count_;
    eng::Sprite* raw = f.rawBalls[c - 1];
    raw->stopAllActions();
    raw->runAction(act::sequence(act::moveTo(kIntoMachine, kMachineInlet), parkAction()));
    eng::Sprite* done = f.finishedBalls[c - 1];
    done->stopAllActions();
    // The raw ball is inside after 1 s; the finished one leaves at 1.5 s and makes two full turns
    // on its way to its output place.
    done->runAction(act::sequence(
        act::delay(kOutWait),
        act::spawn(act::moveTo(kOutTime, kOutputPlaces[c - 1]), act::rotateBy(kOutTime, kOutTurn))));
    // Called as the fourth ball starts, not when it lands. That ball needs 2.75 s more, and the
    // panel's 3.5 s delay covers it.
    if (c == kMachineRuns) ballsFinished();
}

void Ball_Maker::ballsFinished() {
    stopLoop();
    // Confetti on part four's hint layer, "Which_Phase_Done_2" stored at once, the panel after 3.5 s.
    completeLevel(kPanelOpens);
}
