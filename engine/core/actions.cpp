/*
 * Runs timed changes on a node: motion, scale, turn, opacity, color, visibility, pictures and
 * call-backs, handed out by the factories in act. start binds an action and lets it read the
 * node's present values; step counts time and gives update a progress, which the interval actions
 * turn into a value. Sequence, Spawn and Repeat own their children and drive them through start
 * and step, passing on unused time, while Ease drives its child through start and update. A
 * call-back may destroy the node or stop the action in mid-step, so those three hold a NodeHandle
 * and check it before touching their own members again.
 */
#include "engine/core/actions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace eng {

namespace {
// Seconds of tolerance at the end of an action: frame lengths added up can land a hair short of
// the duration, which would otherwise cost one more frame.
constexpr double kEpsilon = 1e-6;
}

// Repeat calls this again for each round, so an override must reset whatever it keeps from the
// round before.
void Action::start(Node* target) {
    target_ = target;
    elapsed_ = 0;
    done_ = false;
}

// With a duration of 0.5 and 0.48 elapsed, a dt of 0.05 ends the action and returns the 0.03 left
// over. A finished action returns dt whole.
double Action::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // Testing for a duration of 0 or less here also keeps the division below from dividing by
    // zero.
    if (duration_ <= 0 || elapsed_ + kEpsilon >= duration_) {
        update(1.0f);
        done_ = true;
        // The tolerance can end the action slightly early, which would make the difference
        // negative.
        return std::max(0.0, elapsed_ - duration_);
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0;
}

// ---- Curves ----

namespace ease {

// The curve runs from 0 to 1 but dips to about -0.1 near t = 0.42; s sets the depth of that dip.
float backIn(float t) {
    const float s = 1.70158f;
    return t * t * ((s + 1) * t - s);
}

// backIn turned around, 1 - backIn(1 - t), so it peaks at about 1.1 near t = 0.58 and settles back
// to 1.
float backOut(float t) {
    const float s = 1.70158f;
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

float backInOut(float t) {
    // Each half is drawn at half height, which would halve the overshoot too; the larger s brings
    // it back to about 0.1.
    const float s = 1.70158f * 1.525f;
    t *= 2;
    if (t < 1) return (t * t * ((s + 1) * t - s)) / 2;
    t -= 2;
    return (t * t * ((s + 1) * t + s)) / 2 + 1;
}

float in(float t, float rate) {
    return std::pow(t, rate);
}
// The inverse of in, not its mirror image: at rate 2, in(0.25) is 0.0625 and out(0.25) is 0.5. The
// rate is a divisor here and must not be 0.
float out(float t, float rate) {
    return std::pow(t, 1.0f / rate);
}
// The second half mirrors the first around (0.5, 0.5): at rate 2, t = 0.25 gives 0.125 and t =
// 0.75 gives 0.875.
float inOut(float t, float rate) {
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate);
    return 1.0f - 0.5f * std::pow(2 - t, rate);
}
// Half a cosine wave: 0 at t = 0, 0.5 in the middle and 1 at the end, flat at both ends.
float sineInOut(float t) {
    return -0.5f * (std::cos(static_cast<float>(M_PI) * t) - 1);
}

}  // namespace ease

namespace {

// ---- Interval actions ----

class MoveBy : public Action {
  public:
    MoveBy(float d, Vec2 by) : Action(d), by_(by) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->position();
        last_ = from_;
    }
    void update(float t) override {
        // Moves by the change since the last step, so that other moves on the node add up.
        Vec2 now = target_->position();
        // Whatever moved the node since our last write shifts the origin. With by_ = (100, 0) from
        // x = 0, t = 0.5 writes 50; if another action then moves the node to 60, the drift is 10,
        // and t = 0.6 writes 10 + 60 = 70.
        Vec2 drift = now - last_;
        from_ += drift;
        Vec2 p = from_ + by_ * t;
        target_->setPosition(p);
        last_ = p;
    }
    ActionPtr clone() const override { return std::make_unique<MoveBy>(*this); }

  protected:
    Vec2 by_, from_, last_;
};

// Writes positions counted from the start alone, so unlike MoveBy it overrides other moves made on
// the node meanwhile.
class MoveTo : public Action {
  public:
    MoveTo(float d, Vec2 to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->position();
    }
    void update(float t) override { target_->setPosition(from_ + (to_ - from_) * t); }
    ActionPtr clone() const override { return std::make_unique<MoveTo>(*this); }

