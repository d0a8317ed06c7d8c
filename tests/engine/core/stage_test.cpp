#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using StageTest = testing::StageTest;

// Gives the incoming scene a layer with a recognisable class name, which the scene's layerClass()
// has to report.
struct Named : Layer {
    const char* className() const override { return "Ball_Maker"; }
};

// The old scene finishes what it started (a button's press, a burst, their sounds) while it is
// shown; nobody can touch it, and it cannot take the stage back.
TEST_F(StageTest, FadeKeepsTheOldSceneRunningWhileItIsShownButDeafAndDumb) {
    Node* old = add();
    int oldTimer = 0, oldTouches = 0, oldKeys = 0, oldExits = 0;
    old->schedule([&](float) { ++oldTimer; }, 0, kRepeatForever, 0, "tick");
    auto touches = TouchListener::create();
    touches->onTouchesBegan = [&](auto&) { ++oldTouches; };
    old->addTouchListener(std::move(touches));
    auto keys = KeyListener::create();
    keys->onKeyReleased = [&](int) { ++oldKeys; };
    old->addKeyListener(std::move(keys));
    struct Exiting : Node {
        int* exits = nullptr;
        void onExit() override {
            ++*exits;
            Node::onExit();
        }
    };
    auto exiting = std::make_unique<Exiting>();
    exiting->exits = &oldExits;
    scene->addChild(std::move(exiting));
    frames(2);
    NodeHandle oldScene = scene->handle();

    auto next = Scene::create();
    next->addChild(std::make_unique<Named>());
    Node* newNode = next->children()[0].get();
    int newTouches = 0, newKeys = 0;
    auto newListener = TouchListener::create();
    newListener->onTouchesBegan = [&](auto&) { ++newTouches; };
    newNode->addTouchListener(std::move(newListener));
    auto newKeyListener = KeyListener::create();
    newKeyListener->onKeyReleased = [&](int) { ++newKeys; };
    newNode->addKeyListener(std::move(newKeyListener));
    Scene* incoming = next.get();
    Stage& stage = Stage::shared();
    stage.replaceSceneFade(0.5f, std::move(next));
    EXPECT_EQ(stage.runningScene(), incoming);
    EXPECT_EQ(incoming->layerClass(), "Ball_Maker");
    EXPECT_EQ(stage.sceneToDraw(), scene) << "the old scene shows for the first half";

    // Started just after the hand-over, as a button's press is.
    old->runAction(act::scaleTo(0.2f, 0.5f));
    old->scheduleOnce([] { Stage::shared().replaceScene(Scene::create()); }, 0.1f, "takeBack");
    const int before = oldTimer;
    frames(1);
    stage.dispatcher().dispatchTouches(TouchPhase::Began, {{1, {5, 5}}});
    stage.dispatcher().dispatchTouches(TouchPhase::Ended, {{1, {5, 5}}});
    stage.dispatcher().dispatchKey(kKeyBack, false);
    advance(0.2);
    EXPECT_GT(oldTimer, before) << "its timers go on";
    EXPECT_FLOAT_EQ(old->scale(), 0.5f) << "its actions go on";
    EXPECT_EQ(stage.runningScene(), incoming) << "a scene change it asks for is ignored";
    EXPECT_EQ(oldTouches, 0);
    EXPECT_EQ(newTouches, 0) << "touches reach neither scene during the fade";
    EXPECT_EQ(oldKeys, 0);
    EXPECT_EQ(newKeys, 1) << "the back key belongs to the new scene";
    EXPECT_EQ(oldExits, 0);

    frames(2);  // the half: the old scene is no longer shown
    EXPECT_NEAR(stage.fadeAmount(), 1.0f, 0.05f);
    EXPECT_EQ(stage.sceneToDraw(), incoming);
    EXPECT_EQ(oldExits, 1) << "it leaves the stage once it is no longer shown";
    const int atHalf = oldTimer;
    advance(0.1);
    EXPECT_EQ(oldTimer, atHalf);
    EXPECT_TRUE(oldScene);
    stage.dispatcher().dispatchTouches(TouchPhase::Began, {{2, {5, 5}}});
    stage.dispatcher().dispatchTouches(TouchPhase::Ended, {{2, {5, 5}}});
    EXPECT_EQ(newTouches, 0);
    advance(0.15);
    EXPECT_FALSE(oldScene);
    EXPECT_FALSE(stage.isInTransition());
    stage.dispatcher().dispatchTouches(TouchPhase::Began, {{3, {5, 5}}});
    EXPECT_EQ(newTouches, 1);
    EXPECT_EQ(oldExits, 1);
    scene = incoming;
}

