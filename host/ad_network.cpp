#include "host/ad_network.h"

#include "engine/core/stage.h"

AdNetwork* AdNetwork::getInstance() {
    static AdNetwork* instance = new AdNetwork();
    return instance;
}

void AdNetwork::note(const char* what) {
    requests_.push_back({eng::Stage::instance().time(), what});
}

void AdNetwork::initServices() {
    note("initServices");
}

void AdNetwork::loadServices() {
    note("loadServices");
    showBannerAds();
}

void AdNetwork::showFullAd() {
    note("showFullAd");
}

void AdNetwork::showBannerAds() {
    note("showBannerAds");
}

void AdNetwork::setViewScaleRatio(float ratio, int source) {
    note("setViewScaleRatio");
}

nlohmann::json AdNetwork::toJson() const {
    auto out = nlohmann::json::array();
    for (const Request& r : requests_) out.push_back({{"time", r.time}, {"request", r.what}});
    return out;
}
