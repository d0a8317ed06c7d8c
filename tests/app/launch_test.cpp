/*
 * Checks what a launch leaves in the saved store, the globals, the audio volumes and the layout.
 * Each test first presets the store or the window size if it needs to, then calls `launch()`, and
 * only then reads state or drives the app. The saved switches set the globals, and the volumes
 * follow them: 0.1 for music and 0.5 for effects when on, 0 when off. The last suite repeats the
 * launch over several window sizes.
 */
#include <gtest/gtest.h>

#include "app/game_application.h"
#include "app/globals.h"
#include "app/levels.h"
#include "app/saved_keys.h"
#include "app/screen_fit.h"
#include "engine/core/stage.h"
#include "tests/support/game_fixture.h"

namespace {

class Launch : public GameFixture {};

TEST_F(Launch, FirstLaunchWritesTheSavedStateWithOnlyLevelOneOpen) {
    ASSERT_TRUE(launch());
    EXPECT_TRUE(store().boolFor("isGameLaunchFirstTime"));
    EXPECT_TRUE(store().boolFor("isMusicOn"));
    EXPECT_TRUE(store().boolFor("isSoundOn"));
    EXPECT_EQ(store().intFor("isReviewCancle"), 0);
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), 1.0f);
    EXPECT_EQ(store().intFor("Which_Phase_Done_1"), 1);
    // `contains` is asserted before the value, so a key that was never written cannot pass by
    // reading as 0.
    for (int n = 2; n <= kLevelCount; ++n) {
        ASSERT_TRUE(store().contains(phaseDoneKey(n))) << n;
        EXPECT_EQ(store().intFor(phaseDoneKey(n)), 0) << n;
    }
    EXPECT_TRUE(globals().isMusicOn);
    EXPECT_TRUE(globals().isSoundOn);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
    EXPECT_EQ(sceneClass(), "SplashScreen");
}

TEST_F(Launch, LaterLaunchKeepsOpenLevelsSwitchesAndReviewState) {
    presetStore([](eng::Store& s) {
        // A first launch leaves this flag set, so the launch below counts as a later one and must
        // not write the first-launch values over these.
        s.setBool("isGameLaunchFirstTime", true);
        s.setBool("isMusicOn", false);
        s.setBool("isSoundOn", false);
        s.setInt("isReviewCancle", 1);
        s.setFloat("AdScaleRatio", 0.9f);
        s.setInt("Which_Phase_Done_1", 0);
        s.setInt("Which_Phase_Done_2", 1);
        s.setInt("Which_Phase_Done_3", 1);
    });
    ASSERT_TRUE(launch());
    EXPECT_EQ(store().intFor("Which_Phase_Done_1"), 1);  // level 1 is reopened
    EXPECT_EQ(store().intFor("Which_Phase_Done_2"), 1);
    EXPECT_EQ(store().intFor("Which_Phase_Done_3"), 1);
    EXPECT_EQ(store().intFor("Which_Phase_Done_4"), 0);
    EXPECT_EQ(store().intFor("isReviewCancle"), 1);
    // Unlike the switches and the review state, the ratio is not kept: the stored 0.9 goes back to
    // 1 at launch.
    EXPECT_FLOAT_EQ(store().floatFor("AdScaleRatio"), 1.0f);
    EXPECT_FALSE(globals().isMusicOn);
    EXPECT_FALSE(globals().isSoundOn);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
}

TEST_F(Launch, SwitchesAreSavedAndSetTheVolumes) {
    ASSERT_TRUE(launch());
    GameApplication::setMusicStatus(0);
    GameApplication::setSoundStatus(0);
    EXPECT_FALSE(store().boolFor("isMusicOn"));
    EXPECT_FALSE(store().boolFor("isSoundOn"));
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
    GameApplication::setMusicStatus(1);
    GameApplication::setSoundStatus(1);
    EXPECT_TRUE(store().boolFor("isMusicOn"));
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f);
}

TEST_F(Launch, BackgroundStopsTheClockAndForegroundRestoresVolumesOnlyWithMusicOn) {
    ASSERT_TRUE(launch());
    advance(0.5);
    runner().background();
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
    // Compared exactly below: advancing in the background must not add even one frame to the
    // clock.
    const double paused = now();
    advance(1.0);
    EXPECT_DOUBLE_EQ(now(), paused);  // the frame loop stands still
    runner().foreground();
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.1f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.5f) << "as loud as the sound switch sets them";

    // With both switches off, coming back must leave the volumes at 0 instead of raising them to
    // 0.1 and 0.5.
    GameApplication::setMusicStatus(0);
    GameApplication::setSoundStatus(0);
    runner().background();
    runner().foreground();
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), 0.0f);
}

TEST_F(Launch, DumpHasTheGameSections) {
    options().windowSize = {1080, 2160};
    ASSERT_TRUE(launch());
    const auto d = dump();
    EXPECT_EQ(d["globals"]["which_phase"], 1);
    EXPECT_EQ(d["globals"]["isMusicOn"], true);
    // 1080 x 2160 scaled to 640 wide is 2160 * 640 / 1080 = 1280 high, 144 over the design height
    // of 1136; half of that, 72, lies below the play layer.
    EXPECT_NEAR(d["layout"]["GameLayerPositionY"].get<float>(), 72.0f, 0.01f);
    EXPECT_EQ(d["layout"]["LongdeviceScaleYDiff"], 35.0f);
    EXPECT_TRUE(d["host"].is_array());
}

struct WindowCase {
    float w, h;
    float visibleW, visibleH;
};

// `WithParamInterface` adds only the parameter; `TestWithParam` would bring a second
// `testing::Test` base beside the fixture's.
class LaunchWindows : public GameFixture, public ::testing::WithParamInterface<WindowCase> {};

// The stage shows the same visible area the game lays out for, and design points land at the
// play layer's offset.
TEST_P(LaunchWindows, StageAndLayoutAgree) {
    const WindowCase c = GetParam();
    options().windowSize = {c.w, c.h};
    ASSERT_TRUE(launch());
    const eng::Stage& stage = eng::Stage::shared();
    EXPECT_NEAR(stage.visibleSize().width, c.visibleW, 0.5f);
    EXPECT_NEAR(stage.visibleSize().height, c.visibleH, 0.5f);
    EXPECT_NEAR(layout().ViewResolutionSize.width, c.visibleW, 0.01f);
    EXPECT_NEAR(layout().ViewResolutionSize.height, c.visibleH, 0.01f);
    EXPECT_FLOAT_EQ(layout().CurscreenSize.width, c.w);
    // For 1536 x 2048 the visible width is 852, so design x 0 lands at (852 - 640) / 2 = 106.
    const eng::Vec2 origin = eng::designPointToWorld({0, 0});
    EXPECT_NEAR(origin.x, layout().GameLayerPositionX, 0.01f);
    EXPECT_NEAR(origin.y, layout().GameLayerPositionY, 0.01f);
}

// Tall windows keep the width of 640 and gain height (1920 * 640 / 1080 = 1137.78); wider ones
// keep the height of 1136 and gain width (1200 * 1136 / 1920 = 710).
INSTANTIATE_TEST_SUITE_P(
    Windows, LaunchWindows,
    ::testing::Values(WindowCase{640, 1136, 640, 1136}, WindowCase{1080, 1920, 640, 1137.78f},
                      WindowCase{720, 1280, 640, 1137.78f}, WindowCase{1080, 2160, 640, 1280},
                      WindowCase{1080, 2340, 640, 1386.67f}, WindowCase{1536, 2048, 852, 1136},
                      WindowCase{1200, 1920, 710, 1136}));

}  // namespace
