// The decoration mechanism on a small scene of its own, driven through the runner as a player
// would: taps and drags on thumbnails and buttons, then the pictures, sounds and saved state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <string>

#include "app/screen_fit.h"
#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "engine/core/stage.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "host/host_interface.h"
#include "tests/support/decoration_test_scene.h"
#include "tests/support/game_fixture.h"

namespace {

// Written by the scene's onComplete hook. The tests look only at whether the key is present, so it
// must not be in the store before a test makes its first pick.
constexpr const char* kDoneKey = "Decoration_Test_Done";

// Category 1 paints at once, category 2 flies in; vertical lists in a side panel; the event
// dispatcher keeps taps out while something moves.
constexpr DecorationCategory kCategories[] = {
    {.thumbnails = "BM_3_Panel_obj_%d_%d.png",
     .targets = "BM_3_Use_%d_%d.png",
     .count = 10,
     .apply = DecorationApply::Instant,
     .sparklePoint = {320, 538}},
    {.thumbnails = "BM_3_Panel_obj_%d_%d.png",
     .targets = "BM_3_Use_%d_%d.png",
     .count = 10,
     .apply = DecorationApply::FlyIn,
     .sparklePoint = {323, 846}},
};
// The waits in the tests follow from these times. A category change closes touches for 0.6 s, so
// selectCategory waits 0.7. A fly-in closes them for 0.5 s, so pick's 0.05 plus a further 0.5 is
// just long enough. Raise either value and those waits must grow too.
constexpr DecorationTable kTable = {
    .categories = kCategories,
    .lists = {.view = {150, 610}, .hidden = {300, 30}, .shown = {17, 45}},
    .change = {.reselectCurrent = false, .closeSeconds = 0.6f},
    .flyIn = {.z = 100, .globalZ = 10, .closeSeconds = 0.5f},
    .closing = DecorationClosing::Dispatcher,
    .sparkles = DecorationSparkles::SparkleSystem,
};

// Three categories chosen in a column of buttons, horizontal strips of thumbnails.
constexpr DecorationCategory kColumnCategories[] = {
    {.thumbnails = "GV_item_thumb_%d_%d.png", .targets = "GV_item_use_%d_%d.png", .count = 5},
    {.thumbnails = "GV_item_thumb_%d_%d.png", .targets = "GV_item_use_%d_%d.png", .count = 5},
    {.thumbnails = "GV_item_thumb_%d_%d.png", .targets = "GV_item_use_%d_%d.png", .count = 5},
};
// Hidden and shown differ only in y, so a strip moves straight up by 380 from -350 to 30. With a
// view height of 150, a hidden strip ends at -200, wholly below its parent's origin.
constexpr DecorationTable kColumnTable = {
    .categories = kColumnCategories,
    .lists = {.view = {630, 150},
              .direction = DecorationDirection::Horizontal,
              .hidden = {18, -350},
              .shown = {18, 30}},
    .change = {.scrollToTopSeconds = 0, .closeSeconds = 0.6f},
};
constexpr DecorationColumn kColumn = {
    .buttons = "GV_Btn_%d.png", .x = 58, .viewHeight = 845, .scrolls = false};

// Two targets, their fixed buttons and the side panel the lists hang in.
void placeButtons(DecorationTestScene& scene, DecorationNodes& nodes) {
    eng::Node* play = scene.playLayer();
    for (int c = 1; c <= 2; ++c) {
        auto t = eng::Sprite::create(decorationPicture("BM_3_Use_%d_%d.png", c, 0));
        t->setPosition(321, 576);
        nodes.targets.push_back(play->addChild(std::move(t)));
        auto b = eng::Sprite::create(decorationPicture("BM_3_Main_Btn_%d.png", 0, c));
        b->setPosition(80, c == 1 ? 695 : 500);
        nodes.buttons.push_back(play->addChild(std::move(b)));
    }
    auto panel = eng::Sprite::create("BM_3_Panel.png");
    panel->setPosition(544, 542);
    nodes.listParent = play->addChild(std::move(panel), 2);
}
// Three targets; the lists hang in the play layer, the column of buttons is built after the panel.
void placeColumnTargets(DecorationTestScene& scene, DecorationNodes& nodes) {
    eng::Node* play = scene.playLayer();
    nodes.listParent = play;
    for (int c = 1; c <= 3; ++c) {
        auto t = eng::Sprite::create(decorationPicture("GV_item_use_%d_%d.png", c, 0));
        t->setPosition(320, 568);
        nodes.targets.push_back(play->addChild(std::move(t)));
    }
}
DecorationHooks sparkleOnCompletion(DecorationTestScene& scene) {
    return {.onComplete = [&scene] { scene.hints()->parti_full_main(0.5f); }};
}

const DecorationTestScene::Setup kButtonsScene = {
    .name = "DecorationButtonsScene",
    .background = "BM_3_BG.png",
    .table = &kTable,
    .doneKey = kDoneKey,
    .place = placeButtons,
    .hooks = sparkleOnCompletion,
};
const DecorationTestScene::Setup kColumnScene = {
    .name = "DecorationColumnScene",
    .background = "BM_3_BG.png",
    .table = &kColumnTable,
    .doneKey = kDoneKey,
    .place = placeColumnTargets,
    .hooks = sparkleOnCompletion,
    .finish =
        [](DecorationTestScene& scene) {
            eng::ScrollView* column = scene.decoration()->buildColumn(kColumn, &scene, 2);
            column->setPosition(5, 100);
        },
};
[[maybe_unused]] const bool kRegistered =
    DecorationTestScene::add(kButtonsScene) && DecorationTestScene::add(kColumnScene);

class DecorationPanelTest : public GameFixture {
  protected:
    void start(bool column = false) {
        ASSERT_TRUE(startScene(column ? kColumnScene.name : kButtonsScene.name));
        layer_ = sceneLayer<DecorationTestScene>();
        ASSERT_NE(layer_, nullptr);
        advance(0.1);
    }
    DecorationPanel& deco() const { return *layer_->decoration(); }
    // A tap on a thumbnail of the shown list (a vertical list opens at its top: items 7 to 10).
    void pick(int item) {
        tapNode(deco().thumbnail(deco().currentCategory(), item));
        advance(0.05);
    }
    std::string targetPicture(int category) const { return deco().targetOf(category)->pictureName(); }
    int voiceLines() const {
        int n = 0;
        for (int i = 1; i <= 6; ++i) n += effectCount("Appri_vocal_" + std::to_string(i) + ".mp3");
        return n;
    }
    void selectCategory(int category) {
        tapNode(deco().button(category));
        advance(0.7);  // the lists change places, taps come back
    }

