// The advertising services linked into the app (AdMob and Unity Ads), as the mediation uses them.
// Their events come back to the mediation (AdNetwork::onAdMob..., onUnity...) on the main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class LinkedAdServices {
  public:
    virtual ~LinkedAdServices() = default;

    // Whether every request is marked as meant for children; told before the services start.
    virtual void setChildDirected(bool childDirected) = 0;
    virtual void initAdMob() = 0;
    virtual void initUnityAds() = 0;
    // AdMob units by name ("home" banner, "gameover" interstitial, "rewarded").
    virtual void cacheAdMob(const std::string& unit) = 0;
    virtual bool isAdMobAvailable(const std::string& unit) const = 0;
    virtual void showAdMob(const std::string& unit) = 0;
    // The AdMob banner's height in window pixels.
    virtual float adMobBannerHeight() const = 0;
    // Unity Ads placements by name ("video").
    virtual bool isUnityReady(const std::string& placement) const = 0;
    virtual void showUnity(const std::string& placement) = 0;

    // What the services showed, for the runner's dump.
    virtual nlohmann::json toJson() const { return nullptr; }
    // What each network was told of its audience, for the runner's dump.
    virtual nlohmann::json toldJson() const { return nullptr; }
};

// The services of this run.
LinkedAdServices& linkedAdServices();
