#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "engine/core/scene_registry.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "shell/level_screen.h"
#include "tests/support/game_fixture.h"

namespace {

class Levels : public GameFixture {
  protected:
    LevelScreen* list() { return sceneLayer<LevelScreen>(); }
    void openLevels(int count) {
        presetStore([count](eng::Store& s) {
            s.setBool("isGameLaunchFirstTime", true);
            for (int n = 1; n <= 12; ++n) s.setInt(phaseDoneKey(n), n <= count ? 1 : 0);
        });
    }
    void show(eng::Size window = {640, 1136}) {
        options().windowSize = window;
        ASSERT_TRUE(startScene("LevelScreen"));
        ASSERT_NE(list(), nullptr);
    }
};

struct PageCase {
    int open;
    int page;
    int previousOpacity, nextOpacity;
};

class LevelPages : public Levels, public ::testing::WithParamInterface<PageCase> {};

TEST_P(LevelPages, StartingPageFollowsTheCountOfOpenLevels) {
    const PageCase c = GetParam();
    openLevels(c.open);
    show();
    EXPECT_EQ(list()->openCount(), c.open);
    EXPECT_EQ(list()->currentPage(), c.page);
    EXPECT_EQ(list()->previousArrow()->opacity(), c.previousOpacity);
    EXPECT_EQ(list()->nextArrow()->opacity(), c.nextOpacity);
    EXPECT_FLOAT_EQ(list()->pageLayer()->positionX(), -(c.page - 1) * 640.0f);
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(list()->levelButton(n)->opacity(), n <= c.open ? 255 : 150) << n;
}

INSTANTIATE_TEST_SUITE_P(Counts, LevelPages,
                         ::testing::Values(PageCase{1, 1, 150, 255}, PageCase{4, 1, 150, 255},
                                           PageCase{5, 2, 255, 255}, PageCase{8, 2, 255, 255},
                                           PageCase{9, 3, 255, 150}, PageCase{12, 3, 255, 150}));

TEST_F(Levels, PageFollowsTheCountNotTheHighestLevel) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt(phaseDoneKey(11), 1);
        s.setInt(phaseDoneKey(12), 1);
    });
    show();
    EXPECT_EQ(list()->openCount(), 3);  // 1 is reopened at launch
    EXPECT_EQ(list()->currentPage(), 1);
}

TEST_F(Levels, SetsTheCharactersAndPlacesButtonsOnTheGrid) {
    show({1536, 2048});
    EXPECT_EQ(globals().Which_Char, 1);
    EXPECT_EQ(globals().Which_Char_Shaving, 1);
    const float V = layout().ViewResolutionSize.width;
    EXPECT_FLOAT_EQ(list()->levelButton(6)->positionX(), V + 487);
    EXPECT_FLOAT_EQ(list()->levelButton(11)->positionX(), 2 * V + 150);
    EXPECT_FLOAT_EQ(list()->levelButton(11)->positionY(), 352);
    EXPECT_NEAR(list()->pageLayer()->positionX(), 106, 0.01f);
}

TEST_F(Levels, ArrowsMoveOnePageAtATime) {
    show();
    advance(1.1);
    tapNode(list()->nextArrow());
    tapNode(list()->nextArrow());  // within the 0.3 s gate
    advance(0.35);
    EXPECT_EQ(list()->currentPage(), 2);
    EXPECT_FLOAT_EQ(list()->pageLayer()->positionX(), -640);
    EXPECT_EQ(list()->previousArrow()->opacity(), 255);
    tapNode(list()->nextArrow());
    advance(0.35);
    EXPECT_EQ(list()->currentPage(), 3);
    EXPECT_EQ(list()->nextArrow()->opacity(), 150);
    tapNode(list()->nextArrow());  // dimmed: ignored
    advance(0.35);
    EXPECT_EQ(list()->currentPage(), 3);
    tapNode(list()->previousArrow());
    advance(0.35);
    tapNode(list()->previousArrow());
    advance(0.35);
    EXPECT_EQ(list()->currentPage(), 1);
    EXPECT_EQ(list()->previousArrow()->opacity(), 150);
    EXPECT_EQ(list()->nextArrow()->opacity(), 255);
    EXPECT_FLOAT_EQ(list()->pageLayer()->positionX(), 0);
}

TEST_F(Levels, StartLockAndClosedLevels) {
    openLevels(5);
    show();
    tapNode(list()->previousArrow());  // during the start lock
    advance(0.4);
    EXPECT_EQ(list()->currentPage(), 2);
    advance(0.7);
    const double t0 = now();
    tapNode(list()->levelButton(6));  // closed: nothing, without a sound
    advance(1.5);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    EXPECT_EQ(effectCount("tap button.mp3", t0), 0);
    EXPECT_EQ(globals().which_phase, 1);
}

TEST_F(Levels, ALevelOffThePageIsMissed) {
    openLevels(5);
    show();
    advance(1.1);
    tapNode(list()->previousArrow());
    advance(0.35);
    ASSERT_EQ(list()->currentPage(), 1);
    // Level 5's button stands one visible width to the right, off the screen: no touch reaches it.
    EXPECT_GT(list()->levelButton(5)->worldBoundingBox().minX(), 640);
    tapAt({150, 783});  // where it stood on page 2: level 1 now
    EXPECT_EQ(globals().which_phase, 1);
    EXPECT_FALSE(list()->touchGateOpen());
}

