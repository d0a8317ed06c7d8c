/*
 * Launches the game in the test fixture, calls the bridge between game and host, and checks what
 * comes out: recorded host calls, globals, audio volumes and ad requests. Calls to the host are
 * recorded at once, while what comes back from it takes effect in later frames, so those tests put
 * advance() between the trigger and the check. A changed online option is followed by another
 * launch before its effect is checked.
 */
#include <gtest/gtest.h>

#include "app/globals.h"
#include "engine/core/stage.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/rate_popup.h"
#include "tests/support/game_fixture.h"

namespace {

class Bridge : public GameFixture {
  protected:
    CommanBridge* bridge() { return CommanBridge::getInstance(); }
};

TEST_F(Bridge, HostCallsAreRecordedByName) {
    ASSERT_TRUE(launch());
    bridge()->showExitDialog();
    bridge()->showLoadingBar();
    bridge()->showNetworkErrorMessage();
    bridge()->openShareSheet("/tmp/x/Saved_Image.png");
    std::vector<std::string> names;
    // The names are the host's and can differ from the bridge's: showExitDialog is recorded as
    // showExitPop and openShareSheet as sharePhoto. The comparison also fixes their order.
    for (auto& c : host().calls()) names.push_back(c.call);
    EXPECT_EQ(names, (std::vector<std::string>{"showExitPop", "showLoadingBar", "showNetworkErrorMessage",
                                               "sharePhoto"}));
    EXPECT_EQ(host().calls().back().args, nlohmann::json::array({"/tmp/x/Saved_Image.png"}));
    EXPECT_EQ(dump()["host"].size(), 4u);
}

TEST_F(Bridge, ConnectionFollowsTheOnlineSetting) {
    ASSERT_TRUE(launch());
    // The fixture is offline unless a test says otherwise.
    EXPECT_FALSE(bridge()->isInternetConnected());
    options().online = true;
    ASSERT_TRUE(launch());
    EXPECT_TRUE(bridge()->isInternetConnected());
}

TEST_F(Bridge, ShareDoneArrivesOneSecondAfterTheShare) {
    ASSERT_TRUE(launch());
    // Set by hand, so that clearing it shows the answer has come. It is still set 0.9 s after the
    // share and cleared by 1.1 s.
    globals().isShareRunning = true;
    bridge()->openShareSheet("/tmp/Saved_Image.png");
    advance(0.9);
    EXPECT_TRUE(globals().isShareRunning);
    advance(0.2);
    EXPECT_FALSE(globals().isShareRunning);
}

TEST_F(Bridge, MoreAppsOpensTheMakersPageOnlyWhenConnected) {
    ASSERT_TRUE(launch());
    bridge()->showMoreApps();
    // Offline, the error message takes the place of the page, so exactly one of the two calls is
    // recorded.
    EXPECT_EQ(hostCalls("showNetworkErrorMessage"), 1);
    EXPECT_EQ(hostCalls("openURL"), 0);
    options().online = true;
    ASSERT_TRUE(launch());
    bridge()->showMoreApps();
    ASSERT_EQ(hostCalls("openURL"), 1);
    EXPECT_EQ(host().calls().back().args[0],
              "https://play.google.com/store/apps/developer?id=Zelmoria%20Games");
}

TEST_F(Bridge, VolumeCallbacksFromTheHostThreadActOnTheMainThread) {
    ASSERT_TRUE(launch());
    advance(0.1);
    AppActivity::volumeOff();
    // 0.5 is the level before the call. volumeOff only queues the change, and the next frames
    // apply it, which keeps the audio on the main thread.
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);  // handed over, not yet applied
    advance(0.05);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
    AppActivity::volumeOn();
    advance(0.05);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f) << "as loud as the sound switch sets them";
    // The switch governs the effects too. Both calls are queued and run in order, so the effects
    // go to 0 and volumeOn must leave them there instead of going back to 0.5.
    globals().isMusicOn = false;
    AppActivity::volumeOff();
    AppActivity::volumeOn();
    advance(0.05);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
}

// A plain TEST without a launch: these methods only build strings and need no running game.
TEST(BridgeLinks, MailAndStoreLinks) {
    CommanBridge* b = CommanBridge::getInstance();
    EXPECT_EQ(b->storePageURL(),
              "https://play.google.com/store/apps/details?id=com.zelmoria.cricket.crestvale.cupwyn");
    EXPECT_EQ(b->contactMailURL(),
              "mailto:support@zelmoria.example?cc=&subject=Whirligo%20Review&body=Write%20us%20your%"
              "20valuable%20review");
    // Escaping works on UTF-8 bytes, so é turns into two escapes. A space becomes %20 and not a
    // plus sign, and the slash is escaped as well.
    EXPECT_EQ(urlEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST_F(Bridge, SplashStartsTheAdServicesAndLoadingAsksForAnAdAtTwoAndAHalfSeconds) {
    // Drops requests left by earlier tests, so that index 0 below is the first one of this launch.
    AdNetwork::getInstance()->clearRequests();
    ASSERT_TRUE(launch());
    advance(3.2);
    ASSERT_GE(AdNetwork::getInstance()->requests().size(), 2u);
    EXPECT_EQ(AdNetwork::getInstance()->requests()[0].what, "initServices");
    EXPECT_EQ(AdNetwork::getInstance()->requests()[1].what, "loadServices");
    AdNetwork::getInstance()->clearRequests();
    ASSERT_TRUE(runner().start("Loading_Screen"));
    const double start = now();
    // The two steps enclose the moment: nothing at 2.45 s, exactly one request by 2.55 s.
    advance(2.45);
    EXPECT_TRUE(AdNetwork::getInstance()->requests().empty());
    advance(0.1);
    ASSERT_EQ(AdNetwork::getInstance()->requests().size(), 1u);
    EXPECT_EQ(AdNetwork::getInstance()->requests()[0].what, "showFullAd");
    EXPECT_NEAR(AdNetwork::getInstance()->requests()[0].time - start, 2.5, 0.02);
}

}  // namespace
