// Level 2, painting the bat: played through the runner with taps as a player would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "app/globals.h"
#include "common/decoration_panel.h"
#include "common/setting_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "levels/workshop/bat_maker_three.h"
#include "tests/support/game_fixture.h"
#include "tests/support/workshop_play.h"

namespace {

// Paints the bat by tapping through the decoration panel and checks when the level counts as
// finished. Categories 0 and 1 each have a list of paints for one part of the bat, and a pick in
// both is needed before the unlock key turns 1, the cheer sounds and the setting panel opens.
// Every test calls start() first, then either waits out the start lock or checks that it holds.
constexpr const char* kUnlockKey = "Which_Phase_Done_3";

class BatMakerThreeTest : public LevelFixture<WorkshopPlay> {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Bat_Maker_Three"));
        scene_ = sceneLayer<Bat_Maker_Three>();
        ASSERT_NE(scene_, nullptr);
    }
    DecorationPanel& deco() const { return *scene_->decoration(); }
    // The picture name carries the category plus one and then the item: category 0 with item 8
    // gives BM_3_Use_1_8.png. Item 0 is what a part shows before its first pick.
    std::string paint(int category) const { return deco().targetOf(category)->pictureName(); }

    Bat_Maker_Three* scene_ = nullptr;
};

TEST_F(BatMakerThreeTest, PaintingBothPartsFinishesLevelTwo) {
    start();
    EXPECT_EQ(globals().which_phase, 2);
    advance(2.1);  // start lock; the panel has slid in
    EXPECT_EQ(scene_->itemPanel()->position(), (eng::Vec2{544, 542}));
    EXPECT_EQ(deco().shownList()->position(), (eng::Vec2{17, 45}));

    play().pickPaint(8);
    EXPECT_EQ(paint(0), "BM_3_Use_1_8.png");
    EXPECT_EQ(store().intFor(kUnlockKey), 0);

    play().choosePaintList(1);
    EXPECT_EQ(deco().currentCategory(), 1);
    // A list that is not shown rests at (300, 30), while the shown one takes (17, 45), so the two
    // positions prove that the lists changed places.
    EXPECT_EQ(deco().list(0)->position(), (eng::Vec2{300, 30}));
    EXPECT_EQ(deco().list(1)->position(), (eng::Vec2{17, 45}));
    play().pickPaint(10);
    EXPECT_EQ(paint(1), "BM_3_Use_2_10.png");
    EXPECT_EQ(store().intFor(kUnlockKey), 1);
    EXPECT_EQ(scene_->background()->opacity(), 254);

    advance(0.6);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(scene_->settingPanel()->isOpen());
}

TEST_F(BatMakerThreeTest, NothingAnswersDuringTheFirstTwoSeconds) {
    start();
    advance(1.6);  // the panel is in, the start lock still runs
    tapNode(deco().thumbnail(0, 8));
    tapNode(deco().button(1));
    advance(0.1);
    EXPECT_EQ(paint(0), "BM_3_Use_1_0.png");
    EXPECT_EQ(deco().currentCategory(), 0);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    // A finger put down during the lock and lifted after it picks nothing either.
    down(designCentre(deco().thumbnail(0, 8)));
    // 1.6 + 0.1 + 0.4 = 2.1 s, so the finger comes up just after the two-second lock has ended.
    advance(0.4);
    up(designCentre(deco().thumbnail(0, 8)));
    advance(0.05);
    EXPECT_EQ(deco().chosenItem(), 0);
}

TEST_F(BatMakerThreeTest, OneCategoryAloneNeverCompletes) {
    start();
    advance(2.1);
    // Item 7 comes twice but not in a row, since a tap on the item already chosen does nothing. If
    // picks were counted instead of categories, these five would unlock the level.
    for (int item : {7, 8, 9, 10, 7}) {
        play().pickPaint(item);
        advance(0.5);
    }
    EXPECT_EQ(store().intFor(kUnlockKey), 0);
    play().choosePaintList(1);
    play().pickPaint(7);
    EXPECT_EQ(store().intFor(kUnlockKey), 1);
}

TEST_F(BatMakerThreeTest, TheCurrentButtonBringsItsListBackAndFreesTheChosenItem) {
    start();
    advance(2.1);
    play().pickPaint(9);
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    play().pickPaint(9);  // the chosen item: nothing
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    tapNode(deco().button(0));
    // 0.2 s catches the list in mid-slide; by 0.7 s it is home again.
    advance(0.2);
    EXPECT_NE(deco().list(0)->position(), (eng::Vec2{17, 45}));  // on its way out and back
    advance(0.5);
    EXPECT_EQ(deco().list(0)->position(), (eng::Vec2{17, 45}));
    EXPECT_EQ(deco().currentCategory(), 0);
    play().pickPaint(9);
    EXPECT_EQ(effectCount("tap button.mp3"), 3);  // the button, then the pick
    EXPECT_EQ(paint(0), "BM_3_Use_1_9.png");
}

TEST_F(BatMakerThreeTest, PicksAfterCompletionRepaintWithoutCelebratingAgain) {
    start();
    advance(2.1);
    play().pickPaint(7);
    play().choosePaintList(1);
    play().pickPaint(7);
    advance(1);
    ASSERT_EQ(store().intFor(kUnlockKey), 1);
    // With the key gone, a second run of the completion would write it again and be noticed; if it
    // stayed at 1, a rewrite would go unseen.
    store().remove(kUnlockKey);
    play().pickPaint(8);
    play().choosePaintList(0);
    play().pickPaint(10);
    advance(1);
    EXPECT_EQ(paint(0), "BM_3_Use_1_10.png");
    EXPECT_EQ(paint(1), "BM_3_Use_2_8.png");
    EXPECT_FALSE(store().contains(kUnlockKey));
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

TEST_F(BatMakerThreeTest, TheBackKeyLeadsToTheLoadingScreen) {
    start();
    advance(2.1);
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

}  // namespace
