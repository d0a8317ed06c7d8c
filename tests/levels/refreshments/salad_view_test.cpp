// Level 7, the salad: played through the runner with taps as a player would.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "common/decoration_panel.h"
#include "common/setting_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "levels/refreshments/salad_view.h"
#include "shell/level_screen.h"
#include "tests/levels/refreshments/refreshments_fixture.h"

namespace {

using eng::Vec2;
using Step = Salad_View::Step;

constexpr const char* kUnlockKey = "Which_Phase_Done_8";
using refreshments::salad::kNextGate;
using refreshments::salad::kPanelIn;
constexpr Vec2 kShown{32, 60};
constexpr Vec2 kLeft{-300, 60};
constexpr Vec2 kUnused{-300, 30};

class SaladViewTest : public refreshments::RefreshmentsFixture {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Salad_View"));
        attach();
    }
    void attach() {
        scene_ = sceneLayer<Salad_View>();
        ASSERT_NE(scene_, nullptr);
    }
    DecorationPanel& deco() const { return *scene_->decoration(); }
    static std::string topping(int n) { return "Salad_Use_4_" + std::to_string(n) + ".png"; }

    Salad_View* scene_ = nullptr;
};

TEST_F(SaladViewTest, PlayedFromTheLevelListItUnlocksLevelEight) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        for (int n = 2; n <= 7; ++n) s.setInt("Which_Phase_Done_" + std::to_string(n), 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_7.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Salad_View");
    attach();
    EXPECT_EQ(globals().which_phase, 7);
    EXPECT_NE(findPicture("Food_View_Char_" + std::to_string(scene_->character()) + ".png"), nullptr);

    const char* parts[] = {"Salad_Use_1_8.png", "Salad_Use_2_7.png"};
    const int toppings[] = {6, 7, 6, 8, 7};
    play().makeSalad([&](int picks) {
        if (picks == 0) {
            EXPECT_EQ(scene_->foodPanel()->position(), (Vec2{88, 678}));
        } else if (picks <= 2) {
            EXPECT_EQ(scene_->part(picks - 1)->pictureName(), parts[picks - 1]);
            EXPECT_TRUE(scene_->part(picks - 1)->isVisible());
        } else {
            const int i = picks - 3;
            EXPECT_EQ(scene_->topping(i)->pictureName(), topping(toppings[i]));
            EXPECT_TRUE(scene_->topping(i)->isVisible());
            EXPECT_EQ(savedInt(kUnlockKey), i == 4 ? 1 : 0) << i;
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    advance(0.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(scene_->settingPanel()->isOpen());
    advance(1.6);  // the food panel leaves for good
    EXPECT_EQ(scene_->foodPanel()->position(), (Vec2{-300, 678}));

    back();
    advance(3.2);
    auto* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levelButton(8)->opacity(), LevelScreen::kOpen);
}

// Twice the next button moves on, each time while the panel is out of view; a third time it does
// nothing. Touches wait until the panel is back.
TEST_F(SaladViewTest, TheNextButtonMovesOnTwiceBehindThePanel) {
    start();
    advance(kPanelIn);
    tapNode(scene_->nextButton());
    advance(1.4);  // the panel is on its way out, still showing the first list
    EXPECT_EQ(scene_->step(), Step::SaladBowl);
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    advance(0.15);
    EXPECT_EQ(scene_->step(), Step::Dressing);
    EXPECT_EQ(deco().list(0)->position(), kLeft);
    EXPECT_EQ(deco().list(1)->position(), kShown);
    EXPECT_EQ(deco().list(2)->position(), kUnused);
    EXPECT_EQ(effectCount("tap button.mp3"), 1);  // the change itself is silent

    advance(1.65);  // the panel is back, touches still shut
    EXPECT_EQ(scene_->foodPanel()->position(), (Vec2{88, 678}));
    play().saladPick(8);
    EXPECT_EQ(deco().chosenItem(), 0);
    advance(0.1);
    play().saladPick(8);
    EXPECT_EQ(scene_->part(1)->pictureName(), "Salad_Use_2_8.png");

    play().saladNext();
    EXPECT_EQ(scene_->step(), Step::Toppings);
    EXPECT_EQ(deco().list(2)->position(), kShown);
    const int taps = effectCount("tap button.mp3");
    tapNode(scene_->nextButton());
    advance(1.6);
    EXPECT_EQ(scene_->step(), Step::Toppings);
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    EXPECT_EQ(scene_->foodPanel()->position(), (Vec2{88, 678}));
    play().saladPick(6);  // touches were never shut
    EXPECT_EQ(scene_->toppingsPlaced(), 1);
}

// A late change of list at the last step keeps the third list: there is no fourth.
TEST_F(SaladViewTest, ChangeScrollNeverGoesPastTheThirdList) {
    start();
    advance(kPanelIn);
    play().saladNext();
    play().saladNext();
    scene_->Change_Scroll();
    EXPECT_EQ(scene_->step(), Step::Toppings);
    EXPECT_EQ(deco().list(2)->position(), kShown);
    play().saladPick(7);
    EXPECT_EQ(scene_->toppingsPlaced(), 1);
}

TEST_F(SaladViewTest, RepeatedPicksReplaceThePartButAddToppings) {
    start();
    advance(kPanelIn);
    for (int item : {6, 8, 7}) {
        play().saladPick(item);
        EXPECT_EQ(scene_->part(0)->pictureName(), "Salad_Use_1_" + std::to_string(item) + ".png");
    }
    play().saladNext();
    play().saladNext();
    play().saladPick(6);
    play().saladPick(6);  // the same thumbnail twice in a row: one topping
    EXPECT_EQ(scene_->toppingsPlaced(), 1);
    play().saladPick(7);
    play().saladPick(6);
    EXPECT_EQ(scene_->toppingsPlaced(), 3);
    EXPECT_EQ(scene_->topping(2)->pictureName(), topping(6));
    EXPECT_FALSE(scene_->topping(3)->isVisible());
}

// The toppings alone complete the salad, and never more than five are laid.
TEST_F(SaladViewTest, FiveToppingsCompleteWithoutSaladOrDressing) {
    start();
    advance(kPanelIn);
    play().saladNext();
    play().saladNext();
    for (int item : {6, 7, 6, 7, 8}) play().saladPick(item);
    EXPECT_EQ(savedInt(kUnlockKey), 1);
    EXPECT_FALSE(scene_->part(0)->isVisible());
    EXPECT_FALSE(scene_->part(1)->isVisible());
    EXPECT_EQ(scene_->background()->opacity(), 254);
    advance(2.1);  // the panel has left, touches are back
    tapNode(deco().thumbnail(2, 6));
    advance(0.5);
    EXPECT_EQ(scene_->toppingsPlaced(), 5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

// During the first second nothing answers; a finger put down then and lifted later is no tap.
TEST_F(SaladViewTest, TheStartLockHoldsAFingerPutDownDuringIt) {
    start();
    advance(kPanelIn);
    const Vec2 thumb = designCentre(deco().thumbnail(0, 8));
    start();  // again: the same place, before the panel has come in

    advance(0.5);
    down(thumb);
    advance(kPanelIn - 0.5);
    up(thumb);  // the thumbnail stands under the finger by now
    advance(0.05);
    EXPECT_EQ(deco().chosenItem(), 0);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    tapAt(thumb);
    advance(0.05);
    EXPECT_EQ(deco().chosenItem(), 8);
}

TEST_F(SaladViewTest, TheBackKeyLeadsToTheLoadingScreen) {
    start();
    advance(kPanelIn);
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

}  // namespace