  private:
    Vec2 to_, from_;
};

// Serves both jumpTo and jumpBy: with absolute_ set, by_ holds a destination rather than a
// distance.
class JumpBy : public Action {
  public:
    JumpBy(float d, Vec2 by, float height, int jumps, bool absolute)
        : Action(d), by_(by), height_(height), jumps_(std::max(1, jumps)), absolute_(absolute) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->position();
        // The distance is worked out at each start and by_ stays as given, so a repeated or cloned
        // jump measures from where the node then stands.
        if (absolute_)
            delta_ = by_ - from_;
        else
            delta_ = by_;
    }
    void update(float t) override {
        // frac is the progress within the current hop. With 2 jumps, t = 0.25 gives 0.5, where 4 *
        // frac * (1 - frac) is 1 and the hop reaches height_; the straight travel along delta_ is
        // added to it.
        float frac = std::fmod(t * jumps_, 1.0f);
        // Keeps the node on the travel line when an ease curve pushes t past 1, instead of
        // beginning another hop.
        if (t >= 1.0f) frac = 0;
        float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
        target_->setPosition(from_ + Vec2(delta_.x * t, y));
    }
    ActionPtr clone() const override { return std::make_unique<JumpBy>(*this); }

  private:
    Vec2 by_, delta_, from_;
    float height_;
    int jumps_;
    bool absolute_;
};

class ScaleTo : public Action {
  public:
    ScaleTo(float d, float sx, float sy, bool relative) : Action(d), sx_(sx), sy_(sy), relative_(relative) {}
    void start(Node* t) override {
        Action::start(t);
        fx_ = t->scaleX();
        fy_ = t->scaleY();
        // A relative scale multiplies the scale found at start, so repeating it compounds: a
        // factor of 1.5 on a scale of 2 gives 3, then 4.5.
        tx_ = relative_ ? fx_ * sx_ : sx_;
        ty_ = relative_ ? fy_ * sy_ : sy_;
    }
    void update(float t) override { target_->setScale(fx_ + (tx_ - fx_) * t, fy_ + (ty_ - fy_) * t); }
    ActionPtr clone() const override { return std::make_unique<ScaleTo>(*this); }

  private:
    float sx_, sy_, fx_ = 1, fy_ = 1, tx_ = 1, ty_ = 1;
    bool relative_;
};

class RotateTo : public Action {
  public:
    RotateTo(float d, float ax, float ay) : Action(d), ax_(ax), ay_(ay) {}
    // Brings the difference into -180 to 180: from 350 to 10 it is -340, which becomes 20. The
    // turn then ends by setting 370, the same direction as 10, not 10 itself.
    static float shortWay(float from, float to) {
        float diff = std::fmod(to - from, 360.0f);
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        return diff;
    }
    void start(Node* t) override {
        Action::start(t);
        fx_ = t->rotationX();
        fy_ = t->rotationY();
        dx_ = shortWay(fx_, ax_);
        dy_ = shortWay(fy_, ay_);
    }
    void update(float t) override {
        target_->setRotationX(fx_ + dx_ * t);
        target_->setRotationY(fy_ + dy_ * t);
    }
    ActionPtr clone() const override { return std::make_unique<RotateTo>(*this); }

  private:
    float ax_, ay_, fx_ = 0, fy_ = 0, dx_ = 0, dy_ = 0;
};

// Uses the angle as given, with no short way, so 720 makes two full turns.
class RotateBy : public Action {
  public:
    RotateBy(float d, float ax, float ay) : Action(d), ax_(ax), ay_(ay) {}
    void start(Node* t) override {
        Action::start(t);
        fx_ = t->rotationX();
        fy_ = t->rotationY();
    }
    void update(float t) override {
        target_->setRotationX(fx_ + ax_ * t);
        target_->setRotationY(fy_ + ay_ * t);
    }
    ActionPtr clone() const override { return std::make_unique<RotateBy>(*this); }

  private:
    float ax_, ay_, fx_ = 0, fy_ = 0;
};

