// The whole game as a child plays it, in one run: from an empty data folder, by touches and the
// back key only, through the splash, the home screen, the loading screens and the level list to
// each level in turn and the completion screen, whose home button starts the story
// again from level 1. Simulated and wall time are reported, never asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

#include "app/levels.h"
#include "app/saved_keys.h"
#include "common/setting_panel.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "engine/ui/menu.h"
#include "shell/game_over_scean.h"
#include "shell/level_screen.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_play.h"
#include "tests/support/refreshments_play.h"
#include "tests/support/stadium_play.h"
#include "tests/support/trophy_play.h"
#include "tests/support/workshop_play.h"

namespace fs = std::filesystem;

namespace {

// How long the settings panel may take to open by itself after a level's completion.
constexpr double kPanelOpensWithin = 6.0;

struct LevelPlay {
    int level;
    std::function<void(eng::Headless&)> play;
};

// Each level from its first scene to its completion, by the shared play helpers; a row a level.
const LevelPlay kPlays[] = {
    {.level = 1, .play = [](eng::Headless& r) { WorkshopPlay(r).makeBalls(); }},
    {.level = 2, .play = [](eng::Headless& r) { WorkshopPlay(r).makeBat(); }},
    {.level = 3, .play = [](eng::Headless& r) { StadiumPlay(r).repairLights(); }},
    {.level = 4, .play = [](eng::Headless& r) { StadiumPlay(r).cleanStadium(); }},
    {.level = 5, .play = [](eng::Headless& r) { StadiumPlay(r).decorateGround(); }},
    {.level = 6, .play = [](eng::Headless& r) { RefreshmentsPlay(r).makeJuice(); }},
    {.level = 7, .play = [](eng::Headless& r) { RefreshmentsPlay(r).makeSalad(); }},
    {.level = 8, .play = [](eng::Headless& r) { RefreshmentsPlay(r).makeDrink(/*coffee=*/false); }},
    {.level = 9, .play = [](eng::Headless& r) { PlayerPlay(r).shave(1); }},
    {.level = 10, .play = [](eng::Headless& r) { PlayerPlay(r).dressUp(); }},
    {.level = 11, .play = [](eng::Headless& r) { TrophyPlay(r).cleanTrophy(); }},
    {.level = 12, .play = [](eng::Headless& r) { TrophyPlay(r).decorateTrophy(); }},
};
static_assert(static_cast<int>(std::size(kPlays)) == kLevelCount, "a play for every level of app/levels.h");
constexpr int kPerPage = LevelScreen::kButtonsPerPage;

class WholeGame : public GameFixture {
  protected:
    LevelScreen* list() const { return sceneLayer<LevelScreen>(); }

    // Every level's key as the file on disk holds it: open up to `open`, closed after.
    void expectOpenUpTo(int open, const std::string& when) {
        auto saved = eng::Store::open(dataDir());
        for (int n = 1; n <= kLevelCount; ++n)
            EXPECT_EQ(saved->intFor(phaseDoneKey(n)), n <= open ? 1 : 0) << "level " << n << ", " << when;
    }

    // The arrows move the list a page at a time.
    void turnTo(int page) {
        while (list()->currentPage() != page) {
            const int before = list()->currentPage();
            tapNode(before < page ? list()->nextArrow() : list()->previousArrow());
            advance(0.4);  // the slide and the arrows' gate
            ASSERT_EQ(list()->currentPage(), before < page ? before + 1 : before - 1)
                << "the arrow did not turn";
        }
    }

    // From the level list: the level's page, its button, and its first scene takes over.
    void enter(int level) {
        ASSERT_NE(list(), nullptr);
        turnTo(LevelScreen::pageOf(level));
        ASSERT_FALSE(HasFatalFailure());
        tapNode(list()->levelButton(level));
        advance(1.0);  // the button's half second, then the fade
        ASSERT_EQ(sceneClass(), findLevel(level)->firstScene) << "level " << level;
    }

    // Once the settings panel has opened by itself: its level button, or the back key, and through
    // the loading screen back to the level list, past its start lock.
    void leave(int level, bool byBackKey) {
        auto* frame = sceneLayer<SceneFrame>();
        ASSERT_NE(frame, nullptr) << "level " << level;
        SettingPanel* panel = frame->settingPanel();
        const double waited = now();
        while (!panel->isOpen() && now() - waited < kPanelOpensWithin) frames(1);
        ASSERT_TRUE(panel->isOpen()) << "level " << level << ": the settings panel did not open";
        if (byBackKey) {
            back();
        } else {
            advance(1.0);  // the panel has fanned out
            tapNode(panel->button(2));
        }
        advance(0.6);
        ASSERT_EQ(sceneClass(), "Loading_Screen") << "level " << level;
        advance(3.1);
        ASSERT_EQ(sceneClass(), "LevelScreen") << "level " << level;
        advance(1.0);
    }
};

TEST_F(WholeGame, FromAnEmptyDataFolderThroughEveryLevelToTheCompletionScreenAndBackToLevelOne) {
    ASSERT_TRUE(fs::is_empty(dataDir()));
    const auto wallStart = std::chrono::steady_clock::now();

    launchToLevelList();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->currentPage(), 1);
    EXPECT_EQ(list()->openCount(), 1);
    expectOpenUpTo(1, "first launch");

