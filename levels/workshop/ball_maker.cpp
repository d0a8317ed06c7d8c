// Level 1, the scene and its first two parts: the stove and the carbon, pouring the mixture,
// pressing two rows, carrying the balls to the plate; then dipping them in the can.
#include "levels/workshop/ball_maker.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "levels/workshop/ball_maker_tables.h"

using eng::Vec2;
namespace act = eng::act;
using namespace ball_maker;

// Builds the first two parts of the level and runs them as a chain of steps driven by touches. A
// touch goes to the handlers of the part whose layer is present; in part one step_ decides what
// may be picked, and in both parts drag_ tells what the finger carries until its box meets the
// goal and a step action plays. Step actions call setToucheOff with times matched to their
// animations, so that count_, dragIndex_ and startPoint_ can be shared from one gesture to the
// next. Done marks on the sprites tell when a set is used up, and finishPart then swaps the
// layers.
WG_REGISTER_SCENE(Ball_Maker)

namespace {

constexpr const char* kBackground = "Ball_1_BG.png";
constexpr float kStartLock = 1.0f;

// ---- part one ----
constexpr Placed kStove{.picture = "Ball_1_Stove_Main.png", .place = {316, 350}};
constexpr Placed kFlame{.picture = "Ball_1_Stove_Flame.png", .place = {315, 399}};
constexpr Placed kKnob{.picture = "Ball_1_Stove_Off.png", .place = {316, 304}};
constexpr const char* kKnobOn = "Ball_1_Stove_On.png";
constexpr Placed kBowlBack{.picture = "Ball_1_Stove_Bowl_back.png", .place = {325, 468}};
constexpr Placed kLiquid{.picture = "Ball_1_Stove_Bowl_liqvid.png", .place = {325, 468}};
constexpr Placed kBowlFront{.picture = "Ball_1_Stove_Bowl_Front.png", .place = {325, 468}, .z = 5};
constexpr const char* kCarbon = "Ball_1_Carbon.png";
// Two pieces lie on the right and two on the left; Create_Part_One mirrors the last two, so the
// order here matters.
constexpr Vec2 kCarbonPlaces[4] = {{567, 333}, {570, 360}, {63, 324}, {65, 351}};
constexpr int kCarbonPicked = 5;  // z of a carried piece, over the bowl front
// Below the bowl front's z of 5, so a sinking piece passes behind the front of the bowl.
constexpr int kCarbonDropped = 1;
constexpr Placed kTray{.picture = "Ball_1_Tray_Main.png", .place = {177, 331}};
constexpr Placed kPlateBackOne{.name = "plate_back", .picture = "Ball_1_Plate_back.png", .place = {499, 329}};
constexpr Placed kPlateFrontOne{.picture = "Ball_1_Plate_Front.png", .place = {499, 329}, .z = 2};
constexpr Vec2 kPlateBallsOne[8] = {{410, 354}, {460, 367}, {514, 370}, {567, 366},
                                    {597, 344}, {548, 329}, {499, 325}, {448, 327}};
constexpr Placed kPress{.picture = "Ball_1_Machine.png", .place = {179, 1050}, .z = 2};
// The press is positioned by a point a quarter of the way up its picture; kPressUp and the two
// down positions are places of that point, so changing the anchor shifts all three.
constexpr Vec2 kPressAnchor{0.5f, 0.25f};
constexpr Placed kGreenBowl{.picture = "Ball_1_BowlGreen.png", .place = {900, 671}, .z = 5};
constexpr Vec2 kGreenBowlIn{363, 671};
constexpr Placed kStream{.picture = "Ball_1_BowlGreen_Ani_1.png", .place = {-18, -35}};
constexpr const char* kStreamFrames[2] = {"Ball_1_BowlGreen_Ani_1.png", "Ball_1_BowlGreen_Ani_2.png"};
constexpr float kStreamFrame = 0.25f;
constexpr const char* kRawBall = "Ball_1_Tray_Ball_1.png";
constexpr const char* kPressedBall = "Ball_1_Tray_Ball_2.png";
// Places inside the tray picture, not on the layer, as the balls are children of the tray. Indexes
// 0 to 3 are the lower row, which is poured and pressed first, and 4 to 7 the upper one.
constexpr Vec2 kRawBalls[8] = {{47, 65},  {123, 65},  {201, 65},  {277, 65},
                               {47, 119}, {123, 119}, {201, 119}, {277, 119}};
constexpr Vec2 kPressedBalls[8] = {{48, 75},  {125, 75},  {201, 75},  {277, 75},
                                   {48, 128}, {125, 128}, {201, 128}, {277, 128}};

constexpr float kLiquidStep = 19;  // percent per carbon piece: 76 % after four
// Waiting 0.3 s and rising 0.2 s ends the rise at 0.5 s, together with the sinking of the piece
// (kCarbonSinkTime).
constexpr float kLiquidWait = 0.3f;
constexpr float kLiquidRise = 0.2f;
constexpr float kCarbonSink = 150;
constexpr float kCarbonSinkTime = 0.5f;
// Must stay longer than the 0.5 s rise of the liquid: dropCarbon reads the current percentage as
// the start of the next rise, and a drop during a rise would begin from a value in between.
constexpr float kCarbonGate = 1.0f;
constexpr float kMixtureDelay = 1.0f;
constexpr float kGreenBowlInTime = 0.5f;
constexpr Vec2 kPourPlace{175, 493};
constexpr float kPourInterval = 0.6f;
constexpr float kPourFirst = 0.1f;
constexpr int kPourRuns = 8;
// The pour starts at 0.1 s and steps by 0.6 s, so the eighth ball begins at 0.1 + 7 * 0.6 = 4.3 s.
// It is full grown and the bowl leaves at 4.8 s, which the gate of 5.4 s covers.
constexpr float kPourGate = 5.4f;
constexpr float kColumnStart = 175, kColumnStep = 75;
// The rows are 54 points apart, the same distance as between the two rows of kRawBalls (65 and
// 119), so the bowl keeps the same height over the row it fills.
constexpr float kRowOneY = 493, kRowTwoY = 547;
constexpr float kRawGrow = 0.5f;
constexpr float kPourEndWait = 0.5f;
constexpr Vec2 kPressUp{179, 1050};
constexpr Vec2 kPressFirstDown{179, 584};
constexpr Vec2 kPressSecondDown{179, 643};
constexpr float kPressTravel = 1.0f, kPressHold = 1.5f;
// Both times fall while the press is down, from 1.0 s to 2.5 s: the raw balls vanish and the
// pressed ones appear underneath it.
constexpr float kRawHide = 1.25f, kPressedShow = 1.75f;
// One stroke takes 1.0 down + 1.5 hold + 1.0 up = 3.5 s. The hints that follow a stroke
// (kPressAgainHand, kTrayGlowDelay) wait the same time and should change along with it.
constexpr float kPressGate = 3.5f;
constexpr Vec2 kCarrierHop{384, 384};
constexpr float kCarrierHopTime = 0.25f, kCarrierJumpTime = 0.5f, kCarrierJumpHeight = 100;
// Equals the carrier's flight, 0.25 s of hop plus 0.5 s of jump, so the ball on the plate appears
// just as the carrier is parked.
constexpr float kPlateBallShow = 0.75f;
constexpr float kPlateGate = 0.75f;
constexpr float kPartOneEnd = 1.25f;

// Hints of part one.
constexpr Hand kKnobHand{.from = {311, 204}, .to = {311, 229}};
constexpr Hand kBowlHand{.from = {325, 650}, .to = {325, 600}, .rotation = -180};
constexpr Vec2 kGreenBowlHint{460, 671};
constexpr float kGreenBowlHintDelay = 0.5f, kGreenBowlHintRotation = -90;
constexpr Hand kTrayHand{.from = {170, 550}, .to = {170, 500}, .rotation = -180};
constexpr Hand kPressHand{.from = {181, 700}, .to = {181, 680}, .delay = 0.5f};
constexpr Hand kPressAgainHand{.from = {181, 700}, .to = {181, 680}, .delay = 3.5f};
constexpr Vec2 kTrayGlow{291, 323};
constexpr float kTrayGlowDelay = 3.5f;
constexpr Vec2 kPlateGlow{499, 404};
constexpr Vec2 kBowlParticles{325, 468};
constexpr Vec2 kTrayParticles{177, 331};

// ---- part two ----
constexpr const char* kPartTwoBackground = "Ball_2_Bg.png";
constexpr Placed kPartTwo[] = {
    {.picture = "Ball_2_Stand_Back.png", .place = {223, 424}},
    {.picture = "Ball_2_Can_back.png", .place = {223, 424}},
    {.picture = "Ball_2_Stand_Water.png", .place = {223, 424}},
    {.picture = "Ball_2_Can_Front.png", .place = {223, 424}, .z = 2},
    {.picture = "Ball_2_Stand_Front.png", .place = {223, 424}, .z = 2},
    {.picture = "Ball_2_Table.png", .place = {320, 568}, .z = 5},
    {.picture = "Ball_1_Plate_back.png", .place = {499, 309}, .z = 5},
};
// The places of part one moved down by 20 points, as is the plate itself (329 to 309); the balls
// therefore keep their arrangement on it.
constexpr Vec2 kPlateBallsTwo[8] = {{410, 334}, {460, 347}, {514, 350}, {567, 346},
                                    {597, 324}, {548, 309}, {499, 305}, {448, 307}};
// Same z as the table and the back of the plate, which are added earlier, and below the plate
// front at 6, so the balls lie between the two halves of the plate.
constexpr int kPlateBallsTwoZ = 5;
constexpr Placed kPlateFrontTwo{.picture = "Ball_1_Plate_Front.png", .place = {499, 309}, .z = 6};
constexpr Hand kCanHand{.from = {221, 760}, .to = {221, 720}, .duration = 0.4f, .rotation = -180};
constexpr Vec2 kCanTop{221, 777}, kCanBottom{221, 627};
constexpr float kDipTime = 0.5f;
// Longer than the 0.5 s dip, so the carrier is parked again before another ball can be taken.
constexpr float kDipGate = 0.65f;
constexpr float kPartTwoEnd = 1.0f;

// The next touch of each step of parts one and two. What is carried to the bowl, the tray or the
// can must meet the hint hand that moves there once it is picked up: halfway along its way.
using Step = Ball_Maker::Step;
// Works out at (325, 625): x is unchanged and y is the middle of 650 and 600.
constexpr Vec2 kBowlDrop = (kBowlHand.from + kBowlHand.to) / 2;
constexpr Vec2 kTrayDrop = (kTrayHand.from + kTrayHand.to) / 2;
constexpr Vec2 kCanDrop = (kCanHand.from + kCanHand.to) / 2;
// Names here must match those given to the sprites in Create_Part_One and Create_Part_Two; a
// pattern with %d stands for the numbered pieces, counted from 1. Both plates name their balls
// plate_1 to plate_8, but Dipping is set just as part one ends.
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::StoveOff, idle::tap("knob")},
    {Step::Carbon, idle::drag("carbon_%d", kBowlDrop)},
    {Step::GreenBowl, idle::drag("green_bowl", kTrayDrop)},
    {Step::Press, idle::tap("press")},
    {Step::PressedBalls, idle::drag("pressed_%d", kPlateBackOne)},
    {Step::Dipping, idle::drag("plate_%d", kCanDrop)},
};

}  // namespace

