/*
 * Runs actions on nodes of a live scene, steps simulated time by whole frames of 1/60 s and
 * compares the state the actions leave behind. The fixture builds a fresh scene for each test;
 * nodes are added to it, given actions with runAction and moved on with frames() or advance().
 * Time passes only through those two calls, so a duration in seconds turns into a known number of
 * frames and results can be compared exactly. Two small node types stand in for the targets that
 * frame animations and progress actions write to.
 */
#include <gtest/gtest.h>

#include "engine/core/actions.h"
#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using testing::StageTest;
using ActionsTest = StageTest;

// Keeps the whole list of names rather than the latest one, so a test can see a picture that was
// skipped, repeated or shown out of order.
struct Pictured : Node, PictureTarget {
    std::vector<std::string> shown;
    void setPictureName(const std::string& n) override { shown.push_back(n); }
};

// Being both a node and a progress target, it can run the action and receive its values;
// percentage() hands back the last value set.
struct Meter : Node, ProgressTarget {
    float p = 0;
    void setPercentage(float v) override { p = v; }
    float percentage() const override { return p; }
};

// The delay takes frames 1 to 30 and the move frames 31 to 60. After 30 frames the move has had no
// time yet, after 59 it is still short of its target, and frame 60 must land on it without
// rounding error.
TEST_F(ActionsTest, DelayThenMoveLandsExactlyOnFrameSixty) {
    Node* n = add({0, 0});
    n->runAction(act::sequence(act::delay(0.5f), act::moveTo(0.5f, {303, 531})));
    frames(30);
    EXPECT_EQ(n->position(), Vec2(0, 0));
    frames(29);
    EXPECT_NE(n->position(), Vec2(303, 531));
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    frames(1);
    EXPECT_EQ(n->position(), Vec2(303, 531));
    EXPECT_EQ(n->numberOfRunningActions(), 0);
}

// Each case starts at (100, 100) and compares with ==, so an action has to set its end value
// outright instead of leaving a sum of small steps.
TEST_F(ActionsTest, EndStatesAreExactForEveryKind) {
    struct Case {
        const char* name;
        std::function<ActionPtr()> make;
        std::function<bool(Node*)> ended;
        // The duration times 60, for example 0.3 s is 18 frames. It must be exact, because the
        // loop checks both the last frame and the one before it.
        int frames;
    };
    // rotateTo takes the shorter way round: from 0 to 350 degrees it turns by -10, and the node
    // keeps -10 rather than 350. Hide and show use up no frames, so that sequence lasts just the 6
    // frames of its delay.
    std::vector<Case> cases = {
        {"moveBy",
         [] {
             return act::moveBy(0.5f, {10, -20});
         },
         [](Node* n) { return n->position() == Vec2(110, 80); }, 30},
        {"scaleTo xy", [] { return act::scaleTo(0.25f, 2, -1); },
         [](Node* n) { return n->scaleX() == 2 && n->scaleY() == -1; }, 15},
        {"rotateBy both axes", [] { return act::rotateBy(1, -720, -720); },
         [](Node* n) { return n->rotationX() == -720 && n->rotationY() == -720; }, 60},
        {"rotateTo short way", [] { return act::rotateTo(0.5f, 350); },
         [](Node* n) { return n->rotation() == -10; }, 30},
        {"fadeOut", [] { return act::fadeOut(0.3f); }, [](Node* n) { return n->opacity() == 0; }, 18},
        {"fadeTo", [] { return act::fadeTo(0.3f, 254); }, [](Node* n) { return n->opacity() == 254; }, 18},
        {"hide then show", [] { return act::sequence(act::hide(), act::delay(0.1f), act::show()); },
         [](Node* n) { return n->isVisible(); }, 6},
        {"jumpTo lands",
         [] {
             return act::jumpTo(0.5f, {200, 100}, 80, 2);
         },
         [](Node* n) { return n->position() == Vec2(200, 100); }, 30},
        {"spawn longest",
         [] {
             // The move is done after 12 frames and the scale after 30; the spawn counts as
             // running until the longer one ends.
             return act::spawn(act::moveTo(0.2f, {0, 0}), act::scaleTo(0.5f, 3));
         },
         [](Node* n) { return n->position() == Vec2(0, 0) && n->scale() == 3; }, 30},
        {"repeat accumulates",
         [] {
             // Each round starts from where the last one stopped, so five rounds go from 100 to
             // 105. The steps are summed in floats, hence the tolerance.
             return act::repeat(act::moveBy(0.1f, {1, 0}), 5);
         },
         [](Node* n) { return std::abs(n->positionX() - 105) < 1e-4; }, 30},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = add({100, 100});
        n->runAction(c.make());
        // Stopping one frame short catches an action that ends early, which the end state alone
        // would not show.
        frames(c.frames - 1);
        EXPECT_EQ(n->numberOfRunningActions(), 1) << "still running one frame before its end";
        frames(1);
        EXPECT_EQ(n->numberOfRunningActions(), 0);
        EXPECT_TRUE(c.ended(n));
        n->removeFromParent();
    }
}

