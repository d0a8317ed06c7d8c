package org.whirligo.game.test;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import org.whirligo.game.AppActivity;
import org.whirligo.game.HostActivity;

/** An activity that keeps every request of the game, answers as told and can be told to throw. */
public final class RecordingActivity implements HostActivity {
    private final List<String> calls = new ArrayList<>();
    private final Set<String> throwing = new HashSet<>();
    private String lastPath;
    private String lastThread;
    public volatile boolean connected;
    public volatile boolean linksOpen;
    public volatile boolean appLovinFills;
    public volatile boolean startAppFills;

    /** A fresh recorder, set as the activity of the host class. */
    public static RecordingActivity install() {
        RecordingActivity activity = new RecordingActivity();
        AppActivity.setActivity(activity);
        return activity;
    }

    public static void uninstall() {
        AppActivity.setActivity(null);
    }

    /** Every request so far, as "name" or "name argument". */
    public synchronized String[] calls() {
        return calls.toArray(new String[0]);
    }

    public synchronized String lastPath() {
        return lastPath;
    }

    public synchronized String lastThread() {
        return lastThread;
    }

    /** The request of that name throws from now on. */
    public synchronized void throwIn(String name) {
        throwing.add(name);
    }

    private synchronized void record(String name, Object argument) {
        calls.add(argument == null ? name : name + " " + argument);
        lastThread = Thread.currentThread().getName();
        if (throwing.contains(name)) throw new IllegalStateException("the host broke in " + name);
    }

    @Override
    public void showExitDialog() {
        record("showExitDialog", null);
    }

    @Override
    public void showBusyIndicator() {
        record("showBusyIndicator", null);
    }

    @Override
    public void sharePicture(String path) {
        synchronized (this) {
            lastPath = path;
        }
        record("sharePicture", path);
    }

    @Override
    public void showNetworkError() {
        record("showNetworkError", null);
    }

    @Override
    public boolean isConnected() {
        record("isConnected", null);
        return connected;
    }

    @Override
    public boolean openLink(String url) {
        record("openLink", url);
        return linksOpen;
    }

    @Override
    public void setChildDirected(boolean childDirected) {
        record("setChildDirected", childDirected);
    }

    @Override
    public void loadBanner(Network network) {
        record("loadBanner", network);
    }

    @Override
    public void removeBanner(Network network) {
        record("removeBanner", network);
    }

    @Override
    public boolean showInterstitial(Network network) {
        record("showInterstitial", network);
        return network == Network.APPLOVIN ? appLovinFills : startAppFills;
    }
}
