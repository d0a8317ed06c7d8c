// The stadium cleaning of level 4, played with the finger: three dust patches scrubbed with the
// brush, three puddles wiped with the wiper, fifteen pieces of rubbish thrown into the bin.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/node.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "levels/stadium/claening_view.h"
#include "tests/levels/stadium/stadium_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace stadium;
using Phase = Claening_View::Phase;

constexpr Vec2 kBinMouth{423, 291};
constexpr Vec2 kAway{600, 450};

// The level's nodes, for a scene started directly or reached from the level list.
class ClaeningViewPlay : public StadiumFixture {
  protected:
    eng::Node* dust(int k) const { return named("dust_" + std::to_string(k)); }
    eng::Node* water(int k) const { return named("water_" + std::to_string(k)); }
    eng::Node* piece(int i) const { return named("rubbish_" + std::to_string(i)); }
    // The glow of patch hint layer k: the patch layers follow the main one in the play layer.
    eng::Node* patchGlow(int k) const {
        int seen = 0;
        for (const auto& child : layer_->playLayer()->children())
            if (auto* hint = dynamic_cast<helper_class*>(child.get()); hint && seen++ == k)
                return hint->hintGlow();
        return nullptr;
    }
    int taps() const { return effectCount("tap button.mp3"); }

    Claening_View* layer_ = nullptr;
};

class ClaeningViewTest : public ClaeningViewPlay {
  protected:
    void SetUp() override {
        ClaeningViewPlay::SetUp();
        ASSERT_TRUE(startScene("Claening_View"));
        layer_ = sceneLayer<Claening_View>();
        ASSERT_NE(layer_, nullptr);
    }
};

using LevelFour = ClaeningViewPlay;

TEST_F(LevelFour, PlayedFromTheLevelListItUnlocksLevelFive) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt("Which_Phase_Done_4", 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_4.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Claening_View");
    layer_ = sceneLayer<Claening_View>();
    ASSERT_NE(layer_, nullptr);
    play().cleanStadium();
    ASSERT_FALSE(HasFatalFailure());
    advance(2);
    EXPECT_EQ(savedInt("Which_Phase_Done_5"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());
}

TEST_F(ClaeningViewTest, PlayThroughCleansTheGroundAndUnlocksLevelFive) {
    EXPECT_EQ(dump()["globals"]["which_phase"], 4);
    EXPECT_EQ(named("brush")->position(), Vec2(900, 986));
    play().untilRubbish();
    EXPECT_TRUE(isParked(named("brush")) || named("brush")->positionX() > 640) << "the brush left right";
    EXPECT_LT(named("wiper")->positionX(), 0) << "the wiper left left";
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(isParked(dust(k))) << k;
        EXPECT_TRUE(isParked(water(k))) << k;
    }
    EXPECT_GT(piece(1)->numberOfRunningActions(), 0) << "the rubbish pulses";

    for (int i = 1; i < Claening_View::kPieces; ++i) play().bin(i);
    EXPECT_EQ(layer_->binned(), 14);
    EXPECT_EQ(store().intFor("Which_Phase_Done_5"), 0);
    down(kPieces[14]);
    move(kBin - kCarry);
    EXPECT_EQ(layer_->phase(), Phase::Finished);
    EXPECT_EQ(savedInt("Which_Phase_Done_5"), 1);
    up(kBin - kCarry);
    advance(1.4);
    EXPECT_EQ(effectCount("cheer.mp3"), 0);
    EXPECT_FALSE(layer_->settingPanel()->isOpen());
    advance(0.1 + kSlack);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());
    EXPECT_TRUE(isParked(piece(15)));
}

TEST_F(ClaeningViewTest, NoTouchInTheFirstSecondAndAQuarterThenTheBrushIsTaken) {
    advance(1.15);
    down(kBrushIn);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone);
    EXPECT_EQ(taps(), 0);
    up(kBrushIn);
    advance(0.1);
    down(kBrushIn);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragBrush);
    EXPECT_EQ(taps(), 1);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(patchGlow(k)->isVisible()) << k;
        EXPECT_EQ(patchGlow(k)->position(), kDust[k - 1]);
    }
}

