// The floodlight repair of level 3, played with the finger: the switch, the thunder, six new lamps
// from the box onto the six cracked ones, the switch again.
#include <gtest/gtest.h>

#include <string>

#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/node.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/menu.h"
#include "levels/stadium/light_repair.h"
#include "tests/levels/stadium/stadium_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

using namespace stadium;
using Step = Light_Repair::Step;
using Drag = Light_Repair::Drag;

// Where the main glow is expected once the lamp box has slid in, at about 4 s.
constexpr Vec2 kBoxGlow{230, 511};
constexpr Vec2 kAway{600, 300};  // no lamp, no switch

// The level's nodes, for a scene started directly or reached from the level list.
class LightRepairPlay : public StadiumFixture {
  protected:
    // Lamp numbers run from 1 while kCracked runs from 0, so cracked(4) stands at kCracked[3]. The
    // result is null when the node is no sprite, and the tests use it unchecked.
    eng::Sprite* cracked(int k) const {
        return dynamic_cast<eng::Sprite*>(named("cracked_" + std::to_string(k)));
    }
    // The glow of cracked lamp k's own hint layer: the lamp layers follow the main one in the play layer.
    eng::Node* lampGlow(int k) const {
        // Counts only the hint layers, because seen++ runs after the cast has succeeded. The main
        // layer takes 0, so k = 1 gives the first lamp's glow; the order of the children must stay
        // main layer first, then lamps 1 to 6.
        int seen = 0;
        for (const auto& child : layer_->playLayer()->children())
            if (auto* hint = dynamic_cast<helper_class*>(child.get()); hint && seen++ == k)
                return hint->hintGlow();
        // Reached when the play layer holds no more than k hint layers. Callers use the result
        // unchecked.
        return nullptr;
    }
    // The main hint layer's glow, which points at the switch or the box; the cracked lamps have
    // their own in lampGlow.
    eng::Node* glow() const { return layer_->hintLayer()->hintGlow(); }
    // A touch that nothing answers adds no tap sound, so comparing this count before and after
    // shows whether a touch was taken.
    int taps() const { return effectCount("tap button.mp3"); }

    // Null until SetUp or the test body fills it in; glow() and lampGlow() need it set first.
    Light_Repair* layer_ = nullptr;
};

class LightRepairTest : public LightRepairPlay {
  protected:
    // A failed ASSERT in here makes gtest skip the test body, so the tests can use layer_ without
    // checking it again.
    void SetUp() override {
        LightRepairPlay::SetUp();
        ASSERT_TRUE(startScene("Light_Repair"));
        layer_ = sceneLayer<Light_Repair>();
        ASSERT_NE(layer_, nullptr);
    }
};

using LevelThree = LightRepairPlay;

// Built on the plain fixture, which starts no scene, because the way in through the level list is
// part of what is tested.
TEST_F(LevelThree, PlayedFromTheLevelListItUnlocksLevelFour) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        // Key N set to 1 opens level N: level 3 is opened by hand here, and the repair itself must
        // write key 4.
        s.setInt("Which_Phase_Done_3", 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_3.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Light_Repair");
    layer_ = sceneLayer<Light_Repair>();
    ASSERT_NE(layer_, nullptr);
    play().repairLights();
    // A fatal failure inside a helper only leaves that helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    advance(2);
    EXPECT_EQ(savedInt("Which_Phase_Done_4"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());

    // On through the panel's level button to the list, where level 4 now opens.
    advance(1.0);
    tapNode(layer_->settingPanel()->button(2));
    advance(0.6 + 3.1 + 1.1);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    tapNode(findPicture("Level_Main_4.png"));
    advance(1.0);
    EXPECT_EQ(sceneClass(), "Claening_View");
}

TEST_F(LightRepairTest, PlayThroughRepairsSixLampsAndUnlocksLevelFour) {
    EXPECT_EQ(dump()["globals"]["which_phase"], 3);
    play().untilLampsWanted();
    play().fitAllLamps();
    EXPECT_EQ(layer_->repairedCount(), 6);
    EXPECT_EQ(layer_->step(), Step::SwitchOnAgain);
    for (int k = 1; k <= Light_Repair::kLamps; ++k) {
        EXPECT_EQ(cracked(k)->pictureName(), "LR_Light_Small_New.png") << k;
        // A waiting lamp has opacity 255 and a fitted one 254, a difference too small to see but
        // enough to tell them apart.
        EXPECT_EQ(cracked(k)->opacity(), 254) << k;
    }
    EXPECT_TRUE(glow()->isVisible());
    EXPECT_EQ(glow()->position(), kSwitch);

    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::Done);
    // Written at the moment of the switch: on disk, not only in the game's store.
    EXPECT_EQ(savedInt("Which_Phase_Done_4"), 1);
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(named("switch"))->pictureName(), "LR_On_Off_2.png");
    EXPECT_TRUE(named("light_on")->isVisible());
    // Nothing is celebrated yet: the cheer and the panel follow half a second after the switch,
    // the unlock does not wait for them.
    EXPECT_EQ(effectCount("cheer.mp3"), 0);
    EXPECT_FALSE(layer_->settingPanel()->isOpen());
    advance(0.5 + kSlack);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(layer_->settingPanel()->isOpen());

    const int before = taps();
    tapAt(kSwitch);
    // Longer than the half second before the cheer, so a second cheer would have been counted.
    advance(1);
    EXPECT_EQ(taps(), before) << "the finished switch does nothing";
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

