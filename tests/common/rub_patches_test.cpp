// Two sets of patches on one sound gate, as a scene with several tools has them: a tool whose sound
// keeps the gate long keeps the other tools quiet, and its looping sound stops when asked.
#include <gtest/gtest.h>

#include "common/helper_class.h"
#include "common/rub_patches.h"
#include "engine/gfx/sprite.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/test_scenes.h"

namespace {

using eng::Vec2;

// The two patches lie 300 apart and boxAt spans 40, so a box centred on one patch cannot touch the
// other.
constexpr Piece kBrushPatch{.name = "brush_patch", .picture = "Cleaning_Dust_1.png", .place = {150, 300}};
constexpr Piece kSteamPatch{.name = "steam_patch", .picture = "Cleaning_Dust_2.png", .place = {450, 300}};
// The gaps are far apart on purpose: 0.75 s is over long before the 11 s of the looping sound, so
// the tests can tell which of the two is holding the gate.
constexpr RubPatches::Sound kBrush{.file = "cleaning_brush.mp3", .gap = 0.75f};
constexpr RubPatches::Sound kSteam{.file = "boiling.mp3", .gap = 11.0f, .loop = true};

eng::Rect boxAt(Vec2 p) {
    return {p.x - 20, p.y - 20, 40, 40};
}

class TwoToolsOneGate : public GameFixture {
  protected:
    // The scene has to be running first, because both sets are built from its frame and hint
    // layer, and the patches are added to its play layer.
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(startScene("Panel_Test_Scene"));
        SceneFrame* scene = sceneLayer<SceneFrame>();
        ASSERT_NE(scene, nullptr);
        helper_class* hint = scene->hintLayer();
        brush_ = RubPatches(scene, kBrush, hint, {hint});
        steam_ = RubPatches(scene, kSteam, hint, {hint});
        brush_.add(scene->playLayer(), kBrushPatch);
        steam_.add(scene->playLayer(), kSteamPatch);
    }

    RubPatches brush_, steam_;
};

TEST_F(TwoToolsOneGate, ALongSoundKeepsEveryToolQuietUntilItsGapEnds) {
    ASSERT_EQ(steam_.rub(boxAt(kSteamPatch.place)), RubPatches::Rub::Rubbed);
    const unsigned boiling = steam_.soundEffect();
    EXPECT_TRUE(audio().playing(boiling));
    // Steam is rubbed at 0 s and holds the gate for 11 s. The brush at 1 s still rubs but is
    // silent; at 1 + 10.1 = 11.1 s it is heard.
    advance(1);
    EXPECT_EQ(brush_.rub(boxAt(kBrushPatch.place)), RubPatches::Rub::Rubbed);
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 0) << "the steamer's gap holds the gate";
    advance(10.1);
    brush_.rub(boxAt(kBrushPatch.place));
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 1);

    steam_.stopSound();
    EXPECT_FALSE(audio().playing(boiling));
    EXPECT_EQ(steam_.patch(0)->opacity(), 255 - RubPatches::kStep) << "letting go keeps the rubbing";
}

TEST_F(TwoToolsOneGate, AToolRubsOnlyItsOwnSet) {
    EXPECT_EQ(brush_.rub(boxAt(kSteamPatch.place)), RubPatches::Rub::Missed);
    EXPECT_EQ(steam_.patch(0)->opacity(), 255);
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 0) << "no sound over nothing of its own";
    // The loop makes 50 rubs that must not clear the patch; the one after it, the 51st, is the
    // first to report Cleared.
    for (int n = 1; n < 51; ++n) ASSERT_EQ(brush_.rub(boxAt(kBrushPatch.place)), RubPatches::Rub::Rubbed);
    EXPECT_EQ(brush_.rub(boxAt(kBrushPatch.place)), RubPatches::Rub::Cleared);
    EXPECT_TRUE(brush_.clean());
    EXPECT_EQ(brush_.rub(boxAt(kBrushPatch.place)), RubPatches::Rub::Missed) << "cleared once";
}

}  // namespace
