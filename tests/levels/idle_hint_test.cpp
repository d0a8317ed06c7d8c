// The idle hint over every step of every level. A child who waits sees the frame's hand show the
// step's next touch after the delay, never earlier, never while the start lock or a gate keeps the
// touch out and never over the level's own hint; and that touch, made as the hand shows it, moves
// the level on, so a wrong target in a level's table fails here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "app/globals.h"
#include "app/scene_registry.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "host/comman_bridge.h"
#include "host/parental_gate.h"
#include "host/rate_popup.h"
#include "levels/refreshments/coffe_view.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gated_steps.h"
#include "tests/support/player_play.h"
#include "tests/support/refreshments_play.h"
#include "tests/support/stadium_play.h"
#include "tests/support/trophy_play.h"
#include "tests/support/workshop_play.h"

namespace {

using eng::Vec2;

constexpr double kMargin = 3 * eng::Stage::kFrameInterval;
constexpr float kNear = 0.5f;  // points
constexpr double kSceneChange = 1;
constexpr double kLongestGate = 15;
// From the first frame of a drag's showing until the hand stands where the finger comes up.
constexpr double kAtDrop = SceneFrame::kIdleAppear + SceneFrame::kIdlePress + SceneFrame::kIdleCarry;

using Reach = std::function<void(GameFixture&)>;

// One step of one level: how a fresh test reaches it, with what keeps touches out waited out.
struct IdleRow {
    const char* name = "";
    Reach reach;
    // The first step of a scene, reached by starting it: the scene's start lock.
    double startLock = -1;
};

void PrintTo(const IdleRow& row, std::ostream* os) {
    *os << row.name;
}

std::string rowName(const ::testing::TestParamInfo<IdleRow>& info) {
    return info.param.name;
}

WorkshopPlay workshop(GameFixture& f) {
    return WorkshopPlay(f.runner());
}
StadiumPlay stadiums(GameFixture& f) {
    return StadiumPlay(f.runner());
}
RefreshmentsPlay refreshments(GameFixture& f) {
    return RefreshmentsPlay(f.runner());
}
PlayerPlay player(GameFixture& f) {
    return PlayerPlay(f.runner());
}
TrophyPlay trophy(GameFixture& f) {
    return TrophyPlay(f.runner());
}

void start(GameFixture& f, const char* scene) {
    ASSERT_TRUE(f.startScene(scene));
    ASSERT_EQ(f.sceneClass(), scene);
}

// Where `before` leaves the level, then `more`: a step one move on from another.
Reach then(const Reach& before, const Reach& more) {
    return [before, more](GameFixture& f) {
        before(f);
        if (!::testing::Test::HasFatalFailure()) more(f);
    };
}

Reach started(const char* scene) {
    return [scene](GameFixture& f) { start(f, scene); };
}

// What a touch that moves the level on changes: the level's dumped state, the scene, or what the
// touch took or where it put it (shown, marked, worn, repainted).
struct Look {
    bool visible = false;
    int opacity = 0;
    std::string picture;
    bool parked = false;
    bool operator==(const Look&) const = default;
};

class LevelIdleHint : public GameFixture {
  protected:
    SceneFrame* frame() const { return sceneLayer<SceneFrame>(); }
    bool handShown() const {
        const SceneFrame* f = frame();
        return f && f->idleHand() && f->idleHand()->isVisible();
    }
    Vec2 handAt() const {
        const eng::Sprite* hand = frame()->idleHand();
        return hand->parent()->convertToWorldSpace(hand->position());
    }
    Vec2 design(Vec2 world) { return runner().worldToDesign(world); }

    // One of the level's own hints is up.
    bool ownHintShowing() const {
        bool showing = false;
        std::function<void(const eng::Node&)> look = [&](const eng::Node& n) {
            if (!n.isVisible()) return;
            if (const auto* hint = dynamic_cast<const helper_class*>(&n)) {
                for (const eng::Sprite* s : {hint->hintHand(), hint->hintGlow(), hint->secondHand()})
                    showing = showing || s->isVisible();
                return;
            }
            for (const auto& child : n.children()) look(*child);
        };
        if (scene()) look(*scene());
        return showing;
    }

