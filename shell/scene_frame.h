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
// delay action on `startLockNode_`, the background unless you say otherwise) and adds the
// advertising placeholder (z 10000).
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
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/gfx/picture.h"

class SettingPanel;
class helper_class;
namespace eng {
class Sprite;
}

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

  protected:
    // Steps 1 to 6 of the set-up.
    bool initFrame(const Options& options);
    // Steps 8 to 10: back key, start lock on `startLockNode_` (the background by default) for
    // `startLockSeconds`, advertising placeholder. Returns true.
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

    // The drag convention: a carried object rides this far above the finger.
    static constexpr eng::Vec2 kCarryOffset{0, 50};
    // Places a carried object above the finger at play-layer point `finger`.
    static void carryAt(eng::Node* node, eng::Vec2 finger) { node->setPosition(finger + kCarryOffset); }
    // True when the object's box meets the hint glow's box, the usual drop target.
    bool meetsHintGlow(const eng::Node* node) const;
    // Pictures the scene shows only later (its later parts): asked for now, so that they are
    // decoded in the background while the player plays, and held for the scene's life.
    void preparePictures(std::initializer_list<std::string_view> pictures);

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

    Options options_;
    std::vector<eng::PicturePtr> prepared_;
    unsigned followed_ = 0;  // the followed touch's serial
    eng::Vec2 touchStart_, touchStartPlay_;
    bool completed_ = false;
};