// ---- shared ----

eng::ActionPtr ball_maker::parkAction() {
    // The form of parking that fits at the end of a sequence: the node leaves once its animation
    // has run, where park() would take it away at once.
    return act::place(parkedPoint());
}

void ball_maker::showHand(helper_class* hint, const Hand& hand) {
    hint->one_way_hint(hand.duration, hand.from.x, hand.from.y, hand.to.x, hand.to.y, hand.delay,
                       hand.rotation);
}

// The id returned is needed to stop a looping sound later; callers that play a sound once ignore
// it.
unsigned ball_maker::playEffect(const char* file, bool loop) {
    return eng::Audio::shared().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

bool Ball_Maker::init() {
    if (!initFrame({.level = 1, .background = kBackground})) return false;
    step_ = Step::StoveOff;
    Create_Part_One();
    preparePictures({kPartTwoBackground});
    // The plate front and the ball are not in this table, but part two takes them over from part
    // one, which has already shown their pictures.
    for (const Placed& p : kPartTwo) preparePictures({p.picture});
    prepareLaterParts();
    return finishFrame(kStartLock);
}

eng::Sprite* Ball_Maker::add(eng::Node* parent, const char* picture, Vec2 place, int z) {
    return addPiece(parent, {.picture = picture, .place = place, .z = z});
}

// Gives a part its layer and makes playLayer_ and hint_ refer to it. For later parts the previous
// layer stays a child of the scene until finishPart removes it, so for a moment two parts exist
// side by side.
eng::Node* Ball_Maker::addPartLayer(int tag) {
    // Part one plays in the frame's own play layer (tag 6470).
    if (tag == kPartTags[0] && playLayer_ && playLayer_->tag() == tag) return playLayer_;
    auto layer = eng::Layer::create();
    layer->setPosition(gameLayerOffset());
    playLayer_ = addChild(std::move(layer), kPlayLayerZ, tag);
    // The hints belong to the new layer. Code that runs after this point and still wants the old
    // part's hints can no longer reach them through hint_.
    hint_ = addHintLayer(playLayer_);
    return playLayer_;
}

// The part is read from the layers present rather than stored. The lowest number wins, so while
// finishPart has both layers up the old part still counts as current; 0 means no part layer is
// there and touches are ignored.
int Ball_Maker::currentPart() const {
    for (int part = 1; part <= 4; ++part)
        if (childByTag(kPartTags[part - 1])) return part;
    return 0;
}

// Ends the part whose layer has this tag after a delay, which leaves time for the last animation.
// Callers also lock touches for the same delay, as the old part would otherwise go on answering.
void Ball_Maker::finishPart(int tag, float delay, void (Ball_Maker::*next)()) {
    scheduleOnce(
        [this, tag, next] {
            (this->*next)();
            // Removed only after the next part is built: by then playLayer_ and hint_ already
            // refer to the new layer and are not left pointing into the removed one.
            if (eng::Node* done = childByTag(tag)) done->removeFromParent();
        },
        delay, "next_part");
}

// An id of 0 stands for no running loop. Clearing it makes a second call harmless, as when
// mixtureReady has stopped the stove and onExit follows later.
void Ball_Maker::stopLoop() {
    if (effectId_ != 0) eng::Audio::shared().stopEffect(effectId_);
    effectId_ = 0;
}

// Leaving by the back key while the stove or the machine runs must not leave its loop playing.
void Ball_Maker::onExit() {
    stopLoop();
    SceneFrame::onExit();
}

IdleTarget Ball_Maker::idleTarget() const {
    // Relies on the order of the Step values: those from BoilStoveOff on are answered by
    // laterIdleTarget, the earlier ones by the table above.
    if (step_ >= Step::BoilStoveOff) return laterIdleTarget();
    return idleTargetFor(kIdleSteps, step_);
}

void Ball_Maker::dumpExtra(nlohmann::json& j) const {
    SceneFrame::dumpExtra(j);
    j["part"] = currentPart();
    // Steps and drags are written as their enum numbers, so reordering either enum changes the
    // dumped values.
    j["step"] = static_cast<int>(step_);
    j["drag"] = static_cast<int>(drag_);
    j["count"] = count_;
}

// ---- touches: the first play layer present answers ----

void Ball_Maker::touchBegan(const eng::Touch& t) {
    const Vec2 p = playPoint(t);
    switch (currentPart()) {
        case 1:
            // The pressed balls are children of the tray, so the touch is also handed over in the
            // tray's own coordinates. The conversion starts from the raw location, not from p,
            // which is already relative to the play layer.
            return partOneBegan(p, one_.tray->convertToNodeSpace(t.location));
        case 2:
            return partTwoBegan(p);
        case 3:
            return partThreeBegan(p);
        case 4:
            return partFourBegan(p);
        default:
            return;
    }
}

void Ball_Maker::touchMoved(const eng::Touch& t) {
    const Vec2 p = playPoint(t);
    switch (currentPart()) {
        case 1:
            return partOneMoved(p);
        case 2:
            return partTwoMoved(p);
        case 3:
            return partThreeMoved(p);
        case 4:
            return partFourMoved(p);
        default:
            return;
    }
}

void Ball_Maker::touchEnded(const eng::Touch&) {
    switch (currentPart()) {
        case 1:
            return partOneEnded();
        case 2:
            return partTwoEnded();
        case 3:
            return partThreeEnded();
        case 4:
            return partFourEnded();
        default:
            return;
    }
}

// ---- part one: stove, carbon, pouring, pressing, plating ----

void Ball_Maker::Create_Part_One() {
    // Black_ball_ani counts the poured balls from this zero and uses the count as an index, so the
    // pour must not start from any other value.
    count_ = 0;
    eng::Node* layer = addPartLayer(kPartTags[0]);
    auto& o = one_;
    o.stove = addPiece(layer, kStove);
    o.flame = addPiece(layer, kFlame);
    o.flame->setVisible(false);
    o.knob = addPiece(layer, kKnob);
    o.knob->setName("knob");
    o.bowlBack = addPiece(layer, kBowlBack);
    auto liquid = eng::ProgressTimer::create(kLiquid.picture);
    liquid->setType(eng::ProgressTimer::Type::Bar);
    liquid->setMidpoint({0, 0});
    // With the midpoint at the bottom and change in y alone, the liquid rises from the bottom at
    // full width.
    liquid->setBarChangeRate({0, 1});
    liquid->setPercentage(0);
    liquid->setPosition(kLiquid.place);
    o.liquid = layer->addChild(std::move(liquid), kLiquid.z, "liquid");
    o.bowlFront = addPiece(layer, kBowlFront);
    for (int i = 0; i < 4; ++i) {
        // The z of i + 1 is restored by partOneEnded through dragIndex_, which is also counted
        // from 1; the two must stay in step.
        o.carbon[i] = add(layer, kCarbon, kCarbonPlaces[i], i + 1);
        o.carbon[i]->setFlippedX(i >= 2);
        o.carbon[i]->setName("carbon_" + std::to_string(i + 1));
    }
    o.tray = addPiece(layer, kTray);
    o.tray->setVisible(false);
    o.tray->setName("tray");
    for (int k = 0; k < 8; ++k) {
        o.rawBalls[k] = add(o.tray, kRawBall, kRawBalls[k]);
        // Raw balls are hidden by scale, since the pour grows them to 1, while pressed ones are
        // hidden by visibility, since pressBalls reveals them with a show action.
        o.rawBalls[k]->setScale(0);
        o.rawBalls[k]->setName("raw_" + std::to_string(k + 1));
        o.pressedBalls[k] = add(o.tray, kPressedBall, kPressedBalls[k]);
        o.pressedBalls[k]->setVisible(false);
        o.pressedBalls[k]->setName("pressed_" + std::to_string(k + 1));
    }
    o.plateBack = addPiece(layer, kPlateBackOne);
    o.plateBack->setVisible(false);
    // One carrier serves all eight balls: the ball that was touched is hidden and this sprite
    // follows the finger in its place, drawn above the other pieces.
    o.carrier = add(layer, kPlateBall, parkedPoint(), kCarrierZ);
    o.carrier->setName("carrier");
    for (int k = 0; k < 8; ++k) {
        o.plateBalls[k] = add(layer, kPlateBall, kPlateBallsOne[k]);
        o.plateBalls[k]->setVisible(false);
        o.plateBalls[k]->setName("plate_" + std::to_string(k + 1));
    }
    o.plateFront = addPiece(layer, kPlateFrontOne);
    o.plateFront->setVisible(false);
    o.press = addPiece(layer, kPress);
    o.press->setAnchorPoint(kPressAnchor);
    o.press->setVisible(false);
    o.press->setName("press");
    o.greenBowl = addPiece(layer, kGreenBowl);
    o.greenBowl->setRotation(0);
    o.greenBowl->setVisible(false);
    o.greenBowl->setName("green_bowl");
    // As a child of the bowl the stream follows it from column to column and leaves with it. Its
    // two frames loop from the start, although it is not seen until pourOverTray.
    o.stream = add(o.greenBowl, kStream.picture, kStream.place);
    o.stream->setVisible(false);
    o.stream->runAction(act::repeatForever(act::animate({kStreamFrames[0], kStreamFrames[1]}, kStreamFrame)));
    showHand(hint_, kKnobHand);
}

// Finds what was touched and starts its action, provided the step matches. The step test matters
// because hidden pieces keep their boxes: the press and the tray are in place from the start,
// before mixtureReady shows them.
void Ball_Maker::partOneBegan(Vec2 p, Vec2 inTray) {
    auto& o = one_;
    if (o.knob->boundingBox().containsPoint(p) && step_ == Step::StoveOff) return switchOnStove();
    if (o.greenBowl->boundingBox().containsPoint(p) && step_ == Step::GreenBowl) return pickGreenBowl();
    if (o.press->boundingBox().containsPoint(p) && step_ == Step::Press) return pressBalls();
    for (int i = 0; i < 8; ++i) {
        if (i < 4 && o.carbon[i]->boundingBox().containsPoint(p) && step_ == Step::Carbon)
            return pickCarbon(i + 1);
        // A taken ball is hidden until it is put back: its empty place cannot be taken again.
        if (o.pressedBalls[i]->isVisible() && o.pressedBalls[i]->boundingBox().containsPoint(inTray) &&
            step_ == Step::PressedBalls)
            return takePressedBall(i + 1, p);
    }
}

// Carries the held piece and checks after each move whether it has arrived. Carbon and the bowl
// have arrived on touching the hint hand, which was moved to the goal at pick-up; a ball has
// arrived on touching the plate. The arrival action resets drag_, so further moves of the same
// finger do nothing.
void Ball_Maker::partOneMoved(Vec2 p) {
    auto& o = one_;
    Vec2 held = p + kCarryOffset;
    switch (drag_) {
        case Drag::Carbon: {
            eng::Sprite* piece = o.carbon[dragIndex_ - 1];
            piece->setPosition(held);
            if (piece->boundingBox().intersectsRect(hint_->hintHand()->boundingBox())) dropCarbon(dragIndex_);
            break;
        }
        case Drag::GreenBowl:
            o.greenBowl->setPosition(held);
            if (o.greenBowl->boundingBox().intersectsRect(hint_->hintHand()->boundingBox())) pourOverTray();
            break;
        case Drag::PressedBall:
            o.carrier->setPosition(held);
            if (o.carrier->boundingBox().intersectsRect(o.plateBack->boundingBox())) putBallOnPlate();
            break;
        default:
            break;
    }
}

// Runs on lifting the finger. If the piece had arrived, drag_ is already None and nothing is
// undone; otherwise the piece goes back to where it was taken from.
void Ball_Maker::partOneEnded() {
    auto& o = one_;
    switch (drag_) {
        case Drag::Carbon: {
            eng::Sprite* piece = o.carbon[dragIndex_ - 1];
            piece->setLocalZOrder(dragIndex_);
            piece->setPosition(startPoint_);
            hint_->hide_hint();
            for (auto* c : o.carbon) helper_class::Scale_in_out(c);
            break;
        }
        case Drag::GreenBowl:
            o.greenBowl->setPosition(startPoint_);
            hint_->hide_hint();
            break;
        case Drag::PressedBall:
            park(o.carrier);
            // count_ still holds the number of the ball taken, counted from 1, so this brings back
            // the right one.
            o.pressedBalls[count_ - 1]->setVisible(true);
            break;
        default:
            break;
    }
    drag_ = Drag::None;
}

void Ball_Maker::switchOnStove() {
    auto& o = one_;
    effectId_ = playEffect("stove_burning.mp3", true);
    o.knob->setPictureName(kKnobOn);
    helper_class::Tap_sound();
    hint_->hide_hint();
    for (auto* c : o.carbon) helper_class::Scale_in_out(c);
    o.flame->setVisible(true);
    hint_->parti_main(o.flame->position(), 0);
    step_ = Step::Carbon;
}

void Ball_Maker::pickCarbon(int i) {
    eng::Sprite* piece = one_.carbon[i - 1];
    drag_ = Drag::Carbon;
    dragIndex_ = i;
    helper_class::Tap_sound();
    piece->stopAllActions();
    // Stopping the pulse can leave the piece at some size in between, so the scale is set back
    // before it is carried.
    piece->setScale(1);
    piece->setLocalZOrder(kCarbonPicked);
    hint_->hide_hint();
    showHand(hint_, kBowlHand);
    startPoint_ = piece->position();
}

void Ball_Maker::dropCarbon(int i) {
    auto& o = one_;
    eng::Sprite* piece = o.carbon[i - 1];
    // The piece snaps to the hand's place, which has to be read before hide_hint below. From there
    // it sinks 150 points and is parked, out of reach of further touches.
    piece->setPosition(hint_->hintHand()->position());
    piece->runAction(act::sequence(act::moveBy(kCarbonSinkTime, {0, -kCarbonSink}), parkAction()));
    piece->setLocalZOrder(kCarbonDropped);
    markDone(piece);
    hint_->hide_hint();
    hint_->parti_main(kBowlParticles, kCarbonSinkTime);
    float now = o.liquid->percentage();
    // Starts from the level reached so far: the second piece, for instance, takes the liquid from
    // 19 to 38 percent.
    o.liquid->runAction(
        act::sequence(act::delay(kLiquidWait), act::progressFromTo(kLiquidRise, now, now + kLiquidStep)));
    setToucheOff(kCarbonGate);
    drag_ = Drag::None;
    if (allDone(o.carbon)) {
        // The step changes at once, but the bowl arrives with mixtureReady a second later; the
        // touch gate set above lasts that same second.
        step_ = Step::GreenBowl;
        scheduleOnce([this] { mixtureReady(); }, kMixtureDelay, "mixture_ready");
    }
}

// Clears the stove away and sets up the tray, plate and press in its place. The delay before this
// call lets the last piece sink and the liquid finish rising.
void Ball_Maker::mixtureReady() {
    auto& o = one_;
    for (eng::Node* n :
         std::initializer_list<eng::Node*>{o.stove, o.knob, o.bowlBack, o.liquid, o.bowlFront, o.flame})
        park(n);
    stopLoop();
    for (eng::Node* n : {o.tray, o.plateBack, o.plateFront, o.press}) n->setVisible(true);
    o.greenBowl->setVisible(true);
    o.greenBowl->runAction(act::moveTo(kGreenBowlInTime, kGreenBowlIn));
    hint_->blink_hint_2(kGreenBowlHintDelay, kGreenBowlHint.x, kGreenBowlHint.y, kGreenBowlHintRotation);
}

void Ball_Maker::pickGreenBowl() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    showHand(hint_, kTrayHand);
    startPoint_ = one_.greenBowl->position();
    drag_ = Drag::GreenBowl;
}

