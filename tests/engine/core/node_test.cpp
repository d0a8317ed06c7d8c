/*
 * Checks node geometry, child lookup, removal, drawing order and the JSON dump against values
 * worked out by hand. Nodes hang under the fixture's running scene and are mostly read straight
 * after a change, because transforms, lookups and draw lists need no frame to catch up. Removal is
 * the exception: it steps one frame to see the node destroyed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/engine/core/core_fixture.h"

namespace eng {
namespace {

using NodeTest = testing::StageTest;

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST_F(NodeTest, BoundingBoxesOfTransformedNodes) {
    struct Case {
        const char* name;
        Vec2 anchor;
        Vec2 scale;
        float rotation;
        // Expected axis-aligned box. The position is where the anchor lands, so the centred case
        // starts at (200 - 50, 300 - 25). A clockwise quarter turn about the bottom-left corner
        // swings the 100-long side down, giving y from 200 to 300. At 45 degrees both sides become
        // (100 + 50) x 0.7071 = 106.066, half of which is 53.033. Mirroring moves the origin left
        // and keeps the width positive.
        Rect box;
    };
    // A 100 x 50 node at (200, 300).
    Case cases[] = {
        {"anchor bottom-left", {0, 0}, {1, 1}, 0, {200, 300, 100, 50}},
        {"centred", {0.5f, 0.5f}, {1, 1}, 0, {150, 275, 100, 50}},
        {"scaled", {0.5f, 0.5f}, {2, 0.5f}, 0, {100, 287.5f, 200, 25}},
        {"mirrored", {0, 0}, {-1, 1}, 0, {100, 300, 100, 50}},
        {"rotated 90 clockwise", {0, 0}, {1, 1}, 90, {200, 200, 50, 100}},
        {"rotated 45 centred", {0.5f, 0.5f}, {1, 1}, 45, {200 - 53.033f, 300 - 53.033f, 106.066f, 106.066f}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = add({200, 300}, {100, 50});
        n->setAnchorPoint(c.anchor);
        n->setScale(c.scale.x, c.scale.y);
        n->setRotation(c.rotation);
        Rect b = n->boundingBox();
        expectRect(b, c.box.origin.x, c.box.origin.y, c.box.size.width, c.box.size.height);
    }
}

TEST_F(NodeTest, ClockwiseRotationAndPointConversionRoundTrip) {
    Node* parent = add({100, 100}, {200, 200});
    // Scale and rotation turn about the anchor, so the expected point holds only while a plain
    // node's default anchor is its bottom-left corner.
    parent->setScale(2);
    parent->setRotation(90);
    auto c = Node::create();
    c->setPosition(10, 0);
    Node* child = parent->addChild(std::move(c));
    Vec2 w = child->convertToWorldSpace({0, 0});
    // (10, 0) in the parent, scaled 2 and turned clockwise: 20 points below the parent's origin.
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 80, 1e-3);
    Vec2 back = child->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST_F(NodeTest, LayersArePlacedByTheirCornerAndTheSceneScalesAroundItsCentre) {
    auto l = Layer::create();
    l->setPosition(0, 50);
    Layer* layer = scene->addChild(std::move(l));
    auto s = Node::create();
    s->setPosition(320, 568);
    Node* centre = layer->addChild(std::move(s));
    EXPECT_EQ(centre->convertToWorldSpace({}), Vec2(320, 618));
    // The scene shrinks about its centre, at height 568. The node stands 50 above that, so it ends
    // 25 above it.
    scene->setScaleY(0.5f);
    Vec2 w = centre->convertToWorldSpace({});
    EXPECT_NEAR(w.y, 568 + 50 * 0.5f, 1e-3);
}

TEST_F(NodeTest, FindChildrenAndRemove) {
    Node* a = add();
    a->setTag(12);
    a->setName("stove");
    EXPECT_EQ(scene->childByTag(12), a);
    EXPECT_EQ(scene->childByName("stove"), a);
    EXPECT_EQ(scene->childByName("bowl"), nullptr);
    // A handle does not keep its node alive; it turns false once the node is destroyed. The lookup
    // by tag fails earlier, as soon as the node is detached.
    NodeHandle h = a->handle();
    a->removeFromParent();
    EXPECT_EQ(scene->childByTag(12), nullptr);
    EXPECT_TRUE(h) << "alive until the end of the frame";
    frames(1);
    EXPECT_FALSE(h);
}

TEST_F(NodeTest, DrawingOrderByLocalZArrivalAndGlobalZ) {
    Node* a = add();
    a->setName("a");
    Node* b = add();
    b->setName("b");
    auto under = Node::create();
    under->setName("under");
    a->addChild(std::move(under), -1);
    Node* c = add();
    c->setName("c");
    c->setLocalZOrder(-3);
    std::vector<DrawItem> list;
    // The nameless scene prints as "S". The same list is passed each time, so the exact strings
    // also show that collectDrawList starts it afresh.
    auto names = [&] {
        collectDrawList(*scene, Affine::identity(), list);
        std::string s;
        for (auto& i : list) s += (i.node->name().empty() ? "S" : i.node->name()) + " ";
        return s;
    };
    EXPECT_EQ(names(), "c S under a b ");
    // Global z moves only the node it is set on: a goes behind b in the list, while its child
    // keeps its place.
    a->setGlobalZOrder(10);
    EXPECT_EQ(names(), "c S under b a ");
    b->setVisible(false);
    EXPECT_EQ(names(), "c S under a ");
    a->setGlobalZOrder(0);
    a->setOpacity(128);
    collectDrawList(*scene, Affine::identity(), list);
    // The order is c, S, under, a again, so item 2 is the child "under". Its own opacity was never
    // changed; the 128 comes from its parent a.
    EXPECT_NEAR(list[2].opacity, 128 / 255.0f, 1e-4) << "opacity multiplies down the tree";
}

TEST_F(NodeTest, DumpShowsWorldPlacesAndRunningActions) {
    Node* n = add({10, 20}, {30, 40});
    n->setTag(5);
    n->runAction(act::delay(1));
    nlohmann::json j = dumpNode(*scene);
    auto& c = j["children"][0];
    EXPECT_EQ(c["tag"], 5);
    // No frame has run since runAction, so the delay is still counted as running.
    EXPECT_EQ(c["actions"], 1);
    EXPECT_EQ(c["world"][0], 10);
    EXPECT_EQ(c["box"][3], 40);
    EXPECT_TRUE(c["picture"].is_null());
}

}  // namespace
}  // namespace eng
