package org.whirligo.game.test;

import org.whirligo.game.AppActivity;

/** Calls the game's natives as a host does: from a thread of its own. */
public final class HostThread {
    public static final String NAME = "host-callbacks";

    private HostThread() {}

    /**
     * Calls the native of that name on a new thread and waits for it. The native's answer, "" for
     * the natives without one, or "threw " and the exception.
     */
    public static String call(final String name, final float bannerHeightPixels) throws InterruptedException {
        final String[] result = {""};
        Thread thread =
                new Thread(
                        () -> {
                            try {
                                result[0] = run(name, bannerHeightPixels);
                            } catch (Throwable e) {
                                result[0] = "threw " + e;
                            }
                        },
                        NAME);
        thread.start();
        thread.join();
        return result[0];
    }

    private static String run(String name, float bannerHeightPixels) {
        switch (name) {
            case "volumeOff": AppActivity.volumeOff(); return "";
            case "volumeOn": AppActivity.volumeOn(); return "";
            case "saveShareCallback": AppActivity.saveShareCallback(); return "";
            case "whenCloseFullAd": AppActivity.whenCloseFullAd(); return "";
            case "failedToLoadBanner": AppActivity.failedToLoadBanner(); return "";
            case "resetviewscale": AppActivity.resetviewscale(bannerHeightPixels); return "";
            case "resetviewscale1": AppActivity.resetviewscale1(); return "";
            case "initScaleVal": return AppActivity.initScaleVal();
            case "initStartApp": return AppActivity.initStartApp();
            case "partialVolumeOff": PartialActivity.volumeOff(); return "";
            default: throw new IllegalArgumentException("no native " + name);
        }
    }

    /** Whether a live thread has that name (a native thread the game attached and left attached). */
    public static boolean alive(String name) {
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals(name) && t.isAlive()) return true;
        }
        return false;
    }
}