void Ball_Maker::pourOverTray() {
    auto& o = one_;
    o.greenBowl->setPosition(kPourPlace);
    hint_->hide_hint();
    // The repeated call moves the bowl and fills the tray; kPourPlace is already the first column
    // of the first row, so the first call leaves the bowl where it is.
    schedule([this](float) { Black_ball_ani(); }, kPourInterval, kPourRuns, kPourFirst, "Black_ball_ani");
    o.stream->setVisible(true);
    setToucheOff(kPourGate);
    drag_ = Drag::None;
    step_ = Step::Press;
}

// Pours one ball for each call. The column starts again at 175 for balls 1 and 5 and otherwise
// moves on by 75: ball 4 is poured at (400, 493), ball 5 at (175, 547).
void Ball_Maker::Black_ball_ani() {
    auto& o = one_;
    int n = ++count_;
    columnX_ = (n == 1 || n == 5) ? kColumnStart : columnX_ + kColumnStep;
    o.greenBowl->setPosition(columnX_, n <= 4 ? kRowOneY : kRowTwoY);
    o.rawBalls[n - 1]->runAction(act::scaleTo(kRawGrow, 1));
    if (n < kPourRuns) return;
    o.greenBowl->stopAllActions();
    o.greenBowl->runAction(act::sequence(act::delay(kPourEndWait), parkAction()));
    hint_->parti_main(kTrayParticles, kPourEndWait);
    showHand(hint_, kPressHand);
}

