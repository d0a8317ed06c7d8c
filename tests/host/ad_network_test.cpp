// The advertising mediation in the game, on simulated time, with the stand-in networks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "app/globals.h"
#include "app/screen_fit.h"
#include "engine/core/stage.h"
#include "engine/store/store.h"
#include "host/ad_network.h"
#include "host/comman_bridge.h"
#include "host/rate_popup.h"
#include "host/stand_in_ads.h"
#include "tests/support/game_fixture.h"

namespace {

using Names = std::vector<std::string>;

class Ads : public GameFixture {
  protected:
    // A game on the home screen (no splash, so nothing has started the services yet) whose
    // stand-in networks show what `spec` says.
    void startWith(const std::string& spec) {
        options().extra["ads"] = spec;
        ASSERT_TRUE(startScene("Main_Scrren"));
    }
    AdNetwork* ads() { return AdNetwork::getInstance(); }
    StandInAds& standIns() { return StandInAds::current(); }
    const AdNetwork::Request& lastRequest() { return ads()->requests().back(); }
    // The saved keys as the next launch will find them.
    std::unique_ptr<eng::Store> savedStore() { return eng::Store::open(dataDir()); }
    Names savedSequence(eng::Store& store, const std::string& name) {
        Names names;
        const int n = store.intFor(name + "_counter");
        for (int i = 1; i <= n; ++i) names.push_back(store.stringFor(name + "_" + std::to_string(i)));
        return names;
    }
    void presetSequence(const std::string& name, const Names& names) {
        presetStore([&](eng::Store& s) {
            s.setInt(name + "_counter", static_cast<int>(names.size()));
            for (size_t i = 0; i < names.size(); ++i)
                s.setString(name + "_" + std::to_string(i + 1), names[i]);
        });
    }
    // A level started (past the way into the first level, where no interstitial comes) and an
    // interval gone by since the services started: the next request may show an interstitial.
    void playPastTheInterval() {
        ads()->initServices();
        ASSERT_TRUE(runner().start("Light_Repair"));
        advance(ads()->AD_SHOW_COUNTER() + 0.1);
    }
    // From the splash to the level list, idling on the home screen first; then into level 1.
    void playLevelOneAfter(double idleOnHome) {
        ASSERT_TRUE(launch());
        advance(3.2 + 2.6 + idleOnHome);
        tapNode(findPicture("MS_Play.png"));
        advance(0.6 + 3.1 + 1.0);
        ASSERT_EQ(sceneClass(), "LevelScreen");
        tapAt({150, 783});  // level 1
        advance(0.6);
        ASSERT_EQ(sceneClass(), "Ball_Maker");
    }
    std::vector<std::string> hostCallNames() {
        std::vector<std::string> names;
        for (const auto& c : host().calls()) names.push_back(c.call);
        return names;
    }
};

TEST_F(Ads, FirstLaunchStoresTheDefaultsAndTheFirstLoadingScreenShowsNone) {
    options().extra["ads"] = "UNITY=full:3";
    launchToLevelList();
    auto saved = savedStore();
    EXPECT_EQ(saved->intFor("AD_SHOW_COUNTER"), 25);
    EXPECT_EQ(savedSequence(*saved, "bannerAdSequence"), (Names{"APPLOVIN", "STARTAPP", "ADMOB"}));
    EXPECT_EQ(savedSequence(*saved, "intertialAdSequence"),
              (Names{"UNITY", "APPLOVIN", "STARTAPP", "ADMOB"}));
    EXPECT_EQ(savedSequence(*saved, "rewardAdSequence"), (Names{"UNITY", "APPLOVIN", "STARTAPP", "ADMOB"}));
    // No banner fills: the host banners are asked for in order, then AdMob's unit is cached.
    const auto calls = hostCallNames();
    const auto applovin = std::find(calls.begin(), calls.end(), "appLovinBannerLoad");
    ASSERT_NE(applovin, calls.end());
    EXPECT_NE(std::find(applovin, calls.end(), "startAppBannerLoad"), calls.end());
    EXPECT_EQ(ads()->requests()[2].what, "showBannerAds");
    EXPECT_EQ(ads()->requests()[2].result, "nothing");
    EXPECT_EQ(ads()->requests()[2].network, "ADMOB");
    // The first loading screen is on the way into the first level: Unity is not even asked.
    EXPECT_EQ(lastRequest().what, "showFullAd");
    EXPECT_EQ(lastRequest().network, "");
    EXPECT_EQ(lastRequest().result, "before play");
    EXPECT_TRUE(dump()["ads"]["shown"].empty());
}

// The first interstitial of a launch comes one interval after the services started at the earliest,
// and never before a level was played, however long the child stayed on the home screen.
TEST_F(Ads, TheFirstInterstitialWaitsForALevelAndAWholeIntervalAfterTheStart) {
    struct Case {
        double idleOnHome, inLevel;
        const char* onTheWayIn;   // the first loading screen's request
        const char* onTheWayOut;  // the one after level 1
    };
    for (const Case& c : {Case{0, 1, "before play", "too soon"}, Case{0, 20, "before play", "shown"},
                          Case{40, 1, "before play", "shown"}}) {
        options().extra["ads"] = "UNITY=full:3";
        playLevelOneAfter(c.idleOnHome);
        const std::vector<AdNetwork::Request> before = ads()->requests();
        ASSERT_EQ(before.back().what, "showFullAd");
        EXPECT_EQ(before.back().result, c.onTheWayIn) << c.idleOnHome << " s on the home screen";
        advance(c.inLevel);
        back();
        advance(2.6);
        EXPECT_EQ(lastRequest().what, "showFullAd");
        EXPECT_EQ(lastRequest().result, c.onTheWayOut) << c.inLevel << " s in level 1";
        EXPECT_EQ(standIns().interstitialUp(), std::string(c.onTheWayOut) == "shown" ? "UNITY" : "");
    }
}

// Every network hears that the audience is children before the services start: the host's two
// through the host (the recording host keeps the call), the linked two directly; the dump says so.
TEST_F(Ads, EveryNetworkIsToldTheAudienceIsChildrenBeforeTheServicesStart) {
    options().extra["ads"] = "all";
    ASSERT_TRUE(launch());
    advance(3.2);  // the splash starts the services
    const nlohmann::json d = dump();
    const nlohmann::json& calls = d["host"];
    auto firstOf = [&](const std::string& method) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i]["call"] == method) return static_cast<long>(i);
        return -1L;
    };
    const long told = firstOf("setChildDirected");
    ASSERT_GE(told, 0);
    EXPECT_EQ(calls[size_t(told)]["args"], nlohmann::json::array({true}));
    EXPECT_LT(told, firstOf("appLovinBannerLoad"));
    EXPECT_EQ(d["ads"]["childDirected"], true);
    for (const char* network : {"ADMOB", "UNITY", "APPLOVIN", "STARTAPP"}) {
        EXPECT_EQ(d["ads"]["told"][network]["childDirected"], true) << network;
        EXPECT_EQ(standIns().childDirected(network), true) << network;
    }
}

