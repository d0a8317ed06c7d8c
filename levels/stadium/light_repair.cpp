/*
 * Runs a repair in four steps held in step_: switch on, replace six lamps, switch on again, done.
 * The first switch-on schedules the thunder, whose end reveals the cracked lamps and puts the
 * light out, while the box of new lamps waits for its own delay and slides in. A single carrier
 * sprite stands for whichever new lamp is being dragged; the one in the box is only hidden, so a
 * miss can show it again. Several animations run side by side with no signal between them, so the
 * order on screen depends on the time constants agreeing.
 */
#include "levels/stadium/light_repair.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/scene_registry.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/object_table.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/gfx/sprite.h"

namespace {

using eng::Vec2;
namespace act = eng::act;

constexpr const char* kBackground = "LR_Bg.png";

// The play layer's objects, in the order they are added.
constexpr Piece kFloodlight{.name = "floodlight", .picture = "LR_Light_Big.png", .place = {320, 604}};
// Lies exactly over the floodlight at z 2, so the light is switched by visibility alone.
constexpr Piece kLightOn{
    .name = "light_on", .picture = "LR_Light_On.png", .place = {320, 604}, .z = 2, .visible = false};
constexpr Piece kSwitch{.name = "switch", .picture = "LR_On_Off_1.png", .place = {309, 265}};
constexpr const char* kSwitchOff = "LR_On_Off_1.png";
constexpr const char* kSwitchOnPicture = "LR_On_Off_2.png";
constexpr Piece kBox{.name = "lamp_box", .picture = "LR_Popup.png", .place = {-300, 468}};
constexpr const char* kCrackedPicture = "LR_Light_Crack.png";
constexpr const char* kNewLampPicture = "LR_Light_Small_New.png";
constexpr Vec2 kCracked[Light_Repair::kLamps] = {{158, 973}, {481, 869}, {158, 766},
                                                 {481, 661}, {249, 869}, {572, 765}};
// Box-local.
constexpr Vec2 kFresh[Light_Repair::kLamps] = {{46, 132}, {130, 132}, {215, 132},
                                               {46, 51},  {130, 51},  {215, 51}};
constexpr Piece kThunder{
    .name = "thunder", .picture = "LR_Thunder_1.png", .place = {320, 568}, .z = 10, .visible = false};
constexpr const char* kThunderFrames = "LR_Thunder_%d.png";
constexpr int kThunderFrameCount = 3;
// One sprite serves all six drags and stays parked between them.
constexpr Piece kCarrier{.name = "lamp_carrier", .picture = kNewLampPicture, .z = 10, .parked = true};

constexpr float kStartLock = 1.0f;
constexpr float kFirstGlow = 0.2f;

// The first switch-on: the lights burn until the thunder has cracked the lamps.
constexpr float kThunderAfter = 1.5f;
// The thunder starts at 1.5 s and lasts four passes of 3 frames at 0.15 s, 1.8 s in all. The lamps
// are thus cracked at 3.3 s, before touches return at 3.5 s, when the box starts to slide.
constexpr float kSwitchOnGate = 3.5f;
constexpr float kThunderFrame = 0.15f;
constexpr unsigned kThunderFlashes = 2;  // forward and backward, twice: 1.8 s
// Counted from the thunder's start: the box is in place, and its glow shows, 4 s after the switch.
constexpr float kBoxWait = 2.0f;
constexpr float kBoxSlide = 0.5f;
constexpr Vec2 kBoxIn{143, 468};
// Equals kBoxWait + kBoxSlide (2.0 + 0.5): the glow appears where the box has just stopped.
constexpr float kBoxGlowAfter = 2.5f;
constexpr Vec2 kBoxGlow{230, 511};

// Fitting a lamp.
constexpr float kFitSlide = 0.25f;
// Longer than kFitSlide, so the shared carrier is parked again before another lamp can be taken.
constexpr float kFitGate = 0.5f;
// After the sixth lamp the box slides out and the switch glows.
constexpr float kBoxOutWait = 0.5f;
constexpr float kBoxOutSlide = 0.25f;
constexpr float kBoxOutX = -300;
// Equals kBoxOutWait + kBoxOutSlide (0.5 + 0.25). It also delays the switch's glow, so the glow
// starts when the box is gone.
constexpr float kLastFitGate = 0.75f;

constexpr float kPanelDelay = 0.5f;

// The next touch of each step: the switch; a new lamp from the box onto a cracked lamp; the switch.
constexpr const char* kCrackedName = "cracked_%d";
constexpr const char* kNewLampName = "new_lamp_%d";
using Step = Light_Repair::Step;
// The lamp row uses name patterns for both ends of the drag. Done has no row.
constexpr IdleStep<Step> kIdleSteps[] = {
    {Step::SwitchOn, idle::tap(kSwitch)},
    {Step::ReplaceLamps, idle::drag(kNewLampName, kCrackedName)},
    {Step::SwitchOnAgain, idle::tap(kSwitch)},
};

}  // namespace

