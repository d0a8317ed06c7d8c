// The advertising mediation: which network serves the banner and the interstitials.
//
// Four networks are known by name: "ADMOB" and "UNITY" through the linked services
// (host/ad_services.h), "APPLOVIN" and "STARTAPP" through the host activity. For each kind of
// advertisement a sequence of names says which network to try first and which next when one has
// nothing to show; an unknown name ends the sequence. The sequences and the interval between
// interstitials (`AD_SHOW_COUNTER`, seconds) come from the configuration server, are saved, and are
// used from the moment the answer arrives and at the next launches; defaults stand in until then.
// A banner walk under way when the answer replaces the banner sequence goes on from its start.
//
// - The start-up runs at the first use in a run (the splash starting the services, or any request):
//   saved or default configuration, one configuration request (at most one a run), and the interval
//   counted from then, as from the close of an interstitial.
// - Interstitial requests (`showFullAd`) do nothing before a level was entered in this launch (the
//   way into the first level) and closer than the interval to the start-up or the last
//   interstitial. Every request that passes the interval advances the review counter; when it has reached
//   10 and the player has not rated, the rate-us popup is offered instead of an advertisement and the
//   counter goes back to 1: the popup comes at the fourth request, then at every tenth.
// - The interval is measured on a steady clock (a clock set back must not stop interstitials).
// - A banner takes its band off the bottom of the window (1 - the banner space ratio of its height):
//   the screen fitting places every scene, present and future, above it (app/screen_fit.h), and a
//   ratio of 1 gives the whole window back. Only a ratio in (0, 1] is applied and saved under
//   "AdScaleRatio"; nothing squeezes a scene.
// - Everything runs on the main thread; the host's callbacks (host/host_interface.h) hand their work
//   over first.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng::net {
class HttpRequest;
struct HttpAnswer;
}  // namespace eng::net

class AdNetwork {
  public:
    struct Settings {
        // The configuration server; a run option or an environment variable can name another.
        std::string server = "https://ads.zelmoria.example";
        std::string path = "/advertisement/ads/list";
        std::string platform = "android";
        std::string packageName = "com.zelmoria.cricket.crestvale.cupwyn";
        std::string caFile;            // authorities for the server's certificate instead of the system's
        double connectTimeout = 10;    // seconds
        double totalTimeout = 20;      // seconds
        size_t maxAnswer = 64 * 1024;  // bytes; a longer answer is refused
        // What the host's networks start with.
        std::string appLovinSdkKey =
            "Wq8Lm3vT0xR5yN2bK7cF1hJ9pD4sG6zA-uE_iO3wQ8rT5yU2iO7pA1sD4fG6hJ9kL0zX3cV5bN8mQ2wE4rT6yU";
        std::string startAppId = "208734591";
        // The game is made for young children: every advertising request says so.
        bool childDirected = true;
    };

    // The names of the networks.
    static constexpr const char* kAdMob = "ADMOB";
    static constexpr const char* kUnity = "UNITY";
    static constexpr const char* kAppLovin = "APPLOVIN";
    static constexpr const char* kStartApp = "STARTAPP";
    // Named units of the linked services.
    static constexpr const char* kAdMobBanner = "home";
    static constexpr const char* kAdMobInterstitial = "gameover";
    static constexpr const char* kAdMobRewarded = "rewarded";
    static constexpr const char* kUnityInterstitial = "video";

    static constexpr int kDefaultInterval = 25;  // seconds
    // An answer's interval outside these keeps the one in force: none at all would show an
    // interstitial at every loading screen, a huge one none ever again.
    static constexpr int kMinAnswerInterval = 10;            // seconds
    static constexpr int kMaxAnswerInterval = 24 * 60 * 60;  // seconds
    static constexpr int kReviewCounterStart = 7;
    static constexpr int kReviewCounterOffer = 10;

