// The scene frame: the skeleton every level scene is built on.
//
// A level scene is a layer class deriving from SceneFrame. Its set-up (`init`) calls
// `initFrame(...)` first, builds its own objects in `playLayer_` (design points unchanged), then
// calls `finishFrame(...)` and returns its result:
//
//   // drink_view.cpp: the object table at the top of the file (common/object_table.h)
//   constexpr Piece kGrinder{.name = "grinder", .picture = "FD_Grinder.png", .place = {470, 420}, .z = 2};
//   constexpr Piece kLid{.name = "lid", .picture = "FD_Lid.png", .place = {470, 560}, .z = 3,
//                        .visible = false};
//
//   class Drink_View : public SceneFrame {
//   public:
//       static std::unique_ptr<eng::Scene> createScene() { return wrap<Drink_View>(); }
//       const char* className() const override { return "Drink_View"; }
//       bool init() {
//           if (!initFrame({.level = 6, .background = "Food_View_Bg.png"})) return false;
//           grinder_ = addPiece(playLayer_, kGrinder);  // rows become sprites in the play layer
//           lid_ = addPiece(playLayer_, kLid);
//           ... hint_->one_way_hint(...) ...
//           return finishFrame(1.0f);                  // start lock on the background for 1 s
//       }
//   protected:
//       void touchBegan(const eng::Touch& t) override;   // already past the review and start locks
//       void touchMoved(const eng::Touch& t) override;
//       void touchEnded(const eng::Touch& t) override;
//   };
//   WG_REGISTER_SCENE(Drink_View)                        // in drink_view.cpp
//
// What the frame builds (in this order): `which_phase` := level; the settings panel `panel_` (z 100)
// at visibleMapTop(-330, 578); one all-at-once touch listener `listener_`; the background `background_`
// (z 0) at the centre of the visible area; the play layer `playLayer_` (tag 6470, z 1) at the
// game-layer offset; the hint layer `hint_` (`helper_class`, z 101 in the play layer) with
// `Hint_main` called. `finishFrame` then adds the back-key listener, starts the start lock (a plain
// delay action on `startLockNode_`, the background unless you say otherwise) and adds the idle hand
// (z 101) and the advertising placeholder (z 10000).
//
// Touches: the frame follows one touch at a time, by its id. Touch began reaches `touchBegan`
// (with the first touch of the list, or the last with `Options::useLastTouch`) only past the
// review lock and the start lock (the start-lock node running any action, so a level may run
// further actions on that node to lock input during an animation); the frame then follows that
// touch, and `touchMoved`/`touchEnded` hear only it (by its serial: a touch that ended behind the
// closed gate is never mistaken for a later one with the same id). A touch that begins while the followed one
// is still down is ignored (`Options::secondTouches` lets it through and follows it instead), so a second
// finger can neither take nor drop what the first one holds. A touch refused at its beginning is never heard
// again, so it cannot end as a tap. Moved and ended are not delivered while the rate-us popup is up.
// `touchStart()` / `touchStartPlay()` give where the followed touch began; they are set before any moved or
// ended handler runs. Points: `scenePoint(t)` (scene layer) and `playPoint(t)` (play layer, = design points).
//
// Touch gate: `setToucheOff(d)` closes the listener and reopens it d seconds after the last call.
// Back key: `keyReleased` (virtual) goes to the loading screen unless the popup is up.
// Completion: `completeLevel(panelDelay, gateSeconds)` runs the protocol once per visit (the opacity
// mark on `completionMarker_`, the background unless set): confetti and "cheer.mp3" after the
// delay, the unlock key stored and flushed at once, the settings panel opening after the delay.
//
// Idle hint: a level answers `idleTarget()` with the next touch of its current step, from a table
// of its steps at the top of its file:
//
//   constexpr IdleStep<Step> kIdleSteps[] = {
//       {Step::SwitchOn, idle::tap(kSwitch)},                     // a tap on the row's node
//       {Step::ReplaceLamps, idle::drag("new_lamp_%d", "cracked_%d")},  // first free of each group
//       {Step::Pour, idle::drag(kJug, kPourGlow)},                // a node onto a design point
//   };
//   IdleTarget Light_Repair::idleTarget() const { return idleTargetFor(kIdleSteps, step_); }
//
// When the player has made no progress for `kIdleDelay` seconds, the frame's own hand shows that
// touch (a press on the target, or a drag from the object to where it goes), then again more slowly
// while the wait goes on. Any touch hides it and starts the wait again, and so does a change of
// target. It waits only while the touch gate is open, past the start lock, with no fade, no rate-us
// popup, no open settings panel, no finger down and none of the level's own hints showing.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/object_table.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/gfx/picture.h"