WG_REGISTER_SCENE(Light_Repair)

bool Light_Repair::init() {
    if (!initFrame({.level = 3, .background = kBackground})) return false;
    // One layer for each cracked lamp, so that all the lamps still to be repaired can blink
    // together.
    for (helper_class*& hint : lampHints_) hint = addHintLayer();
    eng::Node* play = playLayer_;
    addPiece(play, kFloodlight);
    lightOn_ = addPiece(play, kLightOn);
    switch_ = addPiece(play, kSwitch);
    buildLampsAndBox();
    thunder_ = addPiece(play, kThunder);
    carrier_ = addPiece(play, kCarrier);
    step_ = Step::SwitchOn;
    // The glow begins at 0.2 s, while the start lock still holds for 1 s.
    hint_->blink_hint(kFirstGlow, kSwitch.place.x, kSwitch.place.y);
    return finishFrame(kStartLock);
}

void Light_Repair::buildLampsAndBox() {
    // The box comes first because the loop makes the new lamps its children.
    box_ = addPiece(playLayer_, kBox);
    for (int k = 0; k < kLamps; ++k) {
        const std::string crackedName = numbered(kCrackedName, k + 1),
                          freshName = numbered(kNewLampName, k + 1);
        // Hidden until the thunder ends; lamp k + 1 sits at kCracked[k].
        cracked_[k] = addPiece(playLayer_, {.name = crackedName.c_str(),
                                            .picture = kCrackedPicture,
                                            .place = kCracked[k],
                                            .visible = false});
        fresh_[k] =
            addPiece(box_, {.name = freshName.c_str(), .picture = kNewLampPicture, .place = kFresh[k]});
    }
}

IdleTarget Light_Repair::idleTarget() const {
    return idleTargetFor(kIdleSteps, step_);
}

void Light_Repair::dumpExtra(nlohmann::json& out) const {
    out["step"] = static_cast<int>(step_);
    out["drag_mode"] = static_cast<int>(drag_);
    // These two numbers keep their last value when a drag is over; 0 means that no lamp has been
    // taken or fitted yet.
    out["chosen_lamp"] = chosen_;
    out["repaired_lamp"] = repairing_;
    out["repaired_count"] = repaired_;
}

// ---- Touches ----

void Light_Repair::touchBegan(const eng::Touch& t) {
    const Vec2 p = touchPoint_ = playPoint(t);
    if (switch_->boundingBox().containsPoint(p)) {
        // The switch shadows the box: only its own steps answer.
        if (step_ == Step::SwitchOn)
            switchOn();
        else if (step_ == Step::SwitchOnAgain)
            switchOnForGood();
        return;
    }
    if (step_ != Step::ReplaceLamps) return;
    // The lamps' bounding boxes are relative to the box, so the play-layer point p cannot be
    // compared with them.
    const Vec2 inBox = box_->convertToNodeSpace(t.location);
    for (int i = 0; i < kLamps; ++i) {
        // A lamp already taken leaves an empty place in the box.
        if (fresh_[i]->isVisible() && fresh_[i]->boundingBox().containsPoint(inBox)) {
            takeLamp(i + 1);
            return;
        }
    }
}

void Light_Repair::touchMoved(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    if (drag_ == Drag::Lamp) moveLamp();
}

void Light_Repair::touchEnded(const eng::Touch& t) {
    touchPoint_ = playPoint(t);
    // A drag still active here never met a cracked lamp, because fitLamp() clears drag_ at the
    // moment of contact.
    if (drag_ == Drag::Lamp) missLamp();
}

// ---- Step actions ----

void Light_Repair::switchOn() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    // Advanced at once, so another press on the switch finds no matching step while the thunder is
    // pending.
    step_ = Step::ReplaceLamps;
    switch_->setPictureName(kSwitchOnPicture);
    scheduleOnce([this] { Create_Thunder_Animation(); }, kThunderAfter, "Create_Thunder_Animation");
    setToucheOff(kSwitchOnGate);
    lightOn_->setVisible(true);
}