TEST_F(Ads, TheIntervalCountsFromTheEndOfTheLastInterstitial) {
    startWith("UNITY=full:4");
    playPastTheInterval();
    ads()->showFullAd();
    ASSERT_EQ(lastRequest().result, "shown");
    advance(4.1);  // it closes by itself after 4 s: the 25 s count from here
    EXPECT_EQ(standIns().interstitialUp(), "");
    advance(24.5);
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "too soon");
    advance(0.6);
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "shown");
}

TEST_F(Ads, EachSequenceFallsThroughInItsOrder) {
    startWith("STARTAPP=full:2;ADMOB=banner:56.8,full:2");
    ads()->loadServices();
    playPastTheInterval();
    // Banner: AppLovin and StartApp fail, AdMob's unit arrives and shows; the host banners go.
    EXPECT_EQ(standIns().bannersUp(), (Names{"ADMOB"}));
    EXPECT_TRUE(ads()->adMobBannerShown());
    // Interstitial: Unity not ready, AppLovin has none, StartApp shows; AdMob is not asked.
    const size_t before = host().calls().size();
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().network, "STARTAPP");
    EXPECT_EQ(standIns().interstitialUp(), "STARTAPP");
    std::vector<std::string> asked;
    for (size_t i = before; i < host().calls().size(); ++i) asked.push_back(host().calls()[i].call);
    EXPECT_EQ(asked, (std::vector<std::string>{"showApplovinFullAd", "showStartAppFullAd"}));
}

