#include "app/screen_fit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/application.h"

namespace {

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

TEST(ScreenFit, UnusableWindowSizeFallsBackToTheDesignSize) {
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