void Light_Repair::Create_Thunder_Animation() {
    std::vector<std::string> frames;
    for (int f = 1; f <= kThunderFrameCount; ++f) frames.push_back(numbered(kThunderFrames, f));
    thunder_->setVisible(true);
    // The closing call runs after the last flash: the lamps appear cracked, the switch and the
    // light go off together, and the thunder is parked.
    thunder_->runAction(act::sequence(act::repeat(act::sequence(act::animate(frames, kThunderFrame),
                                                                act::animate(frames, kThunderFrame, true)),
                                                  kThunderFlashes),
                                      act::callFunc([this] {
                                          for (eng::Sprite* lamp : cracked_) lamp->setVisible(true);
                                          switch_->setPictureName(kSwitchOff);
                                          lightOn_->setVisible(false);
                                          park(thunder_);
                                      })));
    // Starts together with the thunder, not after it: the 2 s wait outlasts the 1.8 s of flashes
    // by 0.2 s.
    box_->runAction(act::sequence(act::delay(kBoxWait), act::moveTo(kBoxSlide, kBoxIn)));
    hint_->blink_hint(kBoxGlowAfter, kBoxGlow.x, kBoxGlow.y);
}

void Light_Repair::takeLamp(int i) {
    hint_->hide_hint();
    helper_class::Tap_sound();
    carryAt(carrier_, touchPoint_);
    drag_ = Drag::Lamp;
    chosen_ = i;
    // Hiding marks the place as empty, and touchBegan skips hidden lamps. The sprite stays for
    // missLamp() to show again.
    fresh_[i - 1]->setVisible(false);
    // The blinking shows the possible targets; lamps already marked done are left out.
    for (int k = 0; k < kLamps; ++k)
        if (!isDone(cracked_[k])) lampHints_[k]->blink_hint(0, kCracked[k].x, kCracked[k].y);
}

void Light_Repair::moveLamp() {
    carryAt(carrier_, touchPoint_);
    // Any new lamp fits any lamp not yet repaired. If the carrier touches two at once, the lower
    // number is taken, and the return keeps one drag from repairing both.
    for (int k = 0; k < kLamps; ++k) {
        if (!isDone(cracked_[k]) && carrier_->boundingBox().intersectsRect(cracked_[k]->boundingBox())) {
            fitLamp(k + 1);
            return;
        }
    }
}

void Light_Repair::fitLamp(int k) {
    eng::Sprite* lamp = cracked_[k - 1];
    // Only this lamp's hint goes; others still to be repaired keep theirs.
    lampHints_[k - 1]->hide_hint();
    repairing_ = k;
    eng::Sprite* carrier = carrier_;
    carrier->stopAllActions();
    // The new picture appears only when the carrier has arrived, in the same call that parks it,
    // so the change looks like one lamp settling in.
    carrier->runAction(act::sequence(act::moveTo(kFitSlide, lamp->position()), act::callFunc([lamp, carrier] {
                                         lamp->setPictureName(kNewLampPicture);
                                         park(carrier);
                                     })));
    // Marked at once, not after the slide, so neither the hints nor the contact test can choose
    // this lamp again.
    markDone(lamp);
    hint_->parti_main(lamp->position(), kFitSlide);
    drag_ = Drag::None;
    ++repaired_;
    // Lamps one to five just reopen touches after kFitGate; the sixth goes on to send the box
    // away.
    if (repaired_ < kLamps) {
        setToucheOff(kFitGate);
        return;
    }
    box_->stopAllActions();
    box_->runAction(
        act::sequence(act::delay(kBoxOutWait), act::moveTo(kBoxOutSlide, {kBoxOutX, box_->positionY()})));
    setToucheOff(kLastFitGate);
    hint_->blink_hint(kLastFitGate, kSwitch.place.x, kSwitch.place.y);
    // From here the switch answers again, now through switchOnForGood().
    step_ = Step::SwitchOnAgain;
}

// A drop that missed: the lamp goes back into its place in the box.
void Light_Repair::missLamp() {
    park(carrier_);
    // chosen_ is 1-based and still names the lamp that takeLamp() hid.
    fresh_[chosen_ - 1]->setVisible(true);
    drag_ = Drag::None;
    for (helper_class* hint : lampHints_) hint->hide_hint();
}

void Light_Repair::switchOnForGood() {
    helper_class::Tap_sound();
    hint_->hide_hint();
    switch_->setPictureName(kSwitchOnPicture);
    lightOn_->setVisible(true);
    // No thunder is scheduled this time, so the light stays on while the level completes.
    completeLevel(kPanelDelay, kPanelDelay);
    step_ = Step::Done;
}
