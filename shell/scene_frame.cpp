/*
 * Gives the level scenes their common body: a touch gate, the settings panel, a background, an
 * optional play layer, hint layers, completion and an idle hand that shows the next move.
 * initFrame builds the parts and finishFrame comes after it, adding the start lock and the hand.
 * Touches pass from the listener through the locks to one followed finger, and from there to the
 * touchBegan, touchMoved, touchEnded and touchCancelled hooks. The hand's update asks idleTarget
 * each frame, turns the answer into world points and draws the gesture once nothing has changed or
 * blocked it for kIdleDelay. completeLevel ends the cycle and silences the hand.
 */
#include "shell/scene_frame.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/core/actions.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/scroll_view.h"
#include "host/overlay_dialog.h"
#include "shell/loading_screens.h"

namespace {
constexpr eng::Vec2 kPanelAt{-330, 578};

// The idle hand stands above the play layer and the settings button; it is held by its fingertip.
constexpr int kIdleHandZ = SceneFrame::kPanelZ + 1;
constexpr const char* kIdleHandName = "idle_hand";
constexpr eng::Vec2 kFingertip{0.33f, 0.97f};
constexpr float kIdlePressed = 0.85f;  // the hand's scale while it presses
constexpr int kIdleFaintest = 85;      // it fades in from here, so it is seen from its first frame

eng::Rect overlap(const eng::Rect& a, const eng::Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Rectangles that do not meet give a size of 0, not a negative one: spans 0 to 100 and 150 to
    // 200 would give 100 - 150 = -50 without the clamp. Callers test for an empty box by its size.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool holds(const eng::Rect& outer, const eng::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

// The node and everything it hangs from are shown.
bool shownChain(const eng::Node* node) {
    for (const eng::Node* n = node; n; n = n->parent())
        if (!n->isVisible() || n->opacity() == 0) return false;
    return true;
}

// Searches depth first, a child's whole subtree before the next child, and returns the first
// match, so with a repeated name the order of children decides. The root itself is not tested.
const eng::Node* findNamed(const eng::Node& root, std::string_view name) {
    for (const auto& child : root.children()) {
        if (child->name() == name) return child.get();
        if (const eng::Node* found = findNamed(*child, name)) return found;
    }
    return nullptr;
}

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Eases in and out with no jump in speed at either end: 0.25 gives 0.0625 * 2.5 = 0.156, and
    // 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}
}  // namespace

// ---- Gate ----

void GatedLayer::addGatedTouchListener() {
    auto listener = eng::TouchListener::create();
    listener->onTouchesBegan = [this](const std::vector<eng::Touch>& t) { onTouchesBegan(t); };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch>& t) { onTouchesMoved(t); };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch>& t) { onTouchesEnded(t); };
    listener->onTouchesCancelled = [this](const std::vector<eng::Touch>& t) { onTouchesCancelled(t); };
    listener->setEnabled(true);
    listener_ = addTouchListener(std::move(listener));
}

void GatedLayer::setTouche(float) {
    if (listener_) listener_->setEnabled(true);
}

void GatedLayer::setToucheOff(float delay) {
    if (listener_) listener_->setEnabled(false);
    // Drops a reopening still pending from an earlier call, which could otherwise open the gate
    // too soon. The latest call decides: 3 s followed one second later by 0.4 s opens the gate 1.4
    // s after the first call.
    unschedule("setTouche");
    scheduleOnce([this] { setTouche(0); }, delay, "setTouche");
}

bool GatedLayer::touchGateOpen() const {
    return listener_ && listener_->isEnabled();
}

// ---- Frame ----

bool SceneFrame::initFrame(const Options& options) {
    options_ = options;
    globals().which_phase = options.level;
    globals().levelEntered = true;

    auto panel = SettingPanel::create();
    panel->setPosition(visibleMapTop(kPanelAt.x, kPanelAt.y));
    panel_ = addChild(std::move(panel), kPanelZ);

    addGatedTouchListener();

    if (!options.background.empty()) {
        auto bg = eng::Sprite::create(options.background);
        bg->setPosition(visibleCentre());
        background_ = addChild(std::move(bg), 0);
    }

    if (options.playLayer) {
        auto play = eng::Layer::create();
        play->setPosition(gameLayerOffset());
        playLayer_ =
            addChild(std::move(play), kPlayLayerZ, options.playLayerTag ? kPlayLayerTag : eng::kNoTag);
    }
    // Must follow the creation of the play layer: addHintLayer falls back to the scene itself when
    // there is none, and the hints would then sit in another coordinate space.
    hint_ = addHintLayer(playLayer_);
    return true;
}

