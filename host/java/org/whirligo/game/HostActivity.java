package org.whirligo.game;

/**
 * What the game asks of the activity it lives in. An Android activity implements this and hands
 * itself to {@link AppActivity#setActivity} before it loads the game's native library.
 *
 * <p>The game calls on its own thread; an implementation moves UI work to its UI thread and
 * reports back through the natives of {@link AppActivity}, from any thread.
 */
public interface HostActivity {
    /** Asks the player whether to leave the game. */
    void showExitDialog();

    /** Shows a busy indicator until the next share sheet opens. */
    void showBusyIndicator();

    /** Opens the share sheet for a picture; calls {@link AppActivity#saveShareCallback} once done. */
    void sharePicture(String path);

    /** Tells the player there is no connection. */
    void showNetworkError();

    boolean isConnected();

    /** Opens a web or mail link; false when nothing can take it. */
    boolean openLink(String url);

    /** The host's advertising networks. */
    enum Network { APPLOVIN, STARTAPP }

    /**
     * Whether every request of the host's networks is to be marked as meant for children (their
     * child-directed and family settings). The game says so before it asks for any advertisement.
     */
    void setChildDirected(boolean childDirected);

    /**
     * Shows a banner; reports its height through {@link AppActivity#resetviewscale} or its failure
     * through {@link AppActivity#failedToLoadBanner}.
     */
    void loadBanner(Network network);

    void removeBanner(Network network);

    /**
     * Shows an interstitial now; true if one is shown. Its close is reported through
     * {@link AppActivity#whenCloseFullAd}.
     */
    boolean showInterstitial(Network network);
}
