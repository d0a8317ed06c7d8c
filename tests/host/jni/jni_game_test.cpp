// The whole game on the JNI host, against a real JVM: the host's callbacks come from a Java thread
// of the host's own and take effect on the game's main thread; the home screen and the settings
// panel reach the Java activity.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/globals.h"
#include "app/screen_fit.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/ui/menu.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/jni_host.h"
#include "tests/host/dialog_steps.h"
#include "tests/host/jni/java_host.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

namespace {

using Strings = std::vector<std::string>;

class JniGame : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string whyNot;
        if (!testVm(&whyNot)) GTEST_SKIP() << "no Java VM: " << whyNot;
        takeJvmMessages();
        bridge_ = JniBridge::open(testVm(), CommanBridge::settings().hostClass);
        ASSERT_NE(bridge_, nullptr);
        recorder_ = std::make_unique<JavaRecorder>();
        useHosts([this] { return jniGameHosts(*bridge_); });
        options().extra["ads"] = "none";  // the linked networks have nothing: the host's get their turn
    }
    void TearDown() override {
        GameFixture::TearDown();  // the run and its host go before the bridge
        recorder_.reset();
        bridge_.reset();
        expectJvmQuiet();
    }
    // What the activity was asked since the last look.
    Strings newCalls() {
        const Strings all = recorder_->calls();
        Strings fresh(all.begin() + static_cast<long>(seen_), all.end());
        seen_ = all.size();
        return fresh;
    }

    std::unique_ptr<JniBridge> bridge_;
    std::unique_ptr<JavaRecorder> recorder_;
    size_t seen_ = 0;
};

TEST_F(JniGame, VolumeAndShareCallbacksFromTheHostsThreadReachTheGame) {
    ASSERT_TRUE(startScene("Main_Scrren"));
    advance(0.1);
    ASSERT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);

    EXPECT_EQ(callFromHostThread("volumeOff"), "");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f) << "the audio engine is the main thread's";
    frames(1);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0);

    EXPECT_EQ(callFromHostThread("volumeOn"), "");
    frames(1);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);

    globals().isShareRunning = true;
    EXPECT_EQ(callFromHostThread("saveShareCallback"), "");
    EXPECT_FALSE(globals().isShareRunning) << "the share flag is atomic: cleared at once";
}

TEST_F(JniGame, BannerCallbacksFromTheHostsThreadMoveTheMediationOn) {
    ASSERT_TRUE(startScene("Main_Scrren"));
    AdNetwork* ads = AdNetwork::getInstance();
    newCalls();
    ads->showBannerAds();
    EXPECT_EQ(newCalls(), (Strings{"loadBanner APPLOVIN"}));

    callFromHostThread("failedToLoadBanner");
    EXPECT_TRUE(newCalls().empty());
    frames(1);
    EXPECT_EQ(newCalls(), (Strings{"loadBanner STARTAPP"}));

    callFromHostThread("resetviewscale", 113.6f);  // a tenth of the window's 1136 pixels
    frames(1);
    EXPECT_NEAR(store().floatFor("AdScaleRatio"), 0.9f, 1e-6);
    EXPECT_NEAR(layout().bannerHeight, 113.6f, 1e-3) << "the game is fitted above the banner";

    callFromHostThread("resetviewscale1");
    frames(1);
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), 1.0f);
    EXPECT_FLOAT_EQ(layout().bannerHeight, 0) << "the whole window again";
}

// The close counts from when the main thread takes it, not from when the host reported it.
TEST_F(JniGame, AnInterstitialsCloseFromTheHostsThreadRestartsTheInterval) {
    ASSERT_TRUE(startScene("Main_Scrren"));
    AdNetwork* ads = AdNetwork::getInstance();
    double clock = 75;
    ads->setClock([&clock] { return clock; });
    ads->initServices();                          // the first interstitial waits a whole interval
    ASSERT_TRUE(runner().start("Light_Repair"));  // and a level
    newCalls();
    clock = 100;
    recorder_->answer("appLovinFills", true);
    ads->showFullAd();
    EXPECT_EQ(newCalls(), (Strings{"showInterstitial APPLOVIN"}));

    clock = 120;
    callFromHostThread("whenCloseFullAd");
    clock = 125;
    frames(1);
    clock = 149;  // 24 s after the close was taken, 49 s after the interstitial showed
    ads->showFullAd();
    EXPECT_TRUE(newCalls().empty());
    clock = 150;
    ads->showFullAd();
    EXPECT_EQ(newCalls(), (Strings{"showInterstitial APPLOVIN"}));
}

