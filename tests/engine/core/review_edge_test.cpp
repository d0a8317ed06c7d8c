// Edge cases of timers, actions and input that the game reaches only now and then.
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/random.h"
#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using EdgeTest = testing::StageTest;

// With an interval of zero, a timer must neither fire several times in one step nor skip a frame.
TEST_F(EdgeTest, IntervalZeroTimersFireOncePerFrame) {
    struct Case {
        const char* name;
        float delay;
        unsigned runs;
        // The limited cases step further than their last run, so a run too many would show up in
        // the list.
        int frames;
        std::vector<uint64_t> expected;  // frames after scheduling
    };
    // The delay of 0.05 s is three frames: the first run falls on frame 3 and the second on the
    // next one, frame 4. The run count includes that first run.
    const Case cases[] = {
        {"no delay, three runs", 0, 3, 5, {1, 2, 3}},
        {"no delay, forever", 0, kRepeatForever, 3, {1, 2, 3}},
        {"first after 0.05 s", 0.05f, 2, 6, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = add();
        std::vector<uint64_t> at;
        // The stage's frame counter goes on from case to case, so the frames are counted from
        // here.
        uint64_t start = Stage::shared().frame();
        n->schedule([&](float) { at.push_back(Stage::shared().frame() - start); }, 0, c.runs, c.delay,
                    "tick");
        frames(c.frames);
        EXPECT_EQ(at, c.expected);
        // The timer writes into a vector of this round, so its node has to leave before the vector
        // goes out of scope.
        n->removeFromParent();
    }
}

// The switch is thrown in the middle of a dispatch, after the claimer has been asked and before
// the plain listeners are. They must hear nothing, whether or not the touch was claimed.
TEST_F(EdgeTest, SwitchTurnedOffByAClaimingHandlerSilencesTheRest) {
    struct Case {
        const char* name;
        bool claim;  // the handler takes the touch (without swallowing it)
    };
    const Case cases[] = {{"claims", true}, {"declines", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage::shared().dispatcher().setEnabled(true);
        Node* button = add();
        button->setLocalZOrder(1);
        auto claiming = ClaimingTouchListener::create();
        claiming->swallowTouches = false;
        claiming->onTouchBegan = [&](const Touch&) {
            Stage::shared().dispatcher().setEnabled(false);
            return c.claim;
        };
        button->addClaimingTouchListener(std::move(claiming));
        Node* layer = add();
        int heard = 0;
        auto all = TouchListener::create();
        all->onTouchesBegan = [&](auto&) { ++heard; };
        layer->addTouchListener(std::move(all));
        Stage::shared().dispatcher().dispatchTouches(TouchPhase::Began, {{1, {1, 1}}});
        EXPECT_EQ(heard, 0);
        // A disabled dispatcher delivers nothing, so it is switched on first; the cancel then ends
        // touch 1, whose id the next case uses again.
        Stage::shared().dispatcher().setEnabled(true);
        Stage::shared().dispatcher().dispatchTouches(TouchPhase::Cancelled, {{1, {1, 1}}});
        button->removeFromParent();
        layer->removeFromParent();
        frames(1);
    }
}

// The handler takes its own scene off the stage while the dispatcher still has the second touch of
// the same phase to deal with. Neither that touch nor the later phases may reach the old listener.
TEST_F(EdgeTest, SceneReplacedFromAHandlerWhileSeveralTouchesAreDown) {
    struct Case {
        const char* name;
        TouchPhase phase;  // the phase whose handler replaces the scene
    };
    const Case cases[] = {
        {"began", TouchPhase::Began}, {"moved", TouchPhase::Moved}, {"ended", TouchPhase::Ended}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& d = Stage::shared().dispatcher();
        Node* button = add();
        int replaced = 0;
        // Counts its calls as well as guarding against a second replacement. The fixture's scene
        // pointer is moved along, since add() would otherwise put nodes into the old scene.
        auto replace = [&] {
            if (replaced++) return;
            auto next = Scene::create();
            scene = next.get();
            Stage::shared().replaceScene(std::move(next));
        };
        auto claiming = ClaimingTouchListener::create();
        claiming->onTouchBegan = [&](const Touch&) {
            if (c.phase == TouchPhase::Began) replace();
            return true;
        };
        claiming->onTouchMoved = [&](const Touch&) {
            if (c.phase == TouchPhase::Moved) replace();
        };
        claiming->onTouchEnded = [&](const Touch&) {
            if (c.phase == TouchPhase::Ended) replace();
        };
        button->addClaimingTouchListener(std::move(claiming));
        std::vector<TouchInput> two = {{1, {1, 1}}, {2, {5, 5}}};
        d.dispatchTouches(TouchPhase::Began, two);
        d.dispatchTouches(TouchPhase::Moved, two);
        d.dispatchTouches(TouchPhase::Ended, two);
        // A second call would make this 2 even though it replaces nothing, so 1 proves that the
        // old handler was not asked again for the phase under test.
        EXPECT_EQ(replaced, 1);
        // Both touches must be forgotten although the listener that claimed them has left the
        // stage.
        EXPECT_EQ(d.activeTouches(), 0u);

        // The new scene hears a fresh tap.
        int heard = 0;
        auto all = TouchListener::create();
        all->onTouchesEnded = [&](auto& touches) { heard += static_cast<int>(touches.size()); };
        Node* layer = add();
        layer->addTouchListener(std::move(all));
        d.dispatchTouches(TouchPhase::Began, {{3, {2, 2}}});
        d.dispatchTouches(TouchPhase::Ended, {{3, {2, 2}}});
        EXPECT_EQ(heard, 1);
        frames(1);
    }
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// An instant action uses none of the step's time, so whatever follows it in a sequence runs in the
// same frame.
TEST_F(EdgeTest, RepeatedInstantActionsTakeNoTime) {
    struct Case {
        const char* name;
        std::function<ActionPtr(std::vector<uint64_t>&)> make;
        int frames;
        std::vector<uint64_t> expected;  // the frame of every call, counted from the start
    };
    // The action keeps a reference to the vector, so the vector must outlive the node that runs
    // it. The loop removes the node and steps one frame before the vector ends.
    auto call = [](std::vector<uint64_t>& at) {
        return act::callFunc([&at] { at.push_back(Stage::shared().frame()); });
    };
    // Three repeats and the call after them all fall on frame 1. The 0.05 s delay ends on frame 3,
    // and both repeats run there. An endless repeat of an instant action is limited to one round a
    // step, as it would otherwise never return. Zero repeats are passed over, and the next call
    // still runs on frame 1.
    const Case cases[] = {
        {"three in one step",
         [&](auto& at) { return act::sequence(act::repeat(call(at), 3), call(at)); },
         3,
         {1, 1, 1, 1}},
        {"after a delay",
         [&](auto& at) { return act::sequence(act::delay(0.05f), act::repeat(call(at), 2)); },
         5,
         {3, 3}},
        {"forever: once a step", [&](auto& at) { return act::repeatForever(call(at)); }, 3, {1, 2, 3}},
        {"zero runs", [&](auto& at) { return act::sequence(act::repeat(call(at), 0), call(at)); }, 2, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = add();
        std::vector<uint64_t> at;
        uint64_t start = Stage::shared().frame();
        n->runAction(c.make(at));
        frames(c.frames);
        // Turns the stage's frame numbers into frames since the start of the case.
        for (auto& f : at) f -= start;
        EXPECT_EQ(at, c.expected);
        n->removeFromParent();
        frames(1);
    }
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST(RandomEdges, RangesStayInsideTheirBounds) {
    struct Case {
        int lo, hi;
    };
    // The full range holds 2^32 values, which overflows int and wraps to 0 in 32 unsigned bits;
    // from -1 to INT_MAX even the difference, 2^31, is too large for an int. {5, 5} has a single
    // possible result, and both bounds are allowed values.
    const Case cases[] = {{INT_MIN, INT_MAX}, {INT_MIN, 0}, {-1, INT_MAX}, {5, 5}, {0, 1}};
    // A fixed seed makes the same numbers come up on each run.
    random::seed(7);
    for (const Case& c : cases) {
        for (int i = 0; i < 200; ++i) {
            int v = random::range(c.lo, c.hi);
            // Asserting ends the test at the first value out of range instead of reporting up to
            // 200 of them per case.
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
        }
    }
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// A screen that hands over to the next one as soon as it enters the stage.
struct Forwarding : Scene {
    // Length in seconds of the fade to the next scene; 0 replaces without one.
    float fade = 0;
    // Where the new scene is reported. It has to be set before this scene enters the stage,
    // because onEnter writes through it unchecked.
    Scene** next = nullptr;
    void onEnter() override {
        // The base class goes first, so that this scene and its children are already running when
        // the next replacement is asked for.
        Scene::onEnter();
        auto s = Scene::create();
        s->addChild(Node::create());
        *next = s.get();
        // The pointer is stored before this call, since the move empties the local owner.
        Stage::shared().replaceSceneFade(fade, std::move(s));
    }
};

TEST_F(EdgeTest, SceneReplacedWhileEnteringTheStage) {
    struct Case {
        const char* name;
        // The first is the fade into the forwarding scene, the second the fade that scene asks for
        // from inside onEnter.
        float fadeIn, fadeOnward;
    };
    const Case cases[] = {{"no fades", 0, 0}, {"fade, then none", 0.5f, 0}, {"none, then a fade", 0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* next = nullptr;
        auto first = std::make_unique<Forwarding>();
        first->fade = c.fadeOnward;
        first->next = &next;
        Node* child = first->addChild(Node::create());
        // Handles are taken while the scene is still owned here; afterwards the stage decides when
        // both are destroyed, and the raw pointers cannot tell.
        NodeHandle firstAlive = first->handle(), childAlive = child->handle();
        Stage::shared().replaceSceneFade(c.fadeIn, std::move(first));
        // The whole hand-over has taken place inside the call above, without a frame being
        // stepped, so the second scene is already the running one.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(Stage::shared().runningScene(), next);
        EXPECT_TRUE(next->children()[0]->isRunning());
        // Leaving the stage does not destroy the scene at once; it stays alive at least until a
        // frame is stepped.
        ASSERT_TRUE(childAlive);
        // Handed over through a fade, the screen runs on while it is shown, and only then.
        const bool fadingOut = c.fadeOnward > 0;
        EXPECT_EQ(childAlive.get()->isRunning(), fadingOut) << "a node of the screen that was handed over";
        EXPECT_EQ(firstAlive.get()->isRunning(), fadingOut);
        // For a fade of 0.5 s this is 15 frames, the point at which the old scene is no longer
        // shown and has to stop. Without a fade no frame passes here, and it must have stopped
        // already.
        advance(c.fadeOnward / 2);
        if (firstAlive) {
            EXPECT_FALSE(firstAlive.get()->isRunning());
        }
        if (childAlive) {
            EXPECT_FALSE(childAlive.get()->isRunning());
        }
        // One second outlasts the longest fade in the table, so by now the transition is over and
        // the scene destroyed.
        advance(1);
        EXPECT_FALSE(firstAlive);
        EXPECT_FALSE(Stage::shared().isInTransition());
        // The scene the fixture held has been replaced, so its pointer is moved to the one now on
        // the stage.
        scene = next;
    }
}

}  // namespace
}  // namespace eng
