// Every key the game flushes at once is in the file the moment the action that writes it is done:
// a game killed right after (a phone closing it) must not lose it. Each row reads a fresh store
// opened on the same folder, never the store in memory.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "common/setting_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/menu.h"
#include "host/comman_bridge.h"
#include "host/rate_popup.h"
#include "shell/main_scrren.h"
#include "shell/scene_frame.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

namespace {

class SavedAtOnce : public GameFixture {
  protected:
    // What the file holds now, read as the next launch would.
    int onDiskInt(const std::string& key) { return eng::Store::open(dataDir())->intFor(key); }
    bool onDiskBool(const std::string& key) { return eng::Store::open(dataDir())->boolFor(key); }
};

TEST_F(SavedAtOnce, FirstLaunchWritesItsKeys) {
    ASSERT_TRUE(launch());
    // All of them together: a commit of each key would be seventeen for one launch.
    EXPECT_EQ(store().commits(), 1u);
    EXPECT_TRUE(onDiskBool("isGameLaunchFirstTime"));
    EXPECT_TRUE(onDiskBool("isMusicOn"));
    EXPECT_TRUE(onDiskBool("isSoundOn"));
    EXPECT_EQ(onDiskInt("Which_Phase_Done_1"), 1);
    EXPECT_EQ(onDiskInt("Which_Phase_Done_2"), 0);
}

TEST_F(SavedAtOnce, ALevelsUnlockIsOnDiskAsSoonAsItIsDone) {
    ASSERT_TRUE(startScene("Ball_Maker"));
    advance(1.1);
    auto* frame = sceneLayer<SceneFrame>();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(onDiskInt("Which_Phase_Done_2"), 0);
    ASSERT_TRUE(frame->completeLevel(3.5f));
    EXPECT_EQ(onDiskInt("Which_Phase_Done_2"), 1);
}

TEST_F(SavedAtOnce, TheHomeScreensMusicSwitchIsOnDiskAtOnce) {
    ASSERT_TRUE(launch());
    advance(3.2 + 2.6);  // the splash, then the home screen's own lock
    auto* home = sceneLayer<Main_Scrren>();
    ASSERT_NE(home, nullptr);
    tapNode(home->musicButton());
    EXPECT_FALSE(onDiskBool("isMusicOn"));
    EXPECT_FALSE(onDiskBool("isSoundOn"));
    advance(0.5);
    tapNode(home->musicButton());
    EXPECT_TRUE(onDiskBool("isMusicOn"));
    EXPECT_TRUE(onDiskBool("isSoundOn"));
}

TEST_F(SavedAtOnce, TheSettingsPanelsSoundSwitchIsOnDiskAtOnce) {
    ASSERT_TRUE(startScene("Panel_Test_Scene"));
    advance(1.1);
    SettingPanel* panel = sceneLayer<SceneFrame>()->settingPanel();
    tapNode(panel->button(1));
    advance(0.85);
    tapNode(panel->button(3));
    EXPECT_FALSE(onDiskBool("isMusicOn"));
    EXPECT_FALSE(onDiskBool("isSoundOn"));
}

// Rating or writing to us closes the offer for good, on disk before anything else happens.
class SavedReview : public SavedAtOnce, public ::testing::WithParamInterface<int> {};

TEST_P(SavedReview, TheReviewStateIsOnDiskAtOnce) {
    options().online = true;
    ASSERT_TRUE(startScene("LevelScreen"));
    advance(1.1);
    CommanBridge::getInstance()->showReviewPopUp();
    RatePopup* popup = RatePopup::current();
    ASSERT_NE(popup, nullptr);
    const int stars = GetParam();
    tapNode(popup->panel()->childByTag(100 + stars));
    ASSERT_EQ(onDiskInt("isReviewCancle"), 0);
    tapNode(popup->panel()->childByTag(stars == 5 ? 202 : 201));  // rate, or write to us
    dialog_steps::passGate(*this);
    EXPECT_EQ(onDiskInt("isReviewCancle"), 1);
}

INSTANTIATE_TEST_SUITE_P(RateOrContact, SavedReview, ::testing::Values(5, 3));

}  // namespace
