// The hint layer: three hint sprites that point the player at the next thing to do (a hand that
// moves back and forth, a pulsing glow, a second hand that fades in and out), the particle bursts
// of step and level celebrations with their sounds, and static press/pulse effects for any node.
//
// Points given to it are points of its parent's space (normally the play layer, where design points
// are used unchanged). Call `Hint_main` once, right after adding the layer.
//
// Delayed bursts: a `parti_*` call creates its particle system stopped, cancels the pending reset of
// its kind and schedules its own; the reset restarts only the latest system of that kind. Two calls
// of a kind within the first's delay therefore give one burst, at the second call's point, after
// the second call's delay. A delay of 0 means the next frame.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace eng {
class Sprite;
class ParticleSystem;
}  // namespace eng

class helper_class : public eng::Layer {
  public:
    static std::unique_ptr<helper_class> create() { return std::make_unique<helper_class>(); }
    const char* className() const override { return "helper_class"; }

    // Creates the hint hand, the hint glow and the second hint hand, all hidden.
    void Hint_main();

    // The hint hand shows a path: it moves from -> to -> from for ever (even while hidden) and shows
    // after `delay`.
    void one_way_hint(float duration, float fromX, float fromY, float toX, float toY, float delay,
                      float rotation);
    // The hint glow marks (x, y), pulsing 0.9 <-> 1.0; it shows after `delay`.
    void blink_hint(float delay, float x, float y);
    // The second hint hand fades in and out at (x, y) after `delay`.
    void blink_hint_2(float delay, float x, float y, float rotation);
    // Stops and hides all three hints.
    void hide_hint();
    // Makes the hint hand visible again (its motion, if any, goes on).
    void show_hint();
    void start_hint() {}

    // Step celebration at a point: one of three particle systems, burst and sounds after `delay`.
    void parti_main(eng::Vec2 point, float delay);
    void reset_parti();
    void parti_main_two(eng::Vec2 point, float delay);
    void reset_partitwo();
    // Level-complete confetti over the whole screen and "cheer.mp3" after `delay`.
    void parti_full_main(float delay);
    void reset_parti_full();

    // Press feedback: 0.93 and back in 0.2 s.
    static void Scale_in_out_once(eng::Node* node);
    // Endless attention pulse 0.9 <-> 1.
    static void Scale_in_out(eng::Node* node);
    // Endless pulse s - 0.1 <-> s, for nodes at rest scale s.
    static void Scale_in_out_2(eng::Node* node, float s);
    static void Scale_in_out_2_once(eng::Node* node, float s);
    static void Tap_sound();

    // The picture of both hint hands, for another hand that points the same way.
    static const char* handPicture();

    eng::Sprite* hintHand() const { return hand_; }
    eng::Sprite* hintGlow() const { return glow_; }
    eng::Sprite* secondHand() const { return hand2_; }
    eng::ParticleSystem* stepParticles() const { return parti_; }
    eng::ParticleSystem* secondStepParticles() const { return partiTwo_; }
    eng::ParticleSystem* fullParticles() const { return partiFull_; }

    static constexpr int kHintZ = 1000000;

  private:
    eng::ParticleSystem* addStopped(const char* file, eng::Vec2 at, float scaleX, float scaleY);

    eng::Sprite* hand_ = nullptr;
    eng::Sprite* glow_ = nullptr;
    eng::Sprite* hand2_ = nullptr;
    eng::ParticleSystem* parti_ = nullptr;
    eng::ParticleSystem* partiTwo_ = nullptr;
    eng::ParticleSystem* partiFull_ = nullptr;
};