// Handles both strokes. The done mark on the press records that the first row is pressed, so the
// first call treats balls 0 to 3 and the second 4 to 7; the step stays Press until the second.
void Ball_Maker::pressBalls() {
    auto& o = one_;
    helper_class::Tap_sound();
    hint_->hide_hint();
    o.press->setPosition(kPressUp);
    o.press->stopAllActions();
    // Has to be read before markDone below, or the first stroke would be taken for the second.
    bool first = !isDone(o.press);
    int row = first ? 0 : 4;
    if (first) markDone(o.press);
    o.press->runAction(act::sequence(act::moveTo(kPressTravel, first ? kPressFirstDown : kPressSecondDown),
                                     act::delay(kPressHold), act::moveTo(kPressTravel, kPressUp)));
    for (int k = row; k < row + 4; ++k) {
        o.rawBalls[k]->runAction(act::sequence(act::delay(kRawHide), act::hide()));
        o.pressedBalls[k]->runAction(act::sequence(act::delay(kPressedShow), act::show()));
    }
    if (first) {
        showHand(hint_, kPressAgainHand);
    } else {
        hint_->blink_hint(kTrayGlowDelay, kTrayGlow.x, kTrayGlow.y);
        step_ = Step::PressedBalls;
    }
    setToucheOff(kPressGate);
}

