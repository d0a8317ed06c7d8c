/*
 * Hints reuse three sprites: each request stops the sprite's running actions, hides it, and queues
 * a new motion and a delayed reveal. Bursts work in two halves: a request adds a stopped particle
 * system and schedules a reset, and the reset plays the sound and restarts the system through the
 * stored pointer. The node tree owns the sprites and systems, and the members are plain pointers
 * into it. Hint requests do nothing until the sprites exist, while bursts and the static scale
 * effects do not depend on them.
 */
#include "common/helper_class.h"

#include "app/screen_fit.h"
#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/random.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"

using namespace eng::act;

namespace {
constexpr const char* kHandPicture = "hand_indigation.png";
constexpr const char* kGlowPicture = "particle_hint.png";
constexpr const char* kStepParticles[3] = {"ToolCompleteParticle.plist", "ToolCompleteParticle1.plist",
                                           "successParticles.plist"};
constexpr const char* kFullParticles = "Complete_Particle.plist";
constexpr eng::Vec2 kConfettiAt{320, 1400};  // above the design rectangle: it rains over the screen
// Seconds for each half of the pulse, so a full cycle takes 0.4 s.
constexpr float kGlowPulse = 0.2f;
constexpr float kHand2Fade = 0.75f;

void effect(const char* file) {
    eng::Audio::shared().playEffect(file);
}
}  // namespace

const char* helper_class::handPicture() {
    return kHandPicture;
}

// A second call would add three more sprites and overwrite the pointers, leaving hide_hint unable
// to reach the first three.
void helper_class::Hint_main() {
    auto hand = eng::Sprite::create(kHandPicture);
    hand->setVisible(false);
    hand_ = addChild(std::move(hand), kHintZ);
    auto glow = eng::Sprite::create(kGlowPicture);
    glow->setVisible(false);
    glow_ = addChild(std::move(glow), kHintZ);
    auto hand2 = eng::Sprite::create(kHandPicture);
    hand2->setVisible(false);
    hand2->setOpacity(0);
    hand2->setAnchorPoint({0.5f, 0.5f});
    hand2_ = addChild(std::move(hand2), kHintZ);
}

void helper_class::one_way_hint(float duration, float fromX, float fromY, float toX, float toY, float delay,
                                float rotation) {
    if (!hand_) return;
    hand_->setRotation(rotation);
    // Drops the old motion and any reveal still waiting; otherwise two motions would fight over
    // the position.
    hand_->stopAllActions();
    hand_->setPosition(fromX, fromY);
    hand_->setVisible(false);
    // An endless action never finishes, so the reveal must run beside it, not after it. The motion
    // therefore starts while the hand is hidden: with duration 1 and delay 1 it first appears at
    // the target end.
    hand_->runAction(repeatForever(sequence(moveTo(duration, {toX, toY}), moveTo(duration, {fromX, fromY}))));
    hand_->runAction(sequence(eng::act::delay(delay), show()));
}

void helper_class::blink_hint(float delay, float x, float y) {
    if (!glow_) return;
    const ScreenFit& fit = layout();
    glow_->stopAllActions();
    glow_->setVisible(false);
    // Scales the point by the screen's fit, so x = 320 with a width factor of 1.5 lands at 480;
    // one_way_hint uses its points as given.
    glow_->setPosition(x * fit.widthFactor(), y * fit.heightFactor());
    glow_->runAction(repeatForever(sequence(scaleTo(kGlowPulse, 0.9f), scaleTo(kGlowPulse, 1.0f))));
    glow_->runAction(sequence(eng::act::delay(delay), show()));
}