class FadeTo : public Action {
  public:
    FadeTo(float d, int to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->opacity();
    }
    void update(float t) override {
        // Progress is clamped because the back curves leave 0 to 1 and would carry the opacity
        // beyond its two end values.
        target_->setOpacity(static_cast<int>(std::lround(from_ + (to_ - from_) * std::clamp(t, 0.0f, 1.0f))));
    }
    ActionPtr clone() const override { return std::make_unique<FadeTo>(*this); }

  private:
    int to_, from_ = 255;
};

class TintTo : public Action {
  public:
    TintTo(float d, Color3B to) : Action(d), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        from_ = t->color();
    }
    void update(float t) override {
        auto mix = [t](uint8_t a, uint8_t b) {
            // The subtraction is done in int, so a falling channel works: 200 to 100 at t = 0.25
            // gives 175. The clamp keeps the result between a and b, so the cast back to eight
            // bits cannot wrap.
            return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0f, 1.0f)));
        };
        target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
    }
    ActionPtr clone() const override { return std::make_unique<TintTo>(*this); }

  private:
    Color3B to_, from_;
};

class Blink : public Action {
  public:
    Blink(float d, int times) : Action(d), times_(std::max(1, times)) {}
    void start(Node* t) override {
        Action::start(t);
        // Read at start, so a node that was hidden flashes into view and ends hidden.
        wasVisible_ = t->isVisible();
    }
    void update(float t) override {
        if (t >= 1.0f) {
            target_->setVisible(wasVisible_);
            return;
        }
        float slice = 1.0f / times_;
        float m = std::fmod(t, slice);
        // Each slice shows the opposite visibility first and the original one after. With 2 blinks
        // a slice is 0.5, so a visible node is hidden at t = 0.1 and shown at t = 0.3.
        target_->setVisible(m > slice / 2 ? wasVisible_ : !wasVisible_);
    }
    void stop() override {
        // Restores the node when the blink is cut short in its hidden half. The target is still
        // null if start never ran, as inside a repeat of 0 times.
        if (target_) target_->setVisible(wasVisible_);
    }
    ActionPtr clone() const override { return std::make_unique<Blink>(*this); }

  private:
    int times_;
    bool wasVisible_ = true;
};

// Has no update of its own: the base step counts the time and passes on what is left.
class Delay : public Action {
  public:
    explicit Delay(float d) : Action(d) {}
    ActionPtr clone() const override { return std::make_unique<Delay>(*this); }
};

class ProgressFromTo : public Action {
  public:
    ProgressFromTo(float d, float from, float to) : Action(d), from_(from), to_(to) {}
    void start(Node* t) override {
        Action::start(t);
        // On another kind of node the pointer is null; the action then changes nothing but still
        // takes its full time, so a sequence around it keeps its timing.
        progress_ = dynamic_cast<ProgressTarget*>(t);
        if (!progress_)
            log::warnOnce("progressFromTo", "progressFromTo runs on a node that is not a progress display");
    }
    void update(float t) override {
        if (progress_) progress_->setPercentage(from_ + (to_ - from_) * t);
    }
    ActionPtr clone() const override { return std::make_unique<ProgressFromTo>(*this); }

  private:
    float from_, to_;
    ProgressTarget* progress_ = nullptr;
};

class Animate : public Action {
  public:
    // The base is initialized before the members, so frames.size() is read before the vector is
    // moved away.
    Animate(std::vector<std::string> frames, float perFrame, bool reverse)
        : Action(perFrame * static_cast<float>(frames.size())),
          frames_(std::move(frames)),
          reverse_(reverse) {}
    void start(Node* t) override {
        Action::start(t);
        pictures_ = dynamic_cast<PictureTarget*>(t);
        if (!pictures_) log::warnOnce("animate", "a frame animation runs on a node that shows no picture");
        // No index equals -1, so the update just below puts up the first picture at once, without
        // waiting for a step, and does so again on each repeat.
        shown_ = -1;
        update(0);
    }
    void update(float t) override {
        if (!pictures_ || frames_.empty()) return;
        int n = static_cast<int>(frames_.size());
        // The small addition lets a progress just short of a boundary count as having reached it:
        // with 10 frames, t = 0.299999 shows frame 3, not 2. The minimum holds t = 1 on the last
        // frame.
        int i = std::min(n - 1, static_cast<int>(std::floor(std::clamp(t, 0.0f, 1.0f) * n + 1e-4f)));
        if (t >= 1.0f) i = n - 1;
        if (i == shown_) return;
        shown_ = i;
        // In reverse the index is mirrored: with 4 frames, t = 0.5 gives i = 2 and shows frame 1.
        pictures_->setPictureName(frames_[reverse_ ? n - 1 - i : i]);
    }
    ActionPtr clone() const override { return std::make_unique<Animate>(*this); }