void Ball_Maker::takePressedBall(int i, Vec2 p) {
    helper_class::Tap_sound();
    one_.carrier->setPosition(p);
    one_.pressedBalls[i - 1]->setVisible(false);
    drag_ = Drag::PressedBall;
    hint_->hide_hint();
    hint_->blink_hint(0, kPlateGlow.x, kPlateGlow.y);
    // From here on count_ is no longer a count but the number of the ball in hand, used by
    // putBallOnPlate and partOneEnded.
    count_ = i;
}

void Ball_Maker::putBallOnPlate() {
    auto& o = one_;
    eng::Sprite* target = o.plateBalls[count_ - 1];
    playEffect("ball_put.mp3");
    o.carrier->stopAllActions();
    o.carrier->runAction(act::sequence(
        act::moveTo(kCarrierHopTime, kCarrierHop),
        act::jumpTo(kCarrierJumpTime, target->position(), kCarrierJumpHeight, 1), parkAction()));
    hint_->hide_hint();
    hint_->parti_main(target->position(), kPlateBallShow);
    // Marked at once, while the ball itself appears later, so that allDone sees the last ball in
    // this same call. The tray's ball stays hidden and cannot be taken twice.
    markDone(target);
    target->runAction(act::sequence(act::delay(kPlateBallShow), act::show()));
    drag_ = Drag::None;
    if (allDone(o.plateBalls)) {
        // The delay of 1.25 s leaves the full plate in view for half a second after the last ball
        // lands at 0.75 s.
        finishPart(kPartTags[0], kPartOneEnd, &Ball_Maker::Create_Part_Two);
        setToucheOff(kPartOneEnd);
        step_ = Step::Dipping;
    } else {
        setToucheOff(kPlateGate);
    }
}

