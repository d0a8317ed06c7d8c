// Level 6, the fruit juice, played with the finger: a fruit from the panel into the grinder, the
// grinder on and off, the juice into the glass, a straw, and the glass to the cricketer's mouth.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/node.h"
#include "engine/core/scene_registry.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"
#include "levels/refreshments/drink_view.h"
#include "tests/levels/refreshments/refreshments_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace refreshments;
using Step = Drink_View::Step;
using Drag = Drink_View::Drag;

// Shared ground for the juice tests: the two start helpers restart the game with seed after seed
// until the wanted cricketer is drawn and leave the running layer in layer_. The tests then play
// by touch, let game time pass with advance(), and read back the layer's step, the named nodes and
// the recorded sounds. Both helpers return void because ASSERT_* and FAIL() leave the function
// without a value, so the scene comes back through layer_ instead.
class DrinkViewTest : public RefreshmentsFixture {
  protected:
    // A new juice scene whose table has that cricketer (drawn at random: the seed decides).
    void startWith(int character) {
        // The seed has to be set before the scene starts, since the cricketer is already drawn
        // when the layer is first read. Seeds 1 to 39 are tried, and each round starts a fresh
        // scene, so layer_ is replaced as well.
        for (unsigned seed = 1; seed < 40; ++seed) {
            options().seed = seed;
            ASSERT_TRUE(startScene("Drink_View"));
            layer_ = sceneLayer<Drink_View>();
            ASSERT_NE(layer_, nullptr);
            if (layer_->character() == character) return;
        }
        FAIL() << "no seed draws cricketer " << character;
    }

    // From the level list, with levels 1 to 6 open, until the juice scene's cricketer is `character`.
    void openFromLevelList(int character) {
        // The store is preset before each launch with the entries for levels 2 to 6. The entry for
        // level 7 is left out of the preset, because that is the one the whole-level test expects
        // the juice level to write.
        for (unsigned seed = 1; seed < 40; ++seed) {
            options().seed = seed;
            presetStore([](eng::Store& s) {
                s.setBool("isGameLaunchFirstTime", true);
                for (int n = 2; n <= 6; ++n) s.setInt("Which_Phase_Done_" + std::to_string(n), 1);
            });
            launchToLevelList();
            tapNode(findPicture("Level_Main_6.png"));
            advance(1.1);
            ASSERT_EQ(sceneClass(), "Drink_View");
            layer_ = sceneLayer<Drink_View>();
            if (layer_->character() == character) return;
        }
        FAIL() << "no seed draws cricketer " << character;
    }

    eng::Node* glow() const { return layer_->hintLayer()->hintGlow(); }
    // The name must belong to a ProgressTimer node. The result runs from 0 for empty to 100 for
    // full.
    float percent(const char* name) const {
        return dynamic_cast<eng::ProgressTimer*>(named(name))->percentage();
    }

    // Takes the id of an effect that was really played; lastEffect() supplies it, and tests such
    // as the grinder one first assert that it is not 0. The record holds the start time, the loop
    // flag and, once the sound has ended by a stop, the stop time.
    const eng::RecordingAudio::EffectRecord& record(unsigned id) const { return *audio().effect(id); }

    // Not owned here: it points into the running scene and is set anew by startWith() and
    // openFromLevelList(), so it is null until one of them has run.
    Drink_View* layer_ = nullptr;
};

// ---- The whole level ----

class DrinkForEachCricketer : public DrinkViewTest, public ::testing::WithParamInterface<int> {};