TEST_F(LightRepairTest, StartLockThenTheSwitchGlows) {
    advance(0.25);
    EXPECT_TRUE(glow()->isVisible());
    EXPECT_EQ(glow()->position(), kSwitch);
    // 0.25 + 0.5 = 0.75 s, still inside the locked first second; the 0.3 s further down brings it
    // to 1.05 s, just past it.
    advance(0.5);
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::SwitchOn) << "the first second is locked";
    EXPECT_EQ(taps(), 0);
    advance(0.3);
    tapAt(kSwitch);
    // The step moves on at the tap itself, well before the lamps crack and the box arrives, so the
    // step alone does not say that lamps can be taken.
    EXPECT_EQ(layer_->step(), Step::ReplaceLamps);
    EXPECT_EQ(taps(), 1);
}

// The timeline of the first switch-on: lights until the thunder has cracked the lamps at 3.3 s, the
// box in place and its glow at 4 s.
TEST_F(LightRepairTest, ThunderCracksTheLampsThenTheBoxSlidesIn) {
    advance(1.1);
    tapAt(kSwitch);
    EXPECT_TRUE(named("light_on")->isVisible());
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(named("switch"))->pictureName(), "LR_On_Off_2.png");
    advance(1.5 + kSlack);
    EXPECT_TRUE(named("thunder")->isVisible());
    // Looks just before the crack at 3.3 s, and the next wait just after it, so the change is
    // pinned to within a tenth of a second.
    advance(1.7);  // 3.25 s
    EXPECT_FALSE(cracked(1)->isVisible());
    EXPECT_TRUE(named("light_on")->isVisible());
    advance(0.1);  // 3.35 s
    for (int k = 1; k <= Light_Repair::kLamps; ++k) EXPECT_TRUE(cracked(k)->isVisible()) << k;
    EXPECT_FALSE(named("light_on")->isVisible());
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(named("switch"))->pictureName(), "LR_On_Off_1.png");
    EXPECT_TRUE(isParked(named("thunder")));
    EXPECT_EQ(named("lamp_box")->position(), Vec2(-300, 468));
    advance(0.5);  // 3.85 s: sliding
    EXPECT_GT(named("lamp_box")->positionX(), -300);
    EXPECT_FALSE(glow()->isVisible());
    advance(0.2);  // 4.05 s
    EXPECT_EQ(named("lamp_box")->position(), Vec2(143, 468));
    EXPECT_TRUE(glow()->isVisible());
    EXPECT_EQ(glow()->position(), kBoxGlow);
}

TEST_F(LightRepairTest, ALampFitsTheFirstWaitingCrackedLampItMeetsInAnyOrder) {
    play().untilLampsWanted();
    down(designCentre(newLamp(6)));
    EXPECT_EQ(layer_->dragMode(), Drag::Lamp);
    EXPECT_FALSE(newLamp(6)->isVisible()) << "taken out of the box";
    EXPECT_FALSE(glow()->isVisible());
    for (int k = 1; k <= Light_Repair::kLamps; ++k) EXPECT_TRUE(lampGlow(k)->isVisible()) << k;
    // The carried lamp rides kCarry away from the finger, so the finger aims at the target minus
    // kCarry.
    move(kCracked[3] - kCarry);
    up(kCracked[3] - kCarry);
    EXPECT_EQ(layer_->repairedCount(), 1);
    EXPECT_EQ(cracked(4)->opacity(), 254);
    EXPECT_FALSE(lampGlow(4)->isVisible());
    for (int k : {1, 2, 3, 5, 6}) {
        EXPECT_TRUE(lampGlow(k)->isVisible()) << "the others keep blinking: " << k;
        EXPECT_EQ(cracked(k)->opacity(), 255) << k;
    }
    // The opacity changed at the fit, but the new picture shows only after the lamp has slid into
    // place.
    advance(0.3);
    EXPECT_EQ(cracked(4)->pictureName(), "LR_Light_Small_New.png");
    EXPECT_TRUE(isParked(named("lamp_carrier")));

    // Over lamps 1 and 5 at once (halfway between): lamp 1 comes first.
    advance(0.3);
    // The two waits make 0.6 s, past the half second in which a fit keeps touches out.
    down(designCentre(newLamp(2)));
    move((kCracked[0] + kCracked[4]) * 0.5f - kCarry);
    // Checked before the finger lifts: the fit happens in the move, not in the release.
    EXPECT_EQ(cracked(1)->opacity(), 254);
    EXPECT_EQ(cracked(5)->opacity(), 255);
    up((kCracked[0] + kCracked[4]) * 0.5f - kCarry);

    // A fitted lamp takes no other: the carried lamp passes over it and comes back to the box.
    advance(0.6);
    down(designCentre(newLamp(3)));
    move(kCracked[3] - kCarry);
    EXPECT_EQ(layer_->dragMode(), Drag::Lamp);
    up(kCracked[3] - kCarry);
    EXPECT_EQ(layer_->repairedCount(), 2);
    EXPECT_TRUE(newLamp(3)->isVisible());
}

