#include "shell/scene_frame.h"

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/done_mark.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/core/actions.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "shell/loading_screens.h"

namespace {
constexpr eng::Vec2 kPanelAt{-330, 578};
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
    hint_ = addHintLayer(playLayer_);
    return true;
}

helper_class* SceneFrame::addHintLayer(eng::Node* parent) {
    if (!parent) parent = playLayer_ ? playLayer_ : this;
    helper_class* hint = parent->addChild(helper_class::create(), kHintZ);
    hint->Hint_main();
    return hint;
}

bool SceneFrame::finishFrame(float startLockSeconds) {
    if (options_.keyListener) {
        auto keys = eng::KeyListener::create();
        keys->onKeyReleased = [this](int code) { keyReleased(code); };
        keyListener_ = addKeyListener(std::move(keys));
    }
    if (!startLockNode_) startLockNode_ = background_;
    if (startLockNode_ && startLockSeconds > 0) startLockNode_->runAction(eng::act::delay(startLockSeconds));
    addAdPlaceholder(this);
    return true;
}

bool SceneFrame::touchesLocked() const {
    if (globals().isReviewRunning) return true;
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
    const eng::Touch* t = pick(touches);
    if (!t) return;
    if (!options_.secondTouches && followingTouch()) return;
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
    eng::Store::shared().setInt(unlockKeyAfter(options_.level), 1);
    eng::Store::shared().flush();
}

bool SceneFrame::completeLevel(float panelDelay, float gateSeconds) {
    eng::Node* marker = completionMarker_ ? completionMarker_ : background_;
    if (completed_ || (marker && isDone(marker))) return false;
    completed_ = true;
    if (marker) markDone(marker);
    runCompletionProtocol(panelDelay);
    if (gateSeconds >= 0) setToucheOff(gateSeconds);
    return true;
}
