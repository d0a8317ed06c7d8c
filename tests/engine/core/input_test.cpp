/*
 * Feeds touches and keys straight into the stage's dispatcher and checks which listeners hear them
 * and in what order. Listeners hang on nodes of the fixture's scene or of the overlay, and their
 * handlers write into logs and counters local to the test. A claiming listener is asked first and
 * may keep a touch from the plain ones; a key listener may swallow a key in the same spirit. The
 * last test covers the conversion between window pixels and world units.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using InputTest = testing::StageTest;

// The handlers keep a pointer to this recorder, so it must stay in place and alive for as long as
// touches are dispatched. The name is copied into each handler, because the reference parameter
// ends with the call.
struct Recorder {
    std::vector<std::string> log;
    TouchListener* watch(Node* n, const std::string& name) {
        auto l = TouchListener::create();
        l->onTouchesBegan = [this, name](auto&) { log.push_back(name + ":began"); };
        l->onTouchesMoved = [this, name](auto&) { log.push_back(name + ":moved"); };
        l->onTouchesEnded = [this, name](auto&) { log.push_back(name + ":ended"); };
        return n->addTouchListener(std::move(l));
    }
};

// Both phases carry the same id, which ties the end to its beginning and leaves no touch down for
// the next tap.
void tap(Vec2 p) {
    auto& d = Stage::shared().dispatcher();
    d.dispatchTouches(TouchPhase::Began, {{1, p}});
    d.dispatchTouches(TouchPhase::Ended, {{1, p}});
}

// Nodes and listeners are added in the order back, front, middle, which differs from their
// z-orders 0, 5 and 2. The expected log can therefore come only from the z-order.
TEST_F(InputTest, FrontMostFirst) {
    Recorder r;
    Node* back = add();
    Node* front = add();
    front->setLocalZOrder(5);
    Node* middle = add();
    middle->setLocalZOrder(2);
    r.watch(back, "back");
    r.watch(front, "front");
    r.watch(middle, "middle");
    tap({1, 1});
    EXPECT_EQ(r.log, (std::vector<std::string>{"front:began", "middle:began", "back:began", "front:ended",
                                               "middle:ended", "back:ended"}));
}

// Covers three ways to be silent: a listener switched off, a node taken out of the scene and the
// dispatcher's own switch.
TEST_F(InputTest, DisabledListenerRemovedNodeAndGlobalSwitch) {
    Recorder r;
    Node* a = add();
    Node* b = add();
    Node* c = add();
    r.watch(a, "a")->setEnabled(false);
    r.watch(b, "b");
    r.watch(c, "c");
    // Shared by both key listeners. A total of 1 after the key release means that the removed
    // node's listener did not add to it.
    int keys = 0;
    auto k = KeyListener::create();
    k->onKeyReleased = [&](int code) { keys += code == kKeyBack; };
    c->addKeyListener(std::move(k));
    c->removeFromParent();
    tap({1, 1});
    EXPECT_EQ(r.log, (std::vector<std::string>{"b:began", "b:ended"}));

    Node* d = add();
    auto k2 = KeyListener::create();
    k2->onKeyReleased = [&](int code) { keys += code == kKeyBack; };
    d->addKeyListener(std::move(k2));
    Stage::shared().dispatcher().dispatchKey(kKeyBack, false);
    EXPECT_EQ(keys, 1);
    Stage::shared().dispatcher().setEnabled(false);
    Stage::shared().dispatcher().dispatchKey(kKeyBack, false);
    tap({1, 1});
    EXPECT_EQ(keys, 1) << "the switch silences keys too";
    EXPECT_EQ(r.log.size(), 2u);
}

// A dialog in the overlay that takes the back key: the scene below hears it again once the
// dialog's listener is disabled or the dialog is gone.
TEST_F(InputTest, AKeySwallowerInFrontKeepsTheKeyFromListenersBehindIt) {
    std::vector<std::string> heard;
    // Hands back the listener itself, so that the test can switch it off and on after the node has
    // taken it over.
    auto listen = [&](Node* n, const std::string& name, bool swallows) {
        auto k = KeyListener::create();
        k->onKeyReleased = [&heard, name](int) { heard.push_back(name); };
        k->swallowKeys = swallows;
        return n->addKeyListener(std::move(k));
    };
    listen(add(), "scene", false);
    Node* dialog = Stage::shared().overlay().addChild(Node::create());
    listen(dialog, "dialog watcher", false);
    // As a child the node lies in front of its parent, so the swallower hears the key before the
    // dialog's own watcher does.
    KeyListener* taker = listen(dialog->addChild(Node::create()), "dialog", true);
    auto& d = Stage::shared().dispatcher();
    d.dispatchKey(kKeyBack, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"dialog"})) << "behind it, its own parent's listener too";
    heard.clear();
    taker->setEnabled(false);
    d.dispatchKey(kKeyBack, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"dialog watcher", "scene"}));
    heard.clear();
    // Switched on again before the dialog goes, so that the removal, and not the disabled state,
    // is what frees the key. The swallower's node leaves together with its parent.
    taker->setEnabled(true);
    dialog->removeFromParent();
    d.dispatchKey(kKeyBack, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"scene"}));
}

TEST_F(InputTest, ClaimingListenerTakesTheTouchFromWatchers) {
    Recorder r;
    Node* layer = add();
    r.watch(layer, "layer");
    Node* button = add({0, 0}, {50, 50});
    button->setLocalZOrder(-1);  // even behind the layer, a claimer is asked first
    int claimedEnds = 0;
    auto c = ClaimingTouchListener::create();
    // The return value decides the claim. (10, 10) lies in the button's box and is taken, end
    // included; (80, 80) lies outside, so the touch goes on to the layer.
    c->onTouchBegan = [button](const Touch& t) { return button->boundingBox().containsPoint(t.location); };
    c->onTouchEnded = [&](const Touch&) { ++claimedEnds; };
    button->addClaimingTouchListener(std::move(c));
    tap({10, 10});
    EXPECT_EQ(claimedEnds, 1);
    EXPECT_TRUE(r.log.empty());
    tap({80, 80});
    EXPECT_EQ(r.log, (std::vector<std::string>{"layer:began", "layer:ended"}));
}

TEST_F(InputTest, NonSwallowingClaimerWatchesWithoutTaking) {
    Recorder r;
    Node* layer = add();
    r.watch(layer, "layer");
    Node* view = add();
    std::vector<Vec2> moves;
    auto c = ClaimingTouchListener::create();
    // The claimer still gets the moves of its touch, while the layer hears all three phases as if
    // the claimer were not there.
    c->swallowTouches = false;
    c->onTouchBegan = [](const Touch&) { return true; };
    // The dispatcher remembers the last place of each touch by id: from (10, 10) to (10, 30) the
    // difference is (0, 20).
    c->onTouchMoved = [&](const Touch& t) { moves.push_back(t.location - t.previousLocation); };
    view->addClaimingTouchListener(std::move(c));
    auto& d = Stage::shared().dispatcher();
    d.dispatchTouches(TouchPhase::Began, {{3, {10, 10}}});
    d.dispatchTouches(TouchPhase::Moved, {{3, {10, 30}}});
    d.dispatchTouches(TouchPhase::Ended, {{3, {10, 30}}});
    EXPECT_EQ(moves, (std::vector<Vec2>{{0, 20}}));
    EXPECT_EQ(r.log, (std::vector<std::string>{"layer:began", "layer:moved", "layer:ended"}));
    // The end must also drop the touch from the dispatcher's table.
    EXPECT_EQ(d.activeTouches(), 0u);
}

TEST_F(InputTest, PixelsToWorldThroughTheDesignResolution) {
    auto& s = Stage::shared();
    s.setFrameSize({750, 1334});
    s.setDesignResolution({640, 1136}, ResolutionPolicy::FixedWidth);
    // With the width fixed, 640 units span 750 pixels, so the 1334 pixels of height show about
    // 1138.3 units, a little more than the design's 1136.
    EXPECT_NEAR(s.visibleSize().height, 1334 * 640.0 / 750, 1e-3);
    // Pixel rows count down from the top and world y counts up from the bottom, so the middle of
    // the bottom edge becomes (320, 0).
    Vec2 w = s.pixelToWorld({375, 1334});
    EXPECT_NEAR(w.x, 320, 1e-3);
    EXPECT_NEAR(w.y, 0, 1e-3);
    Vec2 back = s.worldToPixel(w);
    EXPECT_NEAR(back.y, 1334, 1e-3);
    s.setFrameSize({1536, 2048});
    s.setDesignResolution({640, 1136}, ResolutionPolicy::FixedHeight);
    // With the height fixed, the width follows instead: 1536 * 1136 / 2048 = 852 units.
    EXPECT_NEAR(s.visibleSize().width, 1536 * 1136.0 / 2048, 1e-3);
}

}  // namespace
}  // namespace eng
