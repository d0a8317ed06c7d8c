/*
 * Turns finger moves and waits into calls on the runner, and searches the node tree of the running
 * scene. The searches are static and start from the shared stage, so they work without a runner;
 * input and waits need one.
 */
#include "tests/support/level_play.h"

#include <gtest/gtest.h>

#include "engine/platform/headless.h"

namespace {
// Tests the node itself before its children, in list order, and stops at the first match, so the
// scene node can match too.
eng::Node* findIn(eng::Node& node, const std::function<bool(const eng::Node&)>& match) {
    if (match(node)) return &node;
    for (auto& child : node.children()) {
        if (eng::Node* found = findIn(*child, match)) return found;
    }
    return nullptr;
}
}  // namespace

std::string LevelPlay::runningClass() {
    eng::Scene* scene = eng::Stage::shared().runningScene();
    return scene ? scene->layerClass() : std::string();
}

eng::Node* LevelPlay::find(const std::function<bool(const eng::Node&)>& match) {
    eng::Scene* scene = eng::Stage::shared().runningScene();
    return scene ? findIn(*scene, match) : nullptr;
}

eng::Node* LevelPlay::named(const std::string& name) {
    eng::Node* found = find([&](const eng::Node& n) { return n.name() == name; });
    // EXPECT lets the function return, so the caller still receives null after the failure.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

eng::Node* LevelPlay::showing(const std::string& picture) {
    return find([&](const eng::Node& n) { return n.pictureName() == picture; });
}

eng::Vec2 LevelPlay::centre(const eng::Node* node) const {
    return runner_.worldToDesign(node->worldBoundingBox().center());
}

void LevelPlay::wait(double seconds) {
    runner_.wait(seconds);
}

bool LevelPlay::waitUntil(const std::function<bool()>& ready, double seconds) {
    // `ready` is checked before any frame, so a condition that already holds costs no time. With a
    // limit of 0, one frame still runs before it gives up.
    for (double waited = 0; !ready(); waited += eng::Stage::kFrameInterval) {
        if (waited > seconds) return false;
        runner_.frame();
    }
    return true;
}

void LevelPlay::tapAt(eng::Vec2 design) {
    runner_.tap(design);
}

void LevelPlay::tapNode(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    runner_.tap(centre(node));
}

void LevelPlay::down(eng::Vec2 design) {
    runner_.down(design);
    runner_.frame();
}

void LevelPlay::move(eng::Vec2 design) {
    runner_.move(design);
    runner_.frame();
}

void LevelPlay::up(eng::Vec2 design) {
    runner_.up(design);
    runner_.frame();
}

void LevelPlay::carry(eng::Vec2 from, eng::Vec2 target, eng::Vec2 offset) {
    down(from);
    // The finger stops short by the offset so that the object lands on the target: for {354, 583}
    // with the default {0, 50} it goes to {354, 533}. It lifts at the same point, adding no
    // further movement.
    move(target - offset);
    up(target - offset);
}
