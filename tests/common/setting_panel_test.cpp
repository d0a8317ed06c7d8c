/*
 * Plays the settings panel of a running scene with taps, back keys and passing time, and checks
 * its buttons, sounds, scene changes and picture sharing. A test starts a scene, usually opens the
 * panel, and then presses the other buttons, which stay disabled until the opening has run its
 * course. Many delays are pinned by one check just before they are due and one just after. What
 * reaches the host is read from its recorded calls, and captured pictures are compared pixel by
 * pixel.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "app/screen_fit.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/ui/menu.h"
#include "host/ad_network.h"
#include "host/stand_in_ads.h"
#include "tests/host/dialog_steps.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

namespace {

// Pixels whose colour differs noticeably between two PNG files of one size (-1: unreadable or of
// different sizes).
int differingPixels(const std::string& a, const std::string& b) {
    // A failed load still returns a surface, one with an error status, so the sizes can be read
    // before the status is checked and both surfaces are destroyed on every path.
    cairo_surface_t* sa = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* sb = cairo_image_surface_create_from_png(b.c_str());
    int count = -1;
    const int w = cairo_image_surface_get_width(sa), h = cairo_image_surface_get_height(sa);
    // Equal size and format are required because the loop below walks both pictures with the
    // stride of the first and 4 bytes per pixel.
    if (cairo_surface_status(sa) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_status(sb) == CAIRO_STATUS_SUCCESS && w == cairo_image_surface_get_width(sb) &&
        h == cairo_image_surface_get_height(sb) &&
        cairo_image_surface_get_format(sa) == cairo_image_surface_get_format(sb)) {
        count = 0;
        const unsigned char* da = cairo_image_surface_get_data(sa);
        const unsigned char* db = cairo_image_surface_get_data(sb);
        const int stride = cairo_image_surface_get_stride(sa);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* pa = da + y * stride + x * 4;
                const unsigned char* pb = db + y * stride + x * 4;
                // One channel more than 8 apart is enough, and the break counts the pixel once
                // however many channels differ: 100 against 108 passes as equal, 100 against 109
                // counts.
                for (int c = 0; c < 4; ++c)
                    if (std::abs(pa[c] - pb[c]) > 8) {
                        ++count;
                        break;
                    }
            }
    }
    cairo_surface_destroy(sa);
    cairo_surface_destroy(sb);
    return count;
}

class Panel : public GameFixture {
  protected:
    // Null when the running layer is no SceneFrame. button() uses the result unchecked, so start()
    // asserts it first.
    SettingPanel* panel() {
        auto* frame = sceneLayer<SceneFrame>();
        return frame ? frame->settingPanel() : nullptr;
    }
    eng::MenuItemImage* button(int k) { return panel()->button(k); }
    void start(const char* scene = "Panel_Test_Scene") {
        ASSERT_TRUE(startScene(scene));
        ASSERT_NE(panel(), nullptr);
        // Goes past the 1.0 that Panel_Test_Scene hands to finishFrame.
        advance(1.1);
    }
    void openPanel() {
        tapNode(button(1));
        // Outlasts the 0.8 s before the fanned-out buttons are enabled, and the 0.3 s wobble of
        // the pressed button as well.
        advance(0.85);
    }
};

TEST_F(Panel, ClosedShowsOnlyTheSettingsButtonNearTheTopLeft) {
    start();
    EXPECT_FALSE(panel()->isOpen());
    EXPECT_TRUE(button(1)->isVisible());
    EXPECT_EQ(button(1)->tag(), 101);
    EXPECT_EQ(button(4)->tag(), 104);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_FALSE(button(k)->isVisible()) << k;
        EXPECT_FALSE(button(k)->isEnabled()) << k;
        // The hidden buttons wait stacked on the settings button, which is where the fan starts
        // and where closing brings them back.
        EXPECT_EQ(button(k)->position(), button(1)->position());
    }
    const eng::Vec2 world = button(1)->convertToWorldSpaceAR({0, 0});
    EXPECT_NEAR(world.x, 58, 0.01f);
    EXPECT_NEAR(world.y, 1083, 0.01f);
    EXPECT_EQ(button(3)->normalPictureName(), "setting_3.png");
}

TEST_F(Panel, SettingsButtonFansOutAndEnablesTheButtonsAfterPointEightSeconds) {
    start();
    const double t0 = now();
    tapNode(button(1));
    // One tap on the settings button is heard twice. Counting from t0 leaves out earlier sounds.
    EXPECT_EQ(effectCount("tap button.mp3", t0), 2);
    EXPECT_TRUE(panel()->isOpen());
    advance(0.35);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(button(k + 1)->isVisible());
        // Neighbours are 1.2 * 88 = 105.6 apart, so the three buttons come to rest 105.6, 211.2
        // and 316.8 to the right of the settings button.
        EXPECT_NEAR(button(k + 1)->positionX(), button(1)->positionX() + k * 1.2f * 88, 0.01f) << k;
    }
    tapNode(button(2));  // still disabled
    // The wait serves both checks: a level button that had taken the tap would have left the scene
    // after about half a second, and 0.35 + 0.6 = 0.95 s is past the 0.8 s lock.
    advance(0.6);
    EXPECT_EQ(sceneClass(), "Panel_Test_Scene");
    EXPECT_TRUE(button(2)->isEnabled());

    tapNode(button(1));  // close
    EXPECT_FALSE(panel()->isOpen());
    // The panel counts as closed from the tap on, while its buttons still need this time to slide
    // back and hide.
    advance(0.35);
    for (int k = 2; k <= 4; ++k) {
        EXPECT_FALSE(button(k)->isVisible());
        EXPECT_EQ(button(k)->position(), button(1)->position());
    }
}

// The press feedback of every button: squeezed across, then along, then back, 0.1 s each.
TEST_F(Panel, PressedButtonWobbles) {
    start();
    tapNode(button(1));  // its up lands one frame after the down
    struct Step {
        double after;
        float x, y;
    };
    // The tap has already used one frame of the first squeeze, so the first wait is 1/60 s
    // shorter. The samples then fall at the end of each phase, 0.1, 0.2 and 0.3 s after the press.
    for (const Step& s : {Step{0.1 - 1 / 60.0, 0.9f, 1.0f}, Step{0.1, 1.0f, 0.9f}, Step{0.1, 1.0f, 1.0f}}) {
        advance(s.after);
        EXPECT_NEAR(button(1)->scaleX(), s.x, 0.02f) << s.after;
        EXPECT_NEAR(button(1)->scaleY(), s.y, 0.02f) << s.after;
    }
}

TEST_F(Panel, LevelButtonLeavesThroughTheLoadingScreen) {
    start();
    openPanel();
    tapNode(button(2));
    // Pressing one button locks the others at once, so nothing else can be started during the
    // delay before leaving.
    EXPECT_FALSE(button(3)->isEnabled());
    // The two waits bracket the leave: not yet at 0.45 s, done by 0.55 s.
    advance(0.45);
    EXPECT_EQ(sceneClass(), "Panel_Test_Scene");
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    EXPECT_EQ(sceneClass(), "LevelScreen");
}

// The level button pressed just before the scene hands over through a fade: the panel, fading out
// with its scene, cannot take the stage back from the scene that comes in.
TEST_F(Panel, LevelButtonOfASceneFadingOutLeavesNothingBehind) {
    start();
    openPanel();
    tapNode(button(2));
    advance(0.3);
    // The fade begins 0.3 s after the press and ends at about 0.8 s, so the panel's leave, due at
    // about 0.5 s, falls inside it. The checks come at 0.6 s, during the fade, and at 0.9 s, after
    // it.
    ASSERT_TRUE(replaceSceneByName("LevelScreen", 0.5f));
    advance(0.3);  // the panel's leave is due while its scene fades out
    EXPECT_EQ(sceneClass(), "LevelScreen");
    advance(0.3);
    EXPECT_FALSE(eng::Stage::shared().isInTransition());
    EXPECT_EQ(sceneClass(), "LevelScreen");
}

TEST_F(Panel, SoundButtonMutesWithATapAndUnmutesSilently) {
    start();
    openPanel();
    double t0 = now();
    tapNode(button(3));
    // The tap that mutes is still played, while the one that unmutes further down is not. Each
    // count starts from a fresh t0.
    EXPECT_EQ(effectCount("tap button.mp3", t0), 1);
    EXPECT_EQ(button(3)->normalPictureName(), "Setting_3_off.png");
    EXPECT_FALSE(globals().isMusicOn);
    EXPECT_FALSE(globals().isSoundOn);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0);
    tapNode(button(3));  // disabled for 0.3 s
    EXPECT_FALSE(globals().isMusicOn);
    advance(0.35);
    t0 = now();
    tapNode(button(3));
    EXPECT_EQ(effectCount("tap button.mp3", t0), 0);
    EXPECT_EQ(button(3)->normalPictureName(), "setting_3.png");
    EXPECT_TRUE(store().boolFor("isMusicOn"));
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
}

// Launched with music off, the level never started the music: switching on starts it, once.
TEST_F(Panel, SoundButtonSwitchedOnStartsMusicThatNeverStarted) {
    // The store is filled before start(), so the game launches with music already off.
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setBool("isMusicOn", false);
        s.setBool("isSoundOn", false);
    });
    start();
    openPanel();
    // No music at all is a different state from music muted by volume. Only the first makes the
    // button start the track; the later off and on must leave the play count at 1.
    EXPECT_FALSE(audio().music().has_value());
    tapNode(button(3));
    EXPECT_TRUE(globals().isMusicOn);
    ASSERT_TRUE(audio().music().has_value());
    EXPECT_EQ(*audio().music(), "bg_sound.mp3");
    EXPECT_TRUE(audio().musicLoops());
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_EQ(audioCalls("playBackgroundMusic"), 1);
    advance(0.35);
    tapNode(button(3));  // off: muted, still playing
    EXPECT_TRUE(audio().music().has_value());
    advance(0.35);
    tapNode(button(3));
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_EQ(audioCalls("playBackgroundMusic"), 1) << "music already playing is not started again";
}

// Sharing leaves the game: the camera asks for a grown-up first. A child's taps, a back key and the
// gate's cross leave the level as it was, the panel showing and the camera free.
TEST_F(Panel, TheCameraWaitsForAGrownUp) {
    start();
    openPanel();
    tapNode(button(4));
    EXPECT_EQ(effectCount("tap button.mp3"), 3);  // the settings button twice, the camera
    ParentalGate* gate = ParentalGate::current();
    ASSERT_NE(gate, nullptr);
    // Neither a short tap nor the hold of 2.0 gets through the gate, so the host is asked for
    // nothing.
    tapNode(gate->holdButton());
    dialog_steps::holdGate(*this, 2.0);
    back();  // the gate's, not the level's
    EXPECT_EQ(ParentalGate::current(), nullptr);
    // Gives a leave wrongly set off by the back key time to show before the scene is checked.
    advance(1.0);
    EXPECT_EQ(sceneClass(), "Panel_Test_Scene");
    EXPECT_EQ(hostCalls("showLoadingBar") + hostCalls("sharePhoto"), 0);
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_TRUE(panel()->isVisible());
    // A second gate can open only if the first refusal left the camera free. This time the cross
    // closes it.
    tapNode(button(4));
    tapNode(ParentalGate::current()->closeButton());
    EXPECT_EQ(ParentalGate::current(), nullptr);
    EXPECT_EQ(hostCalls("showLoadingBar") + hostCalls("sharePhoto"), 0);
}

TEST_F(Panel, CameraCapturesWithoutThePanelAndSharesOnce) {
    start();
    openPanel();
    tapNode(button(4));
    dialog_steps::passGate(*this);  // the capture and its callback both run within its frames
    EXPECT_EQ(hostCalls("showLoadingBar"), 1);
    EXPECT_TRUE(globals().isShareRunning);
    ASSERT_EQ(hostCalls("sharePhoto"), 1);
    // Relies on sharePhoto being the last host call recorded; its first argument is the path of
    // the saved picture.
    const std::string path = host().calls().back().args[0];
    EXPECT_EQ(std::filesystem::path(path).filename(), "Saved_Image.png");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(panel()->isVisible());
    HostDialog* shown = HostDialog::up(HostDialog::Kind::PictureSaved);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->picture(), nullptr);
    EXPECT_EQ(shown->picture()->pictureName(), path);
    dialog_steps::tickHostDialog(*this, HostDialog::Kind::PictureSaved);
    advance(0.3);
    tapNode(button(4));  // the host has not reported the share done yet
    EXPECT_EQ(ParentalGate::current(), nullptr);
    // The running flag outlives the dialog by up to about a second (0.3 + 0.7), and until it
    // clears a camera tap does not even bring up the gate.
    advance(0.7);
    EXPECT_FALSE(globals().isShareRunning);
    tapNode(button(4));
    dialog_steps::passGate(*this);
    EXPECT_EQ(hostCalls("showLoadingBar"), 2);
    EXPECT_EQ(hostCalls("sharePhoto"), 2);
}

TEST_F(Panel, CapturedPictureIsTheScreenWithoutThePanel) {
    start();
    openPanel();
    tapNode(button(4));
    dialog_steps::passGate(*this);
    ASSERT_EQ(hostCalls("sharePhoto"), 1);
    const std::string saved = host().calls().back().args[0];
    dialog_steps::tickHostDialog(*this, HostDialog::Kind::PictureSaved);
    advance(0.5);

    // The same frame drawn by hand: without the panel, and as the player sees it.
    const std::string clean = dataDir() + "/clean.png", seen = dataDir() + "/seen.png";
    // No time is advanced between the two shots, so they differ by the panel alone.
    panel()->setVisible(false);
    ASSERT_TRUE(runner().shot(clean));
    panel()->setVisible(true);
    ASSERT_TRUE(runner().shot(seen));
    // An unreadable file or a different size gives -1 and fails here too. The second check proves
    // that the comparison can see a panel, so the 0 means something.
    EXPECT_EQ(differingPixels(saved, clean), 0);
    EXPECT_GT(differingPixels(saved, seen), 100);
}

// Nothing was shared, so no share-done will come: the camera and the panel come back at once.
TEST_F(Panel, FailedCaptureBringsThePanelBackAndFreesTheCamera) {
    start();
    openPanel();
    const std::string folder = eng::Stage::shared().writablePath();
    tapNode(button(4));
    // The path is swapped after the gate opens and before it is passed, because the capture runs
    // inside passGate. It is put back right after, so that the second try can write its file.
    eng::Stage::shared().setWritablePath(dataDir() + "/no such folder/");
    dialog_steps::passGate(*this);
    eng::Stage::shared().setWritablePath(folder);
    // The loading bar is asked for before the outcome of the capture is known, so it counts even
    // when nothing is shared.
    EXPECT_EQ(hostCalls("showLoadingBar"), 1);
    EXPECT_EQ(hostCalls("sharePhoto"), 0);
    EXPECT_FALSE(globals().isShareRunning);
    EXPECT_TRUE(panel()->isVisible());
    advance(0.35);
    tapNode(button(4));  // a second try works
    dialog_steps::passGate(*this);
    EXPECT_EQ(hostCalls("sharePhoto"), 1);
}

// With the stand-in banner up, a level started after it came and one on screen when it came: the
// camera leaves both where the screen fitting put them, above the banner, at every window size.
TEST_F(Panel, CapturingLeavesTheScenePlacedAboveTheBanner) {
    struct Window {
        float width, height;
    };
    for (const Window window : {Window{640, 1136}, Window{1080, 2400}, Window{768, 1024}}) {
        for (const bool startedBeforeTheBanner : {false, true}) {
            const std::string where = std::to_string(int(window.width)) + "x" +
                                      std::to_string(int(window.height)) +
                                      (startedBeforeTheBanner ? ", on screen when the banner came" : "");
            // Options are set before each launch, since every pass starts the game anew. That is
            // also why one share is expected on each pass, not a running total.
            options().windowSize = {window.width, window.height};
            options().extra["ads"] = "APPLOVIN=banner:100";
            if (startedBeforeTheBanner) {
                start();
                // Here the services load with the level already showing, so the banner arrives
                // over a placed scene. In the other branch the level is placed with the banner
                // there from the start.
                AdNetwork::getInstance()->loadServices();
            } else {
                ASSERT_TRUE(launch());
                advance(3.2);  // the splash starts the services
                ASSERT_TRUE(runner().start("Panel_Test_Scene"));
                advance(1.1);
            }
            advance(0.6);
            ASSERT_NEAR(layout().bannerHeight, 100, 0.01f) << where;
            // The places to compare with are taken before the camera is used and after the banner
            // has settled.
            const eng::Rect gear = button(1)->worldBoundingBox();
            const eng::Vec2 play = sceneLayer<SceneFrame>()->playLayer()->convertToWorldSpace({0, 0});
            const eng::Node* banner = StandInAds::current().banner("APPLOVIN");
            ASSERT_NE(banner, nullptr) << where;
            EXPECT_GE(play.y, banner->worldBoundingBox().maxY() - 0.01f)
                << where << ": the game's bottom edge";
            openPanel();
            tapNode(button(4));
            dialog_steps::passGate(*this);
            ASSERT_EQ(hostCalls("sharePhoto"), 1) << where;
            // Checked straight after the capture and again 1.4 s on, which would catch a scene
            // that is moved only later. By then the share has ended too.
            for (const double later : {0.0, 1.4}) {
                advance(later);
                EXPECT_EQ(button(1)->worldBoundingBox().origin, gear.origin)
                    << where << ", " << later << " s on";
                EXPECT_EQ(sceneLayer<SceneFrame>()->playLayer()->convertToWorldSpace({0, 0}), play)
                    << where << ", " << later << " s on";
                EXPECT_FLOAT_EQ(scene()->scaleX(), scene()->scaleY()) << where << ": never squeezed";
            }
            EXPECT_FALSE(globals().isShareRunning) << where;
        }
    }
}

TEST_F(Panel, CompletionOpeningOfAnOpenPanelOnlyStartsTheLevelPulse) {
    start();
    openPanel();
    panel()->penal_open();
    EXPECT_TRUE(panel()->isOpen());
    EXPECT_TRUE(button(2)->isEnabled());
    advance(0.95);
    // The pulse starts between 0.95 and 1.05 s after the call. The buttons stay enabled meanwhile,
    // so an open panel is not opened a second time.
    EXPECT_EQ(button(2)->numberOfRunningActions(), 0);
    advance(0.1);
    EXPECT_EQ(button(2)->numberOfRunningActions(), 1);
    advance(0.3);
    EXPECT_LT(button(2)->scale(), 0.99f);
}

TEST_F(Panel, CompletionOpeningOfAClosedPanelEnablesAfterHalfASecond) {
    start();
    panel()->penal_open();
    EXPECT_TRUE(panel()->isOpen());
    // Opened this way the buttons are enabled between 0.45 and 0.55 s, sooner than the 0.8 s after
    // a tap. The fan ends in the same places, the last button 316.8 to the right.
    advance(0.45);
    EXPECT_FALSE(button(2)->isEnabled());
    advance(0.1);
    EXPECT_TRUE(button(2)->isEnabled());
    EXPECT_NEAR(button(4)->positionX(), button(1)->positionX() + 3 * 1.2f * 88, 0.01f);
}

TEST_F(Panel, BackKeyThroughThePanelInAScenesWithoutItsOwn) {
    // This scene is built with keyListener false, so the panel's listener is the one that answers
    // the key.
    start("Panel_Only_Keys_Scene");
    back();
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

TEST_F(Panel, BackKeyIsIgnoredWhileThePopupIsUp) {
    start("Panel_Only_Keys_Scene");
    // Only the flag is set and no popup is built, so the flag alone has to hold the key back.
    globals().isReviewRunning = true;
    back();
    EXPECT_EQ(sceneClass(), "Panel_Only_Keys_Scene");
}

}  // namespace
