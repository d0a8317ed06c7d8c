/*
 * Plays four advertising networks with labelled boxes in the stage's overlay. Requests arrive two
 * ways, through hostCall() for the host's networks and through the LinkedAdServices overrides for
 * the linked ones, and the run's configuration decides what each network can fill. Loads are
 * answered later by timers on the overlay root, and results go back through AppActivity or
 * AdNetwork. Both ways share showBanner(), showInterstitial() and a single interstitial slot,
 * interstitialUp_. Nodes are kept as handles that are checked before use, because the stage owns
 * the nodes.
 */
#include "host/stand_in_ads.h"

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/game_application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"
#include "engine/platform/application.h"
#include "host/ad_network.h"
#include "host/host_interface.h"

namespace {

// Initialised for its side effect: the option is declared during static initialisation. The check
// parses into a config that is thrown away; forRun() parses the text again for the run itself.
const bool kOptionDeclared = [] {
    eng::declareRunOption(
        {"ads", "SPEC",
         "what the stand-in advertising networks show (for testers; default none): none, all, or "
         "NAME=banner:PIXELS|fail,full:SECONDS|no;... (NAME: ADMOB UNITY APPLOVIN STARTAPP)",
         [](const std::string& spec, std::string* why) {
             StandInAdsConfig config;
             return StandInAdsConfig::parse(spec, config, why);
         }});
    return true;
}();

// The names a spec may use and the ones "all" fills; a network left out here is refused by
// parse().
constexpr const char* kNetworks[] = {AdNetwork::kAdMob, AdNetwork::kUnity, AdNetwork::kAppLovin,
                                     AdNetwork::kStartApp};
constexpr const char* kRootName = "StandInAds";
constexpr float kCloseSize = 90;          // points
constexpr float kCloseMargin = 24;        // points from the top-right corner
constexpr float kInterstitialText = 48;   // points
constexpr float kCloseText = 52;          // points
constexpr float kBannerTextShare = 0.4f;  // of the banner's height

// Window pixels per point of the fitting in force.
float pixelsPerPoint() {
    // A scale of 0 counts as 1, since placeInWindow() divides by the result.
    const float s = eng::Stage::shared().scaleX();
    return s > 0 ? s : 1;
}

// The stand-ins stand where a phone's would, in window pixels: whatever band the game leaves them.
void placeInWindow(eng::Node& root) {
    const eng::Stage& stage = eng::Stage::shared();
    // Puts the root's origin at the window's bottom-left corner and makes one unit one window
    // pixel. At 2 pixels per point the root's scale is 0.5, so a banner 100 units high covers 50
    // points, which is 100 pixels.
    root.setPosition(stage.pixelToWorld({0, stage.frameSize().height}));
    root.setScale(1 / pixelsPerPoint());
}
constexpr eng::Color4F kInterstitialFill{0.10f, 0.12f, 0.20f, 0.96f};
constexpr eng::Color4F kBannerFill{0.95f, 0.80f, 0.20f, 1.0f};
constexpr eng::Color4F kCloseFill{0.85f, 0.20f, 0.20f, 1.0f};

// A filled box with a line of text in its middle.
class StandInView : public eng::Node {
  public:
    StandInView(std::string label, eng::Color4F fill, float textSize)
        : label_(std::move(label)), fill_(fill), textSize_(textSize) {}
    const char* className() const override { return "StandInAd"; }
    void dumpExtra(nlohmann::json& j) const override { j["label"] = label_; }

    // Lists the members drawSelf() draws from: label, fill and text size. One added there has to
    // be added here too.
    bool drawState(eng::DrawState& state) const override {
        for (char ch : label_) state.add(static_cast<int>(ch));
        state.add(fill_.r);
        state.add(fill_.g);
        state.add(fill_.b);
        state.add(fill_.a);
        state.add(textSize_);
        return true;
    }