// ---- part two: dipping the balls ----

void Ball_Maker::Create_Part_Two() {
    background()->setPictureName(kPartTwoBackground);
    // Zero means that no ball is in hand in this part; otherwise count_ is the number of the taken
    // ball, counted from 1.
    count_ = 0;
    eng::Node* layer = addPartLayer(kPartTags[1]);
    for (const Placed& p : kPartTwo) addPiece(layer, p);
    for (int k = 0; k < 8; ++k) {
        two_.plateBalls[k] = add(layer, kPlateBall, kPlateBallsTwo[k], kPlateBallsTwoZ);
        two_.plateBalls[k]->setName("plate_" + std::to_string(k + 1));
    }
    addPiece(layer, kPlateFrontTwo);
    two_.carrier = add(layer, kPlateBall, parkedPoint(), kCarrierZ);
    two_.carrier->setName("carrier");
}

// No step is checked, as part two has a single action. Dipped balls are parked and so are not hit
// again.
void Ball_Maker::partTwoBegan(Vec2 p) {
    for (int i = 0; i < 8; ++i)
        if (two_.plateBalls[i]->boundingBox().containsPoint(p)) return takePlateBall(i + 1, p);
}

void Ball_Maker::partTwoMoved(Vec2 p) {
    if (drag_ != Drag::PlateBall) return;
    carryAt(two_.carrier, p);
    if (two_.carrier->boundingBox().intersectsRect(hint_->hintHand()->boundingBox())) dipBall();
}