helper_class* SceneFrame::addHintLayer(eng::Node* parent) {
    if (!parent) parent = playLayer_ ? playLayer_ : this;
    helper_class* hint = parent->addChild(helper_class::create(), kHintZ);
    hint->Hint_main();
    hintLayers_.push_back(hint->handle());
    return hint;
}

bool SceneFrame::finishFrame(float startLockSeconds) {
    if (options_.keyListener) {
        auto keys = eng::KeyListener::create();
        keys->onKeyReleased = [this](int code) { keyReleased(code); };
        keyListener_ = addKeyListener(std::move(keys));
    }
    // A start lock node chosen before this call is kept; the background is only the fallback. The
    // lock is nothing but a delay action running on that node, which touchesLocked looks for.
    if (!startLockNode_) startLockNode_ = background_;
    if (startLockNode_ && startLockSeconds > 0) startLockNode_->runAction(eng::act::delay(startLockSeconds));
    addIdleHand();
    addAdPlaceholder(this);
    return true;
}

bool SceneFrame::touchesLocked() const {
    if (globals().isReviewRunning) return true;
    // Counts whatever action runs on the node, not just the start delay, so animating the start
    // lock node later locks touches again for as long as the animation lasts.
    return options_.startLockGatesTouches && startLockNode_ && startLockNode_->numberOfRunningActions() > 0;
}

eng::Vec2 SceneFrame::playPoint(const eng::Touch& t) const {
    return playLayer_ ? playLayer_->convertToNodeSpace(t.location) : scenePoint(t);
}

bool SceneFrame::meetsHintGlow(const eng::Node* node) const {
    return node && hint_ && node->boundingBox().intersectsRect(hint_->hintGlow()->boundingBox());
}

void SceneFrame::preparePictures(std::initializer_list<std::string_view> pictures) {
    for (std::string_view name : pictures) prepared_.push_back(eng::Pictures::get(std::string(name)));
}

const eng::Touch* SceneFrame::pick(const std::vector<eng::Touch>& touches) const {
    if (touches.empty()) return nullptr;
    // One finger per event is taken. useLastTouch decides which when several land together.
    return options_.useLastTouch ? &touches.back() : &touches.front();
}

const eng::Touch* SceneFrame::followed(const std::vector<eng::Touch>& touches) const {
    if (followed_ == 0) return nullptr;
    for (const auto& t : touches)
        if (t.serial == followed_) return &t;
    return nullptr;
}

bool SceneFrame::followingTouch() const {
    // A followed touch that ended while the gate was closed was never heard ending.
    return followed_ != 0 && eng::Stage::shared().dispatcher().isDown(followed_);
}

void SceneFrame::onTouchesBegan(const std::vector<eng::Touch>& touches) {
    // Comes before the checks, so even a touch that is then refused restarts the idle wait.
    restartIdleWait();
    const eng::Touch* t = pick(touches);
    if (!t) return;
    if (!options_.secondTouches && followingTouch()) return;
    // Cleared before the lock test: a touch that begins while locked is never followed, and its
    // later moves and end are ignored even if the lock lifts meanwhile. With secondTouches on, a
    // new finger replaces the old one here, and the old one's end reaches no hook.
    followed_ = 0;
    if (touchesLocked()) return;
    followed_ = t->serial;
    touchStart_ = convertToNodeSpace(t->startLocation);
    touchStartPlay_ = playLayer_ ? playLayer_->convertToNodeSpace(t->startLocation) : touchStart_;
    touchBegan(*t);
}

void SceneFrame::onTouchesMoved(const std::vector<eng::Touch>& touches) {
    const eng::Touch* t = followed(touches);
    if (t && !globals().isReviewRunning) touchMoved(*t);
}