void helper_class::blink_hint_2(float delay, float x, float y, float rotation) {
    if (!hand2_) return;
    const ScreenFit& fit = layout();
    hand2_->stopAllActions();
    hand2_->setVisible(false);
    hand2_->setRotation(rotation);
    hand2_->setPosition(x * fit.widthFactor(), y * fit.heightFactor());
    // One sequence here, so the first fade starts only after the reveal.
    hand2_->runAction(
        sequence(eng::act::delay(delay), show(),
                 repeat(sequence(fadeIn(kHand2Fade), fadeOut(kHand2Fade)), eng::kRepeatForever)));
}

void helper_class::hide_hint() {
    for (eng::Sprite* s : {hand_, glow_, hand2_}) {
        if (!s) continue;
        s->stopAllActions();
        s->setVisible(false);
    }
    // A fade stopped midway leaves partial opacity, and blink_hint_2 does not reset it; zero lets
    // the next fade start from transparent.
    if (hand2_) hand2_->setOpacity(0);
}

void helper_class::show_hint() {
    if (hand_) hand_->setVisible(true);
}

eng::ParticleSystem* helper_class::addStopped(const char* file, eng::Vec2 at, float scaleX, float scaleY) {
    auto system = eng::ParticleSystem::create(file);
    system->setPosition(at);
    system->setScale(scaleX, scaleY);
    system->stopSystem();
    return addChild(std::move(system), 0);
}

void helper_class::parti_main(eng::Vec2 point, float delay) {
    const int r = eng::random::next();
    const float s = layout().meanFactor();
    parti_ = addStopped(kStepParticles[r % 3], point, s, s);
    // Each burst kind has its own key, so replacing one pending reset leaves the other kinds'
    // resets alone.
    unschedule("reset_parti");
    scheduleOnce([this] { reset_parti(); }, delay, "reset_parti");
}

void helper_class::reset_parti() {
    effect((eng::random::next() & 1) ? "particle1.mp3" : "particle_sparkle.mp3");
    effect("particle_sparkle.mp3");
    if (parti_) parti_->resetSystem();
}

void helper_class::parti_main_two(eng::Vec2 point, float delay) {
    const int r = eng::random::next();
    const float s = layout().meanFactor();
    partiTwo_ = addStopped(kStepParticles[r % 3], point, s, s);
    unschedule("reset_partitwo");
    scheduleOnce([this] { reset_partitwo(); }, delay, "reset_partitwo");
}

void helper_class::reset_partitwo() {
    effect("particle.mp3");
    if (partiTwo_) partiTwo_->resetSystem();
}

void helper_class::parti_full_main(float delay) {
    const ScreenFit& fit = layout();
    partiFull_ = addStopped(kFullParticles, kConfettiAt, fit.widthFactor(), fit.heightFactor());
    unschedule("reset_parti_full");
    scheduleOnce([this] { reset_parti_full(); }, delay, "reset_parti_full");
}

void helper_class::reset_parti_full() {
    effect("cheer.mp3");
    if (partiFull_) partiFull_->resetSystem();
}

void helper_class::Scale_in_out_once(eng::Node* node) {
    if (!node) return;
    // Stops all the node's actions, including moves started elsewhere.
    node->stopAllActions();
    node->runAction(sequence(scaleTo(0.1f, 0.93f), scaleTo(0.1f, 1.0f)));
}

void helper_class::Scale_in_out(eng::Node* node) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(repeatForever(sequence(scaleTo(0.3f, 0.9f), scaleTo(0.3f, 1.0f))));
}

void helper_class::Scale_in_out_2(eng::Node* node, float s) {
    if (!node) return;
    node->stopAllActions();
    // The dip is a fixed 0.1, not a proportion: s = 0.5 shrinks by a fifth, s = 2 by a twentieth.
    node->runAction(repeatForever(sequence(scaleTo(0.3f, s - 0.1f), scaleTo(0.3f, s))));
}

void helper_class::Scale_in_out_2_once(eng::Node* node, float s) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(sequence(scaleTo(0.2f, s - 0.1f), scaleTo(0.2f, s)));
}

void helper_class::Tap_sound() {
    effect("tap button.mp3");
}