    void drawSelf(eng::DrawContext& ctx) const override {
        const eng::Size size = contentSize();
        ctx.fillRect({{0, 0}, size}, fill_);
        cairo_t* cr = ctx.cairo();
        cairo_save(cr);
        // The matrix, the flip and the font settings all lie between save and restore, so none of
        // them reaches the next node drawn.
        ctx.applyNodeMatrix();
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, textSize_);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, label_.c_str(), &ext);
        // Node space has y up; text is drawn in a flipped space so that it stands upright.
        cairo_translate(cr, size.width / 2, size.height / 2);
        cairo_scale(cr, 1, -1);
        // Centres the inked box rather than the pen's start. A text 100 wide with a bearing of 2
        // starts at -52, so its ink runs from -50 to 50; one 30 high with a bearing of -30 has its
        // baseline at 15 and its ink from -15 to 15.
        cairo_move_to(cr, -ext.width / 2 - ext.x_bearing, -ext.height / 2 - ext.y_bearing);
        cairo_set_source_rgba(cr, 1, 1, 1, ctx.opacity());
        cairo_show_text(cr, label_.c_str());
        cairo_restore(cr);
    }

  private:
    std::string label_;
    eng::Color4F fill_;
    float textSize_;
};

// Letting through only digits and dots keeps out signs, exponents, spaces, "inf" and "nan", which
// strtod would take. The end check then refuses "1.2.3" and a lone dot. The limit itself is
// allowed, and out may be written even when the answer is false.
bool parseNumber(const std::string& text, double max, double& out) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && out >= 0 && out <= max;
}

bool knownNetwork(const std::string& name) {
    for (const char* n : kNetworks) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

// ---- Configuration ----

StandInAdsConfig StandInAdsConfig::everyNetworkFills() {
    StandInAdsConfig config;
    for (const char* n : kNetworks) {
        config.networks[n] = {StandInAds::kDefaultBannerHeight, true, StandInAds::kDefaultUpSeconds};
    }
    return config;
}

// The reference points into the map or at one shared empty entry, so an unnamed network reads as
// height 0 and no interstitial without being added.
const StandInNetwork& StandInAdsConfig::network(const std::string& name) const {
    static const StandInNetwork nothing;
    auto it = networks.find(name);
    return it == networks.end() ? nothing : it->second;
}

// "ADMOB=banner:90,full:5;UNITY=full:no" gives ADMOB a height of 90 and 5 seconds, and UNITY
// nothing. On failure, out may already hold the entries before the bad one, so the caller must
// discard it.
bool StandInAdsConfig::parse(const std::string& spec, StandInAdsConfig& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    out = {};
    if (spec == "none") return true;
    if (spec == "all") {
        out = everyNetworkFills();
        return true;
    }
    std::stringstream entries(spec);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // Doubled or trailing semicolons are harmless, but an empty setting between two commas is
        // an error.
        if (entry.empty()) continue;
        const size_t eq = entry.find('=');
        // Without "=", the whole entry is the name, and the network is listed with nothing to
        // show.
        const std::string name = entry.substr(0, eq);
        if (!knownNetwork(name)) return fail("unknown network '" + name + "'");
        StandInNetwork network;
        std::stringstream settings(eq == std::string::npos ? std::string() : entry.substr(eq + 1));
        std::string setting;
        while (std::getline(settings, setting, ',')) {
            const size_t colon = setting.find(':');
            const std::string key = setting.substr(0, colon);
            const std::string value = colon == std::string::npos ? std::string() : setting.substr(colon + 1);
            double number = 0;
            // The words are tried before the numbers. A banner of 0 is refused, as "fail" is the
            // way to say that, while "full:0" is accepted and means no closing timer. When a key
            // is repeated, the last setting wins.
            if (key == "banner" && value == "fail") {
                network.bannerHeight = 0;
            } else if (key == "banner" && parseNumber(value, 100000, number) && number > 0) {
                network.bannerHeight = static_cast<float>(number);
            } else if (key == "full" && value == "no") {
                network.interstitial = false;
            } else if (key == "full" && parseNumber(value, 3600, number)) {
                network.interstitial = true;
                network.upSeconds = number;
            } else {
                return fail("'" + setting + "' for " + name +
                            " is neither banner:PIXELS|fail nor full:SECONDS|no");
            }
        }
        // A network named twice keeps only its last entry; the two are not merged.
        out.networks[name] = network;
    }
    return true;
}

StandInAdsConfig StandInAdsConfig::forRun(const std::map<std::string, std::string>& options) {
    StandInAdsConfig config;
    if (auto it = options.find("ads"); it != options.end()) {
        std::string error;
        if (!parse(it->second, config, &error)) {
            eng::log::warn("ads: --ads %s: %s; no stand-in network shows anything", it->second.c_str(),
                           error.c_str());
            // Drops the entries parse() stored before it met the bad one.
            config = {};
        }
    }
    return config;
}

