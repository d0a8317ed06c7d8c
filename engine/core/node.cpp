/*
 * Keeps the node tree and what hangs on a node: children, transforms, actions, timers, listeners
 * and the JSON dump. In a frame the stage calls stepTimers and then stepActions on the running
 * nodes it has gathered. Callbacks may change the lists being stepped, so entries are flagged dead
 * during a pass and erased after it. Running state travels down the tree through
 * setRunningRecursive, which fires onEnter and onExit. Removed nodes go to Stage::retire, so a
 * node outlives the handler that removed it.
 */
#include "engine/core/node.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/stage.h"

namespace eng {

namespace {
// One counter for the whole program, raised on construction, attach and z change, so a larger
// number means a later arrival among siblings of equal z.
uint64_t gArrival = 0;
// Seconds of slack: a sum of frame lengths can end a hair below the planned time, and the call
// would then slip by a frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Runs on its own clock: elapsed starts at 0 and grows from the frame after addedFrame, and the
// timer is due once elapsed reaches nextAt.
struct Node::Timer {
    std::string key;
    std::function<void(float)> fn;
    double interval = 0;
    unsigned runsLeft = 1;
    double elapsed = 0;
    double nextAt = 0;
    uint64_t addedFrame = 0;
    bool dead = false;
};

// ---- NodeHandle ----

NodeHandle::NodeHandle(const Node* node) {
    if (node) alive_ = node->aliveToken();
}

// Two steps because the token is a shared cell holding the node's address: lock fails once the
// cell is gone, and the cell reads null if someone still holds it after the node's destructor ran.
Node* NodeHandle::get() const {
    auto p = alive_.lock();
    return p ? *p : nullptr;
}

// ---- Node ----

Node::Node() : arrival_(++gArrival), alive_(std::make_shared<Node*>(this)) {}

// The cell is cleared first, so handles to this node already read null while its children are
// being destroyed.
Node::~Node() {
    *alive_ = nullptr;
    // Children go first, deepest first, so that no child ever sees a half-destroyed parent.
    for (auto& child : children_) child->parent_ = nullptr;
    children_.clear();
}

void Node::attachChild(std::unique_ptr<Node> child, int localZ, int tag) {
    if (!child) return;
    child->parent_ = this;
    child->localZ_ = localZ;
    if (tag != kNoTag) child->tag_ = tag;
    child->arrival_ = ++gArrival;
    Node* raw = child.get();
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    // Last, because onEnter may run any code: by now the child has its parent and its place in
    // children_.
    if (running_) raw->setRunningRecursive(true);
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    // Exit hooks run with parent_ still set but with the child already out of children_, so they
    // can reach the old parent while its lists no longer show them.
    if (owned->running_) owned->setRunningRecursive(false);
    owned->parent_ = nullptr;
    return owned;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto owned = detachChild(child);
    if (owned) Stage::shared().retire(std::move(owned));
}

void Node::removeChildByTag(int tag) {
    if (Node* c = childByTag(tag)) removeChild(c);
}

// The list is read afresh on each turn, since an exit hook may change it; a child added by such a
// hook is removed too.
void Node::removeAllChildren() {
    while (!children_.empty()) removeChild(children_.back().get());
}

// Looks at direct children only. Among equal tags the first in current list order wins, and
// sortChildren may change that order.
Node* Node::childByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::childByName(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Climbs to the topmost ancestor; the cast gives null when that root is not a Scene.
Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// An unchanged z keeps the node's place. With A before B at z 0, moving A to 1 and back to 0
// leaves A after B.
void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    arrival_ = ++gArrival;
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::setGlobalZOrder(float z) {
    globalZ_ = z;
}

void Node::sortChildren() {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

void Node::setRunningRecursive(bool running) {
    // Makes repeated calls harmless: a child added inside onEnter is started by attachChild, and
    // the loop below then finds it already running. Parents enter before their children and exit
    // after them.
    if (running_ == running) return;
    running_ = running;
    if (running) {
        onEnter();
        // By index, because a hook may append to children_ and invalidate iterators.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->setRunningRecursive(true);
    } else {
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->setRunningRecursive(false);
        onExit();
    }
}

void Node::onEnter() {}

// An override must call this version, or the clean-up below does not happen. onEnter restores none
// of it.
void Node::onExit() {
    // A node that leaves the stage stops for good: its actions, timers and listeners end with it.
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    for (auto& l : listeners_) l->setOwner(nullptr);
}

// ---- Transforms ----

Affine Node::nodeToParentTransform() const {
    float x = position_.x, y = position_.y;
    Vec2 ap = anchorPointInPoints();
    // Moves the target from the corner to the anchor. A 640x1136 layer at (0, 0) with a centred
    // anchor aims at (320, 568); unscaled and unrotated, tx and ty come back to 0.
    if (ignoreAnchor_) {
        x += ap.x;
        y += ap.y;
    }
    // Clockwise degrees with y up: turning by +90 takes (1, 0) to (0, -1).
    double rx = -rotationX_ * M_PI / 180.0, ry = -rotationY_ * M_PI / 180.0;
    float cx = static_cast<float>(std::cos(rx)), sx = static_cast<float>(std::sin(rx));
    float cy = static_cast<float>(std::cos(ry)), sy = static_cast<float>(std::sin(ry));
    Affine m;
    // The y rotation turns the x axis (a, b) and the x rotation turns the y axis (c, d). Equal
    // angles give a plain rotation, unequal ones a skew.
    m.a = cy * scaleX_;
    m.b = sy * scaleX_;
    m.c = -sx * scaleY_;
    m.d = cx * scaleY_;
    // Translate so that the anchor lands on (x, y).
    m.tx = x - (m.a * ap.x + m.c * ap.y);
    m.ty = y - (m.b * ap.x + m.d * ap.y);
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().applyToRect(Rect(0, 0, size_.width, size_.height));
}

// ---- Actions ----

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    // Stamped so that stepActions passes over it for the rest of this frame: added in frame 10, it
    // first steps in frame 11.
    raw->addedFrame = Stage::shared().frame();
    raw->dead = false;
    raw->start(this);
    actions_.push_back(std::move(action));
    return raw;
}

void Node::stopAllActions() {
    for (auto& a : actions_) {
        if (!a->dead) {
            // Flagged before stop runs, so a nested request to stop the same action skips it.
            a->dead = true;
            a->stop();
        }
    }
    actionsDirty_ = true;
    // During a step, erasing could destroy the action whose step is still on the call stack;
    // stepActions purges when its loop ends.
    if (!steppingActions_) purgeDeadActions();
}

void Node::stopAction(Action* action) {
    for (auto& a : actions_) {
        if (a.get() == action && !a->dead) {
            a->dead = true;
            a->stop();
        }
    }
    actionsDirty_ = true;
    if (!steppingActions_) purgeDeadActions();
}

void Node::stopActionByTag(int tag) {
    for (auto& a : actions_) {
        if (a->tag() == tag && !a->dead) {
            // Only the first live match is stopped. The return has to follow at once, since
            // stopAction may erase from the list this loop is walking.
            stopAction(a.get());
            return;
        }
    }
}

Action* Node::actionByTag(int tag) const {
    for (auto& a : actions_)
        if (a->tag() == tag && !a->dead) return a.get();
    return nullptr;
}

int Node::numberOfRunningActions() const {
    int n = 0;
    for (auto& a : actions_)
        if (!a->dead) ++n;
    return n;
}

void Node::purgeDeadActions() {
    if (!actionsDirty_) return;
    actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](auto& a) { return a->dead; }),
                   actions_.end());
    actionsDirty_ = false;
}