void SceneFrame::onTouchesEnded(const std::vector<eng::Touch>& touches) {
    const eng::Touch* t = followed(touches);
    if (!t) return;
    // Forgotten before the hook runs, and also when the rate-us popup keeps the hook from running,
    // so the next touch starts fresh.
    followed_ = 0;
    if (!globals().isReviewRunning) touchEnded(*t);
}

void SceneFrame::onTouchesCancelled(const std::vector<eng::Touch>& touches) {
    const eng::Touch* t = followed(touches);
    if (!t) return;
    followed_ = 0;
    if (!globals().isReviewRunning) touchCancelled(*t);
}

void SceneFrame::keyReleased(int keyCode) {
    if (keyCode != eng::kKeyBack || globals().isReviewRunning) return;
    replaceSceneByName("Loading_Screen");
}

void SceneFrame::runCompletionProtocol(float panelDelay) {
    SettingPanel* panel = panel_;
    if (panel) scheduleOnce([panel] { panel->penal_open(); }, panelDelay, "penal_open");
    if (hint_) hint_->parti_full_main(panelDelay);
    // Saved and flushed at once rather than after panelDelay, so leaving before the panel opens
    // does not lose the progress.
    eng::Store::shared().setInt(unlockKeyAfter(options_.level), 1);
    eng::Store::shared().flush();
}

bool SceneFrame::completeLevel(float panelDelay, float gateSeconds) {
    eng::Node* marker = completionMarker_ ? completionMarker_ : background_;
    // Guards against a second completion in two ways: the flag, and the done mark on the marker
    // node, which also counts if it was set elsewhere. The caller learns from false that nothing
    // was started.
    if (completed_ || (marker && isDone(marker))) return false;
    completed_ = true;
    if (marker) markDone(marker);
    runCompletionProtocol(panelDelay);
    // A negative gateSeconds leaves the gate as it is; zero still closes it until the timer fires.
    if (gateSeconds >= 0) setToucheOff(gateSeconds);
    return true;
}

// ---- Idle hint ----

void SceneFrame::addIdleHand() {
    auto hand = eng::Sprite::create(helper_class::handPicture());
    hand->setName(kIdleHandName);
    hand->setAnchorPoint(kFingertip);
    hand->setVisible(false);
    idleHand_ = addChild(std::move(hand), kIdleHandZ);
    // The update is set on the hand itself and has to run while the hand is hidden, since it is
    // what makes the hand visible.
    idleHand_->scheduleUpdate([this](float) { updateIdleHint(); });
    restartIdleWait();
}

void SceneFrame::restartIdleWait() {
    idleSince_ = eng::Stage::shared().time();
    if (idleHand_) idleHand_->setVisible(false);
}

void SceneFrame::updateIdleHint() {
    IdleKey key;
    const std::optional<IdlePath> path = resolveIdle(&key);
    // The key holds the nodes and the points as given, not world positions. A target that merely
    // moves keeps its key and the hand follows it, while a different target starts the wait again.
    // While the hint is blocked the start time is pushed on each frame, so the full delay counts
    // from the end of the block.
    if (!path || key != idleKey_ || !idleHintAllowed()) {
        idleKey_ = key;
        restartIdleWait();
        return;
    }
    // Half a frame of slack: the clock adds up frame lengths.
    const double shownFor = eng::Stage::shared().time() - idleSince_ - kIdleDelay;
    if (shownFor < -eng::Stage::kFrameInterval / 2) return;
    showIdleHand(*path, std::max(0.0, shownFor));
}

bool SceneFrame::idleHintAllowed() const {
    eng::Stage& stage = eng::Stage::shared();
    if (completed_ || !touchGateOpen() || touchesLocked()) return false;
    if (panel_ && panel_->isOpen()) return false;
    if (stage.isInTransition() || stage.runningScene() != scene()) return false;
    // A grown-ups' gate, a dialog or a full-screen advertisement covers the scene.
    if (stage.scenesHeld() || OverlayDialog::anyUp()) return false;
    if (!stage.dispatcher().isEnabled() || stage.dispatcher().activeTouches() > 0) return false;
    return !ownHintShowing();
}

bool SceneFrame::ownHintShowing() const {
    for (const eng::NodeHandle& handle : hintLayers_) {
        // addHintLayer stores handles of helper_class layers here, which the cast relies on. A
        // handle whose layer is gone gives null and is skipped.
        const auto* layer = static_cast<const helper_class*>(handle.get());
        if (!layer || !shownChain(layer)) continue;
        for (const eng::Sprite* s : {layer->hintHand(), layer->hintGlow(), layer->secondHand()})
            if (s && s->isVisible()) return true;
    }
    return false;
}