    DecorationTestScene* layer_ = nullptr;
};

TEST_F(DecorationPanelTest, ATapPicksAndPaintsAtOnce) {
    start();
    pick(8);
    // Category 0 uses the pictures numbered 1, so item 8 gives 1_8. Items keep their own number,
    // and 0 as the chosen item means that nothing is chosen.
    EXPECT_EQ(targetPicture(0), "BM_3_Use_1_8.png");
    EXPECT_EQ(deco().chosenItem(), 8);
    EXPECT_TRUE(deco().isDone(0));
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 1);
    EXPECT_EQ(voiceLines(), 1);
}

TEST_F(DecorationPanelTest, AFingerThatMovesTenPointsScrollsInsteadOfPicking) {
    start();
    eng::Node* thumb = deco().thumbnail(0, 8);
    eng::Vec2 at = designCentre(thumb);
    const float offsetBefore = deco().shownList()->contentOffset().y;
    struct Case {
        float moved;
        bool picks;
    };
    // The picking case has to come last: once an item is chosen, chosenItem stays non-zero and the
    // two drag cases could no longer show that they picked nothing. Ten points already count as a
    // drag, nine are still a tap.
    for (Case c : {Case{10.0f, false}, Case{25.0f, false}, Case{9.0f, true}}) {
        SCOPED_TRACE(c.moved);
        down(at);
        move(at + eng::Vec2{0, c.moved / 2});
        move(at + eng::Vec2{0, c.moved});
        up(at + eng::Vec2{0, c.moved});
        advance(0.05);
        EXPECT_EQ(deco().chosenItem() != 0, c.picks);
        if (!c.picks) {
            EXPECT_EQ(targetPicture(0), "BM_3_Use_1_0.png");
        }
        at = designCentre(thumb);  // the list may have moved under the finger
    }
    // The long drags moved the list.
    EXPECT_NE(deco().shownList()->contentOffset().y, offsetBefore);
}