TEST_F(Ads, AnAdMobBannerTakesItsBandOnceAndKeepsItFromHostBanners) {
    presetSequence("bannerAdSequence", {"ADMOB"});
    startWith("ADMOB=banner:56.8;APPLOVIN=banner:100");
    ads()->loadServices();
    advance(0.6);  // AdMob's unit arrives
    ASSERT_TRUE(ads()->adMobBannerShown());
    // A twentieth of the window: the game is fitted into the rest, never squeezed.
    EXPECT_NEAR(layout().bannerHeight, 56.8f, 1e-3);
    EXPECT_NEAR(dump()["layout"]["bannerHeight"].get<float>(), 56.8f, 1e-3);
    EXPECT_FLOAT_EQ(scene()->scaleX(), scene()->scaleY());
    EXPECT_NEAR(eng::Stage::shared().worldToPixel({0, 0}).y, 1136 - 56.8f, 1e-3);
    EXPECT_NEAR(savedStore()->floatFor("AdScaleRatio"), 0.95f, 1e-6);
    const float stored = store().floatFor("AdScaleRatio");
    ads()->setViewScaleRatio(stored, 1);
    EXPECT_EQ(lastRequest().result, "same");
    EXPECT_NEAR(layout().bannerHeight, 56.8f, 1e-3);

    // A host banner reported while the AdMob banner is up is removed again; its space is not taken.
    eng::Host::shared().call("appLovinBannerLoad");
    advance(0.6);
    EXPECT_EQ(lastRequest().result, "host banner removed");
    EXPECT_EQ(standIns().bannersUp(), (Names{"ADMOB"}));
    EXPECT_EQ(hostCallNames().back(), "appLovinBannerUnLoad");
    AppActivity::resetviewscale1();
    advance(0.05);
    EXPECT_EQ(lastRequest().result, "kept");
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), stored);
    EXPECT_NEAR(layout().bannerHeight, 56.8f, 1e-3);
}

TEST_F(Ads, OnlyABannerSpaceRatioInZeroToOneIsAppliedAndStored) {
    startWith("none");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Banner heights in pixels of the 1136-pixel window: as high, higher, negative, not a number.
    for (float height : {1136.0f, 2000.0f, -50.0f, nan, inf, -inf}) {
        AppActivity::resetviewscale(height);
        advance(0.05);
        EXPECT_EQ(lastRequest().result, "refused") << height;
    }
    for (float ratio : {0.0f, -0.5f, 1.5f, nan}) {
        ads()->setViewScaleRatio(ratio, 1);
        EXPECT_EQ(lastRequest().result, "refused") << ratio;
    }
    advance(1.1);
    EXPECT_FLOAT_EQ(layout().bannerHeight, 0);
    EXPECT_FLOAT_EQ(scene()->scaleY(), 1.0f);
    EXPECT_FLOAT_EQ(savedStore()->floatFor("AdScaleRatio"), 1.0f);
    // The edge itself is a banner of no height: allowed, and the same as the launch's 1.
    ads()->setViewScaleRatio(1.0f, 2);
    EXPECT_EQ(lastRequest().result, "same");
}

TEST_F(Ads, HostCallbacksFromAnotherThreadRunOnTheMainThreadAtTheNextFrame) {
    startWith("none");
    ads()->showBannerAds();
    std::thread host([] {
        AppActivity::resetviewscale(113.6f);
        AppActivity::failedToLoadBanner();
    });
    host.join();
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), 1.0f);  // handed over, not yet run
    const int loads = hostCalls("startAppBannerLoad");
    frames(1);
    EXPECT_NEAR(store().floatFor("AdScaleRatio"), 0.9f, 1e-6);
    EXPECT_EQ(hostCalls("startAppBannerLoad"), loads + 1);  // the failure tried the next network
    EXPECT_EQ(AppActivity::initScaleVal().size(), 86u);
    EXPECT_EQ(AppActivity::initStartApp().size(), 9u);
}