// A second replacement during the fade ends the old scene's run at once, exit hooks and all.
TEST_F(StageTest, ReplacementDuringAFadeStopsTheFadingScene) {
    int exits = 0;
    struct Exiting : Node {
        int* exits = nullptr;
        void onExit() override {
            ++*exits;
            Node::onExit();
        }
    };
    auto exiting = std::make_unique<Exiting>();
    exiting->exits = &exits;
    Node* node = scene->addChild(std::move(exiting));
    NodeHandle first = scene->handle();
    Stage::shared().replaceSceneFade(0.5f, Scene::create());
    frames(3);
    EXPECT_TRUE(node->isRunning());
    Stage::shared().replaceScene(Scene::create());
    EXPECT_EQ(exits, 1);
    frames(1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(Stage::shared().isInTransition());
    scene = Stage::shared().runningScene();
}

TEST_F(StageTest, ReplacementAskedDuringAFrameWaitsForItsEnd) {
    Node* n = add();
    Scene* first = scene;
    n->scheduleOnce(
        [&] {
            Stage::shared().replaceScene(Scene::create());
            EXPECT_EQ(Stage::shared().runningScene(), first);
        },
        0, "go");
    frames(1);
    EXPECT_NE(Stage::shared().runningScene(), first);
}

TEST_F(StageTest, TasksFromAnotherThreadRunOnTheNextFrame) {
    int ran = 0;
    std::thread t([&] { Stage::shared().tasks().post([&] { ++ran; }); });
    t.join();
    EXPECT_EQ(ran, 0);
    frames(1);
    EXPECT_EQ(ran, 1);
}

// A result of the run that ends never reaches the next one, however it was on its way.
TEST_F(StageTest, TasksOfARunNeverRunAfterTheStageIsReset) {
    Stage& stage = Stage::shared();
    int late = 0;
    std::thread t([&] { stage.tasks().post([&] { ++late; }); });
    t.join();
    stage.workers().post([] {}, [&] { ++late; });
    const TaskQueue::Ticket began = stage.tasks().ticket();
    stage.reset();
    stage.runWithScene(Scene::create());
    // Work that began before the reset answers after it; work of the new run still gets through.
    int answered = 0;
    std::thread answers([&, now = stage.tasks().ticket()] {
        stage.tasks().post(began, [&] { ++late; });
        stage.tasks().post(now, [&] { ++answered; });
    });
    answers.join();
    frames(2);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(answered, 1);

    // A relaunch from one of the frame's tasks: the ones after it belong to the run it ended.
    stage.tasks().post([&] {
        stage.reset();
        stage.runWithScene(Scene::create());
    });
    stage.tasks().post([&] { ++late; });
    frames(2);
    EXPECT_EQ(late, 0);
}

// In real time a scene change holds for the pictures on their way, never for a file being written,
// and for the pictures only so long: work that never ends cannot stop the game.
TEST_F(StageTest, InRealTimeAReplacementHoldsForPicturesOnly) {
    Stage& stage = Stage::shared();
    Workers& workers = stage.workers();
    stage.setRealTime(true);
    workers.hold(true);
    const int longest = static_cast<int>(Stage::kLongestHold / Stage::kFrameInterval + 0.5);
    struct Case {
        const char* what;
        Workers::Purpose purpose;
        int heldFrames;
    };
    const Case cases[] = {
        {"a photo being written", Workers::Purpose::Background, 0},
        {"pictures that never come", Workers::Purpose::ForDrawing, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workers.post([] {}, {}, c.purpose);
        auto next = Scene::create();
        Scene* incoming = next.get();
        stage.replaceScene(std::move(next));
        int held = 0;
        while (stage.runningScene() != incoming && held < 10 * longest) {
            stage.step();
            ++held;
        }
        EXPECT_EQ(held, c.heldFrames);
        EXPECT_FALSE(stage.isHoldingReplacement());
        workers.waitIdle();
    }

    // Pictures that come end the hold on the next frame.
    Workers::JobPtr pixels = workers.post([] {}, {}, Workers::Purpose::ForDrawing);
    auto next = Scene::create();
    Scene* incoming = next.get();
    stage.replaceScene(std::move(next));
    frames(3);
    EXPECT_TRUE(stage.isHoldingReplacement());
    EXPECT_NE(stage.runningScene(), incoming);
    pixels->wait();
    frames(1);
    EXPECT_EQ(stage.runningScene(), incoming);
    workers.hold(false);
}

TEST_F(StageTest, ClockCountsFramesOfOneSixtieth) {
    advance(2);
    EXPECT_EQ(Stage::shared().frame(), 120u);
    EXPECT_NEAR(Stage::shared().time(), 2.0, 1e-9);
}

// A banner's band: the design is fitted into the rest of the window, whose bottom-left is the world
// origin; the band lies below it, where the overlay can still draw.
TEST_F(StageTest, InsetsFitTheDesignIntoTheRestOfTheWindow) {
    struct Case {
        const char* name;
        Size frame;
        ResolutionPolicy policy;
        float bottom, top;
        Size visible;
    };
    const Case cases[] = {
        {"tall, banner below", {1080, 2400}, ResolutionPolicy::FixedWidth, 120, 0, {640, 1351.11f}},
        {"wide, banner below", {768, 1024}, ResolutionPolicy::FixedHeight, 100, 0, {944.21f, 1136}},
        {"tall, band above", {640, 1136}, ResolutionPolicy::FixedWidth, 0, 50, {640, 1086}},
        {"the whole window is not taken", {640, 1136}, ResolutionPolicy::FixedWidth, 1136, 0, {640, 1136}},
    };
    Stage& s = Stage::shared();
    for (const Case& c : cases) {
        s.setFrameSize(c.frame);
        s.setDesignResolution({640, 1136}, c.policy);
        s.setFrameInsets(c.bottom, c.top);
        EXPECT_NEAR(s.visibleSize().width, c.visible.width, 0.01f) << c.name;
        EXPECT_NEAR(s.visibleSize().height, c.visible.height, 0.01f) << c.name;
        const bool taken = c.bottom + c.top < c.frame.height;
        // The visible area's corners land on the rest of the window's.
        const Vec2 low = s.worldToPixel({0, 0}), high = s.worldToPixel({c.visible.width, c.visible.height});
        EXPECT_NEAR(low.x, 0, 0.01f) << c.name;
        EXPECT_NEAR(low.y, c.frame.height - (taken ? c.bottom : 0), 0.01f) << c.name;
        EXPECT_NEAR(high.x, c.frame.width, 0.01f) << c.name;
        EXPECT_NEAR(high.y, taken ? c.top : 0, 0.01f) << c.name;
        const Vec2 back = s.pixelToWorld(low);
        EXPECT_NEAR(back.x, 0, 0.01f) << c.name;
        EXPECT_NEAR(back.y, 0, 0.01f) << c.name;
        // The window's bottom row is below the world origin by the band.
        EXPECT_NEAR(s.pixelToWorld({0, c.frame.height}).y, taken ? -c.bottom / s.scaleY() : 0, 0.01f)
            << c.name;
    }
    s.setFrameInsets(0, 0);
    EXPECT_NEAR(s.visibleSize().height, 1136, 0.01f);
    EXPECT_NEAR(s.worldToPixel({0, 0}).y, 1136, 0.01f);
}

// Something covers the whole game: the scenes stand still and hear nothing; the overlay goes on.
TEST_F(StageTest, HeldScenesStandStillAndHearNothingWhileTheOverlayGoesOn) {
    Node* below = add({0, 0}, {640, 1136});
    int sceneTicks = 0, overlayTicks = 0, sceneTouches = 0, sceneKeys = 0, overlayKeys = 0;
    below->schedule([&](float) { ++sceneTicks; }, 0, kRepeatForever, 0, "tick");
    below->runAction(act::moveTo(1, {100, 0}));
    auto touches = TouchListener::create();
    touches->onTouchesBegan = [&](auto&) { ++sceneTouches; };
    below->addTouchListener(std::move(touches));
    auto keys = KeyListener::create();
    keys->onKeyReleased = [&](int) { ++sceneKeys; };
    below->addKeyListener(std::move(keys));
    Node* cover = Stage::shared().overlay().addChild(Node::create());
    cover->schedule([&](float) { ++overlayTicks; }, 0, kRepeatForever, 0, "tick");
    auto coverKeys = KeyListener::create();
    coverKeys->onKeyReleased = [&](int) { ++overlayKeys; };
    cover->addKeyListener(std::move(coverKeys));

    frames(30);
    const Vec2 halfWay = below->position();
    EXPECT_NEAR(halfWay.x, 50, 0.01f);
    Stage::shared().holdScenes(true);
    frames(30);
    auto& d = Stage::shared().dispatcher();
    d.dispatchTouches(TouchPhase::Began, {{1, {10, 10}}});
    d.dispatchTouches(TouchPhase::Ended, {{1, {10, 10}}});
    d.dispatchKey(kKeyBack, false);
    EXPECT_EQ(sceneTicks, 30);
    EXPECT_EQ(below->position(), halfWay);
    EXPECT_EQ(sceneTouches, 0);
    EXPECT_EQ(sceneKeys, 0);
    EXPECT_EQ(overlayKeys, 1);
    EXPECT_EQ(overlayTicks, 60);
    EXPECT_NEAR(Stage::shared().time(), 1.0, 1e-9) << "the clock goes on";

    Stage::shared().holdScenes(false);
    frames(30);
    EXPECT_EQ(sceneTicks, 60);
    EXPECT_NEAR(below->position().x, 100, 0.01f) << "the move takes up where it stood";
    d.dispatchKey(kKeyBack, false);
    EXPECT_EQ(sceneKeys, 1);
}

}  // namespace
}  // namespace eng