    std::optional<SceneFrame::IdlePath> path() const {
        const SceneFrame* f = frame();
        return f ? f->idlePath() : std::nullopt;
    }

    // Frames until the hand shows, for at most `seconds`; false if it never did.
    bool untilShown(double seconds) {
        for (double waited = 0; !handShown(); waited += eng::Stage::kFrameInterval) {
            if (waited > seconds) return false;
            frames(1);
        }
        return true;
    }
    // The hand stays hidden for `seconds`.
    void expectHiddenFor(double seconds, const char* why) {
        const double from = now();
        while (now() < from + seconds) {
            frames(1);
            if (handShown()) {
                ADD_FAILURE() << "the idle hand shows " << why << ", " << now() - from << " s on";
                return;
            }
        }
    }
    void expectHandAt(Vec2 world, const char* where) {
        EXPECT_NEAR(handAt().x, world.x, kNear) << where;
        EXPECT_NEAR(handAt().y, world.y, kNear) << where;
    }

    // The wait starts again (the rate-us popup up for a frame, as the popup sets it); the hand
    // shows after the delay and not before, where the finger goes down, and a drag's hand goes to
    // where the finger comes up.
    void expectShowingAfterTheDelay() {
        globals().isReviewRunning = true;
        frames(1);
        EXPECT_FALSE(handShown()) << "the popup leaves the hand up";
        globals().isReviewRunning = false;
        advance(SceneFrame::kIdleDelay - kMargin);
        EXPECT_FALSE(handShown()) << "the hand shows before the delay";
        ASSERT_TRUE(untilShown(2 * kMargin)) << "the hand does not show after the delay";
        const std::optional<SceneFrame::IdlePath> p = path();
        ASSERT_TRUE(p);
        expectHandAt(p->down, "the hand shows away from where the finger goes down");
        if (!p->drag) return;
        advance(kAtDrop + SceneFrame::kIdlePress / 2);
        const std::optional<SceneFrame::IdlePath> later = path();
        ASSERT_TRUE(later);
        expectHandAt(later->up, "the drag's hand ends away from where the finger comes up");
    }

    Look lookOf(const eng::NodeHandle& handle) const {
        const eng::Node* n = handle.get();
        if (!n) return {};
        return {.visible = n->isVisible(),
                .opacity = n->opacity(),
                .picture = n->pictureName(),
                .parked = isParked(n)};
    }

