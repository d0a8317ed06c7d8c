/*
 * Takes the game from launch through the splash to the home screen and checks when the screen
 * answers touches and what its buttons and the back key do. Most tests start from toHome(), which
 * stops just after the home screen appears, and then wait about 2.5 s for the opening lock to end
 * before they tap. Waits are chosen to fall just before or just after a change, and sounds are
 * counted from a noted time so that earlier ones stay out. The last test opens the loading screen
 * directly.
 */
#include <gtest/gtest.h>

#include "app/globals.h"
#include "common/helper_class.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "shell/loading_screens.h"
#include "shell/main_scrren.h"
#include "tests/support/game_fixture.h"

namespace {

class Home : public GameFixture {
  protected:
    Main_Scrren* home() { return sceneLayer<Main_Scrren>(); }
    // Stops at 3.15 s because the splash is still up at 3.05 s, so later waits count almost from
    // the home screen's opening. On failure the message names the scene that was showing instead.
    void toHome() {
        ASSERT_TRUE(launch());
        advance(3.15);
        ASSERT_NE(home(), nullptr) << sceneClass();
    }
};

TEST_F(Home, SplashFillsItsBarAndShowsTheHomeScreenAt3Point1Seconds) {
    ASSERT_TRUE(launch());
    ASSERT_NE(sceneLayer<SplashScreen>(), nullptr);
    advance(1.5);
    EXPECT_NEAR(sceneLayer<SplashScreen>()->loadingBar()->percentage(), 50, 1);
    // Brings the total to 3.05 s: the bar is full but the splash still shows. The next 0.1 s
    // carries it past the change.
    advance(1.55);
    EXPECT_EQ(sceneClass(), "SplashScreen");
    EXPECT_FLOAT_EQ(sceneLayer<SplashScreen>()->loadingBar()->percentage(), 100);
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    ASSERT_TRUE(audio().music().has_value());
    EXPECT_EQ(*audio().music(), "bg_sound.mp3");
    EXPECT_TRUE(audio().musicLoops());
}

TEST_F(Home, IntroSlidesTheButtonsInAndPlaysTheTitleSound) {
    toHome();
    const double t0 = now();
    EXPECT_FLOAT_EQ(home()->title()->scale(), 0);
    advance(1.3);
    EXPECT_NEAR(home()->playButton()->positionX(), 303, 0.5f);
    EXPECT_NEAR(home()->musicButton()->positionX(), 567, 0.5f);
    EXPECT_NEAR(home()->title()->scale(), 1, 0.01f);
    EXPECT_EQ(effectCount("title.mp3", t0), 1);
}

TEST_F(Home, LockedForTheFirstTwoAndAHalfSeconds) {
    toHome();
    // The tap falls inside the lock. The 0.7 s after it would be enough for a fade to finish, so
    // an accepted tap would show as a new scene. The lock still holds at 1.5 + 0.7 = 2.2 s and is
    // gone at 2.6 s.
    advance(1.5);
    tapNode(home()->playButton());
    advance(0.7);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    EXPECT_TRUE(home()->touchLocked());
    advance(0.4);
    EXPECT_FALSE(home()->touchLocked());
}

TEST_F(Home, PlayLeadsThroughTheLoadingScreenToTheLevelListOnce) {
    toHome();
    advance(2.6);
    const double t0 = now();
    // Taken before the first tap, because afterwards the current scene is the loading screen and
    // home() no longer finds the button.
    const eng::Vec2 play = designCentre(home()->playButton());
    tapAt(play);
    // Already the incoming scene, as the change is made during the tap itself. A second change
    // would put another scene here, which the pointer comparison below would catch.
    const eng::Scene* loading = scene();
    const int sparkles = effectCount("particle_sparkle.mp3", t0);
    tapAt(play);
    EXPECT_EQ(effectCount("particle_sparkle.mp3", t0), sparkles) << "the second tap does nothing";
    EXPECT_EQ(scene(), loading) << "one scene change only";
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    EXPECT_EQ(sceneClass(), "LevelScreen");
}

// The press, the burst and its sounds play out on the home screen while it fades to the loading
// screen; the fading screen takes no touch.
TEST_F(Home, PlayShowsItsPressBurstAndSoundsWhileTheScreenFadesOut) {
    toHome();
    advance(2.5);  // unlocked, before the idle pulses start
    // Kept from before the tap, since home() looks in the current scene and that becomes the
    // loading screen at once. These pointers are used only while the fade is running, not after it
    // has ended.
    Main_Scrren* leaving = home();
    eng::Sprite* play = leaving->playButton();
    const eng::Scene* shown = scene();
    const double t0 = now();
    tapNode(play);
    ASSERT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_EQ(eng::Stage::shared().sceneToDraw(), shown) << "the home screen shows for the first half";
    advance(0.1);
    EXPECT_LT(play->scale(), 0.97f) << "the press shows";
    eng::ParticleSystem* burst = leaving->hintLayer()->stepParticles();
    ASSERT_NE(burst, nullptr);
    EXPECT_TRUE(burst->isActive());
    EXPECT_GT(burst->particleCount(), 0);
    // One sparkle for the tap, two sounds for the burst.
    EXPECT_EQ(effectCount("particle_sparkle.mp3", t0) + effectCount("particle1.mp3", t0), 3);
    tapNode(leaving->title());
    EXPECT_EQ(effectCount("title.mp3", t0), 0) << "no touch reaches the fading screen";
    advance(0.5);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_FALSE(eng::Stage::shared().isInTransition());
}

TEST_F(Home, MusicButtonSwitchesVolumesOnly) {
    toHome();
    advance(2.6);
    tapNode(home()->musicButton());
    // One button governs both music and effects: the global flag and both stored settings must
    // change together with the two volumes.
    EXPECT_FALSE(globals().isMusicOn);
    EXPECT_FALSE(store().boolFor("isMusicOn"));
    EXPECT_FALSE(store().boolFor("isSoundOn"));
    EXPECT_EQ(home()->musicButton()->pictureName(), "mainscreen_music_off.png");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0);
    EXPECT_TRUE(audio().music().has_value());  // still playing, silently
    tapNode(home()->musicButton());            // locked for 0.4 s
    EXPECT_FALSE(globals().isMusicOn);
    advance(0.45);
    tapNode(home()->musicButton());
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_EQ(home()->musicButton()->pictureName(), "mainscreen_music_on.png");
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
}

