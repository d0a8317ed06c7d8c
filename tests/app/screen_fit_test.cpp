#include "app/screen_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "engine/platform/application.h"

namespace {

// One window and its expected fit. The offsets centre the 640x1136 design area: 1080x2160 gives
// (1280 - 1136) / 2 = 72 in y, and 1536x2048 gives (852 - 640) / 2 = 106 in x.
struct FitCase {
    float w, h;
    float visibleW, visibleH;
    float offsetX, offsetY;
    float longOffset;
    bool tall;
};

// Phones and tablets the game ships on, and the design size itself.
constexpr FitCase kFitCases[] = {
    {640, 1136, 640, 1136, 0, 0, 0, true},           // exactly the design ratio counts as tall
    {1080, 1920, 640, 1137.78f, 0, 0.89f, 0, true},  // 16:9, not long (1137.78 <= 1161)
    {720, 1280, 640, 1137.78f, 0, 0.89f, 0, true},
    {1080, 2160, 640, 1280, 0, 72, 35, true},  // 18:9
    {1080, 2340, 640, 1386.67f, 0, 125.33f, 35, true},
    {1536, 2048, 852, 1136, 106, 0, 0, false},  // 3:4 tablet
    {1200, 1920, 710, 1136, 35, 0, 0, false},
};

class ScreenFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFitTable, VisibleAreaAndOffsets) {
    const FitCase& c = GetParam();
    const ScreenFit fit = computeScreenFit(c.w, c.h);
    EXPECT_EQ(fit.tall, c.tall);
    EXPECT_NEAR(fit.ViewResolutionSize.width, c.visibleW, 0.01f);
    EXPECT_NEAR(fit.ViewResolutionSize.height, c.visibleH, 0.01f);
    EXPECT_NEAR(fit.GameLayerPositionX, c.offsetX, 0.01f);
    EXPECT_NEAR(fit.GameLayerPositionY, c.offsetY, 0.01f);
    EXPECT_FLOAT_EQ(fit.LongdeviceScaleYDiff, c.longOffset);
    EXPECT_FLOAT_EQ(fit.CurscreenSize.width, c.w);
    EXPECT_FLOAT_EQ(fit.CurscreenSize.height, c.h);
    EXPECT_FLOAT_EQ(fit.screenSize.width, 640);
    EXPECT_FLOAT_EQ(fit.screenSize.height, 1136);
    EXPECT_FLOAT_EQ(fit.meanFactor(), 1.0f);
}

// The engine refuses windows past its largest: every screen the game ships on fits, with half as
// much again to spare.
TEST_P(ScreenFitTable, FitsTheEnginesLargestWindowWithRoomToSpare) {
    const FitCase& c = GetParam();
    EXPECT_LE(std::max(c.w, c.h) * 1.5f, static_cast<float>(eng::kLargestWindowSide));
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenFitTable, ::testing::ValuesIn(kFitCases));

// A banner's band at the bottom: the design space is fitted into the rest of the window, which may
// turn a tall screen into a wide one; the window itself stays what the banner is measured against.
struct BannerCase {
    float w, h, banner;
    float visibleW, visibleH;
    float offsetX, offsetY;
    float longOffset;
    bool tall;
};

constexpr BannerCase kBannerCases[] = {
    {640, 1136, 100, 701.78f, 1136, 30.89f, 0, 0, false},    // the design ratio: now wider
    {1080, 2400, 100, 640, 1362.96f, 0, 113.48f, 35, true},  // a long phone stays tall and long
    {768, 1024, 100, 944.21f, 1136, 152.10f, 0, 0, false},   // a tablet: still wider
    {1080, 1920, 56.8f, 658.48f, 1136, 9.24f, 0, 0, false},  // 16:9 with an AdMob banner: wide
    {1080, 2160, 0, 640, 1280, 0, 72, 35, true},             // no banner: the whole window
};

class ScreenFitBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(ScreenFitBanner, TheDesignSpaceFitsIntoTheRestOfTheWindow) {
    const BannerCase& c = GetParam();
    const ScreenFit fit = computeScreenFit(c.w, c.h, c.banner);
    EXPECT_FLOAT_EQ(fit.bannerHeight, c.banner);
    EXPECT_EQ(fit.tall, c.tall);
    EXPECT_NEAR(fit.ViewResolutionSize.width, c.visibleW, 0.01f);
    EXPECT_NEAR(fit.ViewResolutionSize.height, c.visibleH, 0.01f);
    EXPECT_NEAR(fit.GameLayerPositionX, c.offsetX, 0.01f);
    EXPECT_NEAR(fit.GameLayerPositionY, c.offsetY, 0.01f);
    EXPECT_FLOAT_EQ(fit.LongdeviceScaleYDiff, c.longOffset);
    EXPECT_FLOAT_EQ(fit.CurscreenSize.width, c.w);
    EXPECT_FLOAT_EQ(fit.CurscreenSize.height, c.h);
    // The visible area has the proportions of what the banner leaves.
    EXPECT_NEAR(fit.ViewResolutionSize.width / fit.ViewResolutionSize.height, c.w / (c.h - c.banner), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenFitBanner, ::testing::ValuesIn(kBannerCases));

TEST(ScreenFit, ABandThatLeavesNothingOrIsNotANumberIsNoBand) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float band : {-20.0f, 1136.0f, 1135.5f, 5000.0f, nan}) {
        const ScreenFit fit = computeScreenFit(640, 1136, band);
        EXPECT_FLOAT_EQ(fit.bannerHeight, 0) << band;
        EXPECT_FLOAT_EQ(fit.ViewResolutionSize.height, 1136) << band;
        EXPECT_TRUE(fit.tall) << band;
    }
}

TEST(ScreenFit, UnusableWindowSizeFallsBackToTheDesignSize) {
    // One bad dimension is enough: 640x0 must fall back although its width is usable.
    for (auto [w, h] : {std::pair{0.0f, 0.0f}, {-5.0f, 100.0f}, {640.0f, 0.0f}}) {
        const ScreenFit fit = computeScreenFit(w, h);
        EXPECT_FLOAT_EQ(fit.ViewResolutionSize.width, 640);
        EXPECT_FLOAT_EQ(fit.ViewResolutionSize.height, 1136);
        EXPECT_FLOAT_EQ(fit.GameLayerPositionX + fit.GameLayerPositionY, 0);
    }
}

}  // namespace

#include "app/levels.h"
#include "app/saved_keys.h"

namespace {

TEST(SavedKeys, UnlockKeyIsTheNextLevelsAndTheLastLevelKeepsItsOwn) {
    EXPECT_EQ(phaseDoneKey(7), "Which_Phase_Done_7");
    EXPECT_EQ(unlockKeyAfter(1), "Which_Phase_Done_2");
    EXPECT_EQ(unlockKeyAfter(kLastLevel - 1), phaseDoneKey(kLastLevel));
    EXPECT_EQ(unlockKeyAfter(kLastLevel), phaseDoneKey(kLastLevel));  // no level follows it
}

}  // namespace