  private:
    std::vector<std::string> frames_;
    bool reverse_;
    PictureTarget* pictures_ = nullptr;
    int shown_ = -1;
};

// ---- Instant actions ----

class Instant : public Action {
  public:
    explicit Instant(std::function<void(Node*)> fn) : Action(0), fn_(std::move(fn)) {}
    double step(double dt) override {
        if (done_) return dt;
        // Set before the call, so the action cannot run twice if the call-back leads back here.
        // The call-back may destroy the node, so no member is read after it.
        done_ = true;
        if (fn_ && target_) fn_(target_);
        return dt;
    }
    // Ease never calls step on its child, so a wrapped instant action runs from here, once the
    // curve reaches 1.
    void update(float t) override {
        if (t >= 1.0f && !done_) step(0);
    }
    ActionPtr clone() const override { return std::make_unique<Instant>(*this); }

  private:
    std::function<void(Node*)> fn_;
};

// ---- Composites ----

class Sequence : public Action {
  public:
    explicit Sequence(std::vector<ActionPtr> list) : Action(0), list_(std::move(list)) {
        for (auto& a : list_) duration_ += a->duration();
    }
    // The children are held by unique_ptr and must be cloned one by one. Only the duration is
    // taken over: the copy is not started and has no tag.
    Sequence(const Sequence& o) : Action(o.duration_) {
        for (auto& a : o.list_) list_.push_back(a->clone());
    }
    void start(Node* t) override {
        Action::start(t);
        index_ = 0;
        // Later children are started only when their turn comes, so that they read the node as the
        // earlier ones left it.
        if (!list_.empty()) list_[0]->start(t);
    }
    double step(double dt) override {
        if (done_) return dt;
        NodeHandle alive(target_);
        while (index_ < list_.size()) {
            double left = list_[index_]->step(dt);
            // This test comes first: the sequence may be gone along with its node, and then even
            // done_ must not be read.
            if (!alive.get()) return 0;  // a call-back destroyed the node
            if (done_) return left;      // a call-back stopped this sequence
            if (!list_[index_]->isDone()) return 0;
            // The next child gets only the unused time: if a delay needed 0.03 of a 0.1 step, the
            // move after it advances by 0.07. The loop goes on even with 0 left, so an instant
            // action that follows still runs in this step.
            dt = left;
            if (++index_ < list_.size()) list_[index_]->start(target_);
        }
        done_ = true;
        return dt;
    }
    void stop() override {
        // Also tells a step further up the call stack, if a call-back led here, to go no further.
        done_ = true;
        if (index_ < list_.size()) list_[index_]->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Sequence>(*this); }

  private:
    std::vector<ActionPtr> list_;
    size_t index_ = 0;
};

class Spawn : public Action {
  public:
    explicit Spawn(std::vector<ActionPtr> list) : Action(0), list_(std::move(list)) {
        // The longest child sets the length.
        for (auto& a : list_) duration_ = std::max(duration_, a->duration());
    }
    Spawn(const Spawn& o) : Action(o.duration_) {
        for (auto& a : o.list_) list_.push_back(a->clone());
    }
    void start(Node* t) override {
        Action::start(t);
        for (auto& a : list_) a->start(t);
    }
    double step(double dt) override {
        if (done_) return dt;
        NodeHandle alive(target_);
        // Each child gets the same dt, and what is left is set by the one that finished last:
        // leftovers of 0.03 and 0.01 return 0.01. Children done in earlier steps are skipped and
        // do not count; an empty list returns dt whole.
        double leftMin = dt;
        bool all = true;
        for (auto& a : list_) {
            if (a->isDone()) continue;
            double left = a->step(dt);
            if (!alive.get() || done_) return 0;
            if (a->isDone())
                leftMin = std::min(leftMin, left);
            else
                all = false;
        }
        if (!all) return 0;
        done_ = true;
        return leftMin;
    }
    void stop() override {
        done_ = true;
        for (auto& a : list_)
            if (!a->isDone()) a->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Spawn>(*this); }

