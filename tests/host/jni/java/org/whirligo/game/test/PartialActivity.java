package org.whirligo.game.test;

import java.util.ArrayList;
import java.util.List;

/**
 * A host class of an older activity: some of the game's methods are missing, one has another
 * signature, and it declares only one of the game's natives.
 */
public final class PartialActivity {
    private static final List<String> calls = new ArrayList<>();

    private PartialActivity() {}

    public static synchronized String[] calls() {
        return calls.toArray(new String[0]);
    }

    public static synchronized void showExitPop() {
        calls.add("showExitPop");
    }

    public static synchronized void sharePhoto(String path) {
        calls.add("sharePhoto " + path);
    }

    /** Not the game's "()Z". */
    public static synchronized int isConnected() {
        calls.add("isConnected");
        return 1;
    }

    public static synchronized boolean showApplovinFullAd() {
        calls.add("showApplovinFullAd");
        return true;
    }

    public static native void volumeOff();
}
