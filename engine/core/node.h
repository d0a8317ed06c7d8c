#pragma once
// Nodes: every visible thing is a node in one tree per scene.
//
// - A parent owns its children; `addChild` hands back the raw pointer to keep. Pointers stay valid
//   while the node is in the tree and until the end of the frame in which it was removed: removal
//   detaches at once (its actions, timers and listeners stop at once) and destroys at the end of the
//   frame, so a handler may remove the node it is running on.
// - Transforms: position is the anchor's place in the parent, except for layers and scenes, whose
//   position is their bottom-left corner (they still scale and rotate around their anchor, the
//   centre). Rotation is in degrees, positive turns clockwise; x and y rotation can differ.
// - Children draw in order of local z, then of arrival (a child whose z changes arrives anew);
//   children with negative z draw before their parent. A non-zero global z reorders a node across
//   the whole scene.
// - Opacity is 0..255 and multiplies down the tree when drawn.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Action;
class Scene;
class DrawContext;  // engine/gfx/draw_context.h
struct DrawState;   // engine/gfx/draw_state.h
class ListenerBase;
class TouchListener;
class ClaimingTouchListener;
class KeyListener;

constexpr int kNoTag = -1;
constexpr unsigned kRepeatForever = 0xFFFFFFFFu;

class Node;

// A checked reference to a node that may be gone: `get()` is null once the node is destroyed.
class NodeHandle {
  public:
    NodeHandle() = default;
    explicit NodeHandle(const Node* node);
    Node* get() const;
    explicit operator bool() const { return get() != nullptr; }

  private:
    std::weak_ptr<Node*> alive_;
};

class Node {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // The class name shown in dumps and matched by the runner's `expect scene`.
    virtual const char* className() const { return "Node"; }