class DecorationPanel;
class SettingPanel;
class helper_class;
namespace eng {
class ScrollView;
class Sprite;
}  // namespace eng

// The drag convention: a carried object rides this far above the finger.
inline constexpr eng::Vec2 kCarriedAbove{0, 50};

// Where the idle hand points: one node (followed as it moves), the first free node of a group, or a
// design point of the play layer where there is no node. A group's free node is the first, in
// order, that is seen on screen and does not carry the opacity mark of a placed object or done step.
// A node is pointed at in the middle of the part of it that is seen.
struct IdleSpot {
    const char* name = nullptr;             // a node's name, or "name_%d" for name_1, name_2, ...
    std::span<const Piece> rows{};          // the nodes of these object-table rows, by their names
    std::span<eng::Sprite* const> nodes{};  // a group of nodes built without names
    const eng::Node* node = nullptr;        // a node built without a name
    std::optional<eng::Vec2> point{};       // a design point

    constexpr bool isSet() const { return name || !rows.empty() || !nodes.empty() || node || point; }
};

// The next touch of a step: a tap on `touch`; with a `drop`, a drag of what lies at `touch` until the
// point of it that `carry` gives (from the finger) is on the drop.
struct IdleTarget {
    IdleSpot touch{};
    IdleSpot drop{};
    eng::Vec2 carry = kCarriedAbove;

    constexpr bool isSet() const { return touch.isSet(); }
    constexpr bool isDrag() const { return drop.isSet(); }
};

// One row of a level's idle table: the next touch while the level is in `step`.
template <class Step>
struct IdleStep {
    Step step;
    IdleTarget target;
};

template <class Rows, class Step>
constexpr IdleTarget idleTargetFor(const Rows& rows, Step step) {
    for (const auto& row : rows)
        if (row.step == step) return row.target;
    return {};
}

namespace idle {
constexpr IdleSpot spot(const IdleSpot& s) {
    return s;
}
constexpr IdleSpot spot(const char* name) {
    return {.name = name};
}
constexpr IdleSpot spot(const Piece& row) {
    return {.name = row.name};
}
constexpr IdleSpot spot(std::span<const Piece> rows) {
    return {.rows = rows};
}
template <std::size_t N>
constexpr IdleSpot spot(const std::array<eng::Sprite*, N>& nodes) {
    return {.nodes = nodes};
}
constexpr IdleSpot spot(const eng::Node* node) {
    return {.node = node};
}
constexpr IdleSpot spot(eng::Vec2 point) {
    return {.point = point};
}

// A tap on what `what` names; a drag of it onto `to`, its point `carry` from the finger.
template <class What>
constexpr IdleTarget tap(const What& what) {
    return {.touch = spot(what)};
}
template <class What, class To>
constexpr IdleTarget drag(const What& what, const To& to, eng::Vec2 carry = kCarriedAbove) {
    return {.touch = spot(what), .drop = spot(to), .carry = carry};
}
}  // namespace idle

// A screen layer with one all-at-once touch listener and its gate (the level list, the completion
// screen and every level scene).
class GatedLayer : public eng::Layer {
  public:
    // A new scene holding a new T whose set-up (`init`) ran; empty if the set-up failed.
    template <class T>
    static std::unique_ptr<eng::Scene> wrap() {
        auto scene = eng::Scene::create();
        auto layer = std::make_unique<T>();
        if (layer->init()) scene->addChild(std::move(layer));
        return scene;
    }

    // Opens the touch gate (the argument is ignored).
    void setTouche(float = 0);
    // Closes the touch gate and opens it `delay` seconds after the last call.
    void setToucheOff(float delay);
    bool touchGateOpen() const;
    eng::TouchListener* touchListener() const { return listener_; }