void Node::stepActions(double dt, uint64_t frame) {
    if (actions_.empty()) return;
    steppingActions_ = true;
    // Index loop: actions started by a callback are appended and wait for the next frame.
    for (size_t i = 0; i < actions_.size(); ++i) {
        Action* a = actions_[i].get();
        if (a->dead || a->addedFrame >= frame) continue;
        a->step(dt);
        // The step itself may have stopped the action; the dead check keeps stop from being called
        // twice.
        if (a->isDone() && !a->dead) {
            a->dead = true;
            a->stop();
            actionsDirty_ = true;
        }
        // A step may take this node off the stage, and onExit has then stopped its actions.
        if (!running_) break;
    }
    steppingActions_ = false;
    purgeDeadActions();
}

// ---- Timers ----

void Node::scheduleOnce(std::function<void()> fn, float delay, std::string key) {
    schedule([fn = std::move(fn)](float) { fn(); }, 0, 1, delay, std::move(key));
}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned runs, float delay,
                    std::string key) {
    // Must come before the key is moved into the new timer.
    unschedule(key);
    auto t = std::make_unique<Timer>();
    t->key = std::move(key);
    t->fn = std::move(fn);
    t->interval = interval;
    // Zero runs count as one, which also keeps the countdown in stepTimers from wrapping below
    // zero.
    t->runsLeft = runs == 0 ? 1 : runs;
    t->nextAt = delay;
    t->addedFrame = Stage::shared().frame();
    timers_.push_back(std::move(t));
}

void Node::unschedule(std::string_view key) {
    for (auto& t : timers_)
        if (!t->dead && t->key == key) t->dead = true;
    // While stepping, a dead timer can sit beside a new one with the same key, hence the dead
    // checks wherever keys are compared.
    if (!steppingTimers_)
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->dead; }),
                      timers_.end());
}

void Node::unscheduleAllCallbacks() {
    for (auto& t : timers_) t->dead = true;
    if (!steppingTimers_) timers_.clear();
}

bool Node::isScheduled(std::string_view key) const {
    for (auto& t : timers_)
        if (!t->dead && t->key == key) return true;
    return false;
}

void Node::scheduleUpdate(std::function<void(float)> fn) {
    update_ = std::move(fn);
}

void Node::unscheduleUpdate() {
    update_ = nullptr;
}