    // The touch the hand shows, made by the finger; true when it moved the level on.
    bool touchAsShown(const SceneFrame::IdlePath& p) {
        const nlohmann::json state = levelState(scene());
        const std::string before = sceneClass();
        const eng::NodeHandle touched(p.touched), dropped(p.dropOn);
        const Look touchedLook = lookOf(touched), droppedLook = lookOf(dropped);
        const bool wasComplete = frame()->completed();
        if (p.drag)
            drag(design(p.down), design(p.up));
        else
            tapAt(design(p.down));
        if (sceneClass() != before || eng::Stage::shared().isInTransition()) return true;
        if (levelState(scene()) != state || lookOf(touched) != touchedLook ||
            lookOf(dropped) != droppedLook || frame()->completed() != wasComplete)
            return true;
        // A choice that leads on to the next scene a moment later.
        for (double waited = 0; waited < kSceneChange; waited += eng::Stage::kFrameInterval) {
            frames(1);
            if (sceneClass() != before) return true;
        }
        return false;
    }
};

class EveryStep : public LevelIdleHint, public ::testing::WithParamInterface<IdleRow> {};

TEST_P(EveryStep, ShowsTheNextTouchWhichMovesTheLevelOn) {
    const IdleRow& row = GetParam();
    row.reach(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(frame(), nullptr);
    if (row.startLock >= 0) {
        expectHiddenFor(row.startLock + SceneFrame::kIdleDelay - kMargin,
                        "during the start lock and the delay");
        if (!ownHintShowing()) {
            EXPECT_TRUE(untilShown(2 * kMargin)) << "no hand after the start lock and the delay";
        }
    }
    ASSERT_TRUE(path()) << "the step names no target on screen";
    if (ownHintShowing()) {
        expectHiddenFor(SceneFrame::kIdleDelay + 1, "over the level's own hint");
    } else {
        ASSERT_TRUE(untilShown(SceneFrame::kIdleDelay + 0.5)) << "no hand while the child waits";
        expectHandAt(path()->down, "the hand shows away from where the finger goes down");
        expectShowingAfterTheDelay();
    }
    ASSERT_FALSE(HasFatalFailure());
    const std::optional<SceneFrame::IdlePath> p = path();
    ASSERT_TRUE(p) << "the target went away";
    EXPECT_TRUE(touchAsShown(*p)) << "the touch the hand shows does nothing";
    // The gate the step closes keeps the hand away for all its length.
    for (double waited = 0; frame() && !frame()->touchGateOpen() && waited < kLongestGate;
         waited += eng::Stage::kFrameInterval) {
        frames(1);
        ASSERT_FALSE(handShown()) << "the idle hand shows during the step's gate, " << waited << " s on";
    }
}

// The bat workshop from its start, played until it waits in `step`.
Reach shaping(workshop::shaping::Step step) {
    return [step](GameFixture& f) {
        start(f, "Bat_Maker_Two");
        f.advance(1.1);
        workshop(f).playTo(step);
    };
}

// The juice from the start of its scene until it waits in `step`.
Reach juice(Drink_View::Step step) {
    return [step](GameFixture& f) {
        start(f, "Drink_View");
        refreshments(f).juiceTo(step);
    };
}

// The salad from the start of its scene, panel in, after `moves` of its own: the bowl, next, the
// dressing, next, then toppings.
Reach salad(int moves) {
    return [moves](GameFixture& f) {
        start(f, "Salad_View");
        f.advance(refreshments::salad::kPanelIn);
        RefreshmentsPlay play = refreshments(f);
        const std::function<void()> way[] = {
            [&] { play.saladPick(8); }, [&] { play.saladNext(); },  [&] { play.saladPick(7); },
            [&] { play.saladNext(); },  [&] { play.saladPick(6); },
        };
        for (int m = 0; m < moves; ++m) way[m]();
    };
}

// The tea or the coffee, chosen and made until its making scene waits in `step`.
Reach making(bool coffee, MakingScene::Step step) {
    return [coffee, step](GameFixture& f) {
        start(f, "Tea_Coffe_Selection");
        refreshments(f).chooseDrink(coffee);
        refreshments(f).makeTo(step);
    };
}

// The dressing up from its start, category panel in, after `moves` of its own: the first
// category's button, an item, the close button.
Reach dressing(int moves) {
    return [moves](GameFixture& f) {
        start(f, "Dreess_Up");
        f.advance(1.1);
        PlayerPlay play = player(f);
        if (moves >= 1) play.openCategory(0);
        if (moves >= 2) play.pickCloth(PlayerPlay::dressItem(0));
        if (moves >= 3) play.closePanel();
    };
}

// The trophy's cleaning from its start, buttons in, with the first `tools` tools done.
Reach cleaning(int tools) {
    return [tools](GameFixture& f) {
        start(f, "Trophy_Cleaner");
        f.advance(TrophyPlay::kCleanerReady);
        for (int tool = 1; tool <= tools; ++tool) trophy(f).cleanWithTool(tool);
    };
}

// ---- Where the levels' ways through pass, one move after another ----

// Level 1: part one (the stove, the carbon, the pour, the presses), part two, then the boiling,
// the tracing and the cutting of part three.
const Reach kBalls =
    then(started("Ball_Maker"), [](GameFixture& f) { f.advance(workshop::kStartLock + workshop::kSlack); });
const Reach kStoveOn = then(kBalls, [](GameFixture& f) { workshop(f).switchOnStove(); });
const Reach kMixture = then(kStoveOn, [](GameFixture& f) { workshop(f).carbonUntilMixture(); });
const Reach kPoured = then(kMixture, [](GameFixture& f) { workshop(f).pour(); });
const Reach kPressedOnce = then(kPoured, [](GameFixture& f) { workshop(f).pressOnce(); });
const Reach kPressedTwice = then(kPressedOnce, [](GameFixture& f) { workshop(f).pressOnce(); });
const Reach kPartOne = then(kBalls, [](GameFixture& f) { workshop(f).playPartOne(); });
const Reach kPartTwo = then(kPartOne, [](GameFixture& f) { workshop(f).playPartTwo(); });
const Reach kBoiled = then(kPartTwo, [](GameFixture& f) { workshop(f).boil(); });
const Reach kPencilled = then(kBoiled, [](GameFixture& f) {
    for (Vec2 at : workshop::kPencil) workshop(f).stroke(at);
});
const Reach kCut = then(kBoiled, [](GameFixture& f) { workshop(f).traceAndCut(); });

// Level 2's felling and painting.
const Reach kFelled = then(started("Bat_Maker_One"), [](GameFixture& f) { workshop(f).cutBothTrees(); });
const Reach kPainted = then(started("Bat_Maker_Three"), [](GameFixture& f) {
    f.advance(2.1);
    workshop(f).pickPaint(8);
});

// Levels 3 to 5.
const Reach kLampsWanted =
    then(started("Light_Repair"), [](GameFixture& f) { stadiums(f).untilLampsWanted(); });
const Reach kRubbish = then(started("Claening_View"), [](GameFixture& f) { stadiums(f).untilRubbish(); });
const Reach kGround =
    then(started("Stadium_Decorate"), [](GameFixture& f) { f.advance(StadiumPlay::kPanelsIn); });
const Reach kGroundItem = then(kGround, [](GameFixture& f) {
    stadiums(f).pickGroundItem(8);
    f.advance(0.6);
});

// Level 8's coffee, its topping chosen.
const Reach kCoffeeTopping = then(making(true, MakingScene::Step::CupDesign),
                                  [](GameFixture& f) { f.tapAt(refreshments(f).drinkItem(0, 7)); });

// Level 9, from the choice of the first cricketer: the foam, the hairs and the bandages, or the
// lotion, the shower and the towel.
const Reach kShaving =
    then(started("Shaving_Selection"), [](GameFixture& f) { player(f).chooseCricketer(1); });
const Reach kFoamed = then(kShaving, [](GameFixture& f) { player(f).rubCheckpoints(1); });
const Reach kHairs = then(kShaving, [](GameFixture& f) { player(f).shaveToHairs(); });
const Reach kHairPicked = then(kHairs, [](GameFixture& f) { player(f).pickHairs(1); });
const Reach kPageTwo = then(kHairPicked, [](GameFixture& f) { player(f).turnToPageTwo(); });
const Reach kLotion = then(kShaving, [](GameFixture& f) { player(f).shaveToLotion(1); });
const Reach kShower = then(kLotion, [](GameFixture& f) { player(f).rubCheckpoints(6); });
const Reach kToweled = then(kShower, [](GameFixture& f) {
    PlayerPlay play = player(f);
    play.down(PlayerPlay::icon(7));
    play.showerMoves(52);
    play.up({420, 480});
});

// Level 12, its first decoration picked.
const Reach kTrophyItem = then(started("Trophy_Decorate"), [](GameFixture& f) {
    f.advance(TrophyPlay::kDecorateReady);
    trophy(f).pickItem(2);
});

const IdleRow kRows[] = {
    // ---- level 1 (Ball_Maker) ----
    {.name = "Balls_Knob", .reach = started("Ball_Maker"), .startLock = 1},
    {.name = "Balls_Carbon", .reach = kStoveOn},
    {.name = "Balls_CarbonAfterOne",
     .reach = then(kStoveOn, [](GameFixture& f) { workshop(f).carbonIntoBowl(1); })},
    {.name = "Balls_GreenBowl", .reach = kMixture},
    {.name = "Balls_Press", .reach = kPoured},
    {.name = "Balls_PressAgain", .reach = kPressedOnce},
    {.name = "Balls_PressedBall", .reach = kPressedTwice},
    {.name = "Balls_PressedBallAfterOne",
     .reach = then(kPressedTwice, [](GameFixture& f) { workshop(f).plateBall(1); })},
    {.name = "Balls_Dipping", .reach = kPartOne},
    {.name = "Balls_DippingAfterOne", .reach = then(kPartOne, [](GameFixture& f) { workshop(f).dip(1); })},
    {.name = "Balls_BoilingKnob", .reach = kPartTwo},
    {.name = "Balls_Pencil", .reach = kBoiled},
    {.name = "Balls_PencilAfterOne",
     .reach = then(kBoiled, [](GameFixture& f) { workshop(f).stroke(workshop::kPencil[0]); })},
    {.name = "Balls_Knife", .reach = kPencilled},
    {.name = "Balls_KnifeAfterOne",
     .reach = then(kPencilled, [](GameFixture& f) { workshop(f).stroke(workshop::kKnife[0]); })},
    {.name = "Balls_CutPiece", .reach = kCut},
    {.name = "Balls_CutPieceAfterOne", .reach = then(kCut, [](GameFixture& f) { workshop(f).fitPiece(1); })},
    {.name = "Balls_Stick", .reach = then(kPartTwo, [](GameFixture& f) { workshop(f).playPartThree(); })},

    // ---- level 2, felling (Bat_Maker_One) ----
    {.name = "Felling_SawToTreeOne", .reach = started("Bat_Maker_One"), .startLock = 1},
    {.name = "Felling_SawToTreeTwo",
     .reach = then(started("Bat_Maker_One"),
                   [](GameFixture& f) {
                       f.advance(1.1);
                       workshop(f).carry(workshop::felling::kSaw, workshop::felling::kTreeOneGlow);
                       f.advance(3.6);
                   })},
    {.name = "Felling_LogOneOntoTruck", .reach = kFelled},
    {.name = "Felling_LogTwoOntoTruck",
     .reach = then(kFelled,
                   [](GameFixture& f) {
                       workshop(f).carry(workshop::felling::kLogOne, workshop::felling::kTruckGlow);
                       f.advance(0.3);
                   })},

    // ---- level 2, shaping (Bat_Maker_Two) ----
    {.name = "Shaping_WoodForBlade", .reach = started("Bat_Maker_Two"), .startLock = 1},
    {.name = "Shaping_BladeOutline", .reach = shaping(workshop::shaping::Step::BladeOutline)},
    {.name = "Shaping_BladeCut", .reach = shaping(workshop::shaping::Step::BladeCut)},
    {.name = "Shaping_BladeGlue", .reach = shaping(workshop::shaping::Step::BladeGlue)},
    {.name = "Shaping_BladeWipe", .reach = shaping(workshop::shaping::Step::BladeWipe)},
    {.name = "Shaping_WoodForHandle", .reach = shaping(workshop::shaping::Step::WoodForHandle)},
    {.name = "Shaping_HandleOutline", .reach = shaping(workshop::shaping::Step::HandleOutline)},
    {.name = "Shaping_HandleCut", .reach = shaping(workshop::shaping::Step::HandleCut)},
    {.name = "Shaping_HandleGlue", .reach = shaping(workshop::shaping::Step::HandleGlue)},
    {.name = "Shaping_HandleWipe", .reach = shaping(workshop::shaping::Step::HandleWipe)},
    {.name = "Shaping_Join", .reach = shaping(workshop::shaping::Step::Join)},

    // ---- level 2, painting (Bat_Maker_Three) ----
    {.name = "Painting_FirstList", .reach = started("Bat_Maker_Three"), .startLock = 2},
    {.name = "Painting_OtherButton", .reach = kPainted},
    {.name = "Painting_OtherList",
     .reach = then(kPainted, [](GameFixture& f) { workshop(f).choosePaintList(1); })},

    // ---- level 3 (Light_Repair) ----
    {.name = "Lights_Switch", .reach = started("Light_Repair"), .startLock = 1},
    {.name = "Lights_Lamp", .reach = kLampsWanted},
    {.name = "Lights_LampAfterOne",
     .reach = then(kLampsWanted, [](GameFixture& f) { stadiums(f).fitLamp(1, 1); })},
    {.name = "Lights_SwitchAgain",
     .reach = then(kLampsWanted, [](GameFixture& f) { stadiums(f).fitAllLamps(); })},

    // ---- level 4 (Claening_View) ----
    {.name = "Cleaning_Dust", .reach = started("Claening_View"), .startLock = 1.25},
    {.name = "Cleaning_DustAfterOne",
     .reach = then(started("Claening_View"),
                   [](GameFixture& f) {
                       f.advance(1.3);
                       f.down(stadium::kBrushIn);
                       stadiums(f).rubOver(stadium::kDust[0], stadium::kEventsToClean);
                       f.up(stadium::kDust[0] - stadium::kCarry);
                   })},
    {.name = "Cleaning_Water",
     .reach = then(started("Claening_View"), [](GameFixture& f) { stadiums(f).untilWater(); })},
    {.name = "Cleaning_Rubbish", .reach = kRubbish},
    {.name = "Cleaning_RubbishAfterOne", .reach = then(kRubbish, [](GameFixture& f) { stadiums(f).bin(1); })},

    // ---- level 5 (Stadium_Decorate): its panels slide in while it already takes touches ----
    {.name = "Ground_FirstList", .reach = kGround},
    {.name = "Ground_NextButton", .reach = kGroundItem},
    {.name = "Ground_NextList",
     .reach = then(kGroundItem, [](GameFixture& f) { stadiums(f).chooseGroundCategory(1); })},

    // ---- level 6 (Drink_View): the fruits come in with the side panel ----
    {.name = "Juice_Fruit", .reach = then(started("Drink_View"), [](GameFixture& f) { f.advance(2.6); })},
    {.name = "Juice_FruitToGrinder", .reach = juice(Drink_View::Step::FruitToGrinder)},
    {.name = "Juice_SwitchOn", .reach = juice(Drink_View::Step::SwitchOn)},
    {.name = "Juice_SwitchOff", .reach = juice(Drink_View::Step::SwitchOff)},
    {.name = "Juice_JuiceToGlass", .reach = juice(Drink_View::Step::JuiceToGlass)},
    {.name = "Juice_Straw", .reach = juice(Drink_View::Step::ChooseStraw)},
    {.name = "Juice_Drink", .reach = juice(Drink_View::Step::Drink)},

    // ---- level 7 (Salad_View) ----
    {.name = "Salad_Bowl", .reach = salad(0)},
    {.name = "Salad_BowlThenNext", .reach = salad(1)},
    {.name = "Salad_Dressing", .reach = salad(2)},
    {.name = "Salad_DressingThenNext", .reach = salad(3)},
    {.name = "Salad_Topping", .reach = salad(4)},
    {.name = "Salad_ToppingAfterOne", .reach = salad(5)},

    // ---- level 8 (Tea_Coffe_Selection, Tea_View, Coffe_View) ----
    {.name = "Drinks_Choice", .reach = started("Tea_Coffe_Selection"), .startLock = 1},
    {.name = "Tea_Water", .reach = making(false, MakingScene::Step::Water)},
    {.name = "Tea_Milk", .reach = making(false, MakingScene::Step::Milk)},
    {.name = "Tea_Powder", .reach = making(false, MakingScene::Step::Powder)},
    {.name = "Tea_GlassToMachine", .reach = making(false, MakingScene::Step::GlassToMachine)},
    {.name = "Tea_StartMachine", .reach = making(false, MakingScene::Step::StartMachine)},
    {.name = "Tea_StopMachine", .reach = making(false, MakingScene::Step::StopMachine)},
    {.name = "Tea_GlassToCup", .reach = making(false, MakingScene::Step::GlassToCup)},
    {.name = "Tea_CupDesign", .reach = making(false, MakingScene::Step::CupDesign)},
    {.name = "Coffee_Water", .reach = making(true, MakingScene::Step::Water)},
    {.name = "Coffee_Topping", .reach = making(true, MakingScene::Step::CupDesign)},
    {.name = "Coffee_NextButton", .reach = kCoffeeTopping},
    {.name = "Coffee_CupDesign",
     .reach = then(kCoffeeTopping,
                   [](GameFixture& f) {
                       f.tapNode(f.sceneLayer<Coffe_View>()->nextButton());
                       f.advance(3.4);
                   })},

    // ---- level 9 (Shaving_Selection, Shaving_View) ----
    {.name = "Shave_Choice", .reach = started("Shaving_Selection"), .startLock = 1},
    {.name = "Shave_Trim", .reach = kShaving},
    {.name = "Shave_Foam", .reach = kFoamed},
    {.name = "Shave_Razor", .reach = then(kFoamed, [](GameFixture& f) { player(f).rubCheckpoints(2); })},
    {.name = "Shave_Hairs", .reach = kHairs},
    {.name = "Shave_PageForBandages", .reach = kHairPicked},
    {.name = "Shave_Bandages", .reach = kPageTwo},
    {.name = "Shave_BandagesOff", .reach = then(kPageTwo, [](GameFixture& f) { player(f).coverCuts(1); })},
    {.name = "Shave_Lotion", .reach = kLotion},
    {.name = "Shave_Shower", .reach = kShower},
    {.name = "Shave_Towel", .reach = kToweled},
    {.name = "Shave_Looks",
     .reach = then(kToweled,
                   [](GameFixture& f) {
                       player(f).dryDrops();
                       player(f).wait(2);  // the side panel of looks has come in
                   })},

    // ---- level 10 (Dreess_Up): its category panel slides in while it already takes touches ----
    {.name = "Dress_FirstButton", .reach = dressing(0)},
    {.name = "Dress_FirstItem", .reach = dressing(1)},
    {.name = "Dress_Close", .reach = dressing(2)},
    {.name = "Dress_NextButton", .reach = dressing(3)},

    // ---- level 11 (Trophy_Cleaner) ----
    {.name = "TrophyCleaning_Tool1", .reach = started("Trophy_Cleaner"), .startLock = 2},
    {.name = "TrophyCleaning_Tool2", .reach = cleaning(1)},
    {.name = "TrophyCleaning_Tool3", .reach = cleaning(2)},
    {.name = "TrophyCleaning_Tool4", .reach = cleaning(3)},

    // ---- level 12 (Trophy_Decorate) ----
    {.name = "TrophyDecoration_Colour", .reach = started("Trophy_Decorate"), .startLock = 1.2},
    {.name = "TrophyDecoration_HandlesButton", .reach = kTrophyItem},
    {.name = "TrophyDecoration_Handles",
     .reach = then(kTrophyItem, [](GameFixture& f) { trophy(f).chooseCategory(1); })},
    {.name = "TrophyDecoration_Next",
     .reach = then(started("Trophy_Decorate"), [](GameFixture& f) { trophy(f).decorateTrophy(); })},
};

INSTANTIATE_TEST_SUITE_P(Levels, EveryStep, ::testing::ValuesIn(kRows), rowName);

// ---- What keeps the hand away ----

class IdleHintGuards : public LevelIdleHint {
  protected:
    // The felling scene waiting for the saw, the hand up.
    void handUp() {
        ASSERT_TRUE(startScene("Bat_Maker_One"));
        ASSERT_TRUE(untilShown(1 + SceneFrame::kIdleDelay + 0.1));
    }
};

TEST_F(IdleHintGuards, ATouchHidesItAndTheWaitStartsAgain) {
    handUp();
    down({600, 1000});  // on nothing
    EXPECT_FALSE(handShown());
    advance(SceneFrame::kIdleDelay + 1);
    EXPECT_FALSE(handShown()) << "the hand shows while the finger is down";
    up({600, 1000});
    advance(SceneFrame::kIdleDelay - kMargin);
    EXPECT_FALSE(handShown()) << "the hand shows before the delay after the touch";
    EXPECT_TRUE(untilShown(2 * kMargin));
}

TEST_F(IdleHintGuards, StaysAwayWhileTheRateUsPopupIsUp) {
    options().online = true;
    handUp();
    CommanBridge::getInstance()->showReviewPopUp();
    auto* popup = RatePopup::current();
    ASSERT_NE(popup, nullptr);
    frames(1);
    EXPECT_FALSE(handShown()) << "the popup leaves the hand up";
    expectHiddenFor(2 * SceneFrame::kIdleDelay, "with the popup up");
    const eng::Node* close = nullptr;
    for (const auto& c : popup->panel()->children())
        if (c->pictureName() == "Rate_Close_Button.png") close = c.get();
    ASSERT_NE(close, nullptr);
    tapNode(close);
    EXPECT_TRUE(untilShown(SceneFrame::kIdleDelay + 1)) << "no hand once the popup is closed";
}

// A grown-ups' gate (or any of the game's dialogs) covers the scene: no hand under it, and the wait
// starts again once it has gone.
TEST_F(IdleHintGuards, StaysAwayWhileAGrownUpsGateIsUp) {
    handUp();
    ASSERT_NE(ParentalGate::ask([] {}, frame()), nullptr);
    frames(1);
    EXPECT_FALSE(handShown()) << "the gate leaves the hand up";
    expectHiddenFor(2 * SceneFrame::kIdleDelay, "with the gate up");
    back();  // the gate's way back closes it
    ASSERT_EQ(ParentalGate::current(), nullptr);
    EXPECT_TRUE(untilShown(SceneFrame::kIdleDelay + 1)) << "no hand once the gate is gone";
}

TEST_F(IdleHintGuards, StaysAwayWhileTheSettingsPanelIsOpen) {
    handUp();
    SettingPanel* panel = frame()->settingPanel();
    tapNode(panel->button(1));
    ASSERT_TRUE(panel->isOpen());
    expectHiddenFor(2 * SceneFrame::kIdleDelay, "with the settings panel open");
    advance(1);  // its buttons have fanned out and listen again
    tapNode(panel->button(1));
    ASSERT_FALSE(panel->isOpen());
    advance(SceneFrame::kIdleDelay - kMargin);
    EXPECT_FALSE(handShown());
    EXPECT_TRUE(untilShown(2 * kMargin)) << "no hand once the panel is closed";
}

TEST_F(IdleHintGuards, StaysAwayWhileTheTouchGateIsClosed) {
    handUp();
    frame()->setToucheOff(20);
    frames(1);
    EXPECT_FALSE(handShown()) << "a closed gate leaves the hand up";
    expectHiddenFor(20 + SceneFrame::kIdleDelay - kMargin, "during the gate and the delay after it");
    EXPECT_TRUE(untilShown(2 * kMargin)) << "no hand after the gate and the delay";
}

TEST_F(IdleHintGuards, StaysAwayDuringAFade) {
    handUp();
    const double fade = 3;
    ASSERT_TRUE(replaceSceneByName("Bat_Maker_One", static_cast<float>(fade)));
    frames(1);
    const eng::Scene* outgoing = eng::Stage::shared().outgoingScene();
    ASSERT_NE(outgoing, nullptr);
    const auto* old = dynamic_cast<const SceneFrame*>(outgoing->children().front().get());
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(old->idleHand()->isVisible()) << "the hand stays up in the scene fading out";
    // The new scene's start lock ends within the fade: its wait begins when the fade is over.
    expectHiddenFor(fade + SceneFrame::kIdleDelay - kMargin, "during the fade and the delay after it");
    EXPECT_TRUE(untilShown(2 * kMargin)) << "no hand after the fade and the delay";
}

TEST_F(IdleHintGuards, ShowsAgainMoreSlowlyWhileTheChildWaits) {
    handUp();
    const double first = SceneFrame::idleShowing(true, 1);
    const std::optional<SceneFrame::IdlePath> p = path();
    ASSERT_TRUE(p && p->drag);
    advance(first - SceneFrame::kIdlePause / 2);
    EXPECT_FALSE(handShown()) << "no pause after the first showing";
    ASSERT_TRUE(untilShown(SceneFrame::kIdlePause));
    expectHandAt(p->down, "the second showing starts away from the object");
    advance(kAtDrop + SceneFrame::kIdlePress / 2);
    EXPECT_GT(std::abs(handAt().y - p->up.y) + std::abs(handAt().x - p->up.x), 1.0f)
        << "the second showing is as quick as the first";
    advance((kAtDrop + SceneFrame::kIdlePress / 2) * (SceneFrame::kIdleSlower - 1));
    expectHandAt(p->up, "the second showing does not reach the drop");
}

}  // namespace