TEST_F(DecorationPanelTest, TheChosenItemIsSkippedAndAnotherRepaints) {
    start();
    pick(7);
    pick(7);
    // One tap sound and one sparkle after two picks show that the second tap on item 7 was dropped
    // entirely, not repainted in silence.
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 1);
    pick(9);
    EXPECT_EQ(targetPicture(0), "BM_3_Use_1_9.png");
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 2);
    // After a category change and back, the painted item can be picked again.
    selectCategory(1);
    // Changing category forgets the chosen item, though the target keeps its paint. Item 9 is
    // therefore accepted again and the sparkle count goes from 2 to 3.
    selectCategory(0);
    pick(9);
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 3);
}

TEST_F(DecorationPanelTest, AVoiceLinePlaysAtMostOnceInFiveSeconds) {
    start();
    pick(7);
    advance(1);
    pick(8);
    advance(3);
    // Roughly 4.1 s after the first pick, so the gate is still closed. The wait below brings the
    // clock to about 5.25 s, past the five second limit, and the fourth pick speaks again.
    pick(9);
    EXPECT_EQ(voiceLines(), 1);
    EXPECT_TRUE(deco().voiceGate());
    advance(1.1);  // five seconds after the first
    EXPECT_FALSE(deco().voiceGate());
    pick(10);
    EXPECT_EQ(voiceLines(), 2);
    // All four picks sparkled, so the gate silences only the voice and never blocks the painting.
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 4);
}

TEST_F(DecorationPanelTest, AFlyInPaintsWhenTheCopyLandsWithTouchesShut) {
    start();
    selectCategory(1);
    pick(7);
    EXPECT_EQ(targetPicture(1), "BM_3_Use_2_0.png");
    EXPECT_FALSE(eng::Stage::shared().dispatcher().isEnabled());
    EXPECT_NE(findPicture("BM_3_Use_2_7.png"), nullptr);  // the copy on its way
    advance(0.5);
    EXPECT_EQ(targetPicture(1), "BM_3_Use_2_7.png");
    EXPECT_TRUE(eng::Stage::shared().dispatcher().isEnabled());
    advance(0.1);
    EXPECT_EQ(findPicture("BM_3_Use_2_7.png"), deco().targetOf(1));  // the copy is gone
}

TEST_F(DecorationPanelTest, LeavingWhileTouchesAreShutLeavesTheGameListening) {
    start();
    selectCategory(1);
    pick(7);
    ASSERT_FALSE(eng::Stage::shared().dispatcher().isEnabled());
    ASSERT_TRUE(runner().start("Loading_Screen"));
    advance(0.1);
    EXPECT_TRUE(eng::Stage::shared().dispatcher().isEnabled());
}

// Categories visited in this order; completion comes with the first pick of the last one missing.
class DecorationOrderTest : public DecorationPanelTest,
                            public ::testing::WithParamInterface<std::array<int, 4>> {};

