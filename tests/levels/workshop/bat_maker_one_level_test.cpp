// Level 2 as a whole, with touches alone: from the level list through the felling scene, the
// workshop and the painting scene to the unlock of level 3.
#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "common/setting_panel.h"
#include "engine/core/scene_registry.h"
#include "engine/gfx/sprite.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_three.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/game_fixture.h"
#include "tests/support/workshop_play.h"

namespace {

using LevelTwoTest = LevelFixture<WorkshopPlay>;

TEST_F(LevelTwoTest, PlayedFromTheLevelListItUnlocksLevelThree) {
    if (!eng::SceneRegistry::shared().contains("LevelScreen"))
        GTEST_SKIP() << "the level list is not part of this build yet";
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt("Which_Phase_Done_2", 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_2.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Bat_Maker_One");

    play().makeBat();
    ASSERT_FALSE(HasFatalFailure());
    auto* painting = sceneLayer<Bat_Maker_Three>();
    ASSERT_NE(painting, nullptr);
    EXPECT_EQ(store().intFor("Which_Phase_Done_3"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(painting->settingPanel()->isOpen());
}

}  // namespace