// ---- The stand-ins of this run ----

LinkedAdServices& linkedAdServices() {
    return StandInAds::current();
}

// Built on first use and rebuilt when the run number changes, so a reference must not be kept from
// one run to the next.
StandInAds& StandInAds::current() {
    (void)kOptionDeclared;
    static std::unique_ptr<StandInAds> instance;
    static uint64_t run = 0;
    if (!instance || run != eng::runNumber()) {
        instance = std::make_unique<StandInAds>(StandInAdsConfig::forRun(eng::runOptions().extra));
        run = eng::runNumber();
    }
    return *instance;
}

StandInAds::StandInAds(StandInAdsConfig config) : config_(std::move(config)) {}

// Made on first demand, and made again if the earlier root has gone. Code that only cancels or
// closes reads root_ directly, so as not to create one for nothing.
eng::Node* StandInAds::root() {
    if (eng::Node* r = root_.get()) return r;
    eng::Node* r = eng::Stage::shared().overlay().addChild(eng::Node::create(), 0, kRootName);
    // Placed at once as well as on each update, so that it is right before the first update runs.
    placeInWindow(*r);
    // The window's pixels move in the world whenever the game fits itself anew (a banner's band).
    r->scheduleUpdate([r](float) { placeInWindow(*r); });
    root_ = r->handle();
    return r;
}

// The timer hangs on the overlay root, not on a scene. The key is what unschedule() needs to
// cancel it, so both places must spell it alike.
void StandInAds::later(double seconds, const std::string& key, std::function<void()> fn) {
    root()->scheduleOnce(std::move(fn), static_cast<float>(seconds), key);
}

void StandInAds::record(const std::string& network, const char* what) {
    shown_.push_back({eng::Stage::shared().time(), network, what});
}

nlohmann::json StandInAds::toldJson() const {
    auto out = nlohmann::json::object();
    for (const auto& [network, children] : childDirected_) out[network] = {{"childDirected", children}};
    return out;
}

std::optional<bool> StandInAds::childDirected(const std::string& network) const {
    auto it = childDirected_.find(network);
    if (it == childDirected_.end()) return std::nullopt;
    return it->second;
}

nlohmann::json StandInAds::toJson() const {
    auto out = nlohmann::json::array();
    for (const Shown& s : shown_) out.push_back({{"time", s.time}, {"network", s.network}, {"what", s.what}});
    return out;
}

std::vector<std::string> StandInAds::bannersUp() const {
    std::vector<std::string> up;
    for (const auto& [network, view] : banners_) {
        // An entry can outlast its node; such a banner is not counted.
        if (view.get()) up.push_back(network);
    }
    return up;
}

eng::Node* StandInAds::banner(const std::string& network) const {
    auto it = banners_.find(network);
    return it == banners_.end() ? nullptr : it->second.get();
}

eng::Node* StandInAds::closeButton() const {
    return close_.get();
}

// ---- Banners ----

void StandInAds::showBanner(const std::string& network) {
    // Keeps one banner per network: showing it again records a removal and then a new banner.
    // Callers have already made sure that the configured height is above 0.
    removeBanner(network);
    const float height = config_.network(network).bannerHeight;
    auto view = std::make_unique<StandInView>(network + " banner", kBannerFill, height * kBannerTextShare);
    view->setContentSize({eng::Stage::shared().frameSize().width, height});
    // Depth 1 keeps banners under the interstitial, which is added at 2. With no position set, the
    // strip lies at the root's origin, the window's bottom-left.
    banners_[network] = root()->addChild(std::move(view), 1, network + " banner")->handle();
    record(network, "banner");
}

void StandInAds::removeBanner(const std::string& network) {
    auto it = banners_.find(network);
    if (it == banners_.end()) return;
    // The removal is recorded only if the node was still there; the entry goes either way.
    if (eng::Node* view = it->second.get()) {
        view->removeFromParent();
        record(network, "banner removed");
    }
    banners_.erase(it);
}

// ---- Interstitials ----