// Switched on, the music is heard even though the launch (music off) never started it.
TEST_F(Home, WithMusicOffAtLaunchNoMusicStartsUntilItIsSwitchedOn) {
    // Has to be stored before toHome() launches the game, so that the launch already finds the
    // music off.
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setBool("isMusicOn", false);
        s.setBool("isSoundOn", false);
    });
    toHome();
    EXPECT_FALSE(audio().music().has_value());
    EXPECT_EQ(home()->musicButton()->pictureName(), "mainscreen_music_off.png");
    advance(2.6);
    tapNode(home()->musicButton());
    EXPECT_TRUE(globals().isMusicOn);
    ASSERT_TRUE(audio().music().has_value());
    EXPECT_EQ(*audio().music(), "bg_sound.mp3");
    EXPECT_TRUE(audio().musicLoops());
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    // Counted after the first switch-on, so the off and on that follow must add no further start.
    const int started = audioCalls("playBackgroundMusic");
    // Outlasts the button's 0.4 s lock. Without these waits both later taps would be ignored, and
    // the closing checks would pass without having tried anything.
    advance(0.45);
    tapNode(home()->musicButton());  // off: the music goes on, silently
    advance(0.45);
    tapNode(home()->musicButton());
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_EQ(audioCalls("playBackgroundMusic"), started) << "music already playing is not started again";
}

TEST_F(Home, TitleTapPlaysItsSoundAndLocksForThreeSeconds) {
    toHome();
    advance(2.6);
    // The intro plays title.mp3 too, so only sounds from here on belong to the tap.
    const double t0 = now();
    tapNode(home()->title());
    EXPECT_EQ(effectCount("title.mp3", t0), 1);
    // The lock is bracketed: still held 2.9 s after the tap, released by 3.1 s.
    advance(2.9);
    EXPECT_TRUE(home()->touchLocked());
    advance(0.2);
    EXPECT_FALSE(home()->touchLocked());
}

TEST_F(Home, BackKeyAsksTheHostForItsExitDialogUnlessThePopupIsUp) {
    toHome();
    back();
    EXPECT_EQ(hostCalls("showExitPop"), 1);
    EXPECT_EQ(sceneClass(), "Main_Scrren");
    back();  // the host's dialog takes this one and closes
    // An empty list shows that the second press closed the dialog, so the third press meets only
    // the popup flag set below.
    ASSERT_EQ(dump()["dialogs"]["up"], nlohmann::json::array());
    globals().isReviewRunning = true;
    back();
    // Still the one call from the first press: the second was taken by the dialog, the third held
    // back by the flag.
    EXPECT_EQ(hostCalls("showExitPop"), 1);
}

TEST_F(Home, LoadingScreenClearsAPopupLeftOpen) {
    ASSERT_TRUE(launch());
    // Set after launch() and just before the loading screen starts, so that it is this screen that
    // has to clear the flag.
    globals().isReviewRunning = true;
    ASSERT_TRUE(runner().start("Loading_Screen"));
    EXPECT_FALSE(globals().isReviewRunning);
    back();
    // The middle of the 640 by 1136 design area. Neither this tap nor the back key may move the
    // loading screen on.
    tapAt({320, 568});
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

}  // namespace
