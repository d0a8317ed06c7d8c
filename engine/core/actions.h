#pragma once
// Timed actions: small values made by the factory functions in `eng::act` and run on a node.
//
// - Each frame the stage steps every running action with the frame's length. A step hands back the
//   time it did not use, so in `sequence(delay(0.5), moveTo(0.5, p))` the move starts exactly where
//   the delay ended and lands on p exactly at 1.0 s (frame 60). End states are exact.
// - An action added during a frame takes its first step on the next frame.
// - Instant actions (show, hide, callFunc, removeSelf, place) act on their first step and take no
//   time; in a sequence, consecutive instant actions all act in the same step.
// - `repeat` and `repeatForever` restart their inner action, so relative actions (moveBy, rotateBy)
//   accumulate as they should. Repeating an action of no length runs every count in one step;
//   repeating one forever runs it once a step.
// - Ease wrappers remap the progress of an interval action through a curve (the back curves
//   overshoot: ease back in first pulls back, then runs to the end).
// - Running actions can be counted on their node: the game uses a running action as a lock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Node;

// A node whose fill can be driven in percent (progress displays).
class ProgressTarget {
  public:
    virtual ~ProgressTarget() = default;
    virtual void setPercentage(float percent) = 0;
    virtual float percentage() const = 0;
};

// A node whose picture can be changed by file name (sprites, for frame animations).
class PictureTarget {
  public:
    virtual ~PictureTarget() = default;
    virtual void setPictureName(const std::string& name) = 0;
};

class Action {
  public:
    virtual ~Action() = default;

    // Binds the action to its node and resets it to its beginning.
    virtual void start(Node* target);
    // Advances by dt seconds; returns the part of dt that was not needed (0 while running).
    virtual double step(double dt);
    // Applies progress t in [0, 1] (may overshoot under ease curves).
    virtual void update(float t) {}
    virtual std::unique_ptr<Action> clone() const = 0;
    // Called when the action is stopped before its end or finishes.
    virtual void stop() {}

    bool isDone() const { return done_; }
    double duration() const { return duration_; }
    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Engine internals.
    uint64_t addedFrame = 0;
    bool dead = false;

  protected:
    explicit Action(double duration) : duration_(duration) {}
    Node* target_ = nullptr;
    double duration_ = 0;
    double elapsed_ = 0;
    bool done_ = false;
    int tag_ = -1;
};

using ActionPtr = std::unique_ptr<Action>;

// Progress curves used by the ease wrappers.
namespace ease {
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float in(float t, float rate);
float out(float t, float rate);
float inOut(float t, float rate);
float sineInOut(float t);
}  // namespace ease

namespace act {

ActionPtr moveTo(float duration, Vec2 to);
ActionPtr moveBy(float duration, Vec2 by);
// Jumps `jumps` times with peak `height` while travelling to `to` (or by `by`).
ActionPtr jumpTo(float duration, Vec2 to, float height, int jumps);
ActionPtr jumpBy(float duration, Vec2 by, float height, int jumps);
ActionPtr scaleTo(float duration, float s);
ActionPtr scaleTo(float duration, float sx, float sy);
ActionPtr scaleBy(float duration, float s);
ActionPtr scaleBy(float duration, float sx, float sy);
// Turns the short way to the angle (degrees, clockwise).
ActionPtr rotateTo(float duration, float degrees);
ActionPtr rotateTo(float duration, float degreesX, float degreesY);
ActionPtr rotateBy(float duration, float degrees);
ActionPtr rotateBy(float duration, float degreesX, float degreesY);
ActionPtr fadeIn(float duration);
ActionPtr fadeOut(float duration);
ActionPtr fadeTo(float duration, int opacity);
ActionPtr tintTo(float duration, Color3B color);
// Toggles visibility `times` times over the duration, ending in the visibility it started with.
ActionPtr blink(float duration, int times);
ActionPtr show();
ActionPtr hide();
ActionPtr place(Vec2 at);
ActionPtr delay(float duration);
ActionPtr callFunc(std::function<void()> fn);
ActionPtr removeSelf();
ActionPtr progressFromTo(float duration, float fromPercent, float toPercent);
// Shows the pictures one after another, `delayPerFrame` each (backward if `reverse`).
ActionPtr animate(std::vector<std::string> frames, float delayPerFrame, bool reverse = false);

ActionPtr sequence(std::vector<ActionPtr> actions);
template <class... A>
ActionPtr sequence(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(std::forward<A>(actions)), ...);
    return sequence(std::move(list));
}
ActionPtr spawn(std::vector<ActionPtr> actions);
template <class... A>
ActionPtr spawn(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(std::forward<A>(actions)), ...);
    return spawn(std::move(list));
}
ActionPtr repeat(ActionPtr action, unsigned times);
ActionPtr repeatForever(ActionPtr action);

ActionPtr easeBackIn(ActionPtr action);
ActionPtr easeBackOut(ActionPtr action);
ActionPtr easeBackInOut(ActionPtr action);
ActionPtr easeIn(ActionPtr action, float rate);
ActionPtr easeOut(ActionPtr action, float rate);
ActionPtr easeInOut(ActionPtr action, float rate);
ActionPtr easeSineInOut(ActionPtr action);

// Sets a tag on an action and hands it back (for stopActionByTag).
ActionPtr tagged(ActionPtr action, int tag);

}  // namespace act
}  // namespace eng
