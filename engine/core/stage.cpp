#include "engine/core/stage.h"

#include <algorithm>

#include "engine/core/log.h"

namespace eng {

Stage& Stage::shared() {
    static Stage stage;
    return stage;
}

void Stage::reset() {
    // Work of the run that ends is finished first: a photo on its way is written.
    workers_.stop();
    // Its results, and whatever else was on its way to that run, are for scenes that are gone.
    tasks_.clear();
    realTime_ = false;
    holding_ = false;
    heldFor_ = 0;
    if (running_) running_->setRunningRecursive(false);
    if (outgoing_) outgoing_->setRunningRecursive(false);
    if (overlay_) overlay_->setRunningRecursive(false);
    running_.reset();
    outgoing_.reset();
    overlay_.reset();
    pending_.reset();
    hasPending_ = false;
    replacing_ = false;
    outgoingSpeaks_ = false;
    fadeTotal_ = fadeElapsed_ = 0;
    paused_ = false;
    time_ = 0;
    frame_ = 0;
    dispatcher_.reset();
    dispatcher_.setEnabled(true);
    quitRequested_ = false;
    retired_.clear();
    scenesHeld_ = false;
    frameSize_ = {640, 1136};
    requested_ = design_ = {640, 1136};
    policy_ = ResolutionPolicy::ExactFit;
    insetBottom_ = insetTop_ = 0;
    updateResolution();
}

// ---- Scenes ----

void Stage::runWithScene(std::unique_ptr<Scene> scene) {
    if (!running_ && !hasPending_) {
        running_ = std::move(scene);
        if (running_) running_->setRunningRecursive(true);
        return;
    }
    replaceScene(std::move(scene));
}

void Stage::replaceScene(std::unique_ptr<Scene> scene) {
    replaceSceneFade(0, std::move(scene));
}

void Stage::replaceSceneFade(float seconds, std::unique_ptr<Scene> scene, Color3B color) {
    if (!scene) return;
    if (outgoingSpeaks_) {
        log::debug("a scene that is fading out asked for another scene; it has already handed over");
        return;
    }
    // The last request in a frame wins; it takes effect at the end of the frame.
    pending_ = std::move(scene);
    pendingFade_ = seconds;
    pendingColor_ = color;
    hasPending_ = true;
    // From a scene's onEnter during a replacement: the next one goes once that scene has entered.
    if (!isWalking() && !replacing_) beginReplacement();
}

void Stage::beginReplacement() {
    replacing_ = true;
    while (hasPending_ && !holdsReplacement()) replaceNow();
    replacing_ = false;
}

bool Stage::holdsReplacement() {
    // A fade hides the wait itself: the new scene is first shown at its half.
    holding_ = realTime_ && running_ && pendingFade_ <= 0 && heldFor_ + 1e-9 < kLongestHold &&
               workers_.busy(Workers::Purpose::ForDrawing) > 0;
    if (!holding_) heldFor_ = 0;
    return holding_;
}

void Stage::replaceNow() {
    hasPending_ = false;
    // The scenes' exit and enter hooks may ask for the next replacement: keep this one's request.
    std::unique_ptr<Scene> next = std::move(pending_);
    const float fade = pendingFade_;
    const Color3B color = pendingColor_;
    if (outgoing_) {
        // A fade still in progress: its old scene goes now.
        stopOutgoing();
        retire(std::move(outgoing_));
    }
    dispatcher_.reset();
    std::unique_ptr<Scene> old = std::move(running_);
    // Through a fade the old scene keeps running while it is shown; its listeners are out of reach,
    // since input only goes to the running scene.
    if (old && fade <= 0) old->setRunningRecursive(false);
    running_ = std::move(next);
    running_->setRunningRecursive(true);
    if (fade > 0 && old) {
        outgoing_ = std::move(old);
        fadeTotal_ = fade;
        fadeElapsed_ = 0;
        fadeColor_ = color;
    } else {
        fadeTotal_ = 0;
        if (old) retire(std::move(old));
    }
}

void Stage::stopOutgoing() {
    if (!outgoing_ || !outgoing_->isRunning()) return;
    // Its exit hooks (stopping a looping sound) belong to the old scene as well.
    outgoingSpeaks_ = true;
    outgoing_->setRunningRecursive(false);
    outgoingSpeaks_ = false;
}

Scene& Stage::overlay() {
    if (!overlay_) {
        overlay_ = std::make_unique<Scene>();
        overlay_->setRunningRecursive(true);
    }
    return *overlay_;
}

Scene* Stage::sceneToDraw() const {
    if (fadeTotal_ > 0 && outgoing_ && fadeElapsed_ + 1e-9 < fadeTotal_ / 2) return outgoing_.get();
    return running_.get();
}

float Stage::fadeAmount() const {
    if (fadeTotal_ <= 0) return 0;
    double half = fadeTotal_ / 2;
    double a = fadeElapsed_ < half ? fadeElapsed_ / half : 1.0 - (fadeElapsed_ - half) / half;
    return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

// ---- Frame loop ----

void Stage::gatherNodes(Node& n) {
    // Tree order is enough for stepping: no transform is needed.
    n.sortChildren();
    walk_.push_back(&n);
    for (auto& c : n.children()) gatherNodes(*c);
}

void Stage::walkScene(Scene& scene) {
    ++walking_;
    walk_.clear();
    gatherNodes(scene);
    for (Node* n : walk_) {
        if (!n->isRunning()) continue;
        n->stepTimers(kFrameInterval, frame_);
        if (!n->isRunning()) continue;
        n->stepActions(kFrameInterval, frame_);
    }
    walk_.clear();
    --walking_;
}

void Stage::step() {
    if (paused_) return;
    ++frame_;
    time_ = static_cast<double>(frame_) * kFrameInterval;  // no drift from summing
    // Work handed over between frames (a touch, a test) is done and delivered with this frame's tasks.
    if (!realTime_) workers_.waitIdle();
    tasks_.drain();

    if (outgoing_ && outgoing_->isRunning() && !scenesHeld_) {
        outgoingSpeaks_ = true;
        walkScene(*outgoing_);
        outgoingSpeaks_ = false;
    }
    if (running_ && !scenesHeld_) walkScene(*running_);
    if (overlay_) walkScene(*overlay_);

    if (fadeTotal_ > 0 && !scenesHeld_) {
        fadeElapsed_ += kFrameInterval;
        // Once it is no longer shown, the old scene stops for good.
        if (sceneToDraw() != outgoing_.get()) stopOutgoing();
        if (fadeElapsed_ + 1e-9 >= fadeTotal_) {
            fadeTotal_ = 0;
            fadeElapsed_ = 0;
            stopOutgoing();
            if (outgoing_) retire(std::move(outgoing_));
        }
    }
    if (holding_) heldFor_ += kFrameInterval;
    if (hasPending_) beginReplacement();
    flushRetired();
    if (!realTime_) workers_.waitIdle();
}

void Stage::retire(std::unique_ptr<Node> node) {
    if (node) retired_.push_back(std::move(node));
}

void Stage::flushRetired() {
    // Destroying a node may retire more (its own clean-up); loop until quiet.
    while (!retired_.empty()) {
        auto batch = std::move(retired_);
        retired_.clear();
        batch.clear();
    }
}

// ---- Screen ----

void Stage::setDesignResolution(Size design, ResolutionPolicy policy) {
    requested_ = design;
    policy_ = policy;
    updateResolution();
}

void Stage::setFrameInsets(float bottomPixels, float topPixels) {
    insetBottom_ = bottomPixels > 0 ? bottomPixels : 0;
    insetTop_ = topPixels > 0 ? topPixels : 0;
    updateResolution();
}

void Stage::updateResolution() {
    Size want = requested_;
    float fw = frameSize_.width > 0 ? frameSize_.width : 1;
    // Bands that leave less than a pixel of the window are not taken.
    const float inset = insetBottom_ + insetTop_;
    const float whole = frameSize_.height > 0 ? frameSize_.height : 1;
    const bool insetsFit = inset < whole - 1;
    float fh = insetsFit ? whole - inset : whole;
    float sx = fw / want.width, sy = fh / want.height;
    viewportOffset_ = {};
    switch (policy_) {
        case ResolutionPolicy::ExactFit:
            design_ = want;
            break;
        case ResolutionPolicy::FixedWidth:
            sy = sx;
            design_ = {want.width, fh / sx};
            break;
        case ResolutionPolicy::FixedHeight:
            sx = sy;
            design_ = {fw / sy, want.height};
            break;
        case ResolutionPolicy::ShowAll: {
            float s = std::min(sx, sy);
            sx = sy = s;
            design_ = want;
            viewportOffset_ = {(fw - want.width * s) / 2, (fh - want.height * s) / 2};
            break;
        }
    }
    if (insetsFit) viewportOffset_.y += insetBottom_;
    scaleX_ = sx;
    scaleY_ = sy;
    visibleSize_ = design_;
    visibleOrigin_ = {};
}

Vec2 Stage::pixelToWorld(Vec2 px) const {
    return {(px.x - viewportOffset_.x) / scaleX_, (frameSize_.height - px.y - viewportOffset_.y) / scaleY_};
}

Vec2 Stage::worldToPixel(Vec2 w) const {
    return {w.x * scaleX_ + viewportOffset_.x, frameSize_.height - (w.y * scaleY_ + viewportOffset_.y)};
}

// ---- Services ----

void Stage::setWritablePath(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    writablePath_ = std::move(path);
}

bool Stage::openURL(const std::string& url) {
    if (!urlOpener_) {
        log::warn("no way to open links here: %s", url.c_str());
        return false;
    }
    return urlOpener_(url);
}

void Stage::setDumpSection(const std::string& name, std::function<nlohmann::json()> fn) {
    if (fn)
        dumpSections_[name] = std::move(fn);
    else
        dumpSections_.erase(name);
}

}  // namespace eng
