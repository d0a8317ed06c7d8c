#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using StageTest = testing::StageTest;

struct Named : Layer {
    const char* className() const override { return "Ball_Maker"; }
};

TEST_F(StageTest, FadeStopsTheOldSceneAtOnceAndDestroysItAtTheEnd) {
    Node* old = add();
    int oldTimer = 0;
    old->schedule([&](float) { ++oldTimer; }, 0, kRepeatForever, 0, "tick");
    int oldTouches = 0;
    auto l = TouchListener::create();
    l->onTouchesBegan = [&](auto&) { ++oldTouches; };
    old->addTouchListener(std::move(l));
    frames(2);
    int before = oldTimer;
    NodeHandle oldScene = scene->handle();

    auto next = Scene::create();
    next->addChild(std::make_unique<Named>());
    Scene* incoming = next.get();
    Stage::instance().replaceSceneFade(0.5f, std::move(next));
    EXPECT_EQ(Stage::instance().runningScene(), incoming);
    EXPECT_EQ(incoming->layerClass(), "Ball_Maker");
    EXPECT_EQ(Stage::instance().sceneToDraw(), scene) << "the old scene shows for the first half";
    Stage::instance().dispatcher().dispatchTouches(TouchPhase::Began, {{1, {5, 5}}});
    advance(0.25);
    EXPECT_EQ(oldTimer, before);
    EXPECT_EQ(oldTouches, 0);
    EXPECT_NEAR(Stage::instance().fadeAmount(), 1.0f, 0.05f);
    EXPECT_EQ(Stage::instance().sceneToDraw(), incoming);
    EXPECT_TRUE(oldScene);
    advance(0.25);
    EXPECT_FALSE(oldScene);
    EXPECT_FALSE(Stage::instance().isInTransition());
}

TEST_F(StageTest, ReplacementAskedDuringAFrameWaitsForItsEnd) {
    Node* n = add();
    Scene* first = scene;
    n->scheduleOnce(
        [&] {
            Stage::instance().replaceScene(Scene::create());
            EXPECT_EQ(Stage::instance().runningScene(), first);
        },
        0, "go");
    frames(1);
    EXPECT_NE(Stage::instance().runningScene(), first);
}

TEST_F(StageTest, TasksFromAnotherThreadRunOnTheNextFrame) {
    int ran = 0;
    std::thread t([&] { Stage::instance().tasks().post([&] { ++ran; }); });
    t.join();
    EXPECT_EQ(ran, 0);
    frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(StageTest, ClockCountsFramesOfOneSixtieth) {
    advance(2);
    EXPECT_EQ(Stage::instance().frame(), 120u);
    EXPECT_NEAR(Stage::instance().time(), 2.0, 1e-9);
}

}  // namespace
}  // namespace eng