// An interval below 1 s or above a day left on disk (earlier versions saved what the answer said)
// gives way to the default at the next launch.
TEST_F(Ads, AStoredIntervalOutsideItsRangeIsReplacedByTheDefault) {
    for (int stored : {-1, 0, 86401, 2147483647}) {
        presetStore([&](eng::Store& s) { s.setInt("AD_SHOW_COUNTER", stored); });
        startWith("all");
        ads()->initServices();
        EXPECT_EQ(ads()->AD_SHOW_COUNTER(), 25) << stored;
        EXPECT_EQ(savedStore()->intFor("AD_SHOW_COUNTER"), 25) << stored;
    }
}

TEST_F(Ads, AStoredSequenceIsUsedAndAnUnknownNameStopsIt) {
    presetSequence("intertialAdSequence", {"APPLOVIN", "Bogus", "STARTAPP"});
    presetStore([](eng::Store& s) { s.setInt("AD_SHOW_COUNTER", 40); });
    startWith("all");
    playPastTheInterval();
    ads()->showFullAd();
    EXPECT_EQ(ads()->AD_SHOW_COUNTER(), 40);
    EXPECT_EQ(lastRequest().network, "APPLOVIN");  // filled
    presetSequence("intertialAdSequence", {"Bogus", "STARTAPP"});
    startWith("all");
    playPastTheInterval();
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().network, "Bogus");
    EXPECT_EQ(lastRequest().result, "stopped");
    EXPECT_EQ(hostCalls("showStartAppFullAd"), 0);
}

// The review counter starts at 7 and advances at every request that passes the interval: the popup
// comes at the fourth such request, then at every tenth, while the player has not rated.
TEST_F(Ads, TheRateUsPopupTakesEveryTenthRequestThatPassesTheInterval) {
    struct Case {
        int reviewCancle;
        std::vector<int> popupAt;  // 1-based request numbers
    };
    for (const Case& c : {Case{0, {4, 14}}, Case{1, {}}}) {
        presetStore([&](eng::Store& s) {
            s.setBool("isGameLaunchFirstTime", true);
            s.setInt("AD_SHOW_COUNTER", 2);
            s.setInt("isReviewCancle", c.reviewCancle);
        });
        options().online = true;
        startWith("APPLOVIN=full:1");
        playPastTheInterval();
        std::vector<int> popups;
        for (int n = 1; n <= 15; ++n) {
            ads()->showFullAd();
            ads()->showFullAd();  // at once again: too soon, and it does not count
            EXPECT_EQ(lastRequest().result, "too soon");
            if (RatePopup::current()) {
                popups.push_back(n);
                CommanBridge::getInstance()->Remove_ReviewPopUP();
            }
            advance(3.1);  // the interstitial closes after 1 s; the interval counts from there
        }
        EXPECT_EQ(popups, c.popupAt) << "isReviewCancle " << c.reviewCancle;
    }
}

TEST_F(Ads, AClockThatGoesBackDoesNotStopInterstitials) {
    startWith("APPLOVIN=full:1");
    double clock = 100000;
    ads()->setClock([&] { return clock; });
    ASSERT_TRUE(runner().start("Light_Repair"));
    ads()->initServices();
    clock += ads()->AD_SHOW_COUNTER();
    ads()->showFullAd();
    ASSERT_EQ(lastRequest().result, "shown");
    advance(1.1);
    clock += 10;
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "too soon");
    clock = 50;  // set back by a day
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "shown");
}

// The loading screen after a level asks for one: the game stands still and silent under it, and no
// touch gets through, until its close button; then the game goes on where it stood.
TEST_F(Ads, AnInterstitialTakesEveryTouchAndHoldsTheGameUntilItsCloseButton) {
    options().extra["ads"] = "UNITY=full:0";
    playLevelOneAfter(0);
    advance(25);
    back();
    advance(2.6);  // the loading screen's request showed it
    ASSERT_EQ(standIns().interstitialUp(), "UNITY");
    advance(1.0);  // past the loading screen's 3 s: it stands still
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
    tapAt({150, 783});
    advance(1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    ASSERT_NE(standIns().closeButton(), nullptr);
    tapWorld(standIns().closeButton()->worldBoundingBox().center());
    EXPECT_EQ(standIns().interstitialUp(), "");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
    advance(0.6);  // the rest of the loading screen's 3 s
    EXPECT_EQ(sceneClass(), "LevelScreen");
    // The interval counts from the close.
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "too soon");
}

