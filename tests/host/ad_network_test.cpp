// The advertising mediation in the game, on simulated time, with the stand-in networks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "app/globals.h"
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
    std::vector<std::string> hostCallNames() {
        std::vector<std::string> names;
        for (const auto& c : host().calls()) names.push_back(c.call);
        return names;
    }
};

TEST_F(Ads, FirstLaunchStoresTheDefaultsAndTheFirstLoadingScreenMayShowOne) {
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
    // The first loading screen showed Unity's interstitial.
    EXPECT_EQ(lastRequest().what, "showFullAd");
    EXPECT_EQ(lastRequest().network, "UNITY");
    EXPECT_EQ(lastRequest().result, "shown");
    advance(3);
    const nlohmann::json shown = dump()["ads"]["shown"];
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0]["what"], "interstitial");
    EXPECT_EQ(shown[1]["what"], "interstitial closed");  // after its 3 s
}

TEST_F(Ads, TheIntervalCountsFromTheEndOfTheLastInterstitial) {
    startWith("UNITY=full:4");
    ads()->initServices();
    advance(1);  // Unity gets ready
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
    ads()->initServices();
    ads()->loadServices();
    advance(2);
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

TEST_F(Ads, AnAdMobBannerSqueezesTheSceneOnceAndKeepsTheSpaceFromHostBanners) {
    presetSequence("bannerAdSequence", {"ADMOB"});
    startWith("ADMOB=banner:56.8;APPLOVIN=banner:100");
    ads()->loadServices();
    advance(0.6);  // AdMob's unit arrives
    ASSERT_TRUE(ads()->adMobBannerShown());
    advance(1.0);  // the 1 s squeeze
    EXPECT_FLOAT_EQ(scene()->scaleX(), 1.0f);
    EXPECT_NEAR(scene()->scaleY(), 0.95f, 1e-5);
    EXPECT_NEAR(savedStore()->floatFor("AdScaleRatio"), 0.95f, 1e-6);
    const float stored = store().floatFor("AdScaleRatio");
    ads()->setViewScaleRatio(stored, 1);
    EXPECT_EQ(lastRequest().result, "same");
    EXPECT_EQ(scene()->numberOfRunningActions(), 0);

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

TEST_F(Ads, AStoredSequenceIsUsedAndAnUnknownNameStopsIt) {
    presetSequence("intertialAdSequence", {"APPLOVIN", "Bogus", "STARTAPP"});
    presetStore([](eng::Store& s) { s.setInt("AD_SHOW_COUNTER", 40); });
    startWith("all");
    ads()->showFullAd();
    EXPECT_EQ(ads()->AD_SHOW_COUNTER(), 40);
    EXPECT_EQ(lastRequest().network, "APPLOVIN");  // filled
    presetSequence("intertialAdSequence", {"Bogus", "STARTAPP"});
    startWith("all");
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
    ads()->showFullAd();
    ASSERT_EQ(lastRequest().result, "shown");
    advance(1.1);
    clock = 100010;
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "too soon");
    clock = 50;  // set back by a day
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "shown");
}

TEST_F(Ads, AnInterstitialTakesEveryTouchAndMutesTheGameUntilItsCloseButton) {
    options().extra["ads"] = "UNITY=full:0";
    launchToLevelList();  // the loading screen's request showed it; the level list came under it
    ASSERT_EQ(standIns().interstitialUp(), "UNITY");
    EXPECT_EQ(sceneClass(), "LevelScreen");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
    tapAt({150, 783});  // level 1, open
    advance(1);
    EXPECT_EQ(sceneClass(), "LevelScreen");
    ASSERT_NE(standIns().closeButton(), nullptr);
    tapWorld(standIns().closeButton()->worldBoundingBox().center());
    EXPECT_EQ(standIns().interstitialUp(), "");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
    // The interval counts from the close.
    ads()->showFullAd();
    EXPECT_EQ(lastRequest().result, "too soon");
}

TEST_F(Ads, AMutedGameStaysMutedWhenAnInterstitialCloses) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setBool("isMusicOn", false);
        s.setBool("isSoundOn", false);
    });
    startWith("ADMOB=full:1");
    ads()->loadServices();
    advance(0.6);
    ads()->showFullAd();
    ASSERT_EQ(standIns().interstitialUp(), "ADMOB");
    advance(1.1);
    EXPECT_EQ(standIns().interstitialUp(), "");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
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