void Node::stepTimers(double dt, uint64_t frame) {
    if (update_) {
        auto fn = update_;  // the update may replace or cancel itself
        fn(static_cast<float>(dt));
        // The update may have removed this node, whose timers are then cancelled.
        if (!running_) return;
    }
    if (timers_.empty()) return;
    steppingTimers_ = true;
    // The frame's time passes for every timer first: the calls due in a long frame then go out in
    // the order they were planned for, whichever timer they belong to.
    for (auto& t : timers_)
        if (!t->dead && t->addedFrame < frame) t->elapsed += dt;
    // One call per turn, then a fresh search, because a callback may add or cancel timers. With
    // 0.25 s elapsed, a timer planned for 0.1 and 0.2 and another for 0.15 go out as 0.1, 0.15,
    // 0.2.
    for (;;) {
        Timer* t = nullptr;
        for (auto& candidate : timers_) {
            Timer* c = candidate.get();
            if (c->dead || c->addedFrame >= frame || c->elapsed + kTimeEpsilon < c->nextAt) continue;
            // How far before the frame's end it was due: the earliest first, ties in order of arrival.
            if (!t || c->nextAt - c->elapsed < t->nextAt - t->elapsed - kTimeEpsilon) t = c;
        }
        if (!t) break;
        // Counted before the call, so during its last run the timer is no longer scheduled and its
        // key is free.
        if (t->runsLeft != kRepeatForever) {
            --t->runsLeft;
            if (t->runsLeft == 0) t->dead = true;
        }
        // From the planned time, never from the late frame it came in. Interval 0 means once a
        // frame: the next call waits for the next frame's time.
        t->nextAt = t->interval > 0 ? t->nextAt + t->interval : t->elapsed + dt;
        auto fn = t->fn;  // the call may reschedule under the same key
        fn(static_cast<float>(t->interval));
        if (!running_) break;
    }
    steppingTimers_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->dead; }),
                  timers_.end());
}

// ---- Listeners ----

TouchListener* Node::addTouchListener(std::unique_ptr<TouchListener> l) {
    // The listener must not be null: it is used at once.
    TouchListener* raw = l.get();
    raw->setOwner(this);
    listeners_.push_back(std::move(l));
    return raw;
}

ClaimingTouchListener* Node::addClaimingTouchListener(std::unique_ptr<ClaimingTouchListener> l) {
    ClaimingTouchListener* raw = l.get();
    raw->setOwner(this);
    listeners_.push_back(std::move(l));
    return raw;
}

KeyListener* Node::addKeyListener(std::unique_ptr<KeyListener> l) {
    KeyListener* raw = l.get();
    raw->setOwner(this);
    listeners_.push_back(std::move(l));
    return raw;
}

void Node::removeAllListeners() {
    // The dispatcher may be walking them: silence them now; they go with the node.
    for (auto& l : listeners_) {
        l->setEnabled(false);
        l->setOwner(nullptr);
    }
}

// ---- Layer, Scene ----

Layer::Layer() {
    // The size is taken once, at construction; a later change of resolution does not resize the
    // node.
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Stage::shared().winSize());
}

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Stage::shared().winSize());
}

std::string Scene::layerClass() const {
    if (children().empty()) return "Scene";
    // The screen's own layer is the first one added.
    const Node* first = nullptr;
    // Compares arrivals instead of taking the front of the list, which sorting by z may have
    // changed.
    for (auto& c : children())
        if (!first || c->arrival() < first->arrival()) first = c.get();
    return first->className();
}

// ---- Dump ----

nlohmann::json dumpNode(const Node& node) {
    nlohmann::json j;
    j["class"] = node.className();
    j["name"] = node.name();
    std::string pic = node.pictureName();
    j["picture"] = pic.empty() ? nlohmann::json(nullptr) : nlohmann::json(pic);
    j["tag"] = node.tag();
    j["z"] = node.localZOrder();
    j["globalZ"] = node.globalZOrder();
    j["pos"] = {node.positionX(), node.positionY()};
    // The position is given in the parent's space, so the parent converts it; a root's position is
    // used as it stands.
    Vec2 world = node.parent() ? node.parent()->convertToWorldSpace(node.position()) : node.position();
    j["world"] = {world.x, world.y};
    j["scale"] = {node.scaleX(), node.scaleY()};
    j["rotation"] = node.rotation();
    j["opacity"] = node.opacity();
    j["visible"] = node.isVisible();
    Rect box = node.worldBoundingBox();
    j["box"] = {box.origin.x, box.origin.y, box.size.width, box.size.height};
    j["actions"] = node.numberOfRunningActions();
    node.dumpExtra(j);
    auto& children = j["children"] = nlohmann::json::array();
    // The node is const, so a list of pointers is sorted instead, by the same rule as
    // sortChildren.
    std::vector<const Node*> sorted;
    for (auto& c : node.children()) sorted.push_back(c.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Node* a, const Node* b) {
        if (a->localZOrder() != b->localZOrder()) return a->localZOrder() < b->localZOrder();
        return a->arrival() < b->arrival();
    });
    for (const Node* c : sorted) children.push_back(dumpNode(*c));
    return j;
}

}  // namespace eng