// Over the level list, the back key closes the interstitial and reaches nothing behind it; whatever
// asks for sound meanwhile (the host, a return to the foreground) leaves the game silent.
TEST_F(Ads, AnInterstitialTakesTheBackKeyAndKeepsTheGameMutedAndStill) {
    startWith("UNITY=full:0");
    playPastTheInterval();
    ASSERT_TRUE(runner().start("LevelScreen"));
    advance(1.1);
    ads()->showFullAd();
    ASSERT_EQ(standIns().interstitialUp(), "UNITY");
    const eng::Node* home = findPicture("setting_Home.png");
    ASSERT_NE(home, nullptr);
    const float pulse = home->scale();
    AppActivity::volumeOn();
    runner().background();
    runner().foreground();
    advance(0.5);
    EXPECT_FLOAT_EQ(home->scale(), pulse) << "the home button's pulse stands still";
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);

    back();
    advance(0.6);
    EXPECT_EQ(standIns().interstitialUp(), "");
    EXPECT_EQ(sceneClass(), "LevelScreen") << "the back key closed the advertisement only";
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
    EXPECT_NE(home->scale(), pulse) << "the pulse goes on";
    const nlohmann::json shown = dump()["ads"]["shown"];
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back()["what"], "interstitial closed");

    back();  // the next one is the game's again
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    EXPECT_EQ(hostCalls("showExitPop"), 0);
}

TEST_F(Ads, AMutedGameStaysMutedWhenAnInterstitialCloses) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setBool("isMusicOn", false);
        s.setBool("isSoundOn", false);
    });
    startWith("ADMOB=full:1");
    ads()->loadServices();
    playPastTheInterval();
    ads()->showFullAd();
    ASSERT_EQ(standIns().interstitialUp(), "ADMOB");
    advance(1.1);
    EXPECT_EQ(standIns().interstitialUp(), "");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
}

// The stand-ins are for testers: a run that names none (the window's too) shows a player nothing.
TEST(StandInSpec, NothingShowsUnlessATesterAsks) {
    for (const char* network : {"ADMOB", "UNITY", "APPLOVIN", "STARTAPP"}) {
        const StandInNetwork none = StandInAdsConfig::forRun({}).network(network);
        EXPECT_FLOAT_EQ(none.bannerHeight, 0) << network;
        EXPECT_FALSE(none.interstitial) << network;
        EXPECT_FALSE(StandInAdsConfig::forRun({{"ads", "UNITY=full:nope"}}).network(network).interstitial)
            << "a bad spec shows nothing: " << network;
        const StandInNetwork all = StandInAdsConfig::forRun({{"ads", "all"}}).network(network);
        EXPECT_GT(all.bannerHeight, 0) << network;
        EXPECT_TRUE(all.interstitial) << network;
    }
    const StandInAdsConfig one = StandInAdsConfig::forRun({{"ads", "STARTAPP=banner:90"}});
    EXPECT_FLOAT_EQ(one.network("STARTAPP").bannerHeight, 90);
    EXPECT_FLOAT_EQ(one.network("APPLOVIN").bannerHeight, 0);
}

TEST(StandInSpec, ReadsEachNetworksFill) {
    StandInAdsConfig config;
    std::string error;
    ASSERT_TRUE(
        StandInAdsConfig::parse("ADMOB=banner:90,full:5;UNITY=full:no;APPLOVIN=banner:fail", config, &error));
    EXPECT_FLOAT_EQ(config.network("ADMOB").bannerHeight, 90);
    EXPECT_TRUE(config.network("ADMOB").interstitial);
    EXPECT_DOUBLE_EQ(config.network("ADMOB").upSeconds, 5);
    EXPECT_FALSE(config.network("UNITY").interstitial);
    EXPECT_FLOAT_EQ(config.network("APPLOVIN").bannerHeight, 0);
    EXPECT_FALSE(config.network("STARTAPP").interstitial);
    ASSERT_TRUE(StandInAdsConfig::parse("all", config, &error));
    EXPECT_TRUE(config.network("STARTAPP").interstitial);
    for (const char* bad : {"FACEBOOK=full:1", "ADMOB=banner:-3", "ADMOB=full:maybe", "ADMOB=size:3"}) {
        EXPECT_FALSE(StandInAdsConfig::parse(bad, config, &error)) << bad;
    }
}

}  // namespace
