package org.whirligo.game;

/**
 * The host class the game's native library talks to: the game calls the static methods below by
 * name and signature, and the host calls the natives, which the library registers on this class
 * when it loads. Until an activity is set every call does nothing and every question reads false.
 */
public final class AppActivity {
    private static volatile HostActivity activity;

    private AppActivity() {}

    public static void setActivity(HostActivity host) {
        activity = host;
    }

    // ---- Called by the game ----

    public static void showExitPop() {
        HostActivity a = activity;
        if (a != null) a.showExitDialog();
    }

    public static void showLoadingBar() {
        HostActivity a = activity;
        if (a != null) a.showBusyIndicator();
    }

    public static void sharePhoto(String path) {
        HostActivity a = activity;
        if (a != null) a.sharePicture(path);
    }

    public static void showNetworkErrorMessage() {
        HostActivity a = activity;
        if (a != null) a.showNetworkError();
    }

    public static boolean isConnected() {
        HostActivity a = activity;
        return a != null && a.isConnected();
    }

    public static boolean openURL(String url) {
        HostActivity a = activity;
        return a != null && a.openLink(url);
    }

    public static void setChildDirected(boolean childDirected) {
        HostActivity a = activity;
        if (a != null) a.setChildDirected(childDirected);
    }

    public static void appLovinBannerLoad() {
        HostActivity a = activity;
        if (a != null) a.loadBanner(HostActivity.Network.APPLOVIN);
    }

    public static void appLovinBannerUnLoad() {
        HostActivity a = activity;
        if (a != null) a.removeBanner(HostActivity.Network.APPLOVIN);
    }

    public static void startAppBannerLoad() {
        HostActivity a = activity;
        if (a != null) a.loadBanner(HostActivity.Network.STARTAPP);
    }

    public static void startAppBannerUnLoad() {
        HostActivity a = activity;
        if (a != null) a.removeBanner(HostActivity.Network.STARTAPP);
    }

    public static boolean showApplovinFullAd() {
        HostActivity a = activity;
        return a != null && a.showInterstitial(HostActivity.Network.APPLOVIN);
    }

    public static boolean showStartAppFullAd() {
        HostActivity a = activity;
        return a != null && a.showInterstitial(HostActivity.Network.STARTAPP);
    }

    // ---- Called by the host, from any thread ----

    /** The host covers the game (its own dialogs): both volumes to 0. */
    public static native void volumeOff();

    /** The host is done: the volumes the game's switches set come back. */
    public static native void volumeOn();

    /** The share sheet is done: the game may share again. */
    public static native void saveShareCallback();

    /** A host interstitial was closed. */
    public static native void whenCloseFullAd();

    /** The host banner failed: the game tries its next network. */
    public static native void failedToLoadBanner();

    /** The host banner's height in pixels: the game makes room for it. */
    public static native void resetviewscale(float bannerHeightPixels);

    /** No host banner any more. */
    public static native void resetviewscale1();

    /** The AppLovin SDK key. */
    public static native String initScaleVal();

    /** The StartApp app id. */
    public static native String initStartApp();
}