// The game is made for children: the activity hears so when the splash starts the services, before
// the first banner is asked for; the linked services are told the same.
TEST_F(JniGame, TheActivityHearsTheAudienceIsChildrenBeforeAnyAdvertisement) {
    struct Case {
        bool childDirected;
        const char* told;
    };
    struct Restore {
        AdNetwork::Settings saved = AdNetwork::settings();
        ~Restore() { AdNetwork::settings() = saved; }
    } restore;
    for (const Case& c : {Case{true, "setChildDirected true"}, Case{false, "setChildDirected false"}}) {
        AdNetwork::settings().childDirected = c.childDirected;
        seen_ = recorder_->calls().size();
        ASSERT_TRUE(launch());
        advance(3.2);  // the splash starts the services
        const Strings calls = newCalls();
        const auto told = std::find(calls.begin(), calls.end(), c.told);
        ASSERT_NE(told, calls.end()) << c.told;
        const auto banner = std::find(calls.begin(), calls.end(), "loadBanner APPLOVIN");
        ASSERT_NE(banner, calls.end());
        EXPECT_LT(told, banner) << "the audience is told first";
        EXPECT_EQ(std::count(calls.begin(), calls.end(), c.told), 1);
        const nlohmann::json ads = dump()["ads"];
        EXPECT_EQ(ads["childDirected"], c.childDirected);
        EXPECT_EQ(ads["told"]["ADMOB"]["childDirected"], c.childDirected);
        EXPECT_EQ(ads["told"]["UNITY"]["childDirected"], c.childDirected);
    }
}

TEST_F(JniGame, TheHostsNetworksGetTheirKeysFromTheGame) {
    ASSERT_TRUE(startScene("Main_Scrren"));
    EXPECT_EQ(callFromHostThread("initScaleVal"), AdNetwork::settings().appLovinSdkKey);
    EXPECT_EQ(callFromHostThread("initStartApp"), AdNetwork::settings().startAppId);
    EXPECT_EQ(AdNetwork::settings().appLovinSdkKey.size(), 86u);
}

TEST_F(JniGame, BackKeyAndCameraReachTheActivityAndItsShareDoneFreesTheCamera) {
    ASSERT_TRUE(launch());
    advance(3.15);
    ASSERT_EQ(sceneClass(), "Main_Scrren");
    newCalls();
    back();
    EXPECT_EQ(newCalls(), (Strings{"showExitDialog"}));

    // The picture goes to a folder whose name needs more than JNI's modified UTF-8.
    const std::string folder = dataDir() + "/Bilder Ünï 😀/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(runner().start("Panel_Test_Scene"));
    eng::Stage::shared().setWritablePath(folder);
    advance(1.1);
    SettingPanel* panel = sceneLayer<SceneFrame>()->settingPanel();
    tapNode(panel->button(1));
    advance(0.85);
    newCalls();
    tapNode(panel->button(4));
    EXPECT_TRUE(newCalls().empty()) << "sharing waits for a grown-up";
    dialog_steps::passGate(*this);
    const std::string path = folder + "Saved_Image.png";
    EXPECT_EQ(newCalls(), (Strings{"showBusyIndicator", "sharePicture " + path}));
    EXPECT_TRUE(std::filesystem::exists(path));
    const std::u16string expected = std::u16string(dataDir().begin(), dataDir().end()) +  // ASCII
                                    u"/Bilder Ünï 😀/Saved_Image.png";
    EXPECT_TRUE(recorder_->lastPath() == expected);

    advance(1.0);
    tapNode(panel->button(4));
    advance(0.1);
    EXPECT_TRUE(newCalls().empty()) << "no second share before the host is done";
    callFromHostThread("saveShareCallback");
    tapNode(panel->button(4));
    dialog_steps::passGate(*this);
    EXPECT_EQ(newCalls(), (Strings{"showBusyIndicator", "sharePicture " + path}));
}

}  // namespace
