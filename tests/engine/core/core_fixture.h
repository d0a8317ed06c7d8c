#pragma once
// A stage with one empty scene on simulated time, for the engine's own tests.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"

namespace eng::testing {

class StageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Stage::shared().reset();
        auto s = Scene::create();
        scene = s.get();
        Stage::shared().runWithScene(std::move(s));
    }
    void TearDown() override { Stage::shared().reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) Stage::shared().step();
    }
    // Advances whole frames: round(seconds x 60).
    void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60))); }

    Node* add(Vec2 at = {}, Size size = {100, 100}) {
        auto n = Node::create();
        n->setPosition(at);
        n->setContentSize(size);
        return scene->addChild(std::move(n));
    }

    Scene* scene = nullptr;
};

}  // namespace eng::testing