    struct Request {
        double time = 0;      // stage seconds
        std::string what;     // "initServices", "loadServices", "showBannerAds", "showFullAd", ...
        std::string network;  // the network that answered (or was tried last), "" for none
        std::string result;  // "shown", "nothing", "waiting", "too soon", "before play", "rate-us popup", ...
    };
    enum class Configuration { NotSent, Pending, Applied, Kept };

    // The mediation of this run (a new run starts a new one).
    static AdNetwork* getInstance();
    static Settings& settings();
    // Where this run's request goes: the run option "ad-server", else $WHIRLIGO_AD_SERVER, else the
    // setting; headless runs reach no server unless one is named. "" for none. The same for the
    // authorities file ("ad-ca", $WHIRLIGO_AD_CA, the setting).
    static std::string serverForRun();
    static std::string caFileForRun();

    ~AdNetwork();

    // ---- Start of the services (splash screen, through the host bridge) ----
    // Tells the host's networks and the linked services the audience (`Settings::childDirected`),
    // then starts the linked services.
    void initServices();
    void loadServices();
    // ---- Requests ----
    // Interstitial request (loading screen).
    void showFullAd();
    // Banner request from the start of the banner sequence.
    void showBannerAds();
    // Banner space: source 1 = AdMob, 2 = a host network.
    void setViewScaleRatio(float ratio, int source);

    // ---- Events of the linked services (main thread) ----
    void onAdMobReceived(const std::string& unit);
    void onAdMobFailed(const std::string& unit);
    void onAdMobDismissed(const std::string& unit);
    void onUnityFinished(const std::string& placement);

    // ---- What the host's callbacks do (main thread) ----
    void whenCloseFullAd();
    void failedToLoadBanner();
    void resetviewscale(float bannerHeightPixels);
    void resetviewscale1();

    // ---- State ----
    int AD_SHOW_COUNTER() const { return adShowCounter_; }
    const std::vector<std::string>& bannerAdSequence() const { return banner_; }
    const std::vector<std::string>& intertialAdSequence() const { return intertial_; }
    const std::vector<std::string>& rewardAdSequence() const { return reward_; }
    int reviewCounter() const { return reviewCounter_; }
    bool adMobBannerShown() const { return adMobBannerShown_; }
    Configuration configuration() const { return configuration_; }
    // The clock of the interval, in seconds (steady; headless runs use the stage's clock).
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests();
    nlohmann::json toJson() const;

  private:
    enum class Kind { Banner, Interstitial };
    enum class Attempt { Taken, Waiting, Next, Stop };

    AdNetwork();
    void start();
    void loadConfiguration();
    void sendConfigurationRequest();
    void onConfigurationAnswer(const eng::net::HttpAnswer& answer);
    void storeNames(const char* sequence, const std::vector<std::string>& names);

    // The one walker of both sequences, from the kind's index in the sequence in force.
    void trySequence(Kind kind);
    Attempt tryBanner(const std::string& network);
    Attempt tryInterstitial(const std::string& network);
    void showAdMobBanner();
    void removeHostBanners();
    void shownInterstitial();
    double now() const;
    Request* bannerRequest();
    void note(const char* what);

    uint64_t run_ = 0;
    bool started_ = false;
    unsigned bannerIndex_ = 0;
    unsigned intertialIndex_ = 0;
    double lastInterstitial_ = 0;
    double now_ = 0;
    bool adMobBannerShown_ = false;
    bool waitingForAdMobBanner_ = false;
    int reviewCounter_ = kReviewCounterStart;
    int adShowCounter_ = kDefaultInterval;
    std::vector<std::string> banner_, intertial_, reward_;
    Configuration configuration_ = Configuration::NotSent;
    std::unique_ptr<eng::net::HttpRequest> configRequest_;
    std::function<double()> clock_;
    std::vector<Request> requests_;
    long bannerRequest_ = -1;     // index in requests_ of the banner request being walked
    bool bannerWalking_ = false;  // a banner network was asked and has not reported yet
};