TEST_F(ActionsTest, RepeatRunsTheCountAndRepeatForeverNeverEnds) {
    Node* n = add();
    int calls = 0;
    n->runAction(act::repeat(act::sequence(act::delay(0.1f), act::callFunc([&] { ++calls; })), 3));
    Node* m = add();
    int forever = 0;
    m->runAction(act::repeatForever(act::sequence(act::delay(0.5f), act::callFunc([&] { ++forever; }))));
    advance(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(forever, 2);
    // Ten seconds are 600 frames, and a round takes 30, so the twentieth call falls on the very
    // last frame. One frame lost between rounds would leave 19 calls.
    advance(9.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(forever, 20);
    EXPECT_EQ(m->numberOfRunningActions(), 1);
}

// The curve leaves the range 0 to 1 on purpose. backOut mirrors backIn: at 0.5 it gives 1 -
// (-0.0876975) = 1.0876975.
TEST_F(ActionsTest, EaseBackCurvesAtAFewPoints) {
    struct Case {
        float (*curve)(float);
        float t, expected;
    };
    Case cases[] = {
        {ease::backIn, 0, 0},
        {ease::backIn, 1, 1},
        {ease::backIn, 0.5f, -0.0876975f},
        {ease::backInOut, 0, 0},
        {ease::backInOut, 0.5f, 0.5f},
        {ease::backInOut, 1, 1},
        {ease::backInOut, 0.25f, -0.0996818f},
        {ease::backOut, 0.5f, 1.0876975f},
    };
    for (auto& c : cases) EXPECT_NEAR(c.curve(c.t), c.expected, 1e-4) << "t=" << c.t;

    Node* n = add({0, 0});
    n->runAction(act::easeBackIn(act::moveTo(1, {100, 0})));
    advance(0.5);
    // Half way the curve is about -0.088, which puts the node near x = -8.8.
    EXPECT_LT(n->positionX(), 0) << "ease back in first pulls back";
    advance(0.5);
    EXPECT_EQ(n->positionX(), 100);
}

// Start and target are the same point, so only the arc moves the node. The arc is a parabola, 4 *
// 50 * t * (1 - t): 50 at t = 0.5 and 37.5 at t = 0.75.
TEST_F(ActionsTest, JumpReachesItsHeightMidway) {
    Node* n = add({0, 0});
    n->runAction(act::jumpTo(1, {0, 0}, 50, 1));
    advance(0.5);
    EXPECT_NEAR(n->positionY(), 50, 1e-3);
    advance(0.25);
    EXPECT_NEAR(n->positionY(), 37.5, 1e-3);
}

TEST_F(ActionsTest, FrameAnimationForwardAndBackward) {
    auto fwd = std::make_unique<Pictured>();
    auto back = std::make_unique<Pictured>();
    Pictured* f = scene->addChild(std::move(fwd));
    Pictured* b = scene->addChild(std::move(back));
    std::vector<std::string> frames3 = {"a.png", "b.png", "c.png"};
    f->runAction(act::animate(frames3, 0.1f));
    b->runAction(act::animate(frames3, 0.1f, true));
    advance(0.3);
    EXPECT_EQ(f->shown, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(b->shown, (std::vector<std::string>{"c.png", "b.png", "a.png"}));
    EXPECT_EQ(f->numberOfRunningActions(), 0);
}

TEST_F(ActionsTest, ProgressFromTo) {
    Meter* m = scene->addChild(std::make_unique<Meter>());
    m->runAction(act::progressFromTo(3, 0, 100));
    advance(1.5);
    EXPECT_NEAR(m->p, 50, 1e-3);
    advance(1.5);
    EXPECT_EQ(m->p, 100);
}

// The first callback stops the very sequence that is calling it, and the move after it must not
// start. The second node leaves the scene in the middle of its own sequence.
TEST_F(ActionsTest, CallbackMayStopOrRemoveItsOwnNode) {
    Node* n = add();
    n->runAction(act::sequence(act::callFunc([n] { n->stopAllActions(); }), act::moveBy(1, {10, 0})));
    Node* r = add();
    // The handle turns false once the node is destroyed; the raw pointer would dangle by then and
    // must not be used after the frames have run.
    NodeHandle h = r->handle();
    r->runAction(act::sequence(act::delay(0.1f), act::removeSelf(), act::moveBy(1, {10, 0})));
    advance(1.0);
    EXPECT_EQ(n->positionX(), 0);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
    EXPECT_FALSE(h) << "a removed node is destroyed at the end of its frame";
    EXPECT_EQ(scene->childCount(), 1u);
}

TEST_F(ActionsTest, StopByTagAndCount) {
    Node* n = add();
    n->runAction(act::tagged(act::repeatForever(act::rotateBy(1, 360)), 7));
    n->runAction(act::delay(5));
    EXPECT_EQ(n->numberOfRunningActions(), 2);
    // The delay carries no such tag and has to survive.
    n->stopActionByTag(7);
    EXPECT_EQ(n->numberOfRunningActions(), 1);
    EXPECT_EQ(n->actionByTag(7), nullptr);
}

}  // namespace
}  // namespace eng