bool StandInAds::showInterstitial(const std::string& network) {
    // One slot serves the four networks; false tells hostCall() that nothing was shown.
    if (!interstitialUp_.empty()) return false;
    const eng::Size size = eng::Stage::shared().frameSize();
    const float k = pixelsPerPoint();
    auto view =
        std::make_unique<StandInView>(network + " interstitial", kInterstitialFill, kInterstitialText * k);
    view->setContentSize(size);
    auto close = std::make_unique<StandInView>("X", kCloseFill, kCloseText * k);
    close->setContentSize({kCloseSize * k, kCloseSize * k});
    // At 2 pixels per point in a window of 2000 by 1000, the button is 180 square and stands at
    // (1772, 772), which leaves the margin of 48 pixels at the right and the top.
    close->setPosition(size.width - (kCloseSize + kCloseMargin) * k,
                       size.height - (kCloseSize + kCloseMargin) * k);

    auto listener = eng::ClaimingTouchListener::create();
    listener->swallowTouches = true;
    listener->onTouchBegan = [](const eng::Touch&) { return true; };  // nothing reaches the game
    listener->onTouchEnded = [this](const eng::Touch& touch) {
        // Only the place of release counts, wherever the touch began. Closing removes the view
        // that carries this listener, so it comes last.
        eng::Node* button = close_.get();
        if (button && button->worldBoundingBox().containsPoint(touch.location)) closeInterstitial();
    };
    view->addClaimingTouchListener(std::move(listener));
    // As on a phone, the back key closes the advertisement and goes no further.
    auto keys = eng::KeyListener::create();
    keys->onKeyReleased = [this](int code) {
        if (code == eng::kKeyBack) closeInterstitial();
    };
    view->addKeyListener(std::move(keys));
    eng::Node* placed = root()->addChild(std::move(view), 2, network + " interstitial");
    // As a child of the view, the button goes when the view is removed.
    close_ = placed->addChild(std::move(close))->handle();
    interstitial_ = placed->handle();
    interstitialUp_ = network;
    record(network, "interstitial");
    // These two calls are undone in closeInterstitial(), which has to run for the scenes to move
    // again.
    eng::Stage::shared().holdScenes(true);
    GameApplication::setCovered(true);
    // With 0 seconds no timer is set, and the interstitial stays until the button or the back key
    // closes it.
    const double up = config_.network(network).upSeconds;
    if (up > 0) later(up, "close interstitial", [this] { closeInterstitial(); });
    return true;
}

void StandInAds::closeInterstitial() {
    // The button, the back key and the timer all end here; whichever comes second finds the slot
    // empty and does nothing.
    if (interstitialUp_.empty()) return;
    // Copied because the slot is cleared next, while the record and the reports below still need
    // the name.
    const std::string network = interstitialUp_;
    interstitialUp_.clear();
    // Without this, the timer of an interstitial closed early could close the next one too soon.
    if (eng::Node* r = root_.get()) r->unschedule("close interstitial");
    if (eng::Node* view = interstitial_.get()) view->removeFromParent();
    interstitial_ = {};
    close_ = {};
    record(network, "interstitial closed");
    eng::Stage::shared().holdScenes(false);
    GameApplication::setCovered(false);
    // The reports come last, when the slot is free and the scenes are released, so a callback that
    // asks for another interstitial is not turned down because of this one.
    if (network == AdNetwork::kAdMob) {
        AdNetwork::getInstance()->onAdMobDismissed(AdNetwork::kAdMobInterstitial);
    } else if (network == AdNetwork::kUnity) {
        AdNetwork::getInstance()->onUnityFinished(AdNetwork::kUnityInterstitial);
    } else {
        AppActivity::whenCloseFullAd();
    }
}

// ---- Host networks ----

