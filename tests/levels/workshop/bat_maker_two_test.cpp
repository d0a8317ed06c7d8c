// The shaping scene of level 2, played with the finger: wood onto the bench, pencil, cutter, glue and
// mop for the blade, the same for the handle, then the joining tool, and the painting scene follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/levels/workshop/workshop_fixture.h"

using namespace workshop;
using namespace workshop::shaping;

namespace {

using eng::Vec2;

// Drives the shaping scene with simulated touches and a stepped clock, then checks the step
// reached, node positions, tool opacity and recorded sounds. SetUp starts the scene before each
// test and keeps its layer in layer_, so a test that starts the scene again must fetch the layer
// anew. Tests let the start lock run out, bring the scene to a step with playTo, and do the action
// under test with drop or with separate down, move and up calls. The parameterized subclass uses
// the same set-up to follow the stroke animations frame by frame.
class BatMakerTwoTest : public WorkshopFixture {
  protected:
    void SetUp() override {
        WorkshopFixture::SetUp();
        ASSERT_TRUE(startScene("Bat_Maker_Two"));
        layer_ = sceneLayer<Bat_Maker_Two>();
        ASSERT_NE(layer_, nullptr);
    }
    // The scene ignores touches for its first second; 1.1 leaves a tenth to spare.
    void pastStartLock() { advance(1.1); }

    // Tools are numbered from 1. The comparison is exact, so a tool at an opacity other than kLit
    // counts as unlit.
    int litItems() const {
        int n = 0;
        for (int tool = 1; tool <= Bat_Maker_Two::kToolCount; ++tool)
            n += play().toolItem(tool)->opacity() == kLit;
        return n;
    }

