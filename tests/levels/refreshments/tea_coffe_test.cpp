// Level 8, tea or coffee, played with the finger: the choice, then water, milk and powder into the
// machine, the glass under it, the machine on and off, the drink into the cup and the cup's design.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/globals.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/core/node.h"
#include "engine/core/scene_registry.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"
#include "levels/refreshments/coffe_view.h"
#include "levels/refreshments/making_scene.h"
#include "levels/refreshments/tea_coffe_selection.h"
#include "tests/levels/refreshments/refreshments_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace refreshments;
using Step = MakingScene::Step;
using Drag = MakingScene::Drag;

// Plays level 8 by touch, from the choice of drink to the cup's design, and checks steps, node
// positions, sounds and the stored unlock of level 9. A making test opens a scene with start(),
// which leaves the layer in layer_, lets the play helper bring it to a step, makes the touch under
// test and advances the clock past or just short of a gate. The choice tests need only the plain
// game fixture. The whole-level test comes in from the level list and sets layer_ in a callback
// instead of through start().
class MakingTest : public RefreshmentsFixture {
  protected:
    // Asks for the shared MakingScene type, so one pointer serves both drinks. A failed assertion
    // leaves only this function, and the calling test goes on.
    void start(const char* sceneClass) {
        ASSERT_TRUE(startScene(sceneClass));
        layer_ = sceneLayer<MakingScene>();
        ASSERT_NE(layer_, nullptr);
    }

    eng::Node* glow() const { return layer_->hintLayer()->hintGlow(); }

    // Copies of the records of every effect started with that file, in order.
    std::vector<eng::RecordingAudio::EffectRecord> effectsOf(const std::string& file) const {
        // The copies are a snapshot: a sound that stops later shows its stop time only in a newly
        // fetched list. The back key test therefore asks again after leaving.
        std::vector<eng::RecordingAudio::EffectRecord> out;
        for (const auto& e : audio().effects())
            if (e.file == file) out.push_back(e);
        return out;
    }

    // Set again by each start(). It points into the running scene, so a pointer from before a
    // scene change must not be used.
    MakingScene* layer_ = nullptr;
};

// ---- The choice ----

class ChoiceTest : public GameFixture {};

TEST_F(ChoiceTest, EachChoiceOpensItsMakingSceneHalfASecondAfterTheTouch) {
    struct Case {
        Vec2 at;
        const char* opens;
        const char* picture;
    };
    for (const Case& c : {Case{kTeaChoice, "Tea_View", "TC_Use_Tea.png"},
                          Case{kCoffeeChoice, "Coffe_View", "TC_Use_Coffe.png"}}) {
        SCOPED_TRACE(c.opens);
        ASSERT_TRUE(startScene("Tea_Coffe_Selection"));
        auto* choice = sceneLayer<Tea_Coffe_Selection>();
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(globals().which_phase, 8);
        advance(0.5);
        tapAt(c.at);
        EXPECT_EQ(effectCount("tap button.mp3"), 0) << "the first second is locked";
        // Brings the scene to 1.1 s, just past the lock of the first second, so the same tap that
        // did nothing at 0.5 s now works.
        advance(0.6);
        tapAt(c.at);
        EXPECT_EQ(effectCount("tap button.mp3"), 1);
        EXPECT_FALSE(choice->touchGateOpen());
        // The other choice, touched at once, is kept out by the gate.
        tapAt(c.at.x == kTeaChoice.x ? kCoffeeChoice : kTeaChoice);
        EXPECT_EQ(effectCount("tap button.mp3"), 1);
        // After 0.4 s the choice is still on screen, and the next 0.1 s completes the half second
        // and brings the new scene.
        advance(0.4);
        EXPECT_EQ(sceneClass(), "Tea_Coffe_Selection");
        advance(0.1);
        EXPECT_EQ(sceneClass(), c.opens);
        EXPECT_NE(findPicture(c.picture), nullptr) << "the powder of this drink";
    }
}

