#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "host/comman_bridge.h"
#include "host/game_hosts.h"
#include "host/host_dialogs.h"
#include "shell/main_scrren.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"

namespace fs = std::filesystem;

namespace {

using Kind = HostDialog::Kind;

class Dialogs : public GameFixture {
  protected:
    void toHome() {
        ASSERT_TRUE(launch());
        advance(5.7);  // the splash, then the home screen's start lock
        ASSERT_EQ(sceneClass(), "Main_Scrren");
    }
    bool quitAsked() const { return eng::Stage::shared().quitRequested(); }
    // A picture in the writable folder, as the settings panel's capture leaves it.
    std::string capture() {
        const std::string path = dataDir() + "/Saved_Image.png";
        fs::copy_file(fs::path(std::getenv("WG_ASSETS")) / "Level_Main_1.png", path);
        return path;
    }
};

// The home screen's back key asks the host, which asks in the game's own window: the cross and the
// back key stay, the tick leaves with the saved state written.
TEST_F(Dialogs, TheBackKeyOnHomeAsksToLeaveAndOnlyTheTickLeaves) {
    toHome();
    back();
    EXPECT_EQ(hostCalls("showExitPop"), 1);
    HostDialog* dialog = HostDialog::up(Kind::Leave);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->noButton(), nullptr);
    tapNode(findPicture("MS_Play.png"));  // under the dialog
    advance(1.0);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 0);

    tapNode(dialog->noButton());
    EXPECT_EQ(HostDialog::up(Kind::Leave), nullptr);
    back();
    back();  // the dialog's: it stays in the game, and the home screen does not ask again
    EXPECT_EQ(HostDialog::up(Kind::Leave), nullptr);
    EXPECT_EQ(hostCalls("showExitPop"), 2);
    advance(1.0);
    EXPECT_FALSE(quitAsked());
    EXPECT_EQ(sceneClass(), "Main_Scrren");

    store().setInt("Which_Phase_Done_4", 1);  // not yet written
    ASSERT_EQ(savedInt("Which_Phase_Done_4"), 0);
    back();
    dialog_steps::tickHostDialog(*this, Kind::Leave);
    EXPECT_TRUE(quitAsked());
    EXPECT_EQ(savedInt("Which_Phase_Done_4"), 1);
    const nlohmann::json log = dump()["dialogs"]["log"];
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1]["what"], "no");
    EXPECT_EQ(log[3]["what"], "no");
    EXPECT_EQ(log[5]["what"], "yes");
}

// The recording host shows what the desktop host shows, and keeps the call.
TEST_F(Dialogs, TheRecordingHostShowsTheSharedPictureAndTheMissingConnection) {
    toHome();
    const std::string path = capture();
    CommanBridge::getInstance()->openShareSheet(path);
    EXPECT_EQ(hostCalls("sharePhoto"), 1);
    HostDialog* shared = HostDialog::up(Kind::PictureSaved);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->picture(), nullptr);
    EXPECT_EQ(shared->picture()->pictureName(), path);
    EXPECT_NE(shared->yesButton(), nullptr);
    back();
    EXPECT_EQ(HostDialog::up(Kind::PictureSaved), nullptr);
    EXPECT_EQ(sceneClass(), "Main_Scrren") << "the back key was the dialog's";
    EXPECT_EQ(hostCalls("showExitPop"), 0);

    CommanBridge::getInstance()->showNetworkErrorMessage();
    CommanBridge::getInstance()->showNetworkErrorMessage();
    EXPECT_EQ(hostCalls("showNetworkErrorMessage"), 2);
    EXPECT_EQ(dump()["dialogs"]["up"], nlohmann::json::array({"NoConnectionDialog"})) << "one of a kind";
    dialog_steps::tickHostDialog(*this, Kind::NoConnection);
    EXPECT_EQ(dump()["dialogs"]["up"], nlohmann::json::array());
    EXPECT_FALSE(quitAsked());
}

// The desktop host draws the same dialogs, and says with a cross that a shared picture could not be
// put into the pictures folder.
TEST_F(Dialogs, TheDesktopHostDrawsItsDialogsInTheGamesWindow) {
    useHosts([] {
        GameApplication::Hosts hosts = gameHosts();
        hosts.install = [] { eng::Host::install(std::make_unique<GameDesktopHost>()); };
        return hosts;
    });
    toHome();
    const std::string pictures = dataDir() + "/pictures";
    fs::create_directories(pictures);
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    struct Case {
        const char* method;
        nlohmann::json args;
        Kind shows;
    };
    const Case cases[] = {
        {"showExitPop", nlohmann::json::array(), Kind::Leave},
        {"sharePhoto", nlohmann::json::array({capture()}), Kind::PictureSaved},
        {"sharePhoto", nlohmann::json::array({dataDir() + "/gone.png"}), Kind::PictureNotSaved},
        {"showNetworkErrorMessage", nlohmann::json::array(), Kind::NoConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        host().call(c.method, c.args);
        HostDialog* dialog = HostDialog::up(c.shows);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dump()["dialogs"]["up"].size(), 1u);
        back();
        EXPECT_EQ(HostDialog::up(c.shows), nullptr);
    }
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_TRUE(fs::exists(pictures + "/Whirligo_Saved_Image.png"));
    EXPECT_FALSE(quitAsked());
    EXPECT_EQ(sceneClass(), "Main_Scrren");
}

}  // namespace