TEST_P(DecorationOrderTest, CompletesOnceWhateverTheOrder) {
    start();
    int item = 7;
    bool seen[2] = {false, false};
    for (int c : GetParam()) {
        if (c != deco().currentCategory()) selectCategory(c);
        // Items rise from 7 to 10, which keeps each one in view and different from the item chosen
        // before, so no pick is skipped as a repeat.
        pick(item++);
        advance(0.6);
        seen[c] = true;
        // For the order 0, 0, 1, 0 the key is absent after the first two picks and present from
        // the third on.
        EXPECT_EQ(store().contains(kDoneKey), seen[0] && seen[1]);
    }
    // The background was given to the panel as its marker. After completion its opacity is
    // expected to be 254, one below fully opaque.
    EXPECT_EQ(layer_->background()->opacity(), 254);
    // The completion hook asks for the celebration with a 0.5 s delay, so the cheer can be counted
    // only after a wait. One cheer shows that later picks did not complete the scene again.
    advance(1);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

// The orders finish on the third, third and second pick. Each leaves at least one more pick
// afterwards, which is what would expose a second completion.
INSTANTIATE_TEST_SUITE_P(Orders, DecorationOrderTest,
                         ::testing::Values(std::array<int, 4>{0, 0, 1, 0}, std::array<int, 4>{1, 1, 0, 1},
                                           std::array<int, 4>{1, 0, 0, 1}));

TEST_F(DecorationPanelTest, TheListsHitRectangleIgnoresTheListsScale) {
    start();
    eng::ScrollView* list = deco().shownList();
    list->setScale(1.5f);
    // Thumbnail 10 is the top one; at scale 1.5 it is drawn above the list's unscaled rectangle.
    eng::Sprite* top = deco().thumbnail(0, 10);
    // Converted through the list, so the scale of 1.5 is included and this is where the thumbnail
    // is really drawn.
    eng::Vec2 drawnAbove = list->convertToWorldSpace(top->position() + list->contentOffset());
    eng::Size view = list->viewSize();
    // Converted through the parent instead, which leaves the list's own scale out and gives the
    // top edge of the unscaled rectangle, 610 high.
    eng::Vec2 rectTop = list->parent()->convertToWorldSpace(list->position() + eng::Vec2{0, view.height});
    ASSERT_GT(drawnAbove.y, rectTop.y);
    tapWorld(drawnAbove);
    advance(0.05);
    EXPECT_EQ(deco().chosenItem(), 0);
    // Inside the rectangle, the point is found on the scaled content.
    eng::Sprite* low = deco().thumbnail(0, 7);
    eng::Vec2 drawnInside = list->convertToWorldSpace(low->position() + list->contentOffset());
    ASSERT_LT(drawnInside.y, rectTop.y);
    tapWorld(drawnInside);
    advance(0.05);
    EXPECT_EQ(deco().chosenItem(), 7);
}

TEST_F(DecorationPanelTest, TheColumnPutsButtonOneOnTopAndChangesCategory) {
    start(true);
    ASSERT_NE(deco().column(), nullptr);
    EXPECT_GT(deco().button(0)->worldBoundingBox().center().y,
              deco().button(1)->worldBoundingBox().center().y);
    EXPECT_GT(deco().button(1)->worldBoundingBox().center().y,
              deco().button(2)->worldBoundingBox().center().y);
    // The current category's button does nothing; another one changes the list.
    tapNode(deco().button(0));
    advance(0.7);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    tapNode(deco().button(2));
    advance(0.7);
    EXPECT_EQ(deco().currentCategory(), 2);
    EXPECT_EQ(deco().list(2)->position(), (eng::Vec2{18, 30}));
    EXPECT_EQ(deco().list(0)->position(), (eng::Vec2{18, -350}));
    // Horizontal strips start at their left end and pick there.
    pick(1);
    // Category 2 uses the pictures numbered 3.
    EXPECT_EQ(targetPicture(2), "GV_item_use_3_1.png");
}

TEST_F(DecorationPanelTest, ThePhotoHoldsOnlyTheSubjectOnATransparentPicture) {
    start();
    pick(8);
    eng::Sprite* paint = deco().targetOf(0);
    eng::Sprite* grip = deco().targetOf(1);
    // Gives the second target a picked look without a pick, so it would leave pixels in the photo
    // if it were drawn.
    grip->setPictureName("BM_3_Use_2_3.png");
    // The nodes in the braces are hidden while the callback runs and shown again afterwards.
    // Visiting a hidden node draws nothing, so even an explicit visit leaves the grip out.
    deco().take_photo("Decoration_Photo.png", {grip}, [&](eng::RenderTarget& photo) {
        photo.visit(*paint);
        photo.visit(*grip);  // hidden while the photo is taken: left out
    });
    EXPECT_TRUE(grip->isVisible());
    eng::PicturePtr saved = eng::Pictures::get(eng::RenderTarget::savedPath("Decoration_Photo.png"));
    ASSERT_FALSE(saved->isPlaceholder());
    EXPECT_EQ(saved->width(), 640);
    EXPECT_EQ(saved->height(), 1136);
    EXPECT_GT(saved->alphaAt(321, 466), 0);  // the paint on the bat
    EXPECT_EQ(saved->alphaAt(321, 846), 0);  // where the grip would be
    // A corner away from both parts stays clear, so the scene's background did not get into the
    // photo.
    EXPECT_EQ(saved->alphaAt(20, 20), 0);
}

// A photo taken under a banner leaves the scene where the screen fitting put it.
TEST_F(DecorationPanelTest, ThePhotoLeavesTheScenePlacedAboveABanner) {
    start();
    AppActivity::resetviewscale(100);  // window pixels
    frames(1);
    ASSERT_NEAR(layout().bannerHeight, 100, 0.01f);
    const eng::Vec2 placed = scene()->position();
    const float scale = scene()->scaleX();
    deco().take_photo("Decoration_Photo.png", {},
                      [&](eng::RenderTarget& photo) { photo.visit(*deco().targetOf(0)); });
    EXPECT_EQ(scene()->position(), placed);
    EXPECT_FLOAT_EQ(scene()->scaleX(), scale);
    EXPECT_FLOAT_EQ(scene()->scaleY(), scale);
}

}  // namespace
