// Taps during the fades between the screens reach neither screen, in either half of the fade.
#include <gtest/gtest.h>

#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "shell/level_screen.h"
#include "tests/support/fade_taps.h"
#include "tests/support/game_fixture.h"

namespace {

class FadeTaps : public GameFixture, public ::testing::WithParamInterface<FadeTap> {};

// The list's home button and level 1's settings button share the top-left corner.
TEST_P(FadeTaps, FromTheLevelListIntoLevelOne) {
    launchToLevelList();
    ASSERT_FALSE(HasFatalFailure());
    auto* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    tapNode(list->levelButton(1));
    ASSERT_TRUE(waitForFade(*this, 0.6));
    ASSERT_EQ(sceneClass(), "Ball_Maker");
    expectTapsDeafDuringFade(*this, GetParam());
}

// The home screen stays in sight for the first half; its play button answers no second time.
TEST_P(FadeTaps, FromTheHomeScreenIntoLoading) {
    ASSERT_TRUE(launch());
    advance(3.2 + 2.6);
    ASSERT_EQ(sceneClass(), "Main_Scrren");
    const eng::Node* play = findPicture("MS_Play.png");
    ASSERT_NE(play, nullptr);
    const eng::Vec2 at = designCentre(play);
    tapNode(play);
    ASSERT_TRUE(eng::Stage::shared().isInTransition());
    const double start = now();
    const size_t sounds = audio().effects().size();
    advance(GetParam().into);
    for (eng::Vec2 p : {at, eng::Vec2{57, 1078}, eng::Vec2{320, 568}}) tapAt(p);
    EXPECT_TRUE(eng::Stage::shared().isInTransition());
    for (size_t i = sounds; i < audio().effects().size(); ++i)
        ADD_FAILURE() << "a tap during the fade played " << audio().effects()[i].file;

    advance(start + 0.5 + 0.1 - now());
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_FALSE(eng::Stage::shared().isInTransition());
    advance(3.1);
    EXPECT_EQ(sceneClass(), "LevelScreen");
}

INSTANTIATE_TEST_SUITE_P(BothHalves, FadeTaps, ::testing::ValuesIn(kFadeTaps), fadeTapName);

}  // namespace