// Each move event over a patch takes one step, whether the finger crept or swept across it.
TEST_F(ClaeningViewTest, RubbingCountsEventsNotDistance) {
    struct Case {
        const char* name;
        int patch;
        float sweep;  // how far the finger goes between two events
    };
    advance(1.3);
    for (Case c : {Case{"creeping", 1, 1}, Case{"sweeping", 2, 60}}) {
        SCOPED_TRACE(c.name);
        down(kBrushIn);
        const Vec2 at = kDust[c.patch - 1] - kCarry;
        for (int n = 0; n < 10; ++n) move(at + Vec2(n % 2 ? c.sweep : -c.sweep, 0) * 0.5f);
        EXPECT_EQ(dust(c.patch)->opacity(), 255 - 10 * 5);
        EXPECT_EQ(dust(3)->opacity(), 255) << "only the patch under the brush";
        up(at);
    }
}

// The event that takes a patch to 0 bursts it and parks it; the event that clears the phase's last
// patch ends the phase at once, so a finger lifted right then finds the next tool coming.
TEST_F(ClaeningViewTest, APatchVanishesAndThePhaseEndsInTheEventThatClearsIt) {
    advance(1.3);
    down(kBrushIn);
    play().rubOver(kDust[0], kEventsToClean - 1);
    EXPECT_EQ(dust(1)->opacity(), 5);
    EXPECT_FALSE(isParked(dust(1)));
    play().rubOver(kDust[0], 1);
    EXPECT_EQ(dust(1)->opacity(), 0);
    EXPECT_TRUE(isParked(dust(1))) << "gone in the event that cleared it";
    EXPECT_EQ(layer_->hintLayer()->stepParticles()->position(), kDust[0]);
    EXPECT_EQ(layer_->phase(), Phase::Dust);

    play().rubOver(kDust[1], kEventsToClean);
    play().rubOver(kDust[2], kEventsToClean - 1);
    ASSERT_EQ(layer_->phase(), Phase::Dust);
    play().rubOver(kDust[2], 1);
    EXPECT_EQ(layer_->phase(), Phase::Water);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone);
    up(kDust[2] - kCarry);
    advance(1.1);
    EXPECT_EQ(named("wiper")->position(), kWiperIn);
    down(kWiperIn);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragWiper);
}

TEST_F(ClaeningViewTest, OneEventLowersEveryPuddleTheWiperMeets) {
    play().untilWater();
    down(kWiperIn);
    play().rubOver({166, 608}, 4);  // between puddles 1 and 3
    EXPECT_EQ(water(1)->opacity(), 255 - 4 * 5);
    EXPECT_EQ(water(3)->opacity(), 255 - 4 * 5);
    EXPECT_EQ(water(2)->opacity(), 255);
    EXPECT_FALSE(patchGlow(1)->isVisible()) << "a rubbed puddle stops glowing";
    EXPECT_TRUE(patchGlow(2)->isVisible());
    EXPECT_EQ(effectCount("broom_stick.mp3"), 1) << "one sound for both";
}

TEST_F(ClaeningViewTest, TheScrubbingSoundStartsAtMostOnceInThreeQuartersOfASecond) {
    advance(1.3);
    down(kBrushIn);
    const double start = now();
    play().rubOver(kDust[0], 44);  // 44 frames: under 0.75 s
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 1);
    play().rubOver(kDust[0], 2);
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 2);
    EXPECT_GE(now() - start, 0.75);
    play().rubOver({300, 300}, 60);  // over nothing: silent
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 2);
}

TEST_F(ClaeningViewTest, LettingGoOfAToolPutsItBackAndTheDustKeepsItsRubbing) {
    advance(1.3);
    down(kBrushIn);
    play().rubOver(kDust[1], 20);
    up(kDust[1] - kCarry);
    EXPECT_EQ(named("brush")->position(), kBrushIn);
    EXPECT_EQ(dust(2)->opacity(), 255 - 20 * 5);
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(patchGlow(k)->isVisible()) << k;

    // Taken again: the partly rubbed patch still glows, a cleared one does not.
    down(kBrushIn);
    play().rubOver(kDust[0], kEventsToClean);
    up(kDust[0] - kCarry);
    down(kBrushIn);
    EXPECT_FALSE(patchGlow(1)->isVisible());
    EXPECT_TRUE(patchGlow(2)->isVisible());
    play().rubOver(kDust[1], kEventsToClean - 20);
    EXPECT_TRUE(isParked(dust(2)));
}

TEST_F(ClaeningViewTest, ThingsOutsideTheirPhaseDoNotAnswer) {
    advance(1.3);
    tapAt(kPieces[3]);
    EXPECT_EQ(taps(), 0);
    EXPECT_EQ(piece(4)->position(), kPieces[3]);
    play().untilWater();
    down(kPieces[3]);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone);
    up(kPieces[3]);
    // The brush's work leaves the puddles alone.
    EXPECT_EQ(water(1)->opacity(), 255);
}

