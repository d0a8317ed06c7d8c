/*
 * Turns the game's wishes into named host calls and opened links, and runs the close step of the
 * rate-us popup. Host calls go through eng::Host::shared() with a JSON array of arguments, links
 * through the stage's openURL. The popup's ways out meet in closePopup, which leaves a short-lived
 * node in the running scene to clear isReviewRunning. The AppActivity callbacks near the end lead
 * back into the CommanBridge singleton, the volume ones through the stage's task queue.
 */
#include "host/comman_bridge.h"

#include <nlohmann/json.hpp>

#include "app/game_application.h"
#include "app/globals.h"
#include "app/saved_keys.h"
#include "engine/core/actions.h"
#include "engine/core/stage.h"
#include "engine/platform/host.h"
#include "engine/store/store.h"
#include "host/ad_network.h"
#include "host/rate_popup.h"

namespace {
constexpr float kReviewUnlockDelay = 0.3f;  // scene touches come back this long after the popup closes

bool openLink(const std::string& url) {
    return eng::Stage::shared().openURL(url);
}

// Gives the scenes their touches back a moment after the popup closed, or at once if its scene
// leaves the stage first: a scene replaced within that moment must not lock the next one for good.
class ReviewUnlock : public eng::Node {
  public:
    static constexpr const char* kName = "ReviewUnlock";
    // Both endings pass through here, the delayed removeSelf from closePopup and the scene leaving
    // the stage, so the flag is cleared in one place for both.
    void onExit() override {
        globals().isReviewRunning = false;
        eng::Node::onExit();
    }
};
}  // namespace

CommanBridge* CommanBridge::getInstance() {
    static CommanBridge* instance = new CommanBridge();
    return instance;
}

// Hands out one shared, writable copy. The link builders read it on each call, so a change shows
// in the next link built.
CommanBridge::Settings& CommanBridge::settings() {
    static Settings s;
    return s;
}

void CommanBridge::showExitDialog() {
    eng::Host::shared().call(host_method::showExitPop.name, nlohmann::json::array());
}

void CommanBridge::showLoadingBar() {
    eng::Host::shared().call(host_method::showLoadingBar.name, nlohmann::json::array());
}

void CommanBridge::openShareSheet(const std::string& path) {
    eng::Host::shared().call(host_method::sharePhoto.name, nlohmann::json::array({path}));
}

void CommanBridge::showNetworkErrorMessage() {
    eng::Host::shared().call(host_method::showNetworkErrorMessage.name, nlohmann::json::array());
}

bool CommanBridge::isInternetConnected() {
    const nlohmann::json answer =
        eng::Host::shared().call(host_method::isConnected.name, nlohmann::json::array());
    // The type check comes first because get<bool>() throws on a null JSON value; a null answer
    // thus reads as not connected.
    return answer.is_boolean() && answer.get<bool>();
}

void CommanBridge::showMoreApps() {
    if (isInternetConnected()) {
        openLink(moreAppsURL());
    } else {
        showNetworkErrorMessage();
    }
}

// Above every scene until it is answered: offered while a screen is about to give way (the loading
// screen), it stays up over the next one.
void CommanBridge::showReviewPopUp() {
    // giveRate and contactUs set this to 1 once a link has opened; from then on the offer ends
    // here, before the host is asked about the connection.
    if (eng::Store::shared().intFor(kKeyReviewCancle) != 0) return;
    if (!isInternetConnected()) return;
    if (!eng::Stage::shared().runningScene() || RatePopup::current()) return;  // one popup at a time
    OverlayDialog::show(RatePopup::create(), RatePopup::kZ);
}

// Works without a popup too: the two popup calls are skipped and the unlocking still happens. With
// no running scene there is nothing to carry the delay, so the flag is cleared at once. Otherwise
// it is left alone until the ReviewUnlock node goes, 0.3 seconds later or sooner.
void CommanBridge::closePopup(const char* how) {
    eng::Scene* scene = eng::Stage::shared().runningScene();
    RatePopup* popup = RatePopup::current();
    if (popup) popup->closing();
    if (!scene) {
        globals().isReviewRunning = false;
    } else {
        eng::Node* unlock = scene->addChild(std::make_unique<ReviewUnlock>(), 0, ReviewUnlock::kName);
        unlock->runAction(eng::act::sequence(eng::act::delay(kReviewUnlockDelay), eng::act::removeSelf()));
    }
    if (popup) popup->close(how);
}

void CommanBridge::Remove_ReviewPopUP() {
    closePopup("closed");
}

void CommanBridge::giveRate() {
    // If the store page does not open, nothing changes: the popup stays up and the saved state
    // stays as it was, so the player can try again.
    if (!openLink(storePageURL())) return;
    closePopup("rated");
    eng::Store::shared().setInt(kKeyReviewCancle, 1);
    eng::Store::shared().flush();
}

void CommanBridge::contactUs() {
    // The store page is tried only when the mail link fails. If both fail, the popup stays up and
    // nothing is saved.
    if (!openLink(contactMailURL()) && !openLink(storePageURL())) return;
    closePopup("wrote");
    eng::Store::shared().setInt(kKeyReviewCancle, 1);
    eng::Store::shared().flush();
}

void CommanBridge::volumeOff() {
    GameApplication::muteVolumes();
}

void CommanBridge::volumeOn() {
    GameApplication::restoreVolumes();
}

void CommanBridge::shareDone() {
    globals().isShareRunning = false;
}

void CommanBridge::initAdServices() {
    AdNetwork::getInstance()->initServices();
}

void CommanBridge::loadAdServices() {
    AdNetwork::getInstance()->loadServices();
}

std::string CommanBridge::storePageURL() const {
    const Settings& s = settings();
    return s.storeBase + "/store/apps/details?id=" + urlEncode(s.packageName);
}

std::string CommanBridge::moreAppsURL() const {
    const Settings& s = settings();
    return s.storeBase + "/store/apps/developer?id=" + urlEncode(s.developerName);
}

// Subject and body are encoded because a raw space or & would break the query. The address goes in
// as it stands, so the setting must already be valid in a mailto link.
std::string CommanBridge::contactMailURL() const {
    const Settings& s = settings();
    return "mailto:" + s.supportAddress + "?cc=&subject=" + urlEncode(s.appName + " Review") +
           "&body=" + urlEncode("Write us your valuable review");
}

// The audio engine belongs to the main thread: the volume callbacks hand their work over.
void AppActivity::volumeOff() {
    eng::Stage::shared().tasks().post([] { CommanBridge::getInstance()->volumeOff(); });
}

void AppActivity::volumeOn() {
    eng::Stage::shared().tasks().post([] { CommanBridge::getInstance()->volumeOn(); });
}

// Runs directly on the caller's thread, without the task queue, since shareDone does no more than
// clear isShareRunning.
void AppActivity::saveShareCallback() {
    CommanBridge::getInstance()->shareDone();
}

std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, taken as unsigned: a plain char can be negative above 127, and c >> 4 would
    // then index before the digits. A space is 0x20, so digits 2 and 0 give %20; a two-byte UTF-8
    // letter such as C3 A9 becomes %C3%A9.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