  private:
    std::vector<ActionPtr> list_;
};

class Repeat : public Action {
  public:
    // inner must not be null. Its duration is read before the move, as the base is initialized
    // first. An endless repeat reports a length of 0, so it adds nothing to the length of a
    // sequence holding it.
    Repeat(ActionPtr inner, unsigned times)
        : Action(inner->duration() * (times == kRepeatForever ? 0 : times)),
          inner_(std::move(inner)),
          times_(times) {}
    Repeat(const Repeat& o) : Action(o.duration_), inner_(o.inner_->clone()), times_(o.times_) {}
    void start(Node* t) override {
        Action::start(t);
        count_ = 0;
        // With a count of 0 the inner action is never started, and the first step hands back all
        // its time.
        if (times_ == 0) {
            done_ = true;
            return;
        }
        inner_->start(t);
    }
    double step(double dt) override {
        if (done_) return dt;
        NodeHandle alive(target_);
        // An inner action of no length takes no time: a count runs all at once, but repeating it
        // forever would spin, so that runs once per step.
        const bool instant = inner_->duration() <= 0;
        // Limits the rounds run in one step. For an inner action with a length the limit only
        // guards against an extremely short one; normally the loop ends when the time is used up.
        unsigned guard = !instant ? 1u << 20 : (times_ == kRepeatForever ? 1u : times_);
        while (guard-- > 0) {
            double left = inner_->step(dt);
            if (!alive.get() || done_) return 0;
            if (!inner_->isDone()) return 0;
            // With an inner length of 0.1 and a dt of 0.25, two rounds finish, leaving 0.15 and
            // then 0.05, and the third round starts with that 0.05.
            ++count_;
            if (times_ != kRepeatForever && count_ >= times_) {
                done_ = true;
                return left;
            }
            inner_->start(target_);
            dt = left;
            // Rounds of no length must go on even without time left, or a counted repeat would be
            // spread over several steps.
            if (dt <= 0 && !instant) return 0;
        }
        return 0;
    }
    void stop() override {
        done_ = true;
        inner_->stop();
    }
    ActionPtr clone() const override { return std::make_unique<Repeat>(*this); }

  private:
    ActionPtr inner_;
    unsigned times_;
    unsigned count_ = 0;
};

// The base step does the timing with the inner action's duration; the inner action's own step, and
// so its clock, is not used.
class Ease : public Action {
  public:
    Ease(ActionPtr inner, std::function<float(float)> curve)
        : Action(inner->duration()), inner_(std::move(inner)), curve_(std::move(curve)) {}
    Ease(const Ease& o) : Action(o.duration_), inner_(o.inner_->clone()), curve_(o.curve_) {}
    void start(Node* t) override {
        Action::start(t);
        inner_->start(t);
    }
    // The end is passed as exactly 1, whatever rounding the curve would bring. Before that the
    // curve may already give 1 or more, which JumpBy, Blink and Animate treat as their end.
    void update(float t) override { inner_->update(t >= 1.0f ? 1.0f : curve_(t)); }
    void stop() override { inner_->stop(); }
    ActionPtr clone() const override { return std::make_unique<Ease>(*this); }

  private:
    ActionPtr inner_;
    std::function<float(float)> curve_;
};

}  // namespace

