// The game's single door to the host activity: host methods called by name (through
// eng::Host::shared()), links opened with the engine's open-URL facility, the host's callbacks, and
// the rate-us flow with its saved review state ("isReviewCancle").
//
// Everything runs on the main thread except the host's entry points (`AppActivity` at the bottom).
#pragma once

#include <string>

#include "host/host_interface.h"

class CommanBridge {
  public:
    // Where the store pages and the support mail go; values of this game's listing.
    struct Settings {
        std::string hostClass = "org/whirligo/game/AppActivity";  // where the host's static methods live
        std::string storeBase = "https://play.google.com";
        std::string packageName = "com.zelmoria.cricket.crestvale.cupwyn";
        std::string developerName = "Zelmoria Games";
        std::string supportAddress = "support@zelmoria.example";
        std::string appName = "Whirligo";
    };

    static CommanBridge* getInstance();
    static Settings& settings();

    // ---- Host calls ----
    void showExitDialog();
    void showLoadingBar();
    void openShareSheet(const std::string& path);
    void showNetworkErrorMessage();
    // A host without the method counts as not connected.
    bool isInternetConnected();

    // The maker's other apps in the store, or the host's network message without a connection.
    void showMoreApps();

    // ---- Rate-us flow ----
    // Shows the popup above every scene, only while "isReviewCancle" is 0 and there is a connection;
    // its rate and contact buttons lead through the grown-ups' gate to `giveRate` and `contactUs`.
    void showReviewPopUp();
    void giveRate();
    void contactUs();
    void Remove_ReviewPopUP();

    // ---- What the host's callbacks do (main thread) ----
    void volumeOff();
    void volumeOn();
    void shareDone();

    // ---- Advertising start-up (splash screen) ----
    void initAdServices();
    void loadAdServices();

    // ---- Links ----
    std::string storePageURL() const;
    std::string moreAppsURL() const;
    std::string contactMailURL() const;

  private:
    CommanBridge() = default;
    // The close step shared by the popup's three ways out; `how` is kept in the dialogs' log.
    void closePopup(const char* how);
};

// Percent-encodes a query value (RFC 3986 unreserved characters stay).
std::string urlEncode(const std::string& text);
