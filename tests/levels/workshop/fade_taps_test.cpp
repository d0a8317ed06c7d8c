// Level 2 hands over from scene to scene through fades: taps meanwhile reach neither scene.
#include <gtest/gtest.h>

#include "tests/levels/workshop/workshop_fixture.h"
#include "tests/support/fade_taps.h"

using namespace workshop;

namespace {

// Plays level 2 up to each of its two scene changes, waits for the fade, and runs the tap check
// during it, once for each entry of kFadeTaps.
class LevelTwoFades : public WorkshopFixture, public ::testing::WithParamInterface<FadeTap> {};

TEST_P(LevelTwoFades, FromFellingIntoShaping) {
    using namespace felling;
    ASSERT_TRUE(startScene("Bat_Maker_One"));
    play().cutBothTrees();
    play().carry(kLogOne, kTruckGlow);
    // The first log keeps touches out for a quarter of a second, so the second must wait.
    advance(0.3);
    play().carry(kLogTwo, kTruckGlow);
    ASSERT_TRUE(waitForFade(*this, 1.6));
    ASSERT_EQ(sceneClass(), "Bat_Maker_Two");
    expectTapsDeafDuringFade(*this, GetParam());
}

TEST_P(LevelTwoFades, FromShapingIntoPainting) {
    ASSERT_TRUE(startScene("Bat_Maker_Two"));
    advance(1.1);
    play().playTo(shaping::Step::Join);
    play().drop(WorkshopPlay::moveOf(shaping::Step::Join));
    // The hand-over comes three seconds after the joint.
    ASSERT_TRUE(waitForFade(*this, 3.1));
    ASSERT_EQ(sceneClass(), "Bat_Maker_Three");
    expectTapsDeafDuringFade(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(BothHalves, LevelTwoFades, ::testing::ValuesIn(kFadeTaps), fadeTapName);

}  // namespace
