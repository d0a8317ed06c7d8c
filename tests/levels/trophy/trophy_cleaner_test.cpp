// Level 11, cleaning the trophy: played through the runner with drags as a player would.
#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/sprite.h"
#include "levels/trophy/trophy_cleaner.h"
#include "shell/level_screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/trophy_play.h"

namespace {

constexpr const char* kUnlockKey = "Which_Phase_Done_12";
constexpr int kRubsToClear = 51;  // 255 in steps of 5

class TrophyCleanerTest : public LevelFixture<TrophyPlay> {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Trophy_Cleaner"));
        scene_ = sceneLayer<Trophy_Cleaner>();
        ASSERT_NE(scene_, nullptr);
    }
    void ready() { advance(TrophyPlay::kCleanerReady); }
    // Tools count from 1 and layers from 0, so layer(1, 3) is the fourth layer of the first tool's
    // dirt.
    eng::Sprite* layer(int tool, int k) const { return scene_->dirt(tool).patch(k); }
    // Leaves the finger down, so the rubs that follow belong to the same drag.
    void pickUp(int tool) { down(designCentre(scene_->toolButton(tool))); }
    // Rubs with the held tool on layer k of tool `dirtOf`'s dirt.
    void rubOn(int tool, int dirtOf, int k, int events) {
        // The dirt is met by a probe set off from the finger, so the offset is taken away to bring
        // the probe to the layer's centre. The offset belongs to the held tool and the position to
        // the dirt, which lets a test rub with the wrong tool.
        const eng::Vec2 finger = layer(dirtOf, k)->position() - Trophy_Cleaner::probeOffset(tool);
        play().rub(finger, events);
    }
    int lit(int tool) const { return scene_->toolButton(tool)->opacity(); }

    Trophy_Cleaner* scene_ = nullptr;
};

