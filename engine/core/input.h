#pragma once
// Input: touches and keys, dispatched to listeners that belong to nodes of the running scene.
//
// - Touch locations are world points of the scene (the front-end converts window pixels through the
//   design resolution); a handler converts them into its own node's space.
// - Listeners are served front-most first (the reverse of drawing order, hidden nodes included).
// - Claiming listeners (buttons, menus, scroll views) are asked first, one touch at a time: one that
//   claims a touch at its beginning gets that touch's moves and end; if it swallows, no other listener
//   sees the touch at all. All-at-once listeners then get the touches nobody swallowed.
// - A disabled listener receives no phase at all. The dispatcher's global switch silences every
//   listener, touch and key alike. A removed node's listeners receive nothing.
// - Keys go to every key listener, front-most first, until one that swallows keys has heard it.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/gfx/draw_list.h"

namespace eng {

constexpr int kKeyBack = 6;  // the Android back key (Esc and Backspace on the desktop)

struct Touch {
    int id = 0;
    Vec2 location;          // world points
    Vec2 previousLocation;  // at the last phase
    Vec2 startLocation;     // where the touch began
    unsigned serial = 0;    // unique per touch: ids come back, serials never do
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class ListenerBase {
  public:
    virtual ~ListenerBase() = default;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    Node* owner() const { return owner_; }
    void setOwner(Node* owner) { owner_ = owner; }

  private:
    bool enabled_ = true;
    Node* owner_ = nullptr;
};

// Gets every touch of a phase at once.
class TouchListener : public ListenerBase {
  public:
    using Handler = std::function<void(const std::vector<Touch>&)>;
    static std::unique_ptr<TouchListener> create() { return std::make_unique<TouchListener>(); }
    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
};

// Decides touch by touch whether to take it.
class ClaimingTouchListener : public ListenerBase {
  public:
    static std::unique_ptr<ClaimingTouchListener> create() {
        return std::make_unique<ClaimingTouchListener>();
    }
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved, onTouchEnded, onTouchCancelled;
    bool swallowTouches = true;
};

class KeyListener : public ListenerBase {
  public:
    static std::unique_ptr<KeyListener> create() { return std::make_unique<KeyListener>(); }
    std::function<void(int keyCode)> onKeyPressed, onKeyReleased;
    // Listeners behind this one hear no key while it is enabled (a dialog above the scenes).
    bool swallowKeys = false;
};

struct TouchInput {
    int id = 0;
    Vec2 location;  // world points
};

class Dispatcher {
  public:
    // The global switch.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    void dispatchTouches(TouchPhase phase, const std::vector<TouchInput>& touches);
    void dispatchKey(int keyCode, bool pressed);

    // Touches currently down (for the runner and the monkey).
    size_t activeTouches() const { return touches_.size(); }
    // True while the touch with this serial is down (began, not yet ended or cancelled).
    bool isDown(unsigned serial) const;
    // Forgets every touch in progress (scene replaced); from inside a handler, once the dispatch ends.
    void reset();

  private:
    struct Active {
        Touch touch;
        ListenerBase* claimer = nullptr;
        NodeHandle claimerNode;
        bool swallowed = false;
    };
    std::vector<ListenerBase*> listenersFrontToBack(bool keys);
    Active* find(int id);
    const Active* find(int id) const;

    bool enabled_ = true;
    int dispatching_ = 0;
    unsigned nextSerial_ = 1;
    bool resetPending_ = false;
    std::vector<Active> touches_;
    std::vector<DrawItem> scratch_;
};

}  // namespace eng
