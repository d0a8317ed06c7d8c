// The host activity's side of the game, in one place: every static method the game calls on the
// host activity class (by name, with its signature in JNI notation), and every native entry point
// the host calls back (`AppActivity`). A native bridge implements eng::Host::call for the first
// table and forwards its native callbacks to the second.
//
// The entry points may be called from the host's own thread: each only hands its work to the main
// thread (or clears an atomic flag, or returns a setting that does not change during a run).
#pragma once

#include <string>

struct HostMethod {
    const char* name;
    const char* signature;
};

namespace host_method {
// Host bridge.
inline constexpr HostMethod showExitPop{"showExitPop", "()V"};
inline constexpr HostMethod showLoadingBar{"showLoadingBar", "()V"};
inline constexpr HostMethod sharePhoto{"sharePhoto", "(Ljava/lang/String;)V"};
inline constexpr HostMethod showNetworkErrorMessage{"showNetworkErrorMessage", "()V"};
inline constexpr HostMethod isConnected{"isConnected", "()Z"};
// Advertising through the host's networks. The audience comes first: whether every request is
// marked as meant for children, told before the services start.
inline constexpr HostMethod setChildDirected{"setChildDirected", "(Z)V"};
inline constexpr HostMethod appLovinBannerLoad{"appLovinBannerLoad", "()V"};
inline constexpr HostMethod appLovinBannerUnLoad{"appLovinBannerUnLoad", "()V"};
inline constexpr HostMethod startAppBannerLoad{"startAppBannerLoad", "()V"};
inline constexpr HostMethod startAppBannerUnLoad{"startAppBannerUnLoad", "()V"};
inline constexpr HostMethod showApplovinFullAd{"showApplovinFullAd", "()Z"};
inline constexpr HostMethod showStartAppFullAd{"showStartAppFullAd", "()Z"};
}  // namespace host_method

inline constexpr HostMethod kHostMethods[] = {
    host_method::showExitPop,        host_method::showLoadingBar,
    host_method::sharePhoto,         host_method::showNetworkErrorMessage,
    host_method::isConnected,        host_method::setChildDirected,
    host_method::appLovinBannerLoad, host_method::appLovinBannerUnLoad,
    host_method::startAppBannerLoad, host_method::startAppBannerUnLoad,
    host_method::showApplovinFullAd, host_method::showStartAppFullAd,
};

// The native entry points of the host activity class.
struct AppActivity {
    // Host bridge: the host muted or unmuted the game (its own dialogs); a share finished.
    static void volumeOff();
    static void volumeOn();
    static void saveShareCallback();

    // Advertising: a host interstitial was closed; the host banner failed; the host banner's height
    // in pixels, or no host banner space any more.
    static void whenCloseFullAd();
    static void failedToLoadBanner();
    static void resetviewscale(float bannerHeightPixels);
    static void resetviewscale1();
    // The keys the host's networks start with (settings of the mediation).
    static std::string initScaleVal();
    static std::string initStartApp();
};