namespace act {

ActionPtr moveTo(float d, Vec2 to) {
    return std::make_unique<MoveTo>(d, to);
}
ActionPtr moveBy(float d, Vec2 by) {
    return std::make_unique<MoveBy>(d, by);
}
ActionPtr jumpTo(float d, Vec2 to, float h, int n) {
    // The last argument makes JumpBy read its vector as a destination.
    return std::make_unique<JumpBy>(d, to, h, n, true);
}
ActionPtr jumpBy(float d, Vec2 by, float h, int n) {
    return std::make_unique<JumpBy>(d, by, h, n, false);
}
ActionPtr scaleTo(float d, float s) {
    return std::make_unique<ScaleTo>(d, s, s, false);
}
ActionPtr scaleTo(float d, float sx, float sy) {
    return std::make_unique<ScaleTo>(d, sx, sy, false);
}
ActionPtr scaleBy(float d, float s) {
    // The last argument makes the values factors on the scale found at start.
    return std::make_unique<ScaleTo>(d, s, s, true);
}
ActionPtr scaleBy(float d, float sx, float sy) {
    return std::make_unique<ScaleTo>(d, sx, sy, true);
}
ActionPtr rotateTo(float d, float a) {
    return std::make_unique<RotateTo>(d, a, a);
}
ActionPtr rotateTo(float d, float ax, float ay) {
    return std::make_unique<RotateTo>(d, ax, ay);
}
ActionPtr rotateBy(float d, float a) {
    return std::make_unique<RotateBy>(d, a, a);
}
ActionPtr rotateBy(float d, float ax, float ay) {
    return std::make_unique<RotateBy>(d, ax, ay);
}
ActionPtr fadeIn(float d) {
    // Fades from the opacity the node has at start, which need not be 0.
    return std::make_unique<FadeTo>(d, 255);
}
ActionPtr fadeOut(float d) {
    return std::make_unique<FadeTo>(d, 0);
}
ActionPtr fadeTo(float d, int o) {
    return std::make_unique<FadeTo>(d, o);
}
ActionPtr tintTo(float d, Color3B c) {
    return std::make_unique<TintTo>(d, c);
}
ActionPtr blink(float d, int times) {
    return std::make_unique<Blink>(d, times);
}
ActionPtr show() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(true); });
}
ActionPtr hide() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(false); });
}
ActionPtr place(Vec2 at) {
    return std::make_unique<Instant>([at](Node* n) { n->setPosition(at); });
}
ActionPtr delay(float d) {
    return std::make_unique<Delay>(d);
}
ActionPtr callFunc(std::function<void()> fn) {
    // An empty function is accepted: the action then does nothing and is done in its first step.
    return std::make_unique<Instant>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
ActionPtr removeSelf() {
    // If removal destroys the node, the composites notice through their NodeHandle and return at
    // once, so later children of a sequence do not run.
    return std::make_unique<Instant>([](Node* n) { n->removeFromParent(); });
}
ActionPtr progressFromTo(float d, float from, float to) {
    return std::make_unique<ProgressFromTo>(d, from, to);
}
ActionPtr animate(std::vector<std::string> frames, float perFrame, bool reverse) {
    return std::make_unique<Animate>(std::move(frames), perFrame, reverse);
}
ActionPtr sequence(std::vector<ActionPtr> list) {
    return std::make_unique<Sequence>(std::move(list));
}
ActionPtr spawn(std::vector<ActionPtr> list) {
    return std::make_unique<Spawn>(std::move(list));
}
ActionPtr repeat(ActionPtr a, unsigned times) {
    return std::make_unique<Repeat>(std::move(a), times);
}
ActionPtr repeatForever(ActionPtr a) {
    return std::make_unique<Repeat>(std::move(a), kRepeatForever);
}
ActionPtr easeBackIn(ActionPtr a) {
    return std::make_unique<Ease>(std::move(a), ease::backIn);
}
ActionPtr easeBackOut(ActionPtr a) {
    return std::make_unique<Ease>(std::move(a), ease::backOut);
}
ActionPtr easeBackInOut(ActionPtr a) {
    return std::make_unique<Ease>(std::move(a), ease::backInOut);
}
ActionPtr easeIn(ActionPtr a, float rate) {
    // The rate is captured by value, as the curve is called long after this factory has returned.
    return std::make_unique<Ease>(std::move(a), [rate](float t) { return ease::in(t, rate); });
}
ActionPtr easeOut(ActionPtr a, float rate) {
    return std::make_unique<Ease>(std::move(a), [rate](float t) { return ease::out(t, rate); });
}
ActionPtr easeInOut(ActionPtr a, float rate) {
    return std::make_unique<Ease>(std::move(a), [rate](float t) { return ease::inOut(t, rate); });
}
ActionPtr easeSineInOut(ActionPtr a) {
    return std::make_unique<Ease>(std::move(a), ease::sineInOut);
}
// The action must not be null. Tag the outermost action, since cloning a composite or an ease
// wrapper does not carry its tag over.
ActionPtr tagged(ActionPtr a, int tag) {
    a->setTag(tag);
    return a;
}

}  // namespace act
}  // namespace eng
