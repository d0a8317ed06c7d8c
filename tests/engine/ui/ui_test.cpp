/*
 * Drives the menu, progress timer and scroll view from outside: touches go through the stage's
 * dispatcher, time moves with advance, and results are read from rendered pixels, getters and
 * dumpNode's JSON. UiTest puts a counting listener on the scene, so a test can tell whether a
 * widget kept a touch or let it through. ScrollTest builds its view on top of that setup. After a
 * node changes, render must run again before its pixels are read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/actions.h"
#include "engine/core/input.h"
#include "engine/gfx/layer_color.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using testing::near;
using testing::Pixel;

class UiTest : public testing::GfxTest {
  protected:
    void SetUp() override {
        GfxTest::SetUp();
        auto white = [](int, int) { return Pixel{255, 255, 255, 255}; };
        writePicture("white.png", 20, 20, white);
        writePicture("button.png", 10, 10, white);
        writePicture("button_on.png", 10, 10, [](int, int) { return Pixel{255, 0, 0, 255}; });
        auto l = TouchListener::create();
        // Counts touches rather than calls. The helpers below send one touch per phase, so a tap
        // that reaches the scene adds exactly one to each counter.
        l->onTouchesBegan = [this](const std::vector<Touch>& t) { sceneBegan += static_cast<int>(t.size()); };
        l->onTouchesEnded = [this](const std::vector<Touch>& t) {
            sceneEnded += static_cast<int>(t.size());
            lastEnd = t.back().location;
        };
        scene->addTouchListener(std::move(l));
    }
    // The id stays 1 in each phase, so successive calls are one finger's press, move and lift.
    void touch(TouchPhase phase, Vec2 at) { Stage::shared().dispatcher().dispatchTouches(phase, {{1, at}}); }
    void tap(Vec2 at) {
        touch(TouchPhase::Began, at);
        touch(TouchPhase::Ended, at);
    }
    // Samples one point per unit over a half-open box with y pointing up: 10 to 30 on both axes
    // gives 20 x 20 = 400 samples. Only the red channel is tested, so the pure red of
    // button_on.png would count too; the button tests compare colours with near instead.
    int countWhite(float x0, float y0, float x1, float y1) {
        int n = 0;
        for (float y = y0; y < y1; ++y)
            for (float x = x0; x < x1; ++x) n += at(x, y).r > 128;
        return n;
    }

    int sceneBegan = 0, sceneEnded = 0;
    Vec2 lastEnd;
};

TEST_F(UiTest, MenuTakesTouchesOnEnabledVisibleButtonsOnly) {
    auto* holder = scene->addChild(Node::create());
    auto* menu = holder->addChild(Menu::create());
    std::vector<MenuItemImage*> called;
    auto* item = menu->addItem(MenuItemImage::create(
        "button.png", "button_on.png", [&](MenuItemImage* sender) { called.push_back(sender); }));
    item->setPosition(20, 20);
    EXPECT_EQ(item->contentSize(), Size(10, 10));

    touch(TouchPhase::Began, {22, 22});
    EXPECT_EQ(item->pictureName(), "button_on.png") << "pressed while held";
    render();
    EXPECT_TRUE(near(at(20, 20), 255, 0, 0));
    touch(TouchPhase::Ended, {22, 22});
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0], item);
    EXPECT_EQ(item->pictureName(), "button.png");
    EXPECT_EQ(sceneBegan, 0) << "the scene's listener never saw the touch";
    EXPECT_EQ(sceneEnded, 0);

    // Lifted away from the button: no call, and the touch stays the menu's.
    touch(TouchPhase::Began, {20, 20});
    touch(TouchPhase::Moved, {35, 35});
    EXPECT_EQ(item->pictureName(), "button.png");
    touch(TouchPhase::Ended, {35, 35});
    EXPECT_EQ(called.size(), 1u);
    EXPECT_EQ(sceneBegan, 0);

    // A row applies one obstacle with set and removes it with undo, so the next row starts from a
    // working button. The first needs neither, as it only taps elsewhere.
    struct Case {
        const char* name;
        std::function<void()> set, undo;
    };
    Case cases[] = {
        {"beside the button", [] {}, [] {}},
        {"disabled button", [&] { item->setEnabled(false); }, [&] { item->setEnabled(true); }},
        {"hidden button", [&] { item->setVisible(false); }, [&] { item->setVisible(true); }},
        {"hidden ancestor", [&] { holder->setVisible(false); }, [&] { holder->setVisible(true); }},
        {"disabled menu", [&] { menu->setEnabled(false); }, [&] { menu->setEnabled(true); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sceneBegan = sceneEnded = 0;
        c.set();
        tap(std::string(c.name) == "beside the button" ? Vec2{5, 5} : Vec2{20, 20});
        c.undo();
        // The list is not cleared between rows: the 1 is the activation from the first press
        // above, so an extra call would show as 2.
        EXPECT_EQ(called.size(), 1u);
        EXPECT_EQ(sceneBegan, 1);
        EXPECT_EQ(sceneEnded, 1);
    }
}

TEST_F(UiTest, ButtonPicturesCanChangeAndShowInTheDump) {
    auto* menu = scene->addChild(Menu::create());
    // Both pictures start out white, so red on the screen can only come from the names set after
    // creation.
    auto* item = menu->addItem(MenuItemImage::create("button.png", "button.png"));
    item->setPosition(20, 20);
    item->setNormalPictureName("button_on.png");
    item->setPressedPictureName("button_on.png");
    render();
    EXPECT_TRUE(near(at(20, 20), 255, 0, 0));
    item->setEnabled(false);
    nlohmann::json j = dumpNode(*item);
    EXPECT_EQ(j["enabled"], false);
    EXPECT_EQ(j["picture"], "button_on.png");
    EXPECT_EQ(j["class"], "MenuItemImage");
}

TEST_F(UiTest, BarProgressFillsFromTheLeftAndUpward) {
    auto* bar = scene->addChild(ProgressTimer::create("white.png"));
    bar->setType(ProgressTimer::Type::Bar);
    bar->setPosition(20, 20);  // covers 10..30 on both axes
    // The midpoint is where the fill grows from, and the rate picks the axis it grows along. In
    // the upward row, 25 percent of 20 is 5 rows starting at y = 10, so 20 x 5 = 100 pixels are
    // lit.
    struct Case {
        const char* name;
        Vec2 midpoint, rate;
        float percent;
        Rect lit;
    };
    Case cases[] = {
        {"from the left, half", {0, 0.5f}, {1, 0}, 50, {10, 10, 10, 20}},
        {"upward, a quarter", {0.5f, 0}, {0, 1}, 25, {10, 10, 20, 5}},
        {"from the left, full", {0, 0.5f}, {1, 0}, 100, {10, 10, 20, 20}},
        {"empty", {0, 0.5f}, {1, 0}, 0, {0, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percent);
        render();
        int inside = countWhite(c.lit.minX(), c.lit.minY(), c.lit.maxX(), c.lit.maxY());
        EXPECT_EQ(inside, static_cast<int>(c.lit.size.width * c.lit.size.height));
        EXPECT_EQ(countWhite(0, 0, 40, 40), inside) << "nothing outside";
    }
    // Driven by the progress action; dumped in percent.
    bar->runAction(act::progressFromTo(1.0f, 0, 80));
    // Half of a one-second run from 0 to 80 is 40. The next step brings the total to 1.1 seconds,
    // past the end, so 80 can be compared exactly.
    advance(0.5);
    EXPECT_NEAR(bar->percentage(), 40, 1);
    advance(0.6);
    EXPECT_EQ(dumpNode(*bar)["percent"], 80);
    bar->setPercentage(250);
    EXPECT_EQ(bar->percentage(), 100);
}

// The 20 x 20 picture is centred on (20, 20), so each quadrant holds 10 x 10 = 100 pixels. The
// fill starts at twelve o'clock: 25 percent is the top right quadrant, and 75 percent adds the two
// lower ones for 300.
TEST_F(UiTest, RadialProgressAtAQuarterFillsExactlyTheFirstClockwiseQuarter) {
    auto* pie = scene->addChild(ProgressTimer::create("white.png"));
    pie->setType(ProgressTimer::Type::Radial);
    pie->setPosition(20, 20);
    pie->setPercentage(25);
    render();
    EXPECT_EQ(countWhite(20, 20, 30, 30), 100) << "top right";
    EXPECT_EQ(countWhite(0, 0, 40, 40), 100) << "and nothing else";
    pie->setPercentage(75);
    render();
    EXPECT_EQ(countWhite(10, 20, 20, 30), 0) << "top left still empty";
    EXPECT_EQ(countWhite(0, 0, 40, 40), 300);
    pie->setReverseDirection(true);
    pie->setPercentage(25);
    render();
    EXPECT_EQ(countWhite(10, 20, 20, 30), 100) << "counter-clockwise: top left";
    EXPECT_EQ(countWhite(0, 0, 40, 40), 100);

    // Window-sized and turned a quarter clockwise: the first quarter lands bottom right.
    writePicture("window.png", 40, 40, [](int, int) { return Pixel{255, 255, 255, 255}; });
    pie->setPictureName("window.png");
    pie->setReverseDirection(false);
    // The percentage is still 25, and a quadrant of the 40 x 40 picture is 20 x 20 = 400 pixels.
    // Rotation turns the fill together with the picture.
    pie->setRotation(90);
    render();
    EXPECT_EQ(countWhite(20, 0, 40, 20), 400);
    EXPECT_EQ(countWhite(0, 0, 40, 40), 400);
}

class ScrollTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // A 20 x 20 view at (10, 10) onto a 20 x 60 column of three 20 x 20 items.
        view = scene->addChild(ScrollView::create({20, 20}));
        view->setPosition(10, 10);
        view->setDirection(ScrollView::Direction::Vertical);
        view->setContentSize({20, 60});
        for (int i = 0; i < 3; ++i) {
            auto* item = view->addContent(Sprite::create("white.png"), 0, i + 1);
            item->setPosition(10, 10 + 20 * i);
        }
        // The offset is the content's position within the view, so it ranges from 20 - 60 = -40,
        // with the top showing, to 0, with the bottom showing.
        view->setContentOffset({0, -40});  // the top item in view
    }
    ScrollView* view = nullptr;
};

TEST_F(ScrollTest, TapOnAnItemReachesTheScene) {
    tap({20, 20});
    EXPECT_EQ(sceneBegan, 1);
    EXPECT_EQ(sceneEnded, 1);
    EXPECT_EQ(lastEnd, Vec2(20, 20));
    EXPECT_EQ(view->contentOffset(), Vec2(0, -40)) << "a tap does not scroll";
    // The scene finds the item under the touch through the container.
    Node* top = view->container()->childByTag(3);
    // Window point (20, 20) less the view's (10, 10) and the offset (0, -40) is (10, 50) in the
    // container, within the third item's 40 to 60.
    EXPECT_TRUE(top->boundingBox().containsPoint(view->container()->convertToNodeSpace({20, 20})));
}

TEST_F(ScrollTest, DragScrollsClampedWhileTheSceneStillSeesTheTouch) {
    touch(TouchPhase::Began, {20, 25});
    touch(TouchPhase::Moved, {20, 20});
    touch(TouchPhase::Moved, {20, 10});
    EXPECT_EQ(view->contentOffset(), Vec2(0, -40)) << "already at the top: downward is clamped";
    // Distance counts from where the touch began, not from the last clamped offset: 45 - 25 = 20
    // takes -40 to -20. Adding each move to the clamped value would give -40 + 35 = -5.
    touch(TouchPhase::Moved, {20, 45});
    EXPECT_EQ(view->contentOffset(), Vec2(0, -20));
    EXPECT_TRUE(view->isDragging());
    touch(TouchPhase::Moved, {20, 200});
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0)) << "clamped at the bottom of the content";
    touch(TouchPhase::Ended, {20, 200});
    EXPECT_EQ(sceneBegan, 1);
    EXPECT_EQ(sceneEnded, 1);
    EXPECT_EQ(dumpNode(*view)["offset"], nlohmann::json({0, 0}));

    // A drag starting outside the view, or with touch off, scrolls nothing.
    touch(TouchPhase::Began, {35, 35});
    // The offset is 0 here, so a downward drag has room to scroll: if this one were accepted, the
    // clamp would not hide it.
    touch(TouchPhase::Moved, {35, 5});
    touch(TouchPhase::Ended, {35, 5});
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
    view->setTouchEnabled(false);
    touch(TouchPhase::Began, {20, 20});
    touch(TouchPhase::Moved, {20, 5});
    touch(TouchPhase::Ended, {20, 5});
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
}

TEST_F(ScrollTest, AnimatedOffsetAndClipping) {
    render();
    EXPECT_EQ(countWhite(0, 0, 40, 40), 400) << "only the view's 20 x 20 is drawn";
    EXPECT_EQ(countWhite(10, 10, 30, 30), 400);
    view->setContentOffsetInDuration({0, 0}, 1.0f);
    advance(0.5);
    EXPECT_NEAR(view->contentOffset().y, -20, 1);
    advance(0.5);
    EXPECT_EQ(view->contentOffset(), Vec2(0, 0));
    view->setClippingToBounds(false);
    render();
    // The column starts at y = 10 and would reach 70, but the window ends at 40, which leaves 30
    // rows of 20 pixels.
    EXPECT_EQ(countWhite(0, 0, 40, 40), 30 * 20) << "unclipped, the column runs off the window's top";
}

}  // namespace
}  // namespace eng