std::optional<nlohmann::json> StandInAds::hostCall(const std::string& method, const nlohmann::json& args) {
    // The answer has three forms: no value for a method that is not handled here, JSON null for
    // one carried out without a result, and a boolean for a full-screen request.
    if (method == host_method::setChildDirected.name) {
        // As a host would tell both of its networks; an argument that is not a yes or no says children.
        const bool children =
            !(args.is_array() && !args.empty() && args[0].is_boolean()) || args[0].get<bool>();
        childDirected_[AdNetwork::kAppLovin] = children;
        childDirected_[AdNetwork::kStartApp] = children;
        return nlohmann::json(nullptr);
    }
    struct HostNetwork {
        const char* network;
        const HostMethod& load;
        const HostMethod& unload;
        const HostMethod& full;
    };
    // One row per network answered here; the loop below needs no change for another row.
    static const HostNetwork kHostNetworks[] = {
        {AdNetwork::kAppLovin, host_method::appLovinBannerLoad, host_method::appLovinBannerUnLoad,
         host_method::showApplovinFullAd},
        {AdNetwork::kStartApp, host_method::startAppBannerLoad, host_method::startAppBannerUnLoad,
         host_method::showStartAppFullAd},
    };
    for (const HostNetwork& h : kHostNetworks) {
        const std::string network = h.network;
        if (method == h.load.name) {
            // The call returns at once and the outcome follows after kLoadSeconds, so the
            // configuration is read then and the name is captured by value.
            later(kLoadSeconds, network + " banner", [this, network] {
                const float height = config_.network(network).bannerHeight;
                if (height > 0) {
                    showBanner(network);
                    AppActivity::resetviewscale(height);
                } else {
                    AppActivity::failedToLoadBanner();
                }
            });
            return nlohmann::json(nullptr);
        }
        if (method == h.unload.name) {
            // A load still waiting is cancelled too, or its banner would appear after the unload.
            if (eng::Node* r = root_.get()) r->unschedule(network + " banner");
            removeBanner(network);
            return nlohmann::json(nullptr);
        }
        if (method == h.full.name) {
            // False either when the network has no interstitial or when another one is already up.
            return nlohmann::json(config_.network(network).interstitial && showInterstitial(network));
        }
    }
    return std::nullopt;
}

// ---- Linked services ----

void StandInAds::setChildDirected(bool childDirected) {
    childDirected_[AdNetwork::kAdMob] = childDirected;
    childDirected_[AdNetwork::kUnity] = childDirected;
}

void StandInAds::initAdMob() {
    adMobStarted_ = true;
}

void StandInAds::initUnityAds() {
    // Not ready until the wait is over. Showing an interstitial does not use readiness up, so no
    // second load is needed.
    later(kLoadSeconds, "unity ready",
          [this] { unityReady_ = config_.network(AdNetwork::kUnity).interstitial; });
}

void StandInAds::cacheAdMob(const std::string& unit) {
    // The unit is part of the key, so the banner and the interstitial can load side by side.
    later(kLoadSeconds, "admob " + unit, [this, unit] {
        const StandInNetwork& admob = config_.network(AdNetwork::kAdMob);
        const bool filled = unit == AdNetwork::kAdMobBanner         ? admob.bannerHeight > 0
                            : unit == AdNetwork::kAdMobInterstitial ? admob.interstitial
                                                                    : false;
        // Stored before the report, so a callback that asks isAdMobAvailable() gets the new
        // answer.
        adMobLoaded_[unit] = filled;
        // Only the banner is reported; for the interstitial, isAdMobAvailable() has to be asked.
        if (unit != AdNetwork::kAdMobBanner) return;
        if (filled) {
            AdNetwork::getInstance()->onAdMobReceived(unit);
        } else {
            AdNetwork::getInstance()->onAdMobFailed(unit);
        }
    });
}

bool StandInAds::isAdMobAvailable(const std::string& unit) const {
    auto it = adMobLoaded_.find(unit);
    if (it == adMobLoaded_.end() || !it->second) return false;
    // An interstitial of any network makes this one unavailable while it is up; a loaded banner
    // stays available.
    return unit != AdNetwork::kAdMobInterstitial || interstitialUp_.empty();
}

void StandInAds::showAdMob(const std::string& unit) {
    if (!isAdMobAvailable(unit)) return;
    if (unit == AdNetwork::kAdMobBanner) {
        showBanner(AdNetwork::kAdMob);
    } else if (unit == AdNetwork::kAdMobInterstitial) {
        showInterstitial(AdNetwork::kAdMob);
    }
}

float StandInAds::adMobBannerHeight() const {
    // Comes from the configuration, so it is the same whether or not the banner is up, and 0 when
    // the banner fails.
    return config_.network(AdNetwork::kAdMob).bannerHeight;
}

bool StandInAds::isUnityReady(const std::string& placement) const {
    return placement == AdNetwork::kUnityInterstitial && unityReady_ && interstitialUp_.empty();
}

void StandInAds::showUnity(const std::string& placement) {
    // A placement that is unknown or not ready is passed over without a report.
    if (isUnityReady(placement)) showInterstitial(AdNetwork::kUnity);
}