TEST_F(Levels, AnOpenLevelThatIsNotBuiltDoesNothing) {
    int unbuilt = 0;
    for (int n = 12; n >= 1; --n)
        if (!eng::SceneRegistry::shared().contains(LevelScreen::levelClass(n))) unbuilt = n;
    if (unbuilt == 0) GTEST_SKIP() << "every level is built";
    openLevels(12);
    show();
    advance(1.1);
    for (int page = list()->currentPage(); page > (unbuilt - 1) / 4 + 1; --page) {
        tapNode(list()->previousArrow());
        advance(0.35);
    }
    tapNode(list()->levelButton(unbuilt));
    EXPECT_EQ(globals().which_phase, unbuilt);
    EXPECT_FALSE(list()->touchGateOpen());
    advance(0.45);
    EXPECT_FALSE(list()->touchGateOpen());
    advance(1.2);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    EXPECT_TRUE(list()->touchGateOpen());
}

TEST_F(Levels, NavigateRoutesEveryLevelToItsFirstScene) {
    const char* expected[] = {"Ball_Maker",        "Bat_Maker_One", "Light_Repair",   "Claening_View",
                              "Stadium_Decorate",  "Drink_View",    "Salad_View",     "Tea_Coffe_Selection",
                              "Shaving_Selection", "Dreess_Up",     "Trophy_Cleaner", "Trophy_Decorate"};
    for (int n = 1; n <= 12; ++n) EXPECT_STREQ(LevelScreen::levelClass(n), expected[n - 1]) << n;
    EXPECT_STREQ(LevelScreen::levelClass(0), "");
    EXPECT_STREQ(LevelScreen::levelClass(13), "");
}

// With every level open, a tap on each built level's button (after paging to it) starts that
// level's first scene through the registry.
TEST_F(Levels, EveryBuiltLevelStartsFromItsButton) {
    openLevels(12);
    int built = 0;
    for (int n = 1; n <= 12; ++n) {
        const char* name = LevelScreen::levelClass(n);
        if (!eng::SceneRegistry::shared().contains(name)) continue;
        ++built;
        show();
        advance(1.1);
        for (int page = list()->currentPage(); page > (n - 1) / 4 + 1; --page) {
            tapNode(list()->previousArrow());
            advance(0.35);
        }
        tapNode(list()->levelButton(n));
        EXPECT_EQ(globals().which_phase, n);
        advance(1.1);
        EXPECT_EQ(sceneClass(), name) << n;
    }
    EXPECT_GE(built, 1);
}

TEST_F(Levels, HomeButtonFadesToTheHomeScreenAndBackKeyGoesAtOnce) {
    show();
    advance(1.1);
    tapNode(list()->homeButton());
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    ASSERT_TRUE(runner().start("LevelScreen"));
    back();
    EXPECT_EQ(sceneClass(), "Main_Scrren");
}

// The home button's press plays out on the list while it fades out.
TEST_F(Levels, HomeButtonPressShowsWhileTheListFadesOut) {
    show();
    advance(1.1);  // the home button rests between two pulses
    eng::Sprite* home = list()->homeButton();
    const eng::Scene* shown = scene();
    tapNode(home);
    ASSERT_EQ(sceneClass(), "Main_Scrren");
    advance(0.18);
    EXPECT_EQ(eng::Stage::shared().sceneToDraw(), shown) << "the list shows for the first half";
    EXPECT_NEAR(home->scale(), 0.9f, 0.01f) << "pressed";
    EXPECT_GT(home->numberOfRunningActions(), 0);
}

TEST_F(Levels, WholeWayFromLaunchShowsOnlyLevelOneOpen) {
    launchToLevelList();
    EXPECT_EQ(list()->openCount(), 1);
    EXPECT_EQ(list()->currentPage(), 1);
}

}  // namespace

namespace {

TEST_F(Levels, ChoosingABuiltLevelShowsItAfterTheDelayAndTheFade) {
    if (!eng::SceneRegistry::shared().contains("Ball_Maker"))
        GTEST_SKIP() << "level 1 is not part of this build";
    show();
    advance(1.1);
    const double t0 = now();
    tapNode(list()->levelButton(1));
    EXPECT_EQ(globals().which_phase, 1);
    EXPECT_GE(effectCount("particle_sparkle.mp3", t0) + effectCount("particle1.mp3", t0), 1);
    tapNode(list()->nextArrow());  // within the 0.5 s gate: nothing
    EXPECT_EQ(list()->currentPage(), 1);
    advance(0.4);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    advance(0.2);
    EXPECT_EQ(sceneClass(), "Ball_Maker");  // fading in
    EXPECT_TRUE(eng::Stage::shared().isInTransition());
    advance(0.5);
    EXPECT_FALSE(eng::Stage::shared().isInTransition());
}

}  // namespace