TEST_P(DrinkForEachCricketer, FromTheLevelListTheCricketerDrinksAndLevelSevenOpens) {
    // The skip stands in the test body, ahead of the helper, because GTEST_SKIP() returns from the
    // function it is written in.
    if (!eng::SceneRegistry::shared().contains("LevelScreen")) GTEST_SKIP() << "no level list in this build";
    const int character = GetParam();
    openFromLevelList(character);
    EXPECT_EQ(globals().which_phase, 6);
    EXPECT_EQ(named("cricketer")->pictureName(), "Food_View_Char_" + std::to_string(character) + ".png");

    // Fruit 8 and straw 7 differ on purpose in the checks below: the straw picture must end in 7
    // and the juice picture in 8, so a mix-up of the two numbers would show.
    play().juiceTo(Step::Drink, 8, 7);
    ASSERT_EQ(layer_->step(), Step::Drink);
    EXPECT_EQ(layer_->fruit(), 8);
    EXPECT_EQ(named("straw")->pictureName(), "FV_Use_Strow_7.png");
    EXPECT_TRUE(named("straw")->isVisible());
    EXPECT_EQ(named("glass_juice")->pictureName(), "FV_Glass_Juice_8.png");
    EXPECT_FLOAT_EQ(percent("glass_juice"), 100);
    EXPECT_FLOAT_EQ(percent("grinder_juice"), 40) << "what the jar kept";
    EXPECT_TRUE(isParked(named("jar"))) << "the grinder has left the table";

    // Cricketers count from 1 and the position tables from 0, so cricketer 2 reads entry 1.
    const Vec2 glowAt = kMouthGlow[character - 1];
    // The check is handed in as a callback because the glow has to be looked at while the glass is
    // still being served; once serveJuice() returns, the step is already Done.
    play().serveJuice(
        [&] { EXPECT_EQ(glow()->position(), glowAt) << "the glow waits at this cricketer's mouth"; });
    ASSERT_EQ(layer_->step(), Step::Done);
    EXPECT_EQ(named("glass")->position(), kGlassAtMouth[character - 1]);
    // Taken before any time passes after the serving, as the zero point for the 2.1 seconds the
    // drinking sound should last.
    const double drunk = now();
    const unsigned drinking = lastEffect("drink.mp3");
    ASSERT_NE(drinking, 0u);
    EXPECT_TRUE(record(drinking).loop);

    // Read before the clock moves on, so the unlock must not wait for the drinking to finish or
    // for the panel to open.
    EXPECT_EQ(savedInt("Which_Phase_Done_7"), 1) << "stored and flushed at once";
    EXPECT_FALSE(layer_->settingPanel()->isOpen());
    // 2.6 seconds reach past the end of the drinking at about 2.1, and leave time for the cheer
    // and the panel. The glass is back at its place after the further 0.5, at 3.1 seconds.
    advance(2.6);
    ASSERT_TRUE(record(drinking).stopped.has_value());
    EXPECT_NEAR(*record(drinking).stopped - drunk, 2.1, 0.05);
    EXPECT_FLOAT_EQ(percent("glass_juice"), 0);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    advance(0.5);
    EXPECT_EQ(named("glass")->position(), kGlassServed);

    // Nothing more happens: the glass stays, no second celebration.
    play().carry(kGlassServed, glowAt, kProbeFromFinger);
    // Longer than the 2.6 seconds in which the first celebration came, so a second one would have
    // been counted by now.
    advance(3);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_EQ(effectCount("drink.mp3"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cricketers, DrinkForEachCricketer, ::testing::Values(1, 2));

// ---- Steps, locks and gates ----

TEST_F(DrinkViewTest, NothingAnswersDuringTheFirstTwoSecondsNotEvenATouchThatEndsAfterThem) {
    startWith(1);
    // 1.5 seconds is still inside the lock; the 1.1 that follow while the finger is down make 2.6,
    // which is past it.
    advance(1.5);
    // Begun inside the start lock, ended after it on a fruit: refused at its beginning, so no tap.
    down({80, 900});
    advance(1.1);
    const Vec2 fruit = play().juiceItem(Drink_View::Fruits, 8);
    move(fruit);
    up(fruit);
    EXPECT_EQ(layer_->step(), Step::ChooseFruit);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);

    // The counterpart to the refused touch: the same point now chooses, so the refusal came from
    // when the touch began and not from where it ended.
    tapAt(fruit);
    EXPECT_EQ(layer_->step(), Step::FruitToGrinder) << "a tap just after the lock chooses";
}

TEST_F(DrinkViewTest, ChoosingAFruitFillsTheBowlAndLeavesTheFruitListDeaf) {
    startWith(1);
    // Waits out the two-second start lock, so the tap below is accepted.
    advance(2.6);
    tapAt(play().juiceItem(Drink_View::Fruits, 6));
    ASSERT_EQ(layer_->step(), Step::FruitToGrinder);
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    EXPECT_EQ(named("bowl_fruit")->pictureName(), "FV_Bowl_F_6.png");
    EXPECT_FALSE(named("bowl_fruit")->isVisible()) << "the copy is still flying";
    EXPECT_EQ(named("grinder_juice")->pictureName(), "FV_Grinder_Juice_6.png");
    EXPECT_NE(findNamed("fly_in_copy"), nullptr);
    // The flight takes a little over half a second at most. The real fruit in the bowl stays
    // hidden until then, so that two fruits are never seen at once.
    advance(0.55);
    EXPECT_TRUE(named("bowl_fruit")->isVisible());
    EXPECT_EQ(findNamed("fly_in_copy"), nullptr) << "the copy is gone once it landed";
    advance(1.0);
    EXPECT_TRUE(glow()->isVisible());
    EXPECT_EQ(glow()->position(), kBowlFruit);
    // At x -300 the panel is out of the way; when the straws are offered it stands at x 88.
    EXPECT_EQ(layer_->sidePanel()->position(), Vec2(-300, 730));
}

TEST_F(DrinkViewTest, ItemsAnswerOnlyInTheirStepsAndTheChosenOneIsSkipped) {
    startWith(1);
    play().juiceTo(Step::JuiceToGlass, 8);
    ASSERT_EQ(layer_->step(), Step::JuiceToGlass);
    // The straws are not offered yet; the fruits went with the panel.
    EXPECT_EQ(layer_->sidePanel()->position(), Vec2(-300, 730));
    play().carry(kJarBelowButton, kGlassGlow);
    ASSERT_EQ(layer_->step(), Step::ChooseStraw);
    // The pour takes 1.5 seconds and the clearing of the table about 2 more, so at 3.6 the straws
    // can be tapped.
    advance(3.6);
    EXPECT_EQ(layer_->chosenItem(), 0) << "cleared after the pour";
    // The two lists share the panel and trade places: x -400 puts the fruits aside and x 32 brings
    // the straws in.
    EXPECT_EQ(layer_->list(Drink_View::Fruits).view->position(), Vec2(-400, 60));
    EXPECT_EQ(layer_->list(Drink_View::Straws).view->position(), Vec2(32, 60));

    // A straw with the fruit's number can be chosen.
    tapAt(play().juiceItem(Drink_View::Straws, 8));
    ASSERT_EQ(layer_->step(), Step::Drink);
    EXPECT_EQ(layer_->chosenItem(), 8);
    // Lets the first copy land, so that a copy found after the next tap could only come from that
    // tap.
    advance(0.6);
    ASSERT_EQ(findNamed("fly_in_copy"), nullptr);
    tapAt(play().juiceItem(Drink_View::Straws, 8));
    EXPECT_EQ(findNamed("fly_in_copy"), nullptr) << "the chosen straw again does nothing";
    // An accepted straw closes the gate for a while, so a gate that is still open is a second sign
    // that the repeated tap was ignored.
    EXPECT_TRUE(layer_->touchGateOpen());
    tapAt(play().juiceItem(Drink_View::Straws, 6));
    EXPECT_EQ(layer_->chosenItem(), 6) << "another straw may still be chosen";
    advance(0.6);
    EXPECT_EQ(named("straw")->pictureName(), "FV_Use_Strow_6.png");
    EXPECT_EQ(effectCount("tap button.mp3"), 5) << "straws choose in silence";
}

TEST_F(DrinkViewTest, AShortDragOnTheListScrollsItAndChoosesNothing) {
    startWith(1);
    advance(2.6);
    const Vec2 from = play().juiceItem(Drink_View::Fruits, 7);
    down(from);
    // The finger ends 30 units from where it went down, which is enough for the list to take the
    // touch as a scroll and not as a tap on fruit 7.
    move(from - Vec2{0, 30});
    up(from - Vec2{0, 30});
    EXPECT_EQ(layer_->step(), Step::ChooseFruit);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
}

TEST_F(DrinkViewTest, AFruitReleasedBeforeTheGrinderGoesBackToTheBowl) {
    startWith(1);
    play().juiceTo(Step::FruitToGrinder);
    down(kBowlFruit);
    ASSERT_EQ(layer_->dragMode(), Drag::Fruit);
    EXPECT_FALSE(named("bowl_fruit")->isVisible());
    // The carried fruit is a separate node held at a fixed offset, kCarry, from the finger. The
    // bowl's own fruit is only hidden meanwhile, which lets a miss restore it by showing it again.
    EXPECT_EQ(named("dragged_fruit")->position(), kBowlFruit + kCarry);
    move({300, 350});
    up({300, 350});
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    EXPECT_EQ(layer_->step(), Step::FruitToGrinder);
    EXPECT_TRUE(named("bowl_fruit")->isVisible());
    EXPECT_TRUE(isParked(named("dragged_fruit")));
    EXPECT_FALSE(glow()->isVisible());

    // A second try from the same spot shows that the miss left the step playable.
    play().carry(kBowlFruit, kGrinderGlow);
    EXPECT_EQ(layer_->step(), Step::SwitchOn);
    EXPECT_TRUE(named("fruit_in_jar")->isVisible());
    // juiceTo() was given no fruit above, so the 8 is its default choice.
    EXPECT_EQ(named("fruit_in_jar")->pictureName(), "FV_Bowl_F_8.png");
    advance(1.05);
    EXPECT_FLOAT_EQ(named("lid")->rotation(), 0) << "the lid closed";
}

TEST_F(DrinkViewTest, TheGrinderRunsFromHalfToFullAndStopsItsSound) {
    startWith(1);
    play().juiceTo(Step::SwitchOn);
    tapAt(kButton);
    ASSERT_EQ(layer_->step(), Step::SwitchOff);
    EXPECT_EQ(named("grinder_button")->pictureName(), "FV_Grinder_Btn_On.png");
    // One frame lets the fill appear. The tolerance of 2 allows for the rise towards 100 having
    // already begun.
    frames(1);
    EXPECT_NEAR(percent("grinder_juice"), 50, 2) << "half at once";
    const unsigned mixer = lastEffect("mixer.mp3");
    ASSERT_NE(mixer, 0u);
    EXPECT_FALSE(record(mixer).loop);
    // A touch on the button during the run is kept out by the gate.
    tapAt(kButton);
    EXPECT_EQ(layer_->step(), Step::SwitchOff);
    // Just past the 1.5-second run, so the juice is full, the mixer is stopped and the gate is
    // open again for the tap that switches off.
    advance(1.6);
    EXPECT_FLOAT_EQ(percent("grinder_juice"), 100);
    ASSERT_TRUE(record(mixer).stopped.has_value());
    // Both times come from the sound's own record, so the length does not depend on how far the
    // test has advanced the clock.
    EXPECT_NEAR(*record(mixer).stopped - record(mixer).started, 1.5, 0.05);
    EXPECT_EQ(named("jar")->position(), Vec2(375, 407)) << "the shaking ends where it began";
    EXPECT_EQ(named("glass")->position(), Vec2(566, 275));

    tapAt(kButton);
    EXPECT_EQ(layer_->step(), Step::JuiceToGlass);
    EXPECT_EQ(named("grinder_button")->pictureName(), "FV_Grinder_Btn_Off.png");
    tapAt(kButton);
    EXPECT_EQ(layer_->step(), Step::JuiceToGlass) << "in step 5 the button shadows the jar and does nothing";
    EXPECT_EQ(layer_->dragMode(), Drag::None);
}

TEST_F(DrinkViewTest, AMissedPourPutsTheJarBackAndAPourFillsTheGlass) {
    startWith(2);
    play().juiceTo(Step::JuiceToGlass, 7);
    down(kJarBelowButton);
    // A point away from the glass. The jar is mirrored while carried here, so putting it back has
    // to restore the scale as well as the position.
    move({200, 700});
    EXPECT_FLOAT_EQ(named("jar")->scaleX(), -1);
    up({200, 700});
    EXPECT_EQ(named("jar")->position(), Vec2(375, 407));
    EXPECT_FLOAT_EQ(named("jar")->scaleX(), 1);
    EXPECT_EQ(layer_->step(), Step::JuiceToGlass);

    play().carry(kJarBelowButton, kGlassGlow);
    ASSERT_EQ(layer_->step(), Step::ChooseStraw);
    // A pour that counts holds the jar at a pouring place of its own, not at the point where the
    // finger let go.
    EXPECT_EQ(named("jar")->position(), Vec2(365, 564));
    EXPECT_TRUE(named("pour_stream")->isVisible());
    advance(1.55);
    EXPECT_FALSE(named("pour_stream")->isVisible());
    EXPECT_FLOAT_EQ(percent("glass_juice"), 100);
    EXPECT_EQ(named("glass_juice")->pictureName(), "FV_Glass_Juice_7.png");
    const unsigned pour = lastEffect("milk_pour.mp3");
    ASSERT_NE(pour, 0u);
    ASSERT_TRUE(record(pour).stopped.has_value());
    EXPECT_NEAR(*record(pour).stopped - record(pour).started, 1.5, 0.05)
        << "stopped with the pour, by its own id";
    // About 3.55 seconds after the pour began, the grinder parts have left, the glass is in its
    // serving place and the panel is back with the straws.
    advance(2.0);
    EXPECT_EQ(named("glass")->position(), kGlassServed);
    EXPECT_TRUE(isParked(named("bowl_front")));
    EXPECT_TRUE(isParked(named("grinder_button")));
    EXPECT_EQ(layer_->sidePanel()->position(), Vec2(88, 730));
}

TEST_F(DrinkViewTest, AGlassReleasedBeforeTheMouthGoesBackToTheTable) {
    startWith(1);
    play().juiceTo(Step::Drink);
    down(kGlassServed);
    // Short of the mouth, so the release must not count as serving and the step stays at Drink.
    move({560, 300});
    up({560, 300});
    EXPECT_EQ(named("glass")->position(), kGlassServed);
    EXPECT_EQ(layer_->step(), Step::Drink);
    EXPECT_FALSE(glow()->isVisible());
    // Entry 0 is the mouth of cricketer 1, the one this test started with.
    play().carry(kGlassServed, kMouthGlow[0], kProbeFromFinger);
    EXPECT_EQ(layer_->step(), Step::Done);
}

// A scroll that begins while the gate is closed belongs to the list, not to a tap: just after
// straw 7 was chosen the finger lands on straw 6, scrolls it up to where straw 7 was and lifts
// there after the gate opened again, where the tap on straw 7 began.
TEST_F(DrinkViewTest, AScrollBegunWhileTheGateIsClosedChoosesNoStrawWhenItEnds) {
    startWith(1);
    play().juiceTo(Step::ChooseStraw);
    const Vec2 seven = play().juiceItem(Drink_View::Straws, 7);
    const Vec2 six = play().juiceItem(Drink_View::Straws, 6);
    // Choosing straw 7 closes the gate. No time passes before the next touch goes down, so that
    // touch surely begins while it is closed.
    tapAt(seven);
    ASSERT_EQ(layer_->chosenItem(), 7);
    ASSERT_FALSE(layer_->touchGateOpen());
    down(six);
    move((six + seven) * 0.5f);
    move(seven);
    // The finger stays down while the gate opens, so the lift happens with the gate open although
    // the touch began with it closed.
    advance(0.6);
    ASSERT_TRUE(layer_->touchGateOpen());
    // Proves that straw 6 really lies under the finger at the lift. Without this the test could
    // pass simply because nothing was there to choose.
    ASSERT_NEAR(play().juiceItem(Drink_View::Straws, 6).y, seven.y, 10)
        << "the list scrolled with the finger";
    up(seven);
    EXPECT_EQ(layer_->chosenItem(), 7) << "the ending touch was never accepted";
    EXPECT_EQ(named("straw")->pictureName(), "FV_Use_Strow_7.png");

    tapAt(play().juiceItem(Drink_View::Straws, 6));
    EXPECT_EQ(layer_->chosenItem(), 6) << "a tap after the gate chooses";
}

TEST_F(DrinkViewTest, LeavingByTheBackKeyWhileTheCricketerDrinksStopsTheDrinkSound) {
    startWith(1);
    play().juiceTo(Step::Done);
    ASSERT_EQ(layer_->step(), Step::Done);
    // One second is well within the 2.1 seconds of drinking, so the loop is still playing when the
    // back key is pressed.
    advance(1.0);
    expectBackKeyStopsLoop("drink.mp3");
    EXPECT_EQ(store().intFor("Which_Phase_Done_7"), 1) << "the unlock stays";
}

TEST_F(DrinkViewTest, LeavingDuringTheMixerOrThePourStopsThatSound) {
    // Each case names the last step before the sound starts; the action that starts it, the button
    // or the pour, follows in the loop.
    struct Case {
        Step at;
        const char* sound;
    };
    for (const Case& c : {Case{Step::SwitchOn, "mixer.mp3"}, Case{Step::JuiceToGlass, "milk_pour.mp3"}}) {
        SCOPED_TRACE(c.sound);
        startWith(1);
        play().juiceTo(c.at);
        if (c.at == Step::SwitchOn)
            tapAt(kButton);
        else
            play().carry(kJarBelowButton, kGlassGlow);
        // Both sounds would stop by themselves after 1.5 seconds. Leaving at 0.5 and finding a
        // length of 0.5 shows that leaving the scene ended them, not their own timing.
        advance(0.5);
        expectBackKeyStopsLoop(c.sound);
        const auto& sound = record(lastEffect(c.sound));
        ASSERT_TRUE(sound.stopped.has_value());
        EXPECT_NEAR(*sound.stopped - sound.started, 0.5, 0.05);
    }
}

}  // namespace