  protected:
    // Registers the listener whose began/moved/ended/cancelled call these.
    void addGatedTouchListener();
    virtual void onTouchesBegan(const std::vector<eng::Touch>&) {}
    virtual void onTouchesMoved(const std::vector<eng::Touch>&) {}
    virtual void onTouchesEnded(const std::vector<eng::Touch>&) {}
    virtual void onTouchesCancelled(const std::vector<eng::Touch>& t) { onTouchesEnded(t); }
    // Scene-layer point of a touch.
    eng::Vec2 scenePoint(const eng::Touch& t) const { return convertToNodeSpace(t.location); }

    eng::TouchListener* listener_ = nullptr;
};

class SceneFrame : public GatedLayer {
  public:
    struct Options {
        int level = 1;                      // stored in `which_phase`
        std::string background;             // picture at the centre of the visible area ("" for none)
        bool playLayerTag = true;           // tag 6470 on the play layer (off in two scenes)
        bool playLayer = true;              // no play layer: objects and hint layer on the scene layer
        bool keyListener = true;            // own back-key listener (off where the panel's suffices)
        bool startLockGatesTouches = true;  // touch began waits for the start-lock node
        bool useLastTouch = false;          // touch began takes the last touch of the list
        bool secondTouches = false;         // a touch beginning while another is followed is heard
    };

    static constexpr int kPlayLayerTag = 6470;
    static constexpr int kPlayLayerZ = 1;
    static constexpr int kHintZ = 101;
    static constexpr int kPanelZ = 100;

    int level() const { return options_.level; }
    SettingPanel* settingPanel() const { return panel_; }
    eng::Node* playLayer() const { return playLayer_; }
    helper_class* hintLayer() const { return hint_; }
    eng::Sprite* background() const { return background_; }
    bool completed() const { return completed_; }

    // The completion protocol (see the top of the file); false if it already ran in this visit.
    // `gateSeconds` < 0 leaves the touch gate alone.
    bool completeLevel(float panelDelay, float gateSeconds = -1);
    // The three steps of the protocol without the once-only mark, for scenes that keep their own.
    void runCompletionProtocol(float panelDelay);

    // Back key: the loading screen at once, unless the rate-us popup is up.
    virtual void keyReleased(int keyCode);

    // ---- Idle hint (see the top of the file) ----
    static constexpr float kIdleDelay = 5.5f;   // seconds without progress before the hand shows
    static constexpr float kIdleAppear = 0.3f;  // it fades in where the finger goes down (and out)
    static constexpr float kIdlePress = 0.25f;  // it presses, and later lets go
    static constexpr float kIdleCarry = 1.0f;   // a drag: it goes to where the finger comes up
    static constexpr float kIdleHold = 0.3f;    // pressed on a tap; still before it fades out
    static constexpr float kIdlePause = 1.0f;   // hidden between two showings
    static constexpr float kIdleSlower = 1.6f;  // every showing after the first takes this much longer
    // One showing with the pause after it, at a pace (1: the first).
    static constexpr float idleShowing(bool drag, float pace) {
        return pace *
               (2 * kIdleAppear + 2 * kIdlePress + (drag ? kIdleCarry : kIdleHold) + kIdleHold + kIdlePause);
    }
    // Where the finger goes down and (a drag) comes up for the current step's next touch, in world
    // points; nothing while the step names none or what it names is not seen.
    struct IdlePath {
        eng::Vec2 down{}, up{};
        bool drag = false;
        const eng::Node* touched = nullptr;  // the node the finger goes down on, if any
        const eng::Node* dropOn = nullptr;   // the node a drag ends on, if any
    };
    std::optional<IdlePath> idlePath() const;
    eng::Sprite* idleHand() const { return idleHand_; }

  protected:
    // Steps 1 to 6 of the set-up.
    bool initFrame(const Options& options);
    // Steps 8 to 10: back key, start lock on `startLockNode_` (the background by default) for
    // `startLockSeconds`, idle hand, advertising placeholder. Returns true.
    bool finishFrame(float startLockSeconds = 1.0f);
    // A further hint layer in the play layer (z 101), `Hint_main` called.
    helper_class* addHintLayer(eng::Node* parent = nullptr);
    // True while touch began must be refused (popup up, start lock running).
    bool touchesLocked() const;

