// The advertising mediation, as the rest of the game calls it. This build has no advertising
// networks: every request is kept (for tests and the dump) and nothing is shown, so the screens go
// on as they do when no network has an advertisement.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class AdNetwork {
  public:
    struct Request {
        double time = 0;   // stage seconds
        std::string what;  // "initServices", "loadServices", "showBannerAds", "showFullAd", ...
    };

    static AdNetwork* getInstance();

    // Start of the services (splash screen, through the host bridge).
    void initServices();
    void loadServices();
    // Interstitial request (loading screen).
    void showFullAd();
    // Banner request from the start of the banner sequence.
    void showBannerAds();
    // Banner space: source 1 = AdMob, 2 = a host network. Nothing is squeezed without a banner.
    void setViewScaleRatio(float ratio, int source);

    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    nlohmann::json toJson() const;

  private:
    AdNetwork() = default;
    void note(const char* what);
    std::vector<Request> requests_;
};
