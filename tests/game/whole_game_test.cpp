// The whole game as a child plays it, in one run: from an empty data folder, by touches and the
// back key only, through the splash, the home screen, the loading screens and the level list to
// each of the twelve levels in turn and the completion screen, whose home button starts the story
// again from level 1. Simulated and wall time are reported, never asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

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

constexpr int kLevels = LevelScreen::kLevels;
// The level list's page of a level: four levels a page.
constexpr int pageOf(int level) {
    return (level - 1) / 4 + 1;
}
// How long the settings panel may take to open by itself after a level's completion.
constexpr double kPanelOpensWithin = 6.0;

struct Level {
    const char* firstScene;
    std::function<void(eng::Headless&)> play;
};

// Each level from its first scene to its completion, by the shared play helpers.
const Level kGame[kLevels] = {
    {"Ball_Maker", [](eng::Headless& r) { WorkshopPlay(r).makeBalls(); }},
    {"Bat_Maker_One", [](eng::Headless& r) { WorkshopPlay(r).makeBat(); }},
    {"Light_Repair", [](eng::Headless& r) { StadiumPlay(r).repairLights(); }},
    {"Claening_View", [](eng::Headless& r) { StadiumPlay(r).cleanStadium(); }},
    {"Stadium_Decorate", [](eng::Headless& r) { StadiumPlay(r).decorateGround(); }},
    {"Drink_View", [](eng::Headless& r) { RefreshmentsPlay(r).makeJuice(); }},
    {"Salad_View", [](eng::Headless& r) { RefreshmentsPlay(r).makeSalad(); }},
    {"Tea_Coffe_Selection", [](eng::Headless& r) { RefreshmentsPlay(r).makeDrink(/*coffee=*/false); }},
    {"Shaving_Selection", [](eng::Headless& r) { PlayerPlay(r).shave(1); }},
    {"Dreess_Up", [](eng::Headless& r) { PlayerPlay(r).dressUp(); }},
    {"Trophy_Cleaner", [](eng::Headless& r) { TrophyPlay(r).cleanTrophy(); }},
    {"Trophy_Decorate", [](eng::Headless& r) { TrophyPlay(r).decorateTrophy(); }},
};

class WholeGame : public GameFixture {
  protected:
    LevelScreen* list() const { return sceneLayer<LevelScreen>(); }

    // Every level's key as the file on disk holds it: open up to `open`, closed after.
    void expectOpenUpTo(int open, const std::string& when) {
        auto saved = eng::Store::open(dataDir());
        for (int n = 1; n <= kLevels; ++n)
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
        turnTo(pageOf(level));
        ASSERT_FALSE(HasFatalFailure());
        tapNode(list()->levelButton(level));
        advance(1.0);  // the button's half second, then the fade
        ASSERT_EQ(sceneClass(), kGame[level - 1].firstScene) << "level " << level;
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
    turnTo(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(list()->nextArrow()->opacity(), LevelScreen::kDimmed);
    tapNode(list()->levelButton(9));
    advance(1.0);
    EXPECT_EQ(sceneClass(), "LevelScreen") << "a closed level opened";
    for (int n = 2; n <= kLevels; ++n)
        EXPECT_EQ(list()->levelButton(n)->opacity(), LevelScreen::kDimmed) << n;

    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_NO_FATAL_FAILURE(enter(level));
        const double entered = now();
        kGame[level - 1].play(runner());
        ASSERT_FALSE(HasFatalFailure());
        std::printf("level %2d: %6.1f simulated seconds\n", level, now() - entered);
        if (level == kLevels) break;

        // The next level is stored open on disk at once.
        expectOpenUpTo(level + 1, "after level " + std::to_string(level));
        // Half the levels are left by the panel's level button, half by the back key.
        ASSERT_NO_FATAL_FAILURE(leave(level, level % 2 == 0));
        EXPECT_EQ(list()->openCount(), level + 1);
        EXPECT_EQ(list()->levelButton(level + 1)->opacity(), LevelScreen::kOpen);
        EXPECT_EQ(list()->currentPage(), pageOf(level + 1))
            << "the list opens on the page of the open levels";
        if (level == 4) {
            // The list now starts on page two; back to page one and the first four are open there.
            ASSERT_NO_FATAL_FAILURE(turnTo(1));
            for (int n = 1; n <= 4; ++n)
                EXPECT_EQ(list()->levelButton(n)->opacity(), LevelScreen::kOpen) << n;
        }
    }

    // Level 12's next button: the completion screen with this run's two photos.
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
    expectOpenUpTo(kLevels, "on the completion screen");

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