    // The level's handlers, with the chosen touch (first or last of the list).
    virtual void touchBegan(const eng::Touch&) {}
    virtual void touchMoved(const eng::Touch&) {}
    virtual void touchEnded(const eng::Touch&) {}
    virtual void touchCancelled(const eng::Touch& t) { touchEnded(t); }

    // Play-layer point of a touch (design points).
    eng::Vec2 playPoint(const eng::Touch& t) const;
    // Where the followed touch began: scene-layer and play-layer points.
    eng::Vec2 touchStart() const { return touchStart_; }
    eng::Vec2 touchStartPlay() const { return touchStartPlay_; }
    // True while a touch accepted at its beginning is still being followed.
    bool followingTouch() const;

    static constexpr eng::Vec2 kCarryOffset = kCarriedAbove;
    // Places a carried object above the finger at play-layer point `finger`.
    static void carryAt(eng::Node* node, eng::Vec2 finger) { node->setPosition(finger + kCarryOffset); }
    // True when the object's box meets the hint glow's box, the usual drop target.
    bool meetsHintGlow(const eng::Node* node) const;
    // Pictures the scene shows only later (its later parts): asked for now, so that they are
    // decoded in the background while the player plays, and held for the scene's life.
    void preparePictures(std::initializer_list<std::string_view> pictures);

    // The next touch of the level's current step, for the idle hint; none by default.
    virtual IdleTarget idleTarget() const { return {}; }
    // The first item of a list standing whole in its view on screen, other than `chosen`, or null.
    static const eng::Node* itemInView(const eng::ScrollView* list, const eng::Node* chosen = nullptr);
    // A tap on an item of a decoration's shown list, none while no item of it stands in view.
    static IdleTarget pickInList(const DecorationPanel& decoration);
    // A decoration's next pick: an item of the shown list while its category has none, else the
    // first button in view of a category without one; none once each has its item.
    IdleTarget nextDecoration(const DecorationPanel& decoration) const;

    SettingPanel* panel_ = nullptr;
    eng::Node* playLayer_ = nullptr;
    helper_class* hint_ = nullptr;
    eng::Sprite* background_ = nullptr;
    eng::Node* startLockNode_ = nullptr;     // set before finishFrame to lock on another node
    eng::Node* completionMarker_ = nullptr;  // set to mark completion on another picture
    eng::KeyListener* keyListener_ = nullptr;

  private:
    void onTouchesBegan(const std::vector<eng::Touch>& touches) final;
    void onTouchesMoved(const std::vector<eng::Touch>& touches) final;
    void onTouchesEnded(const std::vector<eng::Touch>& touches) final;
    void onTouchesCancelled(const std::vector<eng::Touch>& touches) final;
    const eng::Touch* pick(const std::vector<eng::Touch>& touches) const;
    const eng::Touch* followed(const std::vector<eng::Touch>& touches) const;

    // What the idle hand points at, to tell a new target from the same one moving.
    struct IdleKey {
        const eng::Node* touch = nullptr;
        const eng::Node* drop = nullptr;
        eng::Vec2 down{}, up{};
        bool drag = false;
        bool operator==(const IdleKey&) const = default;
    };
    struct SeenSpot {
        const eng::Node* node = nullptr;
        eng::Vec2 world{};
    };
    void addIdleHand();
    void updateIdleHint();
    void restartIdleWait();
    bool idleHintAllowed() const;
    bool ownHintShowing() const;
    std::optional<IdlePath> resolveIdle(IdleKey* key) const;
    std::optional<SeenSpot> resolve(const IdleSpot& spot) const;
    std::optional<SeenSpot> seen(const eng::Node* node, bool freeOnly) const;
    void showIdleHand(const IdlePath& path, double shownFor);

    Options options_;
    std::vector<eng::PicturePtr> prepared_;
    std::vector<eng::NodeHandle> hintLayers_;
    eng::Sprite* idleHand_ = nullptr;
    double idleSince_ = 0;  // stage time at which the current wait began
    IdleKey idleKey_;
    unsigned followed_ = 0;  // the followed touch's serial
    eng::Vec2 touchStart_, touchStartPlay_;
    bool completed_ = false;
};
