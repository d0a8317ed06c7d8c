#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/levels.h"
#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "common/refusal.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "host/host_interface.h"
#include "shell/level_screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/touch_answer.h"

namespace {

class Levels : public GameFixture {
  protected:
    LevelScreen* list() { return sceneLayer<LevelScreen>(); }
    void openLevels(int count) {
        presetStore([count](eng::Store& s) {
            s.setBool("isGameLaunchFirstTime", true);
            for (int n = 1; n <= kLevelCount; ++n) s.setInt(phaseDoneKey(n), n <= count ? 1 : 0);
        });
    }
    void show(eng::Size window = {640, 1136}) {
        options().windowSize = window;
        ASSERT_TRUE(startScene("LevelScreen"));
        ASSERT_NE(list(), nullptr);
    }
    // Level n's button lies whole inside the visible screen, where a child can reach it.
    bool onScreen(int level) {
        const eng::Rect box = list()->levelButton(level)->worldBoundingBox();
        const eng::Vec2 origin = eng::Stage::shared().visibleOrigin();
        return box.minX() >= origin.x && box.maxX() <= origin.x + eng::Stage::shared().visibleSize().width;
    }
    // Taps an arrow and waits out the slide and the arrows' gate.
    void turn(eng::Sprite* arrow) {
        tapNode(arrow);
        advance(0.35);
    }
};

// A count of open levels and the page the list starts on; the arrows dim at either end.
struct PageCase {
    int open;
    int page;
};

class LevelPages : public Levels, public ::testing::WithParamInterface<PageCase> {};

TEST_P(LevelPages, StartingPageFollowsTheCountOfOpenLevels) {
    const PageCase c = GetParam();
    openLevels(c.open);
    show();
    EXPECT_EQ(list()->openCount(), c.open);
    EXPECT_EQ(list()->currentPage(), c.page);
    EXPECT_EQ(list()->previousArrow()->opacity(), c.page > 1 ? 255 : 150);
    EXPECT_EQ(list()->nextArrow()->opacity(), c.page < LevelScreen::kPages ? 255 : 150);
    EXPECT_FLOAT_EQ(list()->pageLayer()->positionX(), -(c.page - 1) * 640.0f);
    for (int n = 1; n <= kLevelCount; ++n)
        EXPECT_EQ(list()->levelButton(n)->opacity(), n <= c.open ? 255 : 150) << n;
}

INSTANTIATE_TEST_SUITE_P(Counts, LevelPages,
                         ::testing::Values(PageCase{1, 1}, PageCase{4, 1}, PageCase{5, 2}, PageCase{8, 2},
                                           PageCase{9, 3}, PageCase{kLevelCount, LevelScreen::kPages}));

TEST_F(Levels, PageFollowsTheCountNotTheHighestLevel) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt(phaseDoneKey(11), 1);
        s.setInt(phaseDoneKey(12), 1);
    });
    show();
    // Levels 1, 11 and 12 are open. Three open levels give page 1, where going by the highest
    // level, 12, would give page 3.
    EXPECT_EQ(list()->openCount(), 3);  // 1 is reopened at launch
    EXPECT_EQ(list()->currentPage(), 1);
}

TEST_F(Levels, SetsTheCharactersAndPlacesButtonsOnTheGrid) {
    show({1536, 2048});
    EXPECT_EQ(globals().Which_Char, 1);
    EXPECT_EQ(globals().Which_Char_Shaving, 1);
    // Read from the layout, as the visible width in this window need not be 640. Level 6 is on the
    // second page, one width along, and level 11 on the third, two widths along.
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
    for (int page = 2; page < LevelScreen::kPages; ++page) {
        EXPECT_EQ(list()->nextArrow()->opacity(), 255) << "page " << page;
        turn(list()->nextArrow());
        ASSERT_EQ(list()->currentPage(), page + 1);
    }
    EXPECT_EQ(list()->nextArrow()->opacity(), 150);
    turn(list()->nextArrow());  // dimmed: ignored
    EXPECT_EQ(list()->currentPage(), LevelScreen::kPages);
    for (int page = LevelScreen::kPages; page > 1; --page) turn(list()->previousArrow());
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
    tapNode(list()->levelButton(6));  // closed: it does not open
    advance(1.5);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    EXPECT_EQ(effectCount("tap button.mp3", t0), 0);
    EXPECT_EQ(globals().which_phase, 1);
}

