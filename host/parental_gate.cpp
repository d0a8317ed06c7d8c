/*
 * Runs a stored callback once a button has been held down long enough, and otherwise keeps it from
 * running. ask builds the gate and shows it; a touch on the button starts a ring animation whose
 * last step is pass, while lifting or sliding off calls letGo, which cancels it. holdSerial_ ties
 * the hold to one finger and is the state these steps share. A check on each update closes the
 * gate when its owner goes away and ends a hold whose finger is no longer down.
 */
#include "host/parental_gate.h"

#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"

using namespace eng::act;

namespace {
constexpr const char* kPanel = "Gate_Panel.png";
constexpr const char* kGrownUp = "Gate_Grown_Up.png";
constexpr const char* kChild = "Gate_Child.png";
constexpr const char* kStrike = "Dialog_Strike.png";
constexpr const char* kHold = "Gate_Hold.png";
constexpr const char* kRing = "Gate_Ring.png";
constexpr const char* kClose = "Dialog_No.png";
constexpr const char* kHand = "hand_indigation.png";
constexpr const char* kLetGoSound = "Gate_Let_Go.mp3";

// Offsets from the panel's centre, design points.
constexpr eng::Vec2 kGrownUpAt{-130, 140};
constexpr eng::Vec2 kChildAt{120, 60};
constexpr float kStrikeScale = 0.75f;
constexpr float kStrikeTurn = 45;
constexpr eng::Vec2 kHoldAt{0, -180};
constexpr eng::Vec2 kCloseAt{225, 285};
constexpr float kCloseScale = 0.7f;
constexpr eng::Vec2 kHandFromHold{30, -80};

constexpr eng::Color3B kRingTrack{150, 150, 150};
constexpr int kRingTrackOpacity = 110;
constexpr float kHeldScale = 0.92f;
constexpr eng::Vec2 kHandPress{0, 25};
// Seconds. One round of the hand is 0.3 down to the button, 1.2 there, 0.3 back and 0.8 of rest,
// 2.6 in all.
constexpr float kHandMove = 0.3f, kHandHold = 1.2f, kHandRest = 0.8f;
constexpr float kShakeStep = 0.05f;
constexpr float kShake = 10;
constexpr float kEmptyRing = 0.2f;
}  // namespace

ParentalGate* ParentalGate::current() {
    return OverlayDialog::find<ParentalGate>();
}

ParentalGate* ParentalGate::ask(std::function<void()> passed, const eng::Node* owner) {
    // One gate at a time: while another is up the result is null and this callback is dropped
    // without being run.
    if (current()) return nullptr;
    auto gate = std::make_unique<ParentalGate>(std::move(passed), owner);
    gate->build();
    return OverlayDialog::show(std::move(gate), kZ);
}

// hasOwner_ remembers whether an owner was given at all. owner_ alone could not tell a gate
// without an owner from one whose owner has since been destroyed.
ParentalGate::ParentalGate(std::function<void()> passed, const eng::Node* owner)
    : passed_(std::move(passed)), owner_(owner), hasOwner_(owner != nullptr) {}

void ParentalGate::build() {
    addBackdrop();
    eng::Node* panel = addPanel(kPanel);
    auto at = [panel](const char* picture, eng::Vec2 offset, int z = 0) {
        return addToPanel(panel, picture, offset, z);
    };

    at(kGrownUp, kGrownUpAt);
    at(kChild, kChildAt);
    eng::Node* strike = at(kStrike, kChildAt);
    strike->setScale(kStrikeScale);
    strike->setRotation(kStrikeTurn);

    // The same ring picture twice: a dim one as the track, and a radial timer at the same spot
    // that fills over it.
    eng::Node* track = at(kRing, kHoldAt);
    track->setColor(kRingTrack);
    track->setOpacity(kRingTrackOpacity);
    auto ring = eng::ProgressTimer::create(kRing);
    ring->setType(eng::ProgressTimer::Type::Radial);
    ring->setPercentage(0);
    // The hold button shares this position, so the ring, which never moves, later serves as the
    // button's place of rest.
    ring->setPosition(track->position());
    ring_ = panel->addChild(std::move(ring));
    hold_ = at(kHold, kHoldAt);

    hand_ = at(kHand, kHoldAt + kHandFromHold, 1);
    // The two moves are exact opposites, so the hand does not drift however long the loop runs.
    hand_->runAction(
        repeatForever(sequence(moveBy(kHandMove, kHandPress), delay(kHandHold),
                               moveBy(kHandMove, {-kHandPress.x, -kHandPress.y}), delay(kHandRest))));

    close_ = at(kClose, kCloseAt);
    close_->setScale(kCloseScale);

    scheduleUpdate([this](float) { watch(); });
}

