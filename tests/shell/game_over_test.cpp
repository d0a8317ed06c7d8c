/*
 * Opens the completion screen as a scene of its own and checks its photos, its buttons, the back
 * key and what becomes of the stored progress. A test lays out saved progress with allOpen() and
 * picture files with photo() before it calls show(), so that the screen meets them as it opens.
 * After that, taps and advance() drive the game, and the outcome is read from the store, the
 * scene's name and the recorded host calls. The buttons are tapped after a one-second wait, since
 * an earlier tap does nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "engine/gfx/sprite.h"
#include "shell/game_over_scean.h"
#include "shell/level_screen.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

class GameOver : public GameFixture {
  protected:
    Game_Over_Scean* screen() { return sceneLayer<Game_Over_Scean>(); }
    void allOpen() {
        presetStore([](eng::Store& s) {
            s.setBool("isGameLaunchFirstTime", true);
            for (int n = 1; n <= 12; ++n) s.setInt(phaseDoneKey(n), 1);
        });
    }
    // Puts a stock level picture in the data folder under the photo's name. WG_ASSETS must name
    // the assets folder, and a name can be used only once per test, as copy_file throws when the
    // target exists.
    void photo(const char* name) {
        const char* assets = std::getenv("WG_ASSETS");
        ASSERT_NE(assets, nullptr);
        fs::copy_file(fs::path(assets) / "Level_Main_1.png", fs::path(dataDir()) / name);
    }
    void show() {
        ASSERT_TRUE(startScene("Game_Over_Scean"));
        ASSERT_NE(screen(), nullptr);
    }
};

TEST_F(GameOver, ShowsBothPhotosOnTheTable) {
    photo("Dressup_Main.png");
    photo("Trophy_Decoration.png");
    show();
    ASSERT_NE(screen()->playerPhoto(), nullptr);
    ASSERT_NE(screen()->trophyPhoto(), nullptr);
    EXPECT_EQ(screen()->playerPhoto()->position(), eng::Vec2(173, 139));
    EXPECT_FLOAT_EQ(screen()->playerPhoto()->scale(), 0.8f);
    EXPECT_EQ(screen()->playerPhoto()->anchorPoint(), eng::Vec2(0, 0));
    EXPECT_FLOAT_EQ(screen()->trophyPhoto()->scale(), 0.5f);
    EXPECT_EQ(globals().which_phase, 1);
    EXPECT_EQ(*audio().music(), "bg_sound.mp3");
    // Table drawn over the player photo, trophy over the table.
    eng::Node* play = screen()->playerPhoto()->parent();
    std::vector<std::string> order;
    for (auto& c : play->children()) order.push_back(c->pictureName());
    // A name that is not found gets the index order.size(), so a player photo or table missing
    // from this parent fails one of the two checks below.
    auto pos = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    EXPECT_LT(pos(screen()->playerPhoto()->pictureName()), pos("TC_Table.png"));
    EXPECT_LT(pos("TC_Table.png"), pos(screen()->trophyPhoto()->pictureName()));
}

TEST_F(GameOver, AMissingPhotoIsLeftOut) {
    photo("Trophy_Decoration.png");
    show();
    EXPECT_EQ(screen()->playerPhoto(), nullptr);
    EXPECT_NE(screen()->trophyPhoto(), nullptr);
    EXPECT_NE(findPicture("TC_Table.png"), nullptr);
}

TEST_F(GameOver, ADamagedPhotoIsLeftOutLikeAMissingOne) {
    photo("Trophy_Decoration.png");
    {
        // The file has a PNG signature and nothing usable after it, so it exists but cannot be
        // decoded. The inner block closes the stream, which puts the bytes on disk before the
        // screen opens.
        std::ofstream broken(fs::path(dataDir()) / "Dressup_Main.png", std::ios::binary);
        broken << "\x89PNG\r\n\x1a\n truncated";
    }
    show();
    EXPECT_EQ(screen()->playerPhoto(), nullptr);
    EXPECT_NE(screen()->trophyPhoto(), nullptr);
}

TEST_F(GameOver, HomeButtonResetsAllProgressThenShowsTheHomeScreen) {
    allOpen();
    show();
    tapNode(screen()->homeButton());  // within the first second: nothing
    EXPECT_EQ(store().intFor("Which_Phase_Done_7"), 1);
    advance(1.0);
    tapNode(screen()->homeButton());
    // The loop starts at 2 because the reset keeps phase 1 at 1, which leaves the one open level
    // that the list shows at the end.
    for (int n = 2; n <= 12; ++n) EXPECT_EQ(store().intFor(phaseDoneKey(n)), 0) << n;
    EXPECT_EQ(store().intFor("Which_Phase_Done_1"), 1);
    // The two waits bracket the change of scene: 0.45 s after the tap the old name still stands,
    // at 0.55 s the new one does.
    advance(0.45);
    EXPECT_EQ(sceneClass(), "Game_Over_Scean");
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    ASSERT_TRUE(runner().start("LevelScreen"));
    EXPECT_EQ(sceneLayer<LevelScreen>()->openCount(), 1);
    EXPECT_EQ(sceneLayer<LevelScreen>()->currentPage(), 1);
}

TEST_F(GameOver, BackKeyKeepsProgressAndShowsTheLevelList) {
    allOpen();
    show();
    back();
    ASSERT_EQ(sceneClass(), "LevelScreen");
    EXPECT_EQ(sceneLayer<LevelScreen>()->currentPage(), 3);
    EXPECT_EQ(store().intFor("Which_Phase_Done_12"), 1);
}

// The maker's other apps leave the game: behind the grown-ups' gate, then as the screen always did
// (the connection first).
TEST_F(GameOver, MoreAppsWaitsForAGrownUpThenChecksTheConnection) {
    for (bool online : {false, true}) {
        SCOPED_TRACE(online);
        // Set before show(), which starts the scene again in each round. The online round expects
        // no error message although the offline round made one, so the counts have to begin afresh
        // with each start.
        options().online = online;
        show();
        advance(1.0);
        tapNode(screen()->moreButton());
        EXPECT_EQ(effectCount("tap button.mp3"), 1);
        ASSERT_NE(ParentalGate::current(), nullptr);
        // The connection must not be asked about until the gate has been passed.
        EXPECT_EQ(hostCalls("isConnected"), 0);
        dialog_steps::passGate(*this);
        EXPECT_EQ(hostCalls("showNetworkErrorMessage"), online ? 0 : 1);
        EXPECT_EQ(hostCalls("openURL"), online ? 1 : 0);
        EXPECT_EQ(HostDialog::up(HostDialog::Kind::NoConnection) != nullptr, !online);
        EXPECT_EQ(sceneClass(), "Game_Over_Scean");
    }
}

// Closed, the gate leaves the screen as it was; while it is up the screen hears nothing.
TEST_F(GameOver, TheGatesCrossLeavesEverythingAsItWas) {
    allOpen();
    options().online = true;
    show();
    advance(1.0);
    tapNode(screen()->moreButton());
    ASSERT_NE(ParentalGate::current(), nullptr);
    tapNode(screen()->homeButton());  // under the gate
    // Longer than the half second or so that the home button's change takes, so a tap that got
    // through the gate would show here.
    advance(1.0);
    EXPECT_EQ(sceneClass(), "Game_Over_Scean");
    EXPECT_EQ(store().intFor("Which_Phase_Done_12"), 1);
    tapNode(ParentalGate::current()->closeButton());
    EXPECT_EQ(ParentalGate::current(), nullptr);
    EXPECT_EQ(hostCalls("isConnected") + hostCalls("openURL"), 0);
    tapNode(screen()->homeButton());
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
}

}  // namespace
