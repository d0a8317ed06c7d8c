// Advertising networks for the desktop and the headless runner: one stand-in per network name
// ("ADMOB" and "UNITY" as the linked services, "APPLOVIN" and "STARTAPP" answering the host's
// methods), each with the fill the run gives it (the run option `--ads`).
//
// - A banner is a labelled strip at the bottom of the window; an interstitial is a labelled overlay
//   over the whole window with a close button. Both live in the stage's overlay, so scene changes
//   pass under them, and are laid out in window pixels, as a phone's would be, whatever band the
//   game's screen fitting leaves them.
// - While an interstitial is up the game is covered, as by a phone's advertisement: it takes every
//   touch and the back key (which closes it), the scenes stand still and the game stays muted. It
//   closes by its close button, the back key or after the time the run gave it; then the game goes
//   on and the switches' volumes come back.
// - Loading takes `kLoadSeconds` of stage time (simulated headless); the host networks report
//   through the host's entry points (host/host_interface.h), as a real host would.
// - They are for testers: by default, in the window as headless, no network has anything to show
//   (the mediation runs, nothing is shown to a player); `--ads all` or a per-network spec shows them.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "host/ad_services.h"

struct StandInNetwork {
    float bannerHeight = 0;  // window pixels; 0: the banner fails
    bool interstitial = false;
    double upSeconds = 0;  // how long an interstitial stays up; 0: until its close button
};

struct StandInAdsConfig {
    std::map<std::string, StandInNetwork> networks;  // a network not named has nothing to show

    // "none", "all", or entries "NAME=banner:PIXELS|fail,full:SECONDS|no" joined by ";" (for
    // example "ADMOB=banner:90,full:5;UNITY=full:no"). False, with the reason, for a bad spec.
    static bool parse(const std::string& spec, StandInAdsConfig& out, std::string* error);
    // What `--ads all` gives: every network fills.
    static StandInAdsConfig everyNetworkFills();
    // What the run's options ask for ("ads"): none unless a tester names some. A bad spec is
    // warned about and shows nothing.
    static StandInAdsConfig forRun(const std::map<std::string, std::string>& options);
    const StandInNetwork& network(const std::string& name) const;
};

class StandInAds : public LinkedAdServices {
  public:
    static constexpr double kLoadSeconds = 0.5;
    static constexpr float kDefaultBannerHeight = 100;  // window pixels
    static constexpr double kDefaultUpSeconds = 5;

    // The stand-ins of this run, configured from its options.
    static StandInAds& current();
    explicit StandInAds(StandInAdsConfig config);

    const StandInAdsConfig& config() const { return config_; }
    // The host's advertising methods; nothing for any other method.
    std::optional<nlohmann::json> hostCall(const std::string& method,
                                           const nlohmann::json& args = nlohmann::json::array());

    // ---- Linked services ----
    void setChildDirected(bool childDirected) override;
    void initAdMob() override;
    void initUnityAds() override;
    void cacheAdMob(const std::string& unit) override;
    bool isAdMobAvailable(const std::string& unit) const override;
    void showAdMob(const std::string& unit) override;
    float adMobBannerHeight() const override;
    bool isUnityReady(const std::string& placement) const override;
    void showUnity(const std::string& placement) override;

    // ---- What is up ----
    // The network whose interstitial is up, "" for none.
    const std::string& interstitialUp() const { return interstitialUp_; }
    std::vector<std::string> bannersUp() const;
    // The network's banner on screen, or null.
    eng::Node* banner(const std::string& network) const;
    // The overlay's close button (null while no interstitial is up).
    eng::Node* closeButton() const;
    void closeInterstitial();
    // [{"time", "network", "what"}]: every banner and interstitial shown, closed or removed.
    nlohmann::json toJson() const override;
    // {"NAME": {"childDirected": bool}} for every network told its audience.
    nlohmann::json toldJson() const override;
    // What the network was told: true for children, nothing before it was told.
    std::optional<bool> childDirected(const std::string& network) const;

  private:
    eng::Node* root();
    void later(double seconds, const std::string& key, std::function<void()> fn);
    void showBanner(const std::string& network);
    void removeBanner(const std::string& network);
    bool showInterstitial(const std::string& network);
    void record(const std::string& network, const char* what);

    StandInAdsConfig config_;
    eng::NodeHandle root_;
    std::map<std::string, eng::NodeHandle> banners_;
    eng::NodeHandle interstitial_;
    eng::NodeHandle close_;
    std::string interstitialUp_;
    bool adMobStarted_ = false;
    bool unityReady_ = false;
    std::map<std::string, bool> adMobLoaded_;    // by unit
    std::map<std::string, bool> childDirected_;  // by network
    struct Shown {
        double time;
        std::string network;
        std::string what;
    };
    std::vector<Shown> shown_;
};