void ParentalGate::touchBegan(const eng::Touch& touch) {
    // Tested first and without regard to a hold, so a second finger can close the gate while the
    // button is held.
    if (hits(close_, touch.location)) {
        press(close_);
        close("closed");
    } else if (!isHeld() && hits(hold_, touch.location)) {
        startHold(touch);
    } else if (!isHeld()) {
        // Anywhere else: the button shrugs, so a tap is answered and shows what is to be pressed.
        hold_->stopAllActions();
        // Back to rest first: a shake cut short by another tap would otherwise leave the button
        // off its place, and the relative moves would add to that. From there it goes to -10, then
        // +10, then back.
        hold_->setPosition(ring_->position());
        hold_->runAction(sequence(moveBy(kShakeStep, {-kShake, 0}), moveBy(2 * kShakeStep, {2 * kShake, 0}),
                                  place(ring_->position())));
    }
}

void ParentalGate::touchMoved(const eng::Touch& touch) {
    // Compares serials, so other fingers moving about do not disturb the hold.
    if (touch.serial == holdSerial_ && !hits(hold_, touch.location)) letGo();
}

void ParentalGate::touchEnded(const eng::Touch& touch) {
    if (touch.serial == holdSerial_) letGo();
}

void ParentalGate::startHold(const eng::Touch& touch) {
    // From here on, moves and the end of this touch count as the hold's own.
    holdSerial_ = touch.serial;
    eng::Audio::shared().playEffect("tap button.mp3");
    hold_->stopAllActions();
    hold_->setPosition(ring_->position());
    hold_->setScale(kHeldScale);
    hand_->setVisible(false);
    ring_->stopAllActions();
    // pass is the last step of the ring's own sequence, so stopping the ring's actions in letGo
    // also cancels it.
    ring_->runAction(sequence(progressFromTo(kHoldSeconds, 0, 100), callFunc([this] { pass(); })));
}

// Early: the ring empties, the button shakes and a low sound says no.
void ParentalGate::letGo() {
    // Reset first, so the later end of the same touch, after it slid off the button, does not let
    // go a second time.
    holdSerial_ = 0;
    eng::Audio::shared().playEffect(kLetGoSound);
    ring_->stopAllActions();
    // Starts from what was reached, so the ring does not jump; a nearly full ring and a nearly
    // empty one both take 0.2 seconds.
    ring_->runAction(progressFromTo(kEmptyRing, ring_->percentage(), 0));
    hold_->setScale(1);
    hold_->runAction(sequence(moveBy(kShakeStep, {-kShake, 0}), moveBy(2 * kShakeStep, {2 * kShake, 0}),
                              moveBy(2 * kShakeStep, {-2 * kShake, 0}), place(ring_->position())));
    hand_->setVisible(true);
}

void ParentalGate::pass() {
    // An owner destroyed during the hold means the callback may refer to things that no longer
    // exist, so it is not run.
    if (hasOwner_ && !owner_.get()) {
        close("owner gone");
        return;
    }
    // A finger whose lifting never arrived (input switched off, a scene change) holds nothing.
    if (!isHeld() || !eng::Stage::shared().dispatcher().isDown(holdSerial_)) {
        letGo();
        return;
    }
    // Moved to a local because close can destroy the gate and passed_ with it. Closing comes
    // before the call, so the callback finds no gate up and may ask for another one.
    std::function<void()> passed = std::move(passed_);
    close("passed");
    if (passed) passed();
}

void ParentalGate::watch() {
    if (hasOwner_) {
        const eng::Node* owner = owner_.get();
        // An owner that still exists but has left the running scene counts as gone too.
        if (!owner || !owner->isRunning()) {
            close("owner gone");
            return;
        }
    }
    // Ends a hold whose lift was never delivered as soon as the next update, instead of letting
    // the ring fill up to pass.
    if (isHeld() && !eng::Stage::shared().dispatcher().isDown(holdSerial_)) letGo();
}