void Ball_Maker::partTwoEnded() {
    if (drag_ != Drag::PlateBall) return;
    park(two_.carrier);
    hint_->hide_hint();
    count_ = 0;
    // Dipped balls are parked, so only the taken one comes back into sight.
    for (auto* ball : two_.plateBalls) ball->setVisible(true);
    drag_ = Drag::None;
}

void Ball_Maker::takePlateBall(int i, Vec2 p) {
    helper_class::Tap_sound();
    hint_->hide_hint();
    showHand(hint_, kCanHand);
    two_.plateBalls[i - 1]->setVisible(false);
    count_ = i;
    drag_ = Drag::PlateBall;
    carryAt(two_.carrier, p);
    // The previous dip left the carrier at kCarrierDipped, so its place above the other pieces has
    // to be restored.
    two_.carrier->setLocalZOrder(kCarrierZ);
}

// Retires the plate's ball for good and lets the carrier play the dip, 150 points down in half a
// second. count_ must be used before it is cleared, since it tells which ball was taken.
void Ball_Maker::dipBall() {
    playEffect("ball_drop_inside.mp3");
    hint_->hide_hint();
    eng::Sprite* ball = two_.plateBalls[count_ - 1];
    park(ball);
    markDone(ball);
    count_ = 0;
    two_.carrier->setLocalZOrder(kCarrierDipped);
    two_.carrier->setPosition(kCanTop);
    two_.carrier->runAction(act::sequence(act::moveTo(kDipTime, kCanBottom), parkAction()));
    hint_->parti_main(kCanBottom, kDipTime);
    drag_ = Drag::None;
    if (allDone(two_.plateBalls)) {
        // A full second passes before the change, so the last dip of 0.5 s is seen to its end.
        finishPart(kPartTags[1], kPartTwoEnd, &Ball_Maker::Create_Part_Three);
        setToucheOff(kPartTwoEnd);
    } else {
        setToucheOff(kDipGate);
    }
}