TEST_F(ClaeningViewTest, APieceLetGoOutsideTheBinGoesBackAndTheHandKeepsPointing) {
    play().untilRubbish();
    down(kPieces[4]);
    EXPECT_EQ(layer_->dragMode(), 5);
    EXPECT_EQ(piece(5)->localZOrder(), 15);
    eng::Node* hand = layer_->hintLayer()->hintHand();
    EXPECT_TRUE(hand->isVisible());
    move(kAway);
    up(kAway);
    EXPECT_EQ(piece(5)->position(), kPieces[4]);
    EXPECT_EQ(piece(5)->localZOrder(), 1);
    EXPECT_TRUE(hand->isVisible());
    EXPECT_EQ(layer_->binned(), 0);
}

// A piece meets the bin when its box touches the bin's box, edges included.
TEST_F(ClaeningViewTest, APieceTouchingTheBinsEdgeIsBinned) {
    play().untilRubbish();
    const float binLeft = named("bin_back")->boundingBox().minX();
    for (auto [gap, binned] : {std::pair{2.0f, 0}, std::pair{0.0f, 1}}) {
        SCOPED_TRACE(gap);
        down(kPieces[0]);
        // The piece pulses: measure it now, as the next move will see it.
        const float half = piece(1)->boundingBox().size.width / 2;
        move(Vec2(binLeft - half - gap, kBin.y) - kCarry);
        EXPECT_EQ(layer_->binned(), binned);
        up(Vec2(binLeft - half - gap, kBin.y) - kCarry);
    }
}

// One arc from the bin's mouth, 150 points high, that lands on the bin; then the piece is gone.
TEST_F(ClaeningViewTest, ABinnedPieceArcsIntoTheBinAndEndsOnIt) {
    play().untilRubbish();
    down(kPieces[7]);
    move(kBin - kCarry);
    ASSERT_EQ(layer_->binned(), 1);
    std::vector<Vec2> path{piece(8)->position()};
    for (int f = 0; f < 60 && !isParked(piece(8)); ++f) {
        frames(1);
        if (!isParked(piece(8))) path.push_back(piece(8)->position());
    }
    ASSERT_TRUE(isParked(piece(8)));
    ASSERT_GE(path.size(), 40u);
    float highest = 0;
    for (Vec2 p : path) {
        const float s = (p.x - kBinMouth.x) / (kBin.x - kBinMouth.x);
        const float line = kBinMouth.y + (kBin.y - kBinMouth.y) * s;
        EXPECT_NEAR(p.y, line + 600 * s * (1 - s), 0.5f) << "at " << s;
        highest = std::max(highest, p.y - line);
    }
    EXPECT_NEAR(highest, 150, 1);
    EXPECT_NEAR(path.front().x, kBinMouth.x, 3) << "it starts at the bin's mouth";
    // On that curve, its last frame before it vanishes is the bin's.
    EXPECT_NEAR(path.back().x, kBin.x, 3);
    EXPECT_EQ(piece(8)->localZOrder(), 1) << "it fell behind the bin's front";
}

TEST_F(ClaeningViewTest, ABinnedPieceIsGoneAndTheTouchesWaitForIt) {
    play().untilRubbish();
    down(kPieces[0]);
    move(kBin - kCarry);
    up(kBin - kCarry);
    advance(0.4);
    down(kBinMouth);  // where the piece flies
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone);
    up(kBinMouth);
    down(kPieces[1]);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone) << "closed for 0.8 s";
    up(kPieces[1]);
    advance(0.4);
    down(kPieces[0]);
    EXPECT_EQ(layer_->dragMode(), Claening_View::kDragNone) << "the binned piece is not at its place";
    up(kPieces[0]);
    down(kPieces[1]);
    EXPECT_EQ(layer_->dragMode(), 2);
    up(kPieces[1]);
    EXPECT_EQ(layer_->binned(), 1);
}

TEST_F(ClaeningViewTest, LeavingByTheBackKeyStopsTheScrubbing) {
    advance(1.3);
    down(kBrushIn);
    play().rubOver(kDust[0], 3);
    ASSERT_EQ(effectCount("cleaning_brush.mp3"), 1);
    expectBackKeyStopsLoop("cleaning_brush.mp3");
}

}  // namespace