    Bat_Maker_Two* layer_ = nullptr;
};

// A second finger neither drops the carried wood nor takes a tool.
TEST_F(BatMakerTwoTest, ASecondFingerLeavesTheWoodInTheFirstFingersHand) {
    pastStartLock();
    down(kWoodStock);
    ASSERT_EQ(layer_->dragMode(), Bat_Maker_Two::Drag::Wood);
    // No up has come since the first down, so the wood is still held when this second touch begins
    // and ends.
    down(play().from(1));
    up(play().from(1));
    EXPECT_EQ(layer_->dragMode(), Bat_Maker_Two::Drag::Wood);
    EXPECT_EQ(named("wood_piece")->position(), kWoodStock + kCarry);
    up(kWoodStock);
}

TEST_F(BatMakerTwoTest, PlayThroughMakesTheBatAndHandsOverToThePainting) {
    pastStartLock();
    EXPECT_EQ(dump()["globals"]["which_phase"], 2);
    EXPECT_EQ(findPicture("particle_hint.png")->position(), kWoodStock);
    // playTo stops before the named step's own move, so both parts are finished here but still
    // apart.
    play().playTo(Step::Join);
    EXPECT_EQ(named("finished_handle")->position(), Vec2(524, 263));
    EXPECT_EQ(named("finished_blade")->position(), Vec2(189, 260));
    EXPECT_EQ(play().toolItem(5)->opacity(), kLit);

    play().drop(WorkshopPlay::moveOf(Step::Join));
    EXPECT_EQ(layer_->step(), Step::HandOver);
    advance(2.1);
    // The parts slide together along x alone: the handle goes 34 left and the blade 45 right, so
    // the distance between them shrinks from 335 to 256.
    EXPECT_EQ(named("finished_handle")->position(), Vec2(490, 263));
    EXPECT_EQ(named("finished_blade")->position(), Vec2(234, 260));
    EXPECT_EQ(litItems(), 0);

    // Each of these sounds once for the blade and once for the handle.
    for (const char* sound : {"pencil.mp3", "2_cutter.mp3", "mop.mp3"})
        EXPECT_EQ(effectCount(sound), 2) << sound;
    EXPECT_EQ(effectCount("3_glue_drop.mp3"), 3) << "two glue strokes and the joint";
    for (const auto& e : audio().effects()) {
        if (e.loop) {
            EXPECT_TRUE(e.stopped.has_value()) << e.file << " keeps looping";
        }
    }
    EXPECT_EQ(store().intFor("Which_Phase_Done_3"), 0) << "level 2 is finished in its last scene";
    // With the 2.1 seconds above this makes 3.1 since the joint, just past the three-second
    // hand-over.
    advance(1.0);
    EXPECT_EQ(sceneClass(), "Bat_Maker_Three");
}

TEST_F(BatMakerTwoTest, HandOverComesThreeSecondsAfterTheJoint) {
    pastStartLock();
    play().playTo(Step::Join);
    play().drop(WorkshopPlay::moveOf(Step::Join));
    advance(2.9);
    EXPECT_EQ(sceneClass(), "Bat_Maker_Two");
    // 2.9 and then 3.05 seconds after the joint bracket the change at three seconds.
    advance(0.15);
    EXPECT_EQ(sceneClass(), "Bat_Maker_Three");
    EXPECT_TRUE(eng::Stage::shared().isInTransition()) << "through a fade";
    advance(0.5);
    EXPECT_FALSE(eng::Stage::shared().isInTransition()) << "the fade lasts half a second";
}

TEST_F(BatMakerTwoTest, TouchesInTheFirstSecondAreIgnored) {
    advance(0.5);
    EXPECT_FALSE(findPicture("particle_hint.png")->isVisible());
    play().drop(WorkshopPlay::moveOf(Step::WoodForBlade));
    EXPECT_EQ(layer_->step(), Step::WoodForBlade);
    EXPECT_TRUE(isParked(named("wood_piece")));
    // Together with the first 0.5 this passes the one-second mark, so the lock is over and the
    // glow may show.
    advance(0.6);
    EXPECT_TRUE(findPicture("particle_hint.png")->isVisible()) << "the first glow shows after a second";
}

TEST_F(BatMakerTwoTest, ToolsLightUpOneAtATimeAndOnlyWithWoodOnTheBench) {
    pastStartLock();
    EXPECT_EQ(litItems(), 0);
    for (int tool = 1; tool <= Bat_Maker_Two::kToolCount; ++tool)
        EXPECT_EQ(play().toolItem(tool)->opacity(), kDim);
    // A hand-made move for the pencil, tool 1, tried while the scene still waits for wood.
    play().drop({Step::BladeOutline, 1, kToolGlow, 0});
    EXPECT_EQ(layer_->step(), Step::WoodForBlade) << "a dim pencil cannot be taken";

    play().playTo(Step::BladeOutline);
    EXPECT_EQ(play().toolItem(1)->opacity(), kLit);
    EXPECT_EQ(litItems(), 1);

    // A missed drop puts the tool back, still lit.
    down(play().from(1));
    // The item on the shelf is hidden while its tool is carried; a separate node, moving_tool_1,
    // follows the finger and is parked again after the drop.
    EXPECT_FALSE(play().toolItem(1)->isVisible());
    move({500, 900});
    up({500, 900});
    EXPECT_TRUE(play().toolItem(1)->isVisible());
    EXPECT_EQ(play().toolItem(1)->opacity(), kLit);
    EXPECT_TRUE(isParked(named("moving_tool_1")));
    EXPECT_EQ(layer_->step(), Step::BladeOutline);

    // playTo carries on from the step the scene is at, so one test can call it several times.
    play().playTo(Step::WoodForHandle);
    EXPECT_EQ(litItems(), 0) << "after the blade is wiped no tool is lit";
    for (int tool = 1; tool <= Bat_Maker_Two::kToolCount; ++tool)
        EXPECT_TRUE(play().toolItem(tool)->isVisible());
    play().playTo(Step::HandleOutline);
    EXPECT_EQ(play().toolItem(1)->opacity(), kLit);
    EXPECT_EQ(litItems(), 1);
}

TEST_F(BatMakerTwoTest, WoodStockAnswersOnlyWhenWoodIsWanted) {
    pastStartLock();
    play().playTo(Step::BladeOutline);
    const int taps = effectCount("tap button.mp3");
    play().drop(WorkshopPlay::moveOf(Step::WoodForBlade));
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    EXPECT_EQ(named("wood_piece")->position(), Vec2(325, 266)) << "the wood on the bench stays";
    EXPECT_EQ(layer_->step(), Step::BladeOutline);

    play().playTo(Step::HandleCut);
    play().drop(WorkshopPlay::moveOf(Step::WoodForHandle));
    EXPECT_EQ(layer_->step(), Step::HandleCut);
    // The six are outline, cut, glue and wipe for the blade, the handle's wood, and the handle's
    // outline. The refused pick-up at HandleCut must add none.
    EXPECT_EQ(effectCount("tap button.mp3"), taps + 6) << "only the six tool and wood pick-ups tapped";
}

TEST_F(BatMakerTwoTest, MissedWoodGoesBackToTheStock) {
    pastStartLock();
    down(kWoodStock);
    EXPECT_EQ(named("wood_piece")->position(), kWoodStock + kCarry);
    move({500, 900});
    up({500, 900});
    EXPECT_TRUE(isParked(named("wood_piece")));
    EXPECT_EQ(layer_->step(), Step::WoodForBlade);
    EXPECT_FALSE(findPicture("particle_hint.png")->isVisible()) << "no hint until the next pick-up";
}

TEST_F(BatMakerTwoTest, CarriedWoodNeitherMovesNorDropsWhileTheRateUsPopupIsUp) {
    pastStartLock();
    down(kWoodStock);
    ASSERT_EQ(layer_->dragMode(), Bat_Maker_Two::Drag::Wood);
    globals().isReviewRunning = true;
    // Carried things sit kCarry away from the finger, so this finger position would put the wood
    // right on the bench glow if the move were seen.
    move(kBenchGlow - kCarry);
    EXPECT_EQ(named("wood_piece")->position(), kWoodStock + kCarry);
    EXPECT_EQ(layer_->step(), Step::WoodForBlade);
    up(kBenchGlow - kCarry);
    EXPECT_EQ(layer_->dragMode(), Bat_Maker_Two::Drag::Wood) << "the release is not seen either";
    globals().isReviewRunning = false;

    // The drag mode is still Wood from the unseen release, so this also checks that a leftover
    // drag does not block a fresh pick-up.
    play().drop(WorkshopPlay::moveOf(Step::WoodForBlade));
    EXPECT_EQ(layer_->step(), Step::BladeOutline);
}

// Leaving with the back key while a tool works ends its looping sound with the scene.
TEST_F(BatMakerTwoTest, TheBackKeyMidStrokeLeavesNoToolSoundLooping) {
    struct Case {
        Step step;
        const char* sound;
    };
    for (const Case& c : {Case{Step::BladeCut, "2_cutter.mp3"}, Case{Step::BladeGlue, "3_glue_drop.mp3"},
                          Case{Step::BladeWipe, "mop.mp3"}}) {
        SCOPED_TRACE(c.sound);
        // The back key leaves for Loading_Screen, so each case needs the scene started again, and
        // layer_ has to follow the new scene.
        ASSERT_TRUE(startScene("Bat_Maker_Two"));
        layer_ = sceneLayer<Bat_Maker_Two>();
        pastStartLock();
        play().playTo(c.step);
        play().drop(WorkshopPlay::moveOf(c.step));
        // Half a second falls well inside each of these strokes, which run for several seconds.
        advance(0.5);
        back();
        EXPECT_EQ(sceneClass(), "Loading_Screen");
        for (const auto& e : audio().effects())
            if (e.file == c.sound && e.loop) {
                EXPECT_TRUE(e.stopped.has_value());
            }
    }
}

// The four strokes: frame count and seconds per frame, seen on the stroke sprite as it plays.
struct Stroke {
    Step step;
    const char* sprite;
    // A printf pattern that takes the frame number, counted from 1.
    const char* frames;
    int count;
    double perFrame;
};

// GoogleTest finds this by argument-dependent lookup to show the parameter in its messages, so it
// has to stay in Stroke's namespace.
void PrintTo(const Stroke& s, std::ostream* os) {
    *os << s.sprite;
}

class BatMakerTwoStroke : public BatMakerTwoTest, public ::testing::WithParamInterface<Stroke> {};

TEST_P(BatMakerTwoStroke, PlaysEveryFrameOnceAtItsSpeedThenParks) {
    pastStartLock();
    const Stroke& s = GetParam();
    play().playTo(s.step);
    eng::Node* sprite = named(s.sprite);
    EXPECT_FALSE(sprite->isVisible());
    play().drop(WorkshopPlay::moveOf(s.step));
    const double start = now();
    for (int k = 0; k < s.count; ++k) {
        // Looks at the middle of each frame, away from the moments when pictures change: at 0.15 s
        // per frame that is 0.075 s, 0.225 s and so on. Subtracting now() from a time counted from
        // the start keeps step errors from adding up.
        advance(start + (k + 0.5) * s.perFrame - now());
        char expected[64];
        std::snprintf(expected, sizeof expected, s.frames, k + 1);
        ASSERT_EQ(sprite->pictureName(), expected) << "at " << now() - start << " s";
        ASSERT_TRUE(sprite->isVisible());
    }
    advance(start + s.count * s.perFrame + 0.1 - now());
    EXPECT_TRUE(isParked(sprite));
}

// The sprite name becomes part of the test name, so it must be unique in this list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Strokes, BatMakerTwoStroke,
    ::testing::Values(Stroke{Step::BladeOutline, "blade_pencil", "BM_2_Bat_Pencil_Ani_%d.png", 29, 0.15},
                      Stroke{Step::BladeCut, "blade_cutter", "BM_2_Bat_Cutter_Ani_%d.png", 27, 0.15},
                      Stroke{Step::HandleOutline, "handle_pencil", "BM_2_Handle_Pencil_Ani_%d.png", 26, 0.15},
                      Stroke{Step::HandleCut, "handle_cutter", "BM_2_Handle_Cutter_Ani_%d.png", 18, 0.2}),
    [](const auto& info) { return std::string(info.param.sprite); });