TEST_F(LightRepairTest, AMissedDropPutsTheLampBackAndHidesTheLampGlows) {
    play().untilLampsWanted();
    down(designCentre(newLamp(2)));
    move(kAway);
    up(kAway);
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    EXPECT_TRUE(newLamp(2)->isVisible());
    EXPECT_TRUE(isParked(named("lamp_carrier")));
    // Unlike a fit, after which the lamps still waiting keep blinking, a missed drop hides all the
    // glows.
    for (int k = 1; k <= Light_Repair::kLamps; ++k) EXPECT_FALSE(lampGlow(k)->isVisible()) << k;
    EXPECT_EQ(layer_->repairedCount(), 0);

    // The lamp just dropped goes onto cracked lamp 1; the two numbers need not match.
    play().fitLamp(2, 1);
    EXPECT_EQ(layer_->repairedCount(), 1) << "taken again, it fits";
}

// The place of a lamp already fitted is empty: a finger there takes nothing, so a missed drop
// cannot bring the fitted lamp back into the box.
TEST_F(LightRepairTest, AnEmptyPlaceInTheBoxGivesNoLamp) {
    play().untilLampsWanted();
    // Measured while the lamp is still in the box, since the place is touched after it has gone.
    const Vec2 place = designCentre(newLamp(1));
    play().fitLamp(1, 1);
    const int before = taps();
    down(place);
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    EXPECT_EQ(taps(), before);
    move(kAway);
    up(kAway);
    EXPECT_FALSE(newLamp(1)->isVisible());
    EXPECT_TRUE(isParked(named("lamp_carrier")));

    // The same empty place again, now ending over a lamp that still waits, where anything carried
    // would have been fitted.
    down(place);
    move(kCracked[1] - kCarry);
    up(kCracked[1] - kCarry);
    EXPECT_EQ(layer_->repairedCount(), 1) << "nothing carried, nothing fitted";
    EXPECT_EQ(cracked(2)->opacity(), 255);
}

TEST_F(LightRepairTest, AFitClosesTheTouchesForHalfASecond) {
    play().untilLampsWanted();
    down(designCentre(newLamp(1)));
    move(kCracked[0] - kCarry);
    up(kCracked[0] - kCarry);
    advance(0.4);
    down(designCentre(newLamp(2)));
    EXPECT_EQ(layer_->dragMode(), Drag::None);
    up(designCentre(newLamp(2)));
    // 0.4 + 0.1 reaches the half second, so the touch refused a moment ago is now taken.
    advance(0.1);
    down(designCentre(newLamp(2)));
    EXPECT_EQ(layer_->dragMode(), Drag::Lamp);
    up(designCentre(newLamp(2)));
}

TEST_F(LightRepairTest, TheSwitchAnswersOnlyBeforeAndAfterTheRepair) {
    play().untilLampsWanted();
    const int before = taps();
    tapAt(kSwitch);
    EXPECT_EQ(taps(), before);
    EXPECT_EQ(layer_->step(), Step::ReplaceLamps);
    EXPECT_EQ(dynamic_cast<eng::Sprite*>(named("switch"))->pictureName(), "LR_On_Off_1.png");

    for (int k = 1; k < Light_Repair::kLamps; ++k) play().fitLamp(k, k);
    // The last lamp is carried by hand so that the waits below count from the moment of its fit.
    down(designCentre(newLamp(6)));
    move(kCracked[5] - kCarry);
    up(kCracked[5] - kCarry);
    ASSERT_EQ(layer_->step(), Step::SwitchOnAgain);
    // The step is already SwitchOnAgain, yet at 0.7 s the switch is still closed; 0.1 s more makes
    // 0.8 s, past the 0.75 s.
    advance(0.7);
    EXPECT_FALSE(glow()->isVisible());
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::SwitchOnAgain) << "closed for 0.75 s";
    advance(0.1);
    EXPECT_EQ(named("lamp_box")->position(), Vec2(-300, 468)) << "the box has slid out";
    EXPECT_TRUE(glow()->isVisible());
    tapAt(kSwitch);
    EXPECT_EQ(layer_->step(), Step::Done);
}

TEST_F(LightRepairTest, LeavingByTheBackKeyKeepsTheUnlock) {
    play().untilLampsWanted();
    play().fitAllLamps();
    tapAt(kSwitch);
    // Leaves straight after the switch, before the cheer and the panel, so the unlock must not
    // depend on either.
    back();
    advance(kSlack);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_EQ(savedInt("Which_Phase_Done_4"), 1);
    // Only looping effects must have stopped; a single sound may ring out after the scene has
    // gone.
    for (const auto& e : audio().effects())
        if (e.loop) {
            EXPECT_FALSE(audio().playing(e.id)) << e.file;
        }
}

}  // namespace