// What cannot be opened answers the touch: it shakes and a soft sound plays; what opens is pressed.
TEST_F(Levels, AClosedLevelOrADimmedArrowRefusesTheTouchAnOpenLevelIsPressed) {
    openLevels(1);
    show();
    advance(1.1);
    struct Case {
        const char* name;
        eng::Sprite* (*node)(LevelScreen&);
        bool refused;
    };
    const Case cases[] = {
        {"a closed level", [](LevelScreen& l) { return l.levelButton(2); }, true},
        {"the dimmed arrow back", [](LevelScreen& l) { return l.previousArrow(); }, true},
        {"the open level", [](LevelScreen& l) { return l.levelButton(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Sprite* node = c.node(*list());
        const int refusals = effectCount(kRefusalSound), taps = effectCount("tap button.mp3");
        AnswerWatch watch(node);
        tapNode(node);
        const TouchAnswer seen = watch.over(runner(), c.refused ? 0.5 : kPressWithin);
        if (c.refused) {
            EXPECT_EQ(effectCount(kRefusalSound), refusals + 1);
            EXPECT_EQ(effectCount("tap button.mp3"), taps);
            EXPECT_GT(seen.widestTurn, kShakenDegrees);
            EXPECT_NEAR(seen.restingTurn, 0, 0.01);
            EXPECT_EQ(sceneClass(), "LevelScreen");
            EXPECT_EQ(list()->currentPage(), 1);
        } else {
            EXPECT_EQ(effectCount(kRefusalSound), refusals);
            EXPECT_LT(seen.smallestScale, kPressedScale);
        }
    }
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
    // which_phase is 1 even when no level was chosen, so the closed gate is what proves that the
    // tap took level 1.
    EXPECT_FALSE(list()->touchGateOpen());
}

// `which_phase` outside the table (no button sets one) leaves the list as it is.
TEST_F(Levels, NavigateOutsideTheTableStaysOnTheList) {
    show();
    advance(1.1);
    for (const int outside : {0, kLevelCount + 1}) {
        globals().which_phase = outside;
        list()->Navigate();
        advance(0.6);
        EXPECT_EQ(sceneClass(), "LevelScreen") << outside;
    }
}

// With every level open, the arrows bring each level's button onto the screen and a tap on it
// starts that level's first scene through the registry.
TEST_F(Levels, EveryLevelStartsFromItsButton) {
    openLevels(kLevelCount);
    for (const Level& level : kLevels) {
        SCOPED_TRACE("level " + std::to_string(level.number));
        show();
        advance(1.1);
        for (int page = list()->currentPage(); page > 1 && !onScreen(level.number); --page)
            turn(list()->previousArrow());
        ASSERT_TRUE(onScreen(level.number));
        tapNode(list()->levelButton(level.number));
        EXPECT_EQ(globals().which_phase, level.number);
        advance(1.1);
        EXPECT_EQ(sceneClass(), level.firstScene);
    }
}

// Turning with the next arrow until it dims shows every level's button at some page, and the arrow
// dims on the page of the last level: neither a level out of reach nor an empty page after it.
// A banner that comes while the list is up on a tablet widens the visible area; the pages still
// turn by the width they were laid out with, so each page's buttons stand where page 1's stood.
TEST_F(Levels, PagesTurnByTheirOwnWidthWhenABannerComesMeanwhile) {
    show({768, 1024});
    advance(1.1);
    const eng::Rect first = list()->levelButton(1)->worldBoundingBox();
    AppActivity::resetviewscale(100);
    frames(1);
    ASSERT_NEAR(layout().bannerHeight, 100, 0.01f);
    const eng::Rect shown = list()->levelButton(1)->worldBoundingBox();
    for (int page = 2; page <= LevelScreen::kPages; ++page) {
        turn(list()->nextArrow());
        const eng::Rect box =
            list()->levelButton((page - 1) * LevelScreen::kButtonsPerPage + 1)->worldBoundingBox();
        EXPECT_NEAR(box.minX(), shown.minX(), 0.01f) << "page " << page;
        EXPECT_NEAR(box.minY(), shown.minY(), 0.01f) << "page " << page;
    }
    EXPECT_EQ(first.size, shown.size) << "shown whole, at full size";
}

TEST_F(Levels, NextArrowReachesEveryLevelAndStopsOnTheLastOne) {
    show();
    advance(1.1);
    std::vector<bool> seen(kLevelCount + 1, false);
    for (int turns = 0;; ++turns) {
        for (int n = 1; n <= kLevelCount; ++n)
            if (onScreen(n)) seen[n] = true;
        if (list()->nextArrow()->opacity() != 255) break;
        ASSERT_LT(turns, kLevelCount) << "the next arrow never dims";
        turn(list()->nextArrow());
    }
    EXPECT_TRUE(onScreen(kLastLevel)) << "the next arrow dims on page " << list()->currentPage();
    for (int n = 1; n <= kLevelCount; ++n) EXPECT_TRUE(seen[n]) << "level " << n << " is never on the screen";
}

TEST_F(Levels, HomeButtonFadesToTheHomeScreenAndBackKeyGoesAtOnce) {
    show();
    advance(1.1);
    tapNode(list()->homeButton());
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    ASSERT_TRUE(runner().start("LevelScreen"));
    // No time is advanced after the key: the home screen must be there at once.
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
    // Nothing is preset: the progress is what a first launch leaves.
    launchToLevelList();
    EXPECT_EQ(list()->openCount(), 1);
    EXPECT_EQ(list()->currentPage(), 1);
}

}  // namespace

namespace {

TEST_F(Levels, ChoosingABuiltLevelShowsItAfterTheDelayAndTheFade) {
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
    EXPECT_EQ(sceneClass(), kLevels[0].firstScene);  // fading in
    EXPECT_TRUE(eng::Stage::shared().isInTransition());
    advance(0.5);
    EXPECT_FALSE(eng::Stage::shared().isInTransition());
}

}  // namespace