    // ---- Tree ----
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ = 0, int tag = kNoTag) {
        T* raw = child.get();
        attachChild(std::unique_ptr<Node>(std::move(child)), localZ, tag);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZ, std::string_view name) {
        T* raw = addChild(std::move(child), localZ);
        raw->setName(name);
        return raw;
    }
    // Detaches this node from its parent; it is destroyed at the end of the frame.
    void removeFromParent();
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Node* childByTag(int tag) const;
    Node* childByName(std::string_view name) const;
    // The scene this node belongs to, or null while detached.
    Scene* scene() const;
    // True while the node is in the tree of a scene on the stage and not removed.
    bool isRunning() const { return running_; }

    // ---- Properties ----
    Vec2 position() const { return position_; }
    float positionX() const { return position_.x; }
    float positionY() const { return position_.y; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }

    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 anchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    // Layers and scenes: the position is the bottom-left corner, not the anchor.
    bool ignoresAnchorForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorForPosition(bool ignore) { ignoreAnchor_ = ignore; }

    Size contentSize() const { return size_; }
    virtual void setContentSize(Size s) { size_ = s; }

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The x scale (as the engine's scale getter; the game only asks it of uniformly scaled nodes).
    float scale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
    }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }

    // Degrees, positive clockwise. `rotation()` is the x rotation.
    float rotation() const { return rotationX_; }
    float rotationX() const { return rotationX_; }
    float rotationY() const { return rotationY_; }
    void setRotation(float degrees) { rotationX_ = rotationY_ = degrees; }
    void setRotationX(float degrees) { rotationX_ = degrees; }
    void setRotationY(float degrees) { rotationY_ = degrees; }

    int opacity() const { return opacity_; }
    void setOpacity(int o) { opacity_ = static_cast<uint8_t>(o < 0 ? 0 : (o > 255 ? 255 : o)); }
    Color3B color() const { return color_; }
    void setColor(Color3B c) { color_ = c; }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::string& name() const { return name_; }
    void setName(std::string_view n) { name_ = std::string(n); }

    int localZOrder() const { return localZ_; }
    void setLocalZOrder(int z);
    float globalZOrder() const { return globalZ_; }
    void setGlobalZOrder(float z);

    // ---- Transforms ----
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // The same, measured from the anchor point.
    Vec2 convertToNodeSpaceAR(Vec2 world) const { return convertToNodeSpace(world) - anchorPointInPoints(); }
    Vec2 convertToWorldSpaceAR(Vec2 local) const {
        return convertToWorldSpace(local + anchorPointInPoints());
    }
    // The axis-aligned box of the transformed content rectangle, in the parent's space.
    Rect boundingBox() const;
    // The same box in world points.
    Rect worldBoundingBox() const;

    // ---- Actions ----
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* actionByTag(int tag) const;
    int numberOfRunningActions() const;

    // ---- Timers (see engine/core/scheduler semantics in stage.h) ----
    // Calls `fn` once after `delay` seconds (0: the next frame). The same key replaces a pending call.
    void scheduleOnce(std::function<void()> fn, float delay, std::string key);
    // Calls `fn(interval)` `runs` times (kRepeatForever: until cancelled), the first after `delay`,
    // then every `interval` seconds. The same key replaces the pending timer.
    void schedule(std::function<void(float)> fn, float interval, unsigned runs, float delay, std::string key);
    void unschedule(std::string_view key);
    void unscheduleAllCallbacks();
    bool isScheduled(std::string_view key) const;
    // A call on every frame with the frame's length.
    void scheduleUpdate(std::function<void(float)> fn);
    void unscheduleUpdate();

    // ---- Listeners (they die with the node) ----
    TouchListener* addTouchListener(std::unique_ptr<TouchListener> listener);
    ClaimingTouchListener* addClaimingTouchListener(std::unique_ptr<ClaimingTouchListener> listener);
    KeyListener* addKeyListener(std::unique_ptr<KeyListener> listener);
    const std::vector<std::unique_ptr<ListenerBase>>& listeners() const { return listeners_; }
    void removeAllListeners();

    // ---- Hooks for subclasses ----
    virtual void onEnter();
    virtual void onExit();
    // Draws this node's own content in its own space (children are drawn by the renderer).
    virtual void drawSelf(DrawContext&) const {}
    // A node that draws says here what its drawing depends on (see DrawState) and returns true;
    // false: it draws nothing now. Every node that draws must keep this in step with drawSelf, or
    // the window keeps showing an older drawing of it.
    virtual bool drawState(DrawState&) const { return false; }
    // For a node with a version (see DrawState): where in node space its pixels changed since
    // that version; false when it cannot tell (then all of it counts as changed).
    virtual bool changedSince(std::uint64_t, Rect&) const { return false; }
    // Where, in device pixels, drawing the node now would hide everything below it (nothing by
    // default); the renderer then skips what lies under it.
    virtual Rect opaqueCover(const DrawContext&) const { return {}; }
    // Non-null: children are clipped to this rectangle of the node's own space.
    virtual bool clipsChildren(Rect* localClip) const { return false; }
    // The picture file a sprite or button shows ("" for others).
    virtual std::string pictureName() const { return {}; }
    // Adds kind-specific keys to the node's dump ("percent", "offset", ...).
    virtual void dumpExtra(nlohmann::json&) const {}

    NodeHandle handle() const { return NodeHandle(this); }

    // ---- Engine internals (stage and dispatcher) ----
    struct Timer;
    void stepActions(double dt, uint64_t frame);
    void stepTimers(double dt, uint64_t frame);
    void sortChildren();
    uint64_t arrival() const { return arrival_; }
    std::shared_ptr<Node*>& aliveToken() const { return alive_; }
    void setRunningRecursive(bool running);

  private:
    void attachChild(std::unique_ptr<Node> child, int localZ, int tag);
    std::unique_ptr<Node> detachChild(Node* child);
    void purgeDeadActions();

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    bool childrenDirty_ = false;
    uint64_t arrival_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotationX_ = 0, rotationY_ = 0;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    int tag_ = kNoTag;
    std::string name_;
    int localZ_ = 0;
    float globalZ_ = 0;

    std::vector<std::unique_ptr<Action>> actions_;
    bool steppingActions_ = false;
    bool actionsDirty_ = false;
    std::vector<std::unique_ptr<Timer>> timers_;
    bool steppingTimers_ = false;
    std::function<void(float)> update_;
    std::vector<std::unique_ptr<ListenerBase>> listeners_;
    mutable std::shared_ptr<Node*> alive_;
};

// A full-screen node; its position is its bottom-left corner and it scales around its centre.
class Layer : public Node {
  public:
    Layer();
    static std::unique_ptr<Layer> create() { return std::make_unique<Layer>(); }
    const char* className() const override { return "Layer"; }
};

// The root of one screen. Its own scale (around its centre) applies to everything in it.
class Scene : public Node {
  public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    const char* className() const override { return "Scene"; }
    // The class of the scene's first layer (the screen's own class), or "Scene".
    std::string layerClass() const;
};

// One node as JSON for the runner's dump: class, name, picture, tag, z, transforms, box, actions,
// children and the node's own extra keys.
nlohmann::json dumpNode(const Node& node);

}  // namespace eng