std::optional<SceneFrame::IdlePath> SceneFrame::idlePath() const {
    return resolveIdle(nullptr);
}

std::optional<SceneFrame::IdlePath> SceneFrame::resolveIdle(IdleKey* key) const {
    const IdleTarget target = idleTarget();
    if (!target.isSet()) return std::nullopt;
    const std::optional<SeenSpot> touch = resolve(target.touch);
    if (!touch) return std::nullopt;
    IdlePath path{.down = touch->world, .up = touch->world, .drag = target.isDrag(), .touched = touch->node};
    IdleKey seenKey{
        .touch = touch->node, .down = target.touch.point.value_or(eng::Vec2{}), .drag = path.drag};
    if (path.drag) {
        const std::optional<SeenSpot> drop = resolve(target.drop);
        if (!drop) return std::nullopt;
        // The finger comes up where the carried point lands on the drop.
        const eng::Node* space = playLayer_ ? playLayer_ : this;
        // carry is the offset from the finger to the carried point, in play layer units, so it is
        // subtracted there before going back to world space. With the drop at (400, 300) and a
        // carry of (20, -10) the finger comes up at (380, 310).
        path.up = space->convertToWorldSpace(space->convertToNodeSpace(drop->world) - target.carry);
        seenKey.drop = path.dropOn = drop->node;
        seenKey.up = target.drop.point.value_or(eng::Vec2{});
    }
    // Written only when the whole path resolved. On an early return the caller's key keeps its
    // default value, so the target's return counts as a change.
    if (key) *key = seenKey;
    return path;
}

std::optional<SceneFrame::SeenSpot> SceneFrame::resolve(const IdleSpot& spot) const {
    // The first form that is set decides alone: if its node cannot be seen, the later forms are
    // not tried. A single node or name may already be marked done, whereas the lists, rows and
    // numbered names skip done members.
    if (spot.node) return seen(spot.node, false);
    if (!spot.nodes.empty()) {
        for (const eng::Sprite* node : spot.nodes)
            if (std::optional<SeenSpot> s = seen(node, true)) return s;
        return std::nullopt;
    }
    if (!spot.rows.empty()) {
        for (const Piece& row : spot.rows)
            if (std::optional<SeenSpot> s = seen(findNamed(*this, row.name), true)) return s;
        return std::nullopt;
    }
    if (spot.name) {
        if (std::string_view(spot.name).find("%d") == std::string_view::npos)
            return seen(findNamed(*this, spot.name), false);
        // Numbers run from 1 until a name is missing, so they must have no gap: with 1, 2 and 4
        // present, 4 is never reached.
        for (int n = 1;; ++n) {
            const eng::Node* member = findNamed(*this, numbered(spot.name, n));
            if (!member) return std::nullopt;
            if (std::optional<SeenSpot> s = seen(member, true)) return s;
        }
    }
    if (spot.point) {
        const eng::Node* space = playLayer_ ? playLayer_ : this;
        return SeenSpot{.world = space->convertToWorldSpace(*spot.point)};
    }
    return std::nullopt;
}

// The middle of the part of the node that is seen: on screen and inside the lists it scrolls in.
std::optional<SceneFrame::SeenSpot> SceneFrame::seen(const eng::Node* node, bool freeOnly) const {
    if (!node || (freeOnly && isDone(node)) || !shownChain(node)) return std::nullopt;
    const eng::Stage& stage = eng::Stage::shared();
    // Aims at what is left after clipping, not at the node's own middle. A node spanning x 0 to
    // 100 in a list that starts at x 60 is pointed at x 80, and one scrolled fully out gives no
    // spot.
    eng::Rect box = overlap(node->worldBoundingBox(), {stage.visibleOrigin(), stage.visibleSize()});
    for (const eng::Node* n = node->parent(); n; n = n->parent())
        if (const auto* list = dynamic_cast<const eng::ScrollView*>(n))
            box = overlap(box, list->worldBoundingBox());
    if (box.size.width <= 0 || box.size.height <= 0) return std::nullopt;
    return SeenSpot{.node = node, .world = box.center()};
}