    // A look at the later pages first: every level there is closed, and a tap on one does nothing.
    turnTo(LevelScreen::kPages);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(list()->nextArrow()->opacity(), LevelScreen::kDimmed);
    tapNode(list()->levelButton((LevelScreen::kPages - 1) * kPerPage + 1));
    advance(1.0);
    EXPECT_EQ(sceneClass(), "LevelScreen") << "a closed level opened";
    for (int n = 2; n <= kLevelCount; ++n)
        EXPECT_EQ(list()->levelButton(n)->opacity(), LevelScreen::kDimmed) << n;

    for (const LevelPlay& row : kPlays) {
        const int level = row.level;
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_NO_FATAL_FAILURE(enter(level));
        const double entered = now();
        row.play(runner());
        ASSERT_FALSE(HasFatalFailure());
        std::printf("level %2d: %6.1f simulated seconds\n", level, now() - entered);
        if (level == kLastLevel) break;

        // The next level is stored open on disk at once.
        expectOpenUpTo(level + 1, "after level " + std::to_string(level));
        // Half the levels are left by the panel's level button, half by the back key.
        ASSERT_NO_FATAL_FAILURE(leave(level, level % 2 == 0));
        EXPECT_EQ(list()->openCount(), level + 1);
        EXPECT_EQ(list()->levelButton(level + 1)->opacity(), LevelScreen::kOpen);
        EXPECT_EQ(list()->currentPage(), LevelScreen::pageOf(level + 1))
            << "the list opens on the page of the open levels";
        if (level == kPerPage) {
            // The list now starts on page two; back to page one and its levels are all open there.
            ASSERT_NO_FATAL_FAILURE(turnTo(1));
            for (int n = 1; n <= kPerPage; ++n)
                EXPECT_EQ(list()->levelButton(n)->opacity(), LevelScreen::kOpen) << n;
        }
    }

    // The last level's next button: the completion screen with this run's two photos.
    TrophyPlay(runner()).tapNext();
    ASSERT_EQ(sceneClass(), "Game_Over_Scean");
    auto* over = sceneLayer<Game_Over_Scean>();
    ASSERT_NE(over, nullptr);
    for (const char* photo : {Game_Over_Scean::kPlayerPhoto, Game_Over_Scean::kTrophyPhoto})
        EXPECT_TRUE(fs::is_regular_file(fs::path(dataDir()) / photo)) << photo;
    ASSERT_NE(over->playerPhoto(), nullptr) << "the dressed-up player is not shown";
    ASSERT_NE(over->trophyPhoto(), nullptr) << "the trophy is not shown";
    // The folder was empty at the start, so the files shown are the ones this run wrote.
    EXPECT_EQ(fs::path(over->playerPhoto()->pictureName()),
              fs::path(dataDir()) / Game_Over_Scean::kPlayerPhoto);
    EXPECT_EQ(fs::path(over->trophyPhoto()->pictureName()),
              fs::path(dataDir()) / Game_Over_Scean::kTrophyPhoto);
    EXPECT_TRUE(over->playerPhoto()->isVisible());
    EXPECT_TRUE(over->trophyPhoto()->isVisible());
    expectOpenUpTo(kLevelCount, "on the completion screen");

    // Its home button, once its start lock is over, resets the story to level 1.
    advance(1.0);
    tapNode(over->homeButton());
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    expectOpenUpTo(1, "after the completion screen's home button");
    for (const char* photo : {Game_Over_Scean::kPlayerPhoto, Game_Over_Scean::kTrophyPhoto})
        EXPECT_TRUE(fs::is_regular_file(fs::path(dataDir()) / photo)) << photo << " stays";

    const double simulated = now();  // the stage's clock starts at the launch
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::cout << "whole game: " << simulated << " simulated seconds, " << wall << " wall seconds ("
              << runner().framesRun() << " frames)\n";
    RecordProperty("simulated_seconds", std::to_string(simulated));
    RecordProperty("wall_seconds", std::to_string(wall));
}

}  // namespace