TEST_F(TrophyCleanerTest, EachToolInTurnCleansItsDirtAndTheFourthFinishesLevelEleven) {
    start();
    EXPECT_EQ(globals().which_phase, 11);
    ready();
    for (int tool = 1; tool <= 4; ++tool) {
        // Exactly one button is lit at a time, at 255, and the three others stay at 150, so
        // finishing a tool must both dim it and light the next.
        for (int t = 1; t <= 4; ++t) EXPECT_EQ(lit(t), t == tool ? 255 : 150) << tool << " " << t;
        play().cleanWithTool(tool);
        EXPECT_TRUE(isParked(scene_->tool(tool)));
        EXPECT_EQ(scene_->toolButton(tool)->pictureName(), "TC_Btn_" + std::to_string(tool) + ".png");
        EXPECT_EQ(lit(tool), 150);
        EXPECT_EQ(scene_->dragMode(), 0);
    }
    // The unlock is checked before time moves on: it is saved as the work ends and does not wait
    // for the celebration half a second later.
    EXPECT_EQ(savedInt(kUnlockKey), 1);
    EXPECT_EQ(scene_->background()->opacity(), 254);
    EXPECT_FALSE(scene_->touchGateOpen());
    advance(0.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(scene_->settingPanel()->isOpen());
}

// A layer that has worn off bursts and goes in that same event, and the event that takes the last
// layer of a tool's dirt lights the next tool: nothing waits for a rub on a clean spot.
TEST_F(TrophyCleanerTest, ALayerAndTheToolsWorkEndInTheEventTheLastRubReachesNothing) {
    start();
    ready();
    pickUp(1);
    // Fifty events take 250 off 255, so the layer is still there with an opacity of 5.
    rubOn(1, 1, 0, kRubsToClear - 1);
    EXPECT_EQ(layer(1, 0)->opacity(), 5);
    EXPECT_FALSE(isParked(layer(1, 0)));
    rubOn(1, 1, 0, 1);
    EXPECT_EQ(layer(1, 0)->opacity(), 0);
    EXPECT_TRUE(isParked(layer(1, 0)));
    ASSERT_NE(scene_->hintLayer()->stepParticles(), nullptr);
    EXPECT_EQ(scene_->hintLayer()->stepParticles()->position(), (eng::Vec2{312, 708}));

    rubOn(1, 1, 1, kRubsToClear);
    rubOn(1, 1, 2, kRubsToClear);
    // One event short of the end: three layers are gone and the fourth is at 5, so the tool must
    // still be held and the next one still dim.
    rubOn(1, 1, 3, kRubsToClear - 1);
    EXPECT_EQ(lit(2), 150);
    EXPECT_EQ(scene_->dragMode(), 1);
    rubOn(1, 1, 3, 1);
    EXPECT_EQ(lit(2), 255);
    EXPECT_EQ(lit(1), 150);
    EXPECT_EQ(scene_->dragMode(), 0);
    // The probe is put away with the tool; left in place, it could go on meeting dirt with no tool
    // in hand.
    EXPECT_TRUE(isParked(scene_->probe()));
}

TEST_F(TrophyCleanerTest, AToolLeavesOtherDirtAloneAndADimmedToolStaysInItsButton) {
    start();
    ready();
    // Tool 1 is the lit one at the start, so tool 2 must give neither a drag nor a tap sound.
    pickUp(2);
    EXPECT_EQ(scene_->dragMode(), 0);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    up(designCentre(scene_->toolButton(2)));

    pickUp(1);
    rubOn(1, 2, 1, 20);  // the brush over a stain
    for (int tool = 1; tool <= 4; ++tool)
        for (int k = 0; k < scene_->dirt(tool).size(); ++k) EXPECT_EQ(layer(tool, k)->opacity(), 255);
    // The sound depends on the probe meeting the tool's own dirt, not on the drag alone.
    EXPECT_EQ(effectCount("cleaning_brush.mp3"), 0);
}

TEST_F(TrophyCleanerTest, LettingGoPutsTheToolAwayAndPickingItUpGoesOnWhereTheDirtWasLeft) {
    start();
    ready();
    pickUp(1);
    EXPECT_EQ(scene_->toolButton(1)->pictureName(), "TC_BTN_Blank.png");
    // The tool is carried 50 points above the finger, so it already stands off its button before
    // any move.
    const eng::Vec2 carried = designCentre(scene_->toolButton(1)) + eng::Vec2{0, 50};
    EXPECT_EQ(scene_->tool(1)->position(), carried);
    rubOn(1, 1, 0, 20);
    // Twenty events at 5 each take 100 off 255.
    EXPECT_EQ(layer(1, 0)->opacity(), 155);
    up(scene_->tool(1)->position());
    EXPECT_TRUE(isParked(scene_->tool(1)));
    EXPECT_EQ(scene_->toolButton(1)->pictureName(), "TC_Btn_1.png");
    EXPECT_EQ(scene_->dragMode(), 0);
    EXPECT_EQ(layer(1, 0)->opacity(), 155);

    pickUp(1);
    EXPECT_EQ(scene_->dragMode(), 1);
    // The 31 events left take the remaining 155 to 0, which would fail if picking the tool up
    // again restored the layer.
    rubOn(1, 1, 0, kRubsToClear - 20);
    EXPECT_TRUE(isParked(layer(1, 0)));
}

// The boiling's id is kept from its start: a touch's end stops that sound and nothing else.
TEST_F(TrophyCleanerTest, TheBoilingIsStoppedByItsOwnIdAndKeepsEveryToolQuietForElevenSeconds) {
    start();
    ready();
    play().cleanWithTool(1);
    // The brush sounds at most once in 0.75 s, however many events arrive.
    double last = -1;
    for (const auto& e : audio().effects()) {
        if (e.file != "cleaning_brush.mp3") continue;
        if (last >= 0) {
            // The small allowance absorbs rounding in the added-up frame times.
            EXPECT_GE(e.started - last, 0.75 - 1e-6);
        }
        last = e.started;
    }
    // With fewer than two sounds the loop above would have compared nothing.
    EXPECT_GE(effectCount("cleaning_brush.mp3"), 3);
    // Without this wait the brush's gap would still be running and the boiling would be kept
    // silent.
    advance(0.8);  // the brush's gap
    pickUp(2);
    // Taken just before the rub that starts the boiling, as the 11 s below are measured from here.
    const double boilingFrom = now();
    rubOn(2, 2, 0, 10);
    ASSERT_EQ(effectCount("boiling.mp3"), 1);
    const unsigned boiling = audio().effects().back().id;
    EXPECT_EQ(audio().effects().back().file, "boiling.mp3");
    EXPECT_EQ(scene_->boilingEffect(), boiling);
    up(scene_->tool(2)->position());
    EXPECT_FALSE(audio().playing(boiling));
    // Counts each stop call in the log, so a second stop, or one with another sound's id, fails
    // the test.
    int stops = 0;
    for (const auto& call : audio().calls()) {
        if (call.call != "stopEffect") continue;
        ++stops;
        EXPECT_EQ(call.args[0].get<unsigned>(), boiling);
    }
    EXPECT_EQ(stops, 1);

    // No sound of any tool within 11 s of the boiling's start.
    play().cleanWithTool(2);
    EXPECT_EQ(effectCount("boiling.mp3"), 1);
    pickUp(3);
    rubOn(3, 3, 0, 30);
    // The silence below means something only if all this work has fitted inside the 11 s.
    EXPECT_LT(now() - boilingFrom, 11);
    EXPECT_EQ(effectCount("broom_stick.mp3"), 0);
    // Waits just for what is left of the 11 s. The thirty silent rubs took 150 off the layer, so
    // at 105 it is still there to be rubbed.
    advance(11 - (now() - boilingFrom));
    rubOn(3, 3, 0, 2);
    EXPECT_EQ(effectCount("broom_stick.mp3"), 1);
}

TEST_F(TrophyCleanerTest, TheBackKeyWhileSteamingStopsTheBoiling) {
    start();
    ready();
    play().cleanWithTool(1);
    advance(0.8);  // the brush's gap
    pickUp(2);
    rubOn(2, 2, 0, 5);
    // An id of 0 would mean that no boiling was held, and the back key would then have nothing to
    // stop.
    ASSERT_NE(scene_->boilingEffect(), 0u);
    ASSERT_EQ(scene_->boilingEffect(), lastEffect("boiling.mp3"));
    expectBackKeyStopsLoop("boiling.mp3");
}

TEST_F(TrophyCleanerTest, NothingAnswersDuringTheFirstTwoSeconds) {
    start();
    advance(1.9);
    pickUp(1);
    rubOn(1, 1, 0, 10);
    EXPECT_EQ(scene_->dragMode(), 0);
    EXPECT_EQ(layer(1, 0)->opacity(), 255);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    up(designCentre(scene_->toolButton(1)));
    // The press made during the lock did not turn into a drag when the lock ended; it takes a
    // fresh press to pick the brush up.
    pickUp(1);
    EXPECT_EQ(scene_->dragMode(), 1);
    rubOn(1, 1, 0, 1);
    // One event's worth is gone, which also shows that the ten rubs made during the lock left no
    // mark.
    EXPECT_EQ(layer(1, 0)->opacity(), 250);
}

TEST_F(TrophyCleanerTest, PlaysFromTheLevelListAndOpensTheLastLevel) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        // Marks 1 to 11 as open and leaves 12 shut, so the dimmed button below is the starting
        // state this test has to change.
        for (int n = 1; n <= 11; ++n) s.setInt(phaseDoneKey(n), 1);
    });
    launchToLevelList();
    LevelScreen* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levelButton(12)->opacity(), 150);
    tapNode(list->levelButton(11));
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Trophy_Cleaner");
    play().cleanTrophy();
    advance(1);
    back();
    advance(3.2);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    // The list is fetched anew, because the one the test began with was replaced when the level
    // was entered.
    EXPECT_EQ(sceneLayer<LevelScreen>()->levelButton(12)->opacity(), 255);
    EXPECT_EQ(savedInt(kUnlockKey), 1);
}

}  // namespace