// The glow shows where each step's wood or tool goes: it stands at the step's place the moment the
// object is taken, and the object let down on the glow as drawn does the step's work.
TEST_F(BatMakerTwoTest, EachGlowStandsAtItsStepsPlaceAndADropOnItWorks) {
    pastStartLock();
    eng::Node* glow = layer_->hintLayer()->hintGlow();
    // The table has to list the moves in the scene's own order, since every pass begins at the
    // step the previous one led to.
    for (const Move& m : kMoves) {
        SCOPED_TRACE(static_cast<int>(m.step));
        ASSERT_EQ(layer_->step(), m.step);
        down(play().from(m.tool));
        ASSERT_NE(layer_->dragMode(), Bat_Maker_Two::Drag::None);
        EXPECT_TRUE(glow->isVisible());
        EXPECT_EQ(glow->position(), m.glow);
        // The position alone would not show a shift from the anchor or a parent, so the centre as
        // drawn is compared too, to within half a unit.
        const Vec2 drawn = designCentre(glow);
        EXPECT_NEAR(drawn.x, m.glow.x, 0.5f);
        EXPECT_NEAR(drawn.y, m.glow.y, 0.5f);
        move(drawn - kCarry);
        up(drawn - kCarry);
        ASSERT_NE(layer_->step(), m.step) << "a drop on the glow as drawn did nothing";
        // Waits until the step's work is done; before that the next pick-up would be ignored.
        advance(m.settle);
    }
    EXPECT_EQ(layer_->step(), Step::HandOver);
}

}  // namespace