TEST_F(ChoiceTest, TheCricketerIsDrawnAtRandomAndSitsAtTheMakingSceneToo) {
    std::set<int> seen;
    // Tries seeds 1 to 19 and stops as soon as both cricketers have been seen.
    for (unsigned seed = 1; seed < 20 && seen.size() < 2; ++seed) {
        // The seed has to be set before the scene starts, because the cricketer is already drawn
        // when startScene returns.
        options().seed = seed;
        ASSERT_TRUE(startScene("Tea_Coffe_Selection"));
        const int who = globals().Which_Char;
        ASSERT_TRUE(who == 1 || who == 2) << who;
        seen.insert(who);
        const std::string picture = "Food_View_Char_" + std::to_string(who) + ".png";
        EXPECT_NE(findPicture(picture), nullptr);
        advance(1.1);
        tapAt(kTeaChoice);
        advance(0.6);
        ASSERT_EQ(sceneClass(), "Tea_View");
        EXPECT_NE(findPicture(picture), nullptr);
    }
    EXPECT_EQ(seen.size(), 2u) << "both cricketers come up";
}

// ---- The whole level ----

class LevelEight : public MakingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelEight, FromTheLevelListEitherDrinkUnlocksLevelNine) {
    if (!eng::SceneRegistry::shared().contains("LevelScreen")) GTEST_SKIP() << "no level list in this build";
    const bool coffee = GetParam();
    // Opens levels 2 to 8 before the launch and leaves the entry for level 9 unset, so the later
    // change from 0 to 1 can come only from this play.
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        for (int n = 2; n <= 8; ++n) s.setInt("Which_Phase_Done_" + std::to_string(n), 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_8.png"));
    advance(1.1);
    ASSERT_EQ(sceneClass(), "Tea_Coffe_Selection");
    // The helper plays the whole drink and calls back at named moments. An assertion that fails
    // inside the callback ends only the callback, which is why HasFatalFailure is asked
    // afterwards.
    play().makeDrink(coffee, [&](int moment) {
        switch (moment) {
            case RefreshmentsPlay::kDrinkChosen:
                layer_ = sceneLayer<MakingScene>();
                ASSERT_NE(layer_, nullptr);
                break;
            case RefreshmentsPlay::kCupDesignShown:
                ASSERT_EQ(layer_->step(), Step::CupDesign);
                // The surface at full size and the glass fill at 0 together show that the drink
                // has left the glass for the cup.
                EXPECT_FLOAT_EQ(named("drink_surface")->scaleX(), 1);
                EXPECT_FLOAT_EQ(dynamic_cast<eng::ProgressTimer*>(named("glass_fill"))->percentage(), 0);
                EXPECT_EQ(layer_->sidePanel()->position(), Vec2(88, 730));
                break;
            case RefreshmentsPlay::kToppingOn:
                EXPECT_EQ(named("drink_surface")->pictureName(), "TC_Use_1_7.png");
                EXPECT_EQ(savedInt("Which_Phase_Done_9"), 0) << "a topping is not the end";
                break;
            case RefreshmentsPlay::kCupListShown:
                // List 1 holds the cups for coffee only; for tea they are list 0, as the tap on a
                // later design below shows.
                EXPECT_EQ(layer_->listIndex(), 1);
                break;
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(named("cup_back")->pictureName(), "TC_Use_2_6_Back.png");
    EXPECT_EQ(named("cup_front")->pictureName(), "TC_Use_2_6_Front.png");
    EXPECT_EQ(savedInt("Which_Phase_Done_9"), 1) << "stored and flushed at once";
    EXPECT_EQ(layer_->background()->opacity(), 254);
    // The setting panel is still shut right after the design is chosen and open 1.1 s later.
    EXPECT_FALSE(layer_->settingPanel()->isOpen());
    advance(1.1);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());
    EXPECT_EQ(effectCount("cheer.mp3"), 1);

    // Later designs only change the cup.
    tapAt(play().drinkItem(coffee ? 1 : 0, 8));
    // Waits as long as the first design needed for its cheer and panel, so a second cheer would
    // have been counted by now.
    advance(1.1);
    EXPECT_EQ(named("cup_front")->pictureName(), "TC_Use_2_8_Front.png");
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

// Bool() gives false and true, which become the tests named Tea and Coffee.
INSTANTIATE_TEST_SUITE_P(TeaAndCoffee, LevelEight, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Coffee" : "Tea"; });

// ---- Steps, locks and gates ----

TEST_F(MakingTest, ATouchBegunInTheFirstSecondCarriesNothingWhenItMovesOnAfterIt) {
    start("Tea_View");
    // The finger goes down at 0.7 s, inside the lock, and moves at 1.2 s, after it. A touch
    // refused on the way down must not start a drag when it moves.
    advance(0.7);
    down(kWaterJug);
    advance(0.5);
    // A carried object rides kCarry away from the finger, so the finger has to stop at the glow
    // minus kCarry for the jug to stand on the glow.
    move(kPourGlow - kCarry);
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    EXPECT_EQ(named("water_jug")->position(), kWaterJug);
    up(kPourGlow - kCarry);
    EXPECT_EQ(layer_->step(), Step::Water);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);

    play().carry(kWaterJug, kPourGlow);
    EXPECT_EQ(layer_->step(), Step::Milk) << "a touch just after the lock pours";
}

TEST_F(MakingTest, EachPourerPoursOnlyInItsTurnAndBringsTheNext) {
    start("Tea_View");
    play().makeTo(Step::Water);
    down(kWaterJug);
    EXPECT_EQ(named("machine_lid")->numberOfRunningActions(), 1) << "the lid opens for the water";
    EXPECT_EQ(named("water_jug")->position(), kWaterJug + kCarry);
    // This point is away from the pour glow, so letting go here counts as a miss and the step
    // stays at Water.
    move({400, 400});
    up({400, 400});
    EXPECT_EQ(named("water_jug")->position(), kWaterJug) << "a missed drop goes back";
    EXPECT_FALSE(glow()->isVisible());

    play().carry(kWaterJug, kPourGlow);
    ASSERT_EQ(layer_->step(), Step::Milk);
    // Checked with no time passed since the drop: the jug is put straight into its tilted pouring
    // place.
    EXPECT_EQ(named("water_jug")->position(), Vec2(329, 850));
    EXPECT_FLOAT_EQ(named("water_jug")->rotation(), -80);
    EXPECT_TRUE(named("water_stream")->isVisible());
    // The water runs for 2 s, so at 2.05 s the stream has just gone.
    advance(2.05);
    EXPECT_FALSE(named("water_stream")->isVisible());
    // Now 3.55 s after the drop, just past the 3.5 s gate: the jug is off screen and the milk
    // stands ready. A carry made earlier would be kept out.
    advance(1.5);
    EXPECT_EQ(named("water_jug")->position(), Vec2(950, 850));
    EXPECT_EQ(named("milk")->position(), kMilk);

    EXPECT_EQ(named("powder")->positionX(), 900) << "the powder waits off screen";
    play().carry(kMilk, kPourGlow);
    ASSERT_EQ(layer_->step(), Step::Powder);
    advance(3.6);
    play().carry(kPowder, kPourGlow);
    ASSERT_EQ(layer_->step(), Step::GlassToMachine);
    advance(3.6);
    EXPECT_EQ(named("machine_lid")->position(), Vec2(241, 729)) << "closed after the powder";
    EXPECT_EQ(named("glass")->position(), kGlassBesideMachine);
}

TEST_F(MakingTest, TheMachineFillsTheGlassAndThenLeavesForTheTray) {
    start("Coffe_View");
    play().makeTo(Step::StartMachine);
    EXPECT_EQ(named("glass")->position(), Vec2(246, 424));
    EXPECT_EQ(glow()->position(), kSwitch);
    tapAt(kSwitch);
    ASSERT_EQ(layer_->step(), Step::StopMachine);
    EXPECT_EQ(named("switch")->pictureName(), "TC_Machine_Off.png");
    EXPECT_TRUE(named("machine_stream")->isVisible());
    // rfind with position 0 can match only at the start, so this tests that the name begins with
    // the prefix.
    EXPECT_EQ(named("machine_stream")->pictureName().rfind("TC_Machine_", 0), 0u);
    advance(1.0);
    EXPECT_NE(named("machine_stream")->pictureName().find("Coffe"), std::string::npos)
        << "the coffee machine pours coffee";
    // One second in, the glass is still filling and the tap is refused. At 2.1 s the stream is
    // gone and the same tap stops the machine.
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::StopMachine) << "closed while it fills";
    advance(1.1);
    EXPECT_FALSE(named("machine_stream")->isVisible());
    tapAt(kSwitch);
    ASSERT_EQ(layer_->step(), Step::GlassToCup);
    // Long enough for the machine to leave and for the tray and the glass to come to rest.
    advance(1.6);
    EXPECT_FLOAT_EQ(named("machine")->positionX(), -3000);
    EXPECT_EQ(named("tray")->position(), Vec2(333, 282));
    EXPECT_EQ(named("glass")->position(), kGlassBesideTray);
}

// The glass flies in beside the tray for half a second after touches open again: it can be taken
// only once it has arrived.
TEST_F(MakingTest, TheGlassCannotBeTakenWhileItIsStillFlyingIn) {
    start("Tea_View");
    play().makeTo(Step::StopMachine);
    tapAt(kSwitch);
    ASSERT_EQ(layer_->step(), Step::GlassToCup);
    // Picks the short time in which touches are open but the glass is still moving. The three
    // assertions that follow confirm this, so a change of timing fails there and does not let the
    // test pass for nothing.
    advance(1.35);
    ASSERT_TRUE(layer_->touchGateOpen());
    const eng::Node* glass = named("glass");
    ASSERT_GT(glass->positionX(), 0) << "on screen";
    ASSERT_GT(glass->numberOfRunningActions(), 0) << "still flying";
    // Aims at where the glass is at this moment, so the touch does land on it and is refused only
    // because it is flying.
    down(designCentre(glass));
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    // Counts only sounds of the last 0.1 s, which leaves out the tap on the switch 1.35 s earlier.
    EXPECT_EQ(effectCount("tap button.mp3", now() - 0.1), 0);
    up(designCentre(glass));
    // At 1.55 s after the switch the glass has arrived, and the same kind of touch now takes it.
    advance(0.2);
    ASSERT_EQ(glass->position(), kGlassBesideTray);
    play().carry(kGlassBesideTray, kCupGlow);
    EXPECT_EQ(layer_->step(), Step::CupDesign) << "once it stands it can be taken";
}

// A glass picture tall enough to cover the switch must not make the switch untouchable.
TEST_F(MakingTest, ATallGlassOverTheSwitchLeavesTheSwitchWorking) {
    start("Tea_View");
    play().makeTo(Step::StartMachine);
    eng::Node* glass = named("glass");
    // Three times its height makes the glass cover the switch; the next assertion makes sure that
    // it really does.
    glass->setScaleY(3);
    ASSERT_TRUE(glass->boundingBox().containsPoint(kSwitch));
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::StopMachine);
    // The filling takes about 2 s, and the switch answers again only after it.
    advance(2.1);
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::GlassToCup);
    EXPECT_EQ(layer_->dragMode(), Drag::None) << "the glass was not taken instead";
}

TEST_F(MakingTest, AGlassReleasedBeforeTheMachineGoesBackAndShowsTheGlowAgainWhenTaken) {
    start("Tea_View");
    play().makeTo(Step::GlassToMachine);
    down(kGlassBesideMachine);
    EXPECT_TRUE(glow()->position() == kMachineGlow);
    // Drops the glass away from the machine. It must go back to its place and hide the glow, and
    // taking it again must bring the glow back.
    move({500, 700});
    up({500, 700});
    EXPECT_EQ(named("glass")->position(), kGlassBesideMachine);
    EXPECT_FALSE(glow()->isVisible());
    down(kGlassBesideMachine);
    advance(0.1);
    EXPECT_TRUE(glow()->isVisible());
    move(kMachineGlow - kCarry);
    up(kMachineGlow - kCarry);
    EXPECT_EQ(layer_->step(), Step::StartMachine);
}

// Every pour keeps its own sound: each is stopped by its own id when the pour ends, and the
// powder, which has none, stops nothing.
TEST_F(MakingTest, EachPourStopsItsOwnSoundAndNoOther) {
    start("Tea_View");
    // Playing on to the cup design passes all four pours that sound: water, milk, machine and cup.
    play().makeTo(Step::CupDesign);
    const auto pours = effectsOf("milk_pour.mp3");
    ASSERT_EQ(pours.size(), 4u) << "water, milk, machine, cup";
    // A multiset keeps repeats, so an id that was stopped twice counts as 2 and fails the check
    // below.
    std::multiset<unsigned> stopped;
    for (const auto& c : audio().calls())
        if (c.call == "stopEffect") stopped.insert(c.args[0].get<unsigned>());
    // Four stops for four pours, with each pour's id found exactly once, leaves no room for a stop
    // of some other sound.
    EXPECT_EQ(stopped.size(), pours.size()) << "one stop per pour";
    for (const auto& e : pours) {
        EXPECT_EQ(stopped.count(e.id), 1u) << "pour started at " << e.started;
        EXPECT_FALSE(e.loop);
    }
    // In the order the pours start: water, milk and machine sound for 2 s, the cup for 1.5 s.
    const double lengths[] = {2.0, 2.0, 2.0, 1.5};
    for (size_t k = 0; k < pours.size(); ++k) {
        // Must be a fatal check, because the next line reads the stop time.
        ASSERT_TRUE(pours[k].stopped.has_value());
        EXPECT_NEAR(*pours[k].stopped - pours[k].started, lengths[k], 0.05) << k;
    }
}

TEST_F(MakingTest, LeavingByTheBackKeyInTheMiddleOfAPourStopsItsSound) {
    struct Case {
        const char* name;
        Step at;
        // A std::function is needed because the lambdas capture the test object.
        std::function<void()> pour;
    };
    const Case cases[] = {
        {"water", Step::Water, [this] { play().carry(kWaterJug, kPourGlow); }},
        {"milk", Step::Milk, [this] { play().carry(kMilk, kPourGlow); }},
        {"machine", Step::StartMachine, [this] { tapAt(kSwitch); }},
        {"cup", Step::GlassToCup, [this] { play().carry(kGlassBesideTray, kCupGlow); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("Coffe_View");
        play().makeTo(c.at);
        c.pour();
        // Each pour moves on to the next step at once. Adding 1 relies on the Step values
        // following each other without gaps, such as Water to Milk or StartMachine to StopMachine.
        ASSERT_EQ(layer_->step(), static_cast<Step>(static_cast<int>(c.at) + 1));
        // Half a second is well inside even the shortest pour of 1.5 s, so the sound must still be
        // running.
        advance(0.5);
        ASSERT_FALSE(effectsOf("milk_pour.mp3").empty());
        ASSERT_FALSE(effectsOf("milk_pour.mp3").back().stopped.has_value());
        back();
        EXPECT_EQ(sceneClass(), "Loading_Screen");
        // Fetched anew because the records are copies; only a new one can show the stop that
        // leaving caused.
        const auto pour = effectsOf("milk_pour.mp3").back();
        ASSERT_TRUE(pour.stopped.has_value());
        EXPECT_NEAR(*pour.stopped - pour.started, 0.5, 0.05);
    }
}

// ---- The side panel ----

TEST_F(MakingTest, TheFirstCupDesignCountsAsChosenUntilAnotherIsChosen) {
    start("Tea_View");
    play().makeTo(Step::CupDesign);
    // Item 1 counts as chosen before the player has touched the list, because the cup on the tray
    // already has that design.
    ASSERT_EQ(layer_->chosenItem(), 1);
    // Item 1 is lowest: two strokes up scroll the list to its bottom end.
    for (int stroke = 0; stroke < 2; ++stroke) {
        down({80, 500});
        // Seven moves of 50 take the finger from 500 to 850, so the two strokes together cover
        // 700.
        for (int k = 1; k <= 7; ++k) move({80, 500 + 50.0f * k});
        up({80, 850});
    }
    // Without this check a tap on an item that is out of view would also change nothing, and the
    // test would prove nothing.
    ASSERT_GT(play().drinkItem(0, 1).y, 480) << "item 1 in view";
    tapAt(play().drinkItem(0, 1));
    EXPECT_EQ(store().intFor("Which_Phase_Done_9"), 0) << "the tray's own cup is not a choice";
    // Looks back 0.2 s only, so the taps that led to this step are not counted.
    EXPECT_EQ(effectCount("tap button.mp3", now() - 0.2), 0);
    // The first real choice stores the unlock and takes the mark off item 1, which can then be
    // chosen like the others.
    tapAt(play().drinkItem(0, 2));
    EXPECT_EQ(layer_->chosenItem(), 2);
    EXPECT_EQ(store().intFor("Which_Phase_Done_9"), 1);
    tapAt(play().drinkItem(0, 1));
    EXPECT_EQ(layer_->chosenItem(), 1) << "now design 1 can be chosen again";
    EXPECT_EQ(named("cup_front")->pictureName(), "TC_Use_2_1_Front.png");
}

TEST_F(MakingTest, CoffeeToppingsComeFirstAndTheNextButtonSwapsThemForTheCupsOnce) {
    start("Coffe_View");
    auto* coffee = sceneLayer<Coffe_View>();
    play().makeTo(Step::CupDesign);
    ASSERT_EQ(layer_->listIndex(), 0);
    tapAt(play().drinkItem(0, 7));
    EXPECT_EQ(named("drink_surface")->pictureName(), "TC_Use_1_7.png");
    EXPECT_EQ(named("cup_front")->pictureName(), "TC_Use_2_1_Front.png") << "a topping leaves the cup";
    EXPECT_EQ(store().intFor("Which_Phase_Done_9"), 0);

    tapNode(coffee->nextButton());
    EXPECT_FALSE(layer_->touchGateOpen());
    // The press itself sets the choice back to 1, since for the cups the design on the tray counts
    // as chosen.
    EXPECT_EQ(layer_->chosenItem(), 1);
    // The lists are swapped about 1.5 s after the press, while the panel is away: at 1.45 s the
    // toppings are still in place, at 1.55 s the cups are.
    advance(1.45);
    EXPECT_TRUE(coffee->nextButton()->isVisible());
    EXPECT_EQ(layer_->listIndex(), 0);
    advance(0.1);
    EXPECT_FALSE(coffee->nextButton()->isVisible());
    EXPECT_EQ(layer_->listIndex(), 1);
    EXPECT_EQ(layer_->list(0).view->position(), Vec2(-300, 60));
    EXPECT_EQ(layer_->list(1).view->position(), Vec2(32, 60));
    // This makes 3.15 s since the press, just short of the 3.3 s gate; the next 0.2 s gives 3.35 s
    // and passes it.
    advance(1.6);
    EXPECT_FALSE(layer_->touchGateOpen()) << "closed for 3.3 s";
    advance(0.2);
    ASSERT_TRUE(layer_->touchGateOpen());
    EXPECT_EQ(layer_->sidePanel()->position(), Vec2(88, 678));

    // The hidden button does nothing; the cups answer.
    const int taps = effectCount("tap button.mp3");
    tapNode(coffee->nextButton());
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    tapAt(play().drinkItem(1, 6));
    EXPECT_EQ(named("cup_front")->pictureName(), "TC_Use_2_6_Front.png");
    // The two lists change different parts: the toppings set the drink's surface and the cups set
    // the cup's pictures, so a cup choice keeps the topping.
    EXPECT_EQ(named("drink_surface")->pictureName(), "TC_Use_1_7.png") << "the topping stays";
    EXPECT_EQ(store().intFor("Which_Phase_Done_9"), 1);
}

// Taking the water jug opens the machine's lid; it stays open through the milk and shuts only once
// the powder is in, in both drinks.
TEST_F(MakingTest, TheLidStaysOpenUntilThePowderIsIn) {
    constexpr Vec2 kLidOpen{310, 729}, kLidShut{241, 729};
    struct Pour {
        Vec2 from;
        Step next;
        Vec2 lid;
    };
    // The order matters, because each object pours only in its own turn. Each entry gives the step
    // reached and where the lid must rest afterwards.
    const Pour pours[] = {{kWaterJug, Step::Milk, kLidOpen},
                          {kMilk, Step::Powder, kLidOpen},
                          {kPowder, Step::GlassToMachine, kLidShut}};
    for (const char* drink : {"Tea_View", "Coffe_View"}) {
        SCOPED_TRACE(drink);
        start(drink);
        play().makeTo(Step::Water);
        EXPECT_EQ(named("machine_lid")->position(), kLidShut);
        for (const Pour& p : pours) {
            SCOPED_TRACE(static_cast<int>(p.next));
            play().carry(p.from, kPourGlow);
            ASSERT_EQ(layer_->step(), p.next);
            advance(3.6);  // the pour is over and the next object in
            EXPECT_EQ(named("machine_lid")->position(), p.lid);
            // With no action running the lid is at rest, so the position above is not just a point
            // it was passing.
            EXPECT_EQ(named("machine_lid")->numberOfRunningActions(), 0);
        }
    }
}

}  // namespace