// Fades in where the finger goes down, presses, (a drag) goes to where it comes up, lets go and
// fades out; then a pause, and the same again more slowly.
void SceneFrame::showIdleHand(const IdlePath& path, double shownFor) {
    float pace = 1;
    double t = shownFor;
    const float first = idleShowing(path.drag, 1);
    // The first showing runs at pace 1; after it, fmod wraps the remaining time into repeats of
    // the slower length.
    if (t >= first) {
        pace = kIdleSlower;
        t = std::fmod(t - first, static_cast<double>(idleShowing(path.drag, pace)));
    }
    const double appear = kIdleAppear * pace, press = kIdlePress * pace, hold = kIdleHold * pace;
    const double travel = (path.drag ? kIdleCarry : kIdleHold) * pace;
    float along = 0, scale = 1, fade = 1;
    bool shown = true;
    if (t < appear) {
        // Each test below subtracts the phase just passed, so t is always the time into the phase
        // being tested. The order of the branches is therefore the order of the gesture and cannot
        // be changed freely.
        fade = static_cast<float>(t / appear);
    } else if ((t -= appear) < press) {
        scale = 1 + (kIdlePressed - 1) * static_cast<float>(t / press);
    } else if ((t -= press) < travel) {
        scale = kIdlePressed;
        // A tap stays at its starting point here. along turns to 1 afterwards, which moves nothing
        // because up equals down for a tap.
        along = path.drag ? smooth(static_cast<float>(t / travel)) : 0;
    } else if ((t -= travel) < press) {
        scale = kIdlePressed + (1 - kIdlePressed) * static_cast<float>(t / press);
        along = 1;
    } else if ((t -= press) < hold) {
        along = 1;
    } else if ((t -= hold) < appear) {
        along = 1;
        fade = 1 - static_cast<float>(t / appear);
    } else {
        shown = false;
    }
    idleHand_->setVisible(shown);
    // The path is in world space and the hand is a child of this scene, so the point is converted
    // after blending.
    idleHand_->setPosition(convertToNodeSpace(path.down + (path.up - path.down) * along));
    idleHand_->setScale(scale);
    // Opacity runs from 85 to 255: a fade of 0.5 gives 85 + 85 = 170. The fade out also ends at
    // 85, and the pause then hides the hand.
    idleHand_->setOpacity(kIdleFaintest + static_cast<int>(std::lround((255 - kIdleFaintest) * fade)));
}

const eng::Node* SceneFrame::itemInView(const eng::ScrollView* list, const eng::Node* chosen) {
    if (!list || !list->container()) return nullptr;
    const eng::Stage& stage = eng::Stage::shared();
    const eng::Rect view = overlap(list->worldBoundingBox(), {stage.visibleOrigin(), stage.visibleSize()});
    // Takes the first item that lies wholly in view; one cut by the edge of the list or screen is
    // passed over. A null chosen excludes nothing.
    for (const auto& item : list->container()->children())
        if (item.get() != chosen && item->isVisible() && holds(view, item->worldBoundingBox()))
            return item.get();
    return nullptr;
}

IdleTarget SceneFrame::pickInList(const DecorationPanel& decoration) {
    const int chosen = decoration.chosenItem();
    // A chosen number of 0 or less means no choice yet, so no item is left out.
    const eng::Node* chosenItem =
        chosen > 0 ? decoration.thumbnail(decoration.currentCategory(), chosen) : nullptr;
    const eng::Node* item = itemInView(decoration.shownList(), chosenItem);
    return item ? idle::tap(item) : IdleTarget{};
}

IdleTarget SceneFrame::nextDecoration(const DecorationPanel& decoration) const {
    // Items of the open category come first. If it is done or shows no suitable item, the first
    // category in order that is not done and whose button can be seen is offered. An empty target
    // keeps the hand hidden.
    if (!decoration.isDone(decoration.currentCategory())) {
        const IdleTarget pick = pickInList(decoration);
        if (pick.isSet()) return pick;
    }
    for (int c = 0; c < decoration.categoryCount(); ++c)
        if (!decoration.isDone(c) && seen(decoration.button(c), false))
            return idle::tap(decoration.button(c));
    return {};
}
