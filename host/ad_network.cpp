/*
 * Chooses the network for each banner or interstitial by walking a sequence of names, and spaces
 * interstitials by an interval. The first request of a run loads the saved sequences and asks the
 * server for new ones, which may replace them in the middle of a walk. A walk ends when a network
 * shows something, waits, or names run out; a waiting banner walk is resumed from its index by a
 * later failure report. The host's callbacks post to the main thread, so the shared state has no
 * lock. Requests are noted with their results for toJson.
 */
#include "host/ad_network.h"

#include <chrono>
#include <cstdlib>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/net/http_client.h"
#include "engine/platform/application.h"
#include "engine/platform/host.h"
#include "engine/store/store.h"
#include "host/ad_answer.h"
#include "host/ad_services.h"
#include "host/comman_bridge.h"
#include "host/host_interface.h"

namespace {

// UNITY is left out because tryBanner does not handle it: the name would end the banner sequence
// there.
const std::vector<std::string> kDefaultBanner = {AdNetwork::kAppLovin, AdNetwork::kStartApp,
                                                 AdNetwork::kAdMob};
const std::vector<std::string> kDefaultIntertial = {AdNetwork::kUnity, AdNetwork::kAppLovin,
                                                    AdNetwork::kStartApp, AdNetwork::kAdMob};
// Must stay below kDefaultIntertial: the globals of one source file are initialised in the order
// of their definitions, and this one copies the other.
const std::vector<std::string> kDefaultReward = kDefaultIntertial;

// An AdMob banner keeps the space unless a host report leaves at least this much of the screen.
constexpr float kHostBannerRatioLimit = 0.99f;

// The initialiser is run for its side effect, which declares both options during static
// initialisation; the value itself carries nothing.
const bool kOptionsDeclared = [] {
    eng::declareRunOption(
        {"ad-server", "URL", "the advertising configuration server (https; also $WHIRLIGO_AD_SERVER)"});
    eng::declareRunOption(
        {"ad-ca", "FILE",
         "authorities that sign the configuration server's certificate (also $WHIRLIGO_AD_CA)"});
    return true;
}();

// The option wins by being present, even with an empty value, while an environment variable set to
// an empty text counts as unset.
std::string runOptionOrEnvironment(const char* option, const char* variable) {
    const auto& extra = eng::runOptions().extra;
    if (auto it = extra.find(option); it != extra.end()) return it->second;
    if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

// The steady clock's starting point is arbitrary, so only differences between two readings mean
// anything.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A sequence is stored as a count and names numbered from 1. A count below 1 means nothing usable
// is saved: the defaults are returned and stored, for the banner as a count of 3 with names 1 to
// 3. Nothing is flushed here; loadConfiguration does that once for all three sequences.
std::vector<std::string> loadSequence(const char* sequence, const std::vector<std::string>& defaults) {
    eng::Store& store = eng::Store::shared();
    const int stored = store.intFor(adSequenceCounterKey(sequence));
    std::vector<std::string> names;
    if (stored < 1) {
        names = defaults;
        store.setInt(adSequenceCounterKey(sequence), static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            store.setString(adSequenceNameKey(sequence, static_cast<int>(i) + 1), names[i]);
        return names;
    }
    int length = stored;
    // Only this run's list is cut; the saved count and names stay as they are.
    if (static_cast<size_t>(length) > kMaxAdSequence) {
        eng::log::warn("ads: the saved %s is %d names long; only the first %zu are used", sequence, stored,
                       kMaxAdSequence);
        length = static_cast<int>(kMaxAdSequence);
    }
    for (int n = 1; n <= length; ++n) names.push_back(store.stringFor(adSequenceNameKey(sequence, n)));
    return names;
}

// A task for the main thread that belongs to this run: one left over from an earlier run is dropped.
void postToMain(std::function<void()> fn) {
    // The run number is taken when the task is posted and compared when it executes, so a late
    // report about an earlier run's advertisement cannot change the new run's state.
    eng::Stage::shared().tasks().post([run = eng::runNumber(), fn = std::move(fn)] {
        if (run == eng::runNumber()) fn();
    });
}

}  // namespace

// A new run number destroys the old object, so a pointer kept from an earlier run dangles; fetch
// the instance again for each use. There is no lock here, so call it on the main thread.
AdNetwork* AdNetwork::getInstance() {
    static std::unique_ptr<AdNetwork> instance;
    if (!instance || instance->run_ != eng::runNumber()) {
        instance.reset();  // an earlier run's request is dropped first
        instance.reset(new AdNetwork());
    }
    return instance.get();
}

// One object for the whole process, which outlives the AdNetwork of each run. Changes to the
// server or its limits must be made before start() sends the request, as they are read at that
// moment.
AdNetwork::Settings& AdNetwork::settings() {
    static Settings s;
    return s;
}

std::string AdNetwork::serverForRun() {
    (void)kOptionsDeclared;
    std::string server = runOptionOrEnvironment("ad-server", "WHIRLIGO_AD_SERVER");
    if (server.empty() && !eng::runOptions().headless) server = settings().server;
    return server;
}

std::string AdNetwork::caFileForRun() {
    std::string ca = runOptionOrEnvironment("ad-ca", "WHIRLIGO_AD_CA");
    // The setting applies in headless runs too, unlike the server's.
    return ca.empty() ? settings().caFile : ca;
}

// The clock is chosen before start() takes its first reading. A setClock call made after start()
// leaves lastInterstitial_ holding a time from the previous clock.
AdNetwork::AdNetwork() : run_(eng::runNumber()) {
    if (eng::runOptions().headless) {
        clock_ = [] { return eng::Stage::shared().time(); };
    } else {
        clock_ = steadySeconds;
    }
}

// Defined here because the header only declares HttpRequest, and the unique_ptr needs the complete
// type to delete it.
AdNetwork::~AdNetwork() = default;

double AdNetwork::now() const {
    return clock_();
}

// The new record is requests_.back() until something else is noted, and callers fill in its result
// that way. Adding one may move the others in memory, so no pointer or reference to a record
// should be kept across a call to this.
void AdNetwork::note(const char* what) {
    requests_.push_back({eng::Stage::shared().time(), what, "", ""});
}

void AdNetwork::clearRequests() {
    requests_.clear();
    // The old index would point at an unrelated record once new requests are noted. A banner walk
    // still waiting goes on, but its outcome is no longer recorded.
    bannerRequest_ = -1;
}

// Gives null once the records were cleared, so callers must test it.
AdNetwork::Request* AdNetwork::bannerRequest() {
    if (bannerRequest_ < 0 || static_cast<size_t>(bannerRequest_) >= requests_.size()) return nullptr;
    return &requests_[static_cast<size_t>(bannerRequest_)];
}

// ---- Start-up ----

void AdNetwork::start() {
    // initServices, loadServices, showFullAd, showBannerAds and setViewScaleRatio all call this;
    // whichever comes first does the start-up and the others return here.
    if (started_) return;
    started_ = true;
    reviewCounter_ = kReviewCounterStart;
    bannerIndex_ = intertialIndex_ = 0;
    loadConfiguration();
    // Sent after loading, so that the answer replaces the saved values rather than being
    // overwritten by them.
    sendConfigurationRequest();
    // The first interstitial of a launch waits a whole interval, as after one that just closed.
    lastInterstitial_ = now();
}

// A saved interval of 0 becomes 25 s silently, while 90000 becomes 25 s with a warning. Either
// correction is stored, so the next launch finds a usable value.
void AdNetwork::loadConfiguration() {
    eng::Store& store = eng::Store::shared();
    adShowCounter_ = store.intFor(kKeyAdShowCounter);
    // Below 1 s is the first launch; above a day an earlier version saved an answer that would stop
    // interstitials for good.
    if (adShowCounter_ < 1 || adShowCounter_ > kMaxAnswerInterval) {
        if (adShowCounter_ > kMaxAnswerInterval)
            eng::log::warn("ads: the saved interval of %d s is longer than a day; it becomes %d s",
                           adShowCounter_, kDefaultInterval);
        adShowCounter_ = kDefaultInterval;
        store.setInt(kKeyAdShowCounter, adShowCounter_);
    }
    banner_ = loadSequence(kBannerAdSequence, kDefaultBanner);
    intertial_ = loadSequence(kIntertialAdSequence, kDefaultIntertial);
    reward_ = loadSequence(kRewardAdSequence, kDefaultReward);
    // The defaults a first launch stores go to disk together, in one write.
    store.flush();
}

void AdNetwork::sendConfigurationRequest() {
    const std::string server = serverForRun();
    // The state stays NotSent, which toJson reports as "not sent".
    if (server.empty()) return;
    const Settings& s = settings();
    eng::net::HttpOptions options;
    options.connectTimeout = s.connectTimeout;
    options.totalTimeout = s.totalTimeout;
    options.maxBody = s.maxAnswer;
    options.caFile = caFileForRun();
    const std::string body =
        "platform=" + urlEncode(s.platform) + "&package_name=" + urlEncode(s.packageName);
    // Set before the request is made, so that the state the answer leaves cannot be overwritten
    // with Pending.
    configuration_ = Configuration::Pending;
    // The callback holds a bare this. That works because configRequest_ belongs to the object, so
    // the request is destroyed along with it.
    configRequest_ = eng::net::HttpRequest::postForm(
        server + s.path, body, options, [this](const eng::net::HttpAnswer& a) { onConfigurationAnswer(a); });
}

void AdNetwork::onConfigurationAnswer(const eng::net::HttpAnswer& answer) {
    // Assumed for the early returns below; only an answer read to the end turns it into Applied,
    // even when its timer was refused.
    configuration_ = Configuration::Kept;
    if (!answer.completed) {
        eng::log::warn("ads: the configuration request failed (%s); the stored configuration stays",
                       answer.error.c_str());
        return;
    }
    if (answer.status != 200 || answer.body.empty()) {
        eng::log::warn(
            "ads: the configuration server answered with status %ld and %zu bytes; the stored "
            "configuration stays",
            answer.status, answer.body.size());
        return;
    }
    const std::optional<AdConfiguration> config = readAdAnswer(answer.body);
    if (!config) return;

    eng::Store& store = eng::Store::shared();
    // The timer is judged apart from the sequences, which are taken even if it is refused. Both
    // limits are accepted: 10 and 86400 pass, 9 does not. A text without digits was read as 0 and
    // so fails the range as well.
    if (!config->adTimer) {
        eng::log::warn(
            "ads: the configuration answer has no \"adTimer\" text or number; the interval stays %d s",
            adShowCounter_);
    } else if (*config->adTimer < kMinAnswerInterval || *config->adTimer > kMaxAnswerInterval) {
        eng::log::warn("ads: an \"adTimer\" of %d s is not between %d s and %d s; the interval stays %d s",
                       *config->adTimer, kMinAnswerInterval, kMaxAnswerInterval, adShowCounter_);
    } else {
        adShowCounter_ = *config->adTimer;
        store.setInt(kKeyAdShowCounter, adShowCounter_);
    }
    // The new sequences are in force at once; an attempt under way goes on in them.
    auto replace = [&](const char* sequence, const std::optional<std::vector<std::string>>& names,
                       std::vector<std::string>& target) {
        if (!names) return;
        target = *names;
        // Only the count is written here, and storeNames writes the names below. When the new
        // sequence is shorter, old names remain in the store above the count, where loadSequence
        // does not look.
        store.setInt(adSequenceCounterKey(sequence), static_cast<int>(target.size()));
    };
    replace(kBannerAdSequence, config->bannerAdSequence, banner_);
    // A banner walk under way goes on from the start of the new sequence when its network reports:
    // its place in the old one means nothing in the new.
    if (config->bannerAdSequence && bannerWalking_) bannerIndex_ = 0;
    // No index needs resetting here, since showFullAd sets the interstitial index to 0 before each
    // walk.
    replace(kIntertialAdSequence, config->intertialAdSequence, intertial_);
    replace(kRewardAdSequence, config->rewardAdSequence, reward_);
    storeNames(kBannerAdSequence, banner_);
    storeNames(kIntertialAdSequence, intertial_);
    storeNames(kRewardAdSequence, reward_);
    // The whole answer goes to disk together, in one write.
    store.flush();
    configuration_ = Configuration::Applied;
}

// Numbers the names from 1, as loadSequence reads them. It writes neither the count nor the disk,
// so the caller must do both.
void AdNetwork::storeNames(const char* sequence, const std::vector<std::string>& names) {
    eng::Store& store = eng::Store::shared();
    for (size_t i = 0; i < names.size(); ++i)
        store.setString(adSequenceNameKey(sequence, static_cast<int>(i) + 1), names[i]);
}

// ---- Services ----

void AdNetwork::initServices() {
    start();
    note("initServices");
    const bool childDirected = settings().childDirected;
    eng::Host::shared().call(host_method::setChildDirected.name, nlohmann::json::array({childDirected}));
    linkedAdServices().setChildDirected(childDirected);
    linkedAdServices().initAdMob();
    linkedAdServices().initUnityAds();
}

void AdNetwork::loadServices() {
    start();
    note("loadServices");
    // The units are requested before the banner walk starts. If the banner unit is still not
    // available when the walk reaches ADMOB, tryBanner waits for its report.
    for (const char* unit : {kAdMobInterstitial, kAdMobBanner, kAdMobRewarded})
        linkedAdServices().cacheAdMob(unit);
    showBannerAds();
}

// ---- Sequences ----

void AdNetwork::trySequence(Kind kind) {
    // Both kinds share this loop, which differs only in the sequence, index and try method. Banner
    // walks may enter it again after a failure report; interstitial walks run from start to end in
    // one call.
    const bool banner = kind == Kind::Banner;
    // The request this walk answers; found again after each try, which may note more requests.
    const long requestIndex = banner ? bannerRequest_ : static_cast<long>(requests_.size()) - 1;
    auto record = [&](const std::string& network, const char* result) {
        // A banner report that comes after clearRequests finds an index of -1 and records nothing.
        if (requestIndex < 0 || static_cast<size_t>(requestIndex) >= requests_.size()) return;
        Request& request = requests_[static_cast<size_t>(requestIndex)];
        // An empty name leaves the network tried last in place, so an exhausted walk still shows
        // where it ended.
        if (!network.empty()) request.network = network;
        request.result = result;
    };
    for (;;) {
        // Looked up afresh each time: an answer may have replaced the sequence since the last try.
        const std::vector<std::string>& sequence = banner ? banner_ : intertial_;
        unsigned& index = banner ? bannerIndex_ : intertialIndex_;
        if (index >= sequence.size()) {
            if (banner) bannerWalking_ = false;
            record("", "nothing");
            return;
        }
        // The index moves on before the try, so a resumed walk starts at the next name: if
        // APPLOVIN at index 0 waits and then fails, STARTAPP at index 1 is tried. The name is
        // copied, so it stays valid even if the sequence is replaced during the try.
        const std::string name = sequence[index++];
        const Attempt attempt = banner ? tryBanner(name) : tryInterstitial(name);
        // True only while a network's report is awaited; onConfigurationAnswer uses it to decide
        // whether to rewind the index.
        if (banner) bannerWalking_ = attempt == Attempt::Waiting;
        switch (attempt) {
            case Attempt::Next:
                record(name, "nothing");
                continue;
            case Attempt::Taken:
                record(name, "shown");
                return;
            case Attempt::Waiting:
                record(name, "waiting");
                return;
            case Attempt::Stop:
                record(name, "stopped");
                return;
        }
    }
}

// The linked services can be asked first whether they have something, so the time is stamped
// before showing. The host networks are asked and shown in a single call, so the time is stamped
// only after they say yes.
AdNetwork::Attempt AdNetwork::tryInterstitial(const std::string& network) {
    LinkedAdServices& services = linkedAdServices();
    if (network == kAdMob) {
        if (!services.isAdMobAvailable(kAdMobInterstitial)) return Attempt::Next;
        shownInterstitial();
        services.showAdMob(kAdMobInterstitial);
        return Attempt::Taken;
    }
    if (network == kUnity) {
        if (!services.isUnityReady(kUnityInterstitial)) return Attempt::Next;
        shownInterstitial();
        services.showUnity(kUnityInterstitial);
        return Attempt::Taken;
    }
    if (network == kAppLovin || network == kStartApp) {
        const HostMethod& method =
            network == kAppLovin ? host_method::showApplovinFullAd : host_method::showStartAppFullAd;
        const nlohmann::json shown = eng::Host::shared().call(method.name, nlohmann::json::array());
        // The type is tested first because get<bool> throws on any other type; an answer that is
        // not a boolean counts as nothing shown.
        if (!(shown.is_boolean() && shown.get<bool>())) return Attempt::Next;
        shownInterstitial();
        return Attempt::Taken;
    }
    eng::log::warn("ads: \"%s\" names no network; the interstitial sequence stops there", network.c_str());
    intertialIndex_ = static_cast<unsigned>(intertial_.size());
    return Attempt::Stop;
}

AdNetwork::Attempt AdNetwork::tryBanner(const std::string& network) {
    LinkedAdServices& services = linkedAdServices();
    if (network == kAdMob) {
        if (services.isAdMobAvailable(kAdMobBanner)) {
            showAdMobBanner();
            return Attempt::Taken;
        }
        // Tells onAdMobReceived and onAdMobFailed that this walk wants the unit; without it they
        // ignore the report and the walk stays where it is.
        waitingForAdMobBanner_ = true;
        services.cacheAdMob(kAdMobBanner);
        return Attempt::Waiting;
    }
    if (network == kAppLovin || network == kStartApp) {
        const HostMethod& method =
            network == kAppLovin ? host_method::appLovinBannerLoad : host_method::startAppBannerLoad;
        // The call's answer is not used. The host reports later through AppActivity, where
        // failedToLoadBanner moves the walk on.
        eng::Host::shared().call(method.name, nlohmann::json::array());
        return Attempt::Waiting;
    }
    eng::log::warn("ads: \"%s\" names no network; the banner sequence stops there", network.c_str());
    // Moved to the end so that a later failure report does not resume the walk past the unknown
    // name.
    bannerIndex_ = static_cast<unsigned>(banner_.size());
    return Attempt::Stop;
}

void AdNetwork::shownInterstitial() {
    // Uses the reading showFullAd took, not a fresh one, so this is meaningful only within that
    // call.
    lastInterstitial_ = now_;
}

void AdNetwork::showFullAd() {
    start();
    note("showFullAd");
    // Read once, so that the interval test and the stamp of a shown advertisement use the same
    // moment.
    now_ = now();
    // Not on the way into the first level: a child meets the game before any advertisement.
    if (!globals().levelEntered) {
        requests_.back().result = "before play";
        return;
    }
    // A clock that went back (it cannot on a steady one, but a host may report odd times) never
    // holds interstitials back.
    if (now_ - lastInterstitial_ < adShowCounter_ && now_ >= lastInterstitial_) {
        // With an interval of 25 s and the last interstitial at 100, a request at 124 ends here
        // and one at 125 goes on. The review counter does not move for a refused request.
        requests_.back().result = "too soon";
        return;
    }
    // The counter starts at 7, so three requests bring it to 10 and the fourth offers the popup;
    // from 1 it takes nine more to get back to 10. Once kKeyReviewCancle is not 0 the popup is
    // passed over and the counter rests at 10.
    if (reviewCounter_ >= kReviewCounterOffer && eng::Store::shared().intFor(kKeyReviewCancle) == 0) {
        // The popup takes the place of an interstitial, so the next one waits a whole interval
        // after it.
        lastInterstitial_ = now_;
        reviewCounter_ = 1;
        requests_.back().result = "rate-us popup";
        CommanBridge::getInstance()->showReviewPopUp();
        return;
    }
    if (reviewCounter_ < kReviewCounterOffer) ++reviewCounter_;
    intertialIndex_ = 0;
    trySequence(Kind::Interstitial);
}

void AdNetwork::showBannerAds() {
    start();
    note("showBannerAds");
    // Kept as an index because later notes, such as the one from setViewScaleRatio, may move the
    // records in memory.
    bannerRequest_ = static_cast<long>(requests_.size()) - 1;
    // An earlier AdMob banner no longer has priority, so a host network that answers during this
    // walk can set its own space.
    adMobBannerShown_ = false;
    bannerIndex_ = 0;
    trySequence(Kind::Banner);
}

void AdNetwork::showAdMobBanner() {
    LinkedAdServices& services = linkedAdServices();
    services.showAdMob(kAdMobBanner);
    const float windowHeight = layout().CurscreenSize.height;
    // A banner 50 high in a window of 1000 gives 0.95. A window of no height gives 0, which
    // setViewScaleRatio refuses.
    const float ratio = windowHeight > 0 ? 1 - services.adMobBannerHeight() / windowHeight : 0;
    // Both host networks are told to unload, whichever of them was showing, so that the AdMob
    // banner has the space to itself.
    removeHostBanners();
    setViewScaleRatio(ratio, 1);
    adMobBannerShown_ = true;
}

void AdNetwork::removeHostBanners() {
    eng::Host::shared().call(host_method::startAppBannerUnLoad.name, nlohmann::json::array());
    eng::Host::shared().call(host_method::appLovinBannerUnLoad.name, nlohmann::json::array());
}

void AdNetwork::setViewScaleRatio(float ratio, int source) {
    start();
    note("setViewScaleRatio");
    Request& request = requests_.back();
    request.network = source == 1 ? kAdMob : "host";
    // An AdMob banner in place wins over the host. A host ratio of 0.92 means another banner
    // claims room, so the host's banners are removed; a ratio of 1 only gives space back and is
    // ignored. Either way the ratio in force stays.
    if (adMobBannerShown_ && linkedAdServices().isAdMobAvailable(kAdMobBanner) && source == 2) {
        if (ratio < kHostBannerRatioLimit) {
            removeHostBanners();
            request.result = "host banner removed";
        } else {
            request.result = "kept";
        }
        return;
    }
    // A banner as high as the window (or higher, or negative, or a window of no height) would make
    // the game vanish, flip or save NaN.
    if (!(ratio > 0 && ratio <= 1)) {
        eng::log::warn("ads: a banner space ratio of %g is not in (0, 1]; ignored",
                       static_cast<double>(ratio));
        request.result = "refused";
        return;
    }
    eng::Store& store = eng::Store::shared();
    // A repeated ratio skips both the disk write and the placing of the scenes.
    if (ratio == store.floatFor(kKeyAdScaleRatio)) {
        request.result = "same";
        return;
    }
    store.setFloat(kKeyAdScaleRatio, ratio);
    store.flush();
    request.result = "applied";
    // The banner's band comes off the bottom of the window; every scene is placed above it.
    fitScreen((1 - ratio) * layout().CurscreenSize.height);
}

// ---- Events ----

void AdNetwork::onAdMobReceived(const std::string& unit) {
    // loadServices also caches this unit, so a report can arrive while no walk is waiting for it;
    // such a report shows nothing.
    if (unit != kAdMobBanner || !waitingForAdMobBanner_) return;
    // Cleared before showing, so that a second report for the unit does not show the banner again.
    waitingForAdMobBanner_ = false;
    bannerWalking_ = false;
    showAdMobBanner();
    // Looked up only after showAdMobBanner, which notes a request of its own: requests_.back() is
    // now that record, and an earlier pointer could be stale.
    if (Request* request = bannerRequest()) {
        request->network = kAdMob;
        request->result = "shown";
    }
}

void AdNetwork::onAdMobFailed(const std::string& unit) {
    if (unit != kAdMobBanner || !waitingForAdMobBanner_) return;
    waitingForAdMobBanner_ = false;
    // The index already stands past ADMOB. In the default sequence that is the end, so the request
    // is recorded as "nothing".
    trySequence(Kind::Banner);
}

void AdNetwork::onAdMobDismissed(const std::string& unit) {
    // Replaces the time stamped at showing, so the interval runs from the close. With 25 s, an
    // advertisement shown at 100 and closed at 130 holds the next one back until 155, not 125.
    if (unit == kAdMobInterstitial) lastInterstitial_ = now();
}

void AdNetwork::onUnityFinished(const std::string& placement) {
    if (placement == kUnityInterstitial) lastInterstitial_ = now();
}

void AdNetwork::whenCloseFullAd() {
    // Does for the host networks what the dismissal of an AdMob interstitial does.
    lastInterstitial_ = now();
}

void AdNetwork::failedToLoadBanner() {
    // Continues the walk after the host network that had nothing, keeping the same request record.
    trySequence(Kind::Banner);
}

void AdNetwork::resetviewscale(float bannerHeightPixels) {
    const float windowHeight = layout().CurscreenSize.height;
    // A banner 80 pixels high in a window of 1000 gives 0.92. The source of 2 lets an AdMob banner
    // already in place overrule it.
    setViewScaleRatio(windowHeight > 0 ? 1 - bannerHeightPixels / windowHeight : 0, 2);
}

void AdNetwork::resetviewscale1() {
    setViewScaleRatio(1, 2);
}

nlohmann::json AdNetwork::toJson() const {
    auto requests = nlohmann::json::array();
    for (const Request& r : requests_) {
        requests.push_back(
            {{"time", r.time}, {"request", r.what}, {"network", r.network}, {"result", r.result}});
    }
    // Indexed by the value of Configuration, so the texts must keep the order of that enum.
    static const char* kConfiguration[] = {"not sent", "pending", "applied", "kept"};
    return {
        {"requests", requests},
        {"AD_SHOW_COUNTER", adShowCounter_},
        {"bannerAdSequence", banner_},
        {"intertialAdSequence", intertial_},
        {"rewardAdSequence", reward_},
        {"reviewCounter", reviewCounter_},
        {"configuration", kConfiguration[static_cast<int>(configuration_)]},
        {"childDirected", settings().childDirected},
        {"told", linkedAdServices().toldJson()},
        {"shown", linkedAdServices().toJson()},
    };
}

// ---- The host's entry points: from the host's thread to the main thread ----

void AppActivity::whenCloseFullAd() {
    // The instance is fetched inside the task, not on the host's thread, because getInstance may
    // replace the object and has no lock.
    postToMain([] { AdNetwork::getInstance()->whenCloseFullAd(); });
}

void AppActivity::failedToLoadBanner() {
    postToMain([] { AdNetwork::getInstance()->failedToLoadBanner(); });
}

void AppActivity::resetviewscale(float bannerHeightPixels) {
    // The height is captured by value, since the task runs after this call has returned.
    postToMain([bannerHeightPixels] { AdNetwork::getInstance()->resetviewscale(bannerHeightPixels); });
}

void AppActivity::resetviewscale1() {
    postToMain([] { AdNetwork::getInstance()->resetviewscale1(); });
}

std::string AppActivity::initScaleVal() {
    // Returned directly rather than through a posted task, because the caller needs the value as
    // the result of the call.
    return AdNetwork::settings().appLovinSdkKey;
}

std::string AppActivity::initStartApp() {
    return AdNetwork::settings().startAppId;
}
