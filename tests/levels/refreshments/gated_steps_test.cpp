// Every refreshment step that keeps touches out while it plays: a touch just before its gate ends
// changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "levels/refreshments/coffe_view.h"
#include "levels/refreshments/drink_view.h"
#include "levels/refreshments/making_scene.h"
#include "levels/refreshments/salad_view.h"
#include "tests/levels/refreshments/refreshments_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gated_steps.h"

using namespace refreshments;

namespace {

using Row = GatedStep<RefreshmentsFixture>;
using RefreshmentGates = GatedStepsTest<RefreshmentsFixture>;

// Lists the touches that shut a refreshment scene's touch gate and runs each as its own test. A
// row brings a scene to a step, makes the touch that shuts the gate, gives the gate's length in
// seconds and holds the touch to try around its end. Three builders fill rows for the juice, the
// tea and coffee, and the salad; refreshmentRows joins them and the one test body leaves the
// checking to the shared gated step code. The rows are built before a fixture exists, so their
// lambdas take the fixture as an argument.
std::vector<Row> drinkRows() {
    using Step = Drink_View::Step;
    // The inner lambda keeps its own copy of the step because it runs long after this function has
    // returned. A failed ASSERT_TRUE leaves only that lambda, so juiceTo is skipped when the scene
    // does not start.
    auto to = [](Step step) {
        return [step](RefreshmentsFixture& f) {
            ASSERT_TRUE(f.startScene("Drink_View"));
            f.play().juiceTo(step);
        };
    };
    // Each next touch belongs to the step that follows the act. JuicePour, for instance, tries
    // straw 8, and JuiceStrawChosen then uses that same tap as its act.
    return {
        {.name = "JuiceFruitChosen",
         .reach = to(Step::ChooseFruit),
         .act = [](RefreshmentsFixture& f) { f.tapAt(f.play().juiceItem(Drink_View::Fruits, 8)); },
         .gate = 1.5,
         .next = [](RefreshmentsFixture& f) { f.down(kBowlFruit); }},
        {.name = "JuiceFruitInGrinder",
         .reach = to(Step::FruitToGrinder),
         .act = [](RefreshmentsFixture& f) { f.play().carry(kBowlFruit, kGrinderGlow); },
         .gate = 1.0,
         .next = [](RefreshmentsFixture& f) { f.tapAt(kButton); }},
        {.name = "JuicePour",
         .reach = to(Step::JuiceToGlass),
         .act = [](RefreshmentsFixture& f) { f.play().carry(kJarBelowButton, kGlassGlow); },
         .gate = 3.5,
         .next = [](RefreshmentsFixture& f) { f.tapAt(f.play().juiceItem(Drink_View::Straws, 8)); }},
        {.name = "JuiceStrawChosen",
         .reach = to(Step::ChooseStraw),
         .act = [](RefreshmentsFixture& f) { f.tapAt(f.play().juiceItem(Drink_View::Straws, 8)); },
         .gate = 0.5,
         .next = [](RefreshmentsFixture& f) { f.down(kGlassServed); }},
    };
}

// The tea and the coffee scene share their steps up to the cup.
std::vector<Row> makingRows() {
    using Step = MakingScene::Step;
    // The act and next members are plain function pointers, so only lambdas without captures fit.
    // The two strings are literals and outlive the local table.
    struct Gate {
        const char* name;
        const char* scene;
        Step step;
        void (*act)(RefreshmentsFixture&);
        double gate;
        void (*next)(RefreshmentsFixture&);
    };
    static constexpr void (*pourWater)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.play().carry(kWaterJug, kPourGlow);
    };
    static constexpr void (*pourMilk)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.play().carry(kMilk, kPourGlow);
    };
    static constexpr void (*pourPowder)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.play().carry(kPowder, kPourGlow);
    };
    static constexpr void (*takeGlass)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.down(kGlassBesideMachine);
    };
    static constexpr void (*pourIntoCup)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.play().carry(kGlassBesideTray, kCupGlow);
    };
    // Item 7 of list 0 serves both drinks: that list holds the cup designs for tea and the
    // toppings for coffee.
    static constexpr void (*chooseDesign)(RefreshmentsFixture&) = [](RefreshmentsFixture& f) {
        f.tapAt(f.play().drinkItem(0, 7));
    };
    // Up to the powder each row's next is the following row's act: water tries milk, milk tries
    // powder. The steps between the powder and GlassToCup have no row here.
    const Gate kGates[] = {
        {"TeaWater", "Tea_View", Step::Water, pourWater, 3.5, pourMilk},
        {"TeaMilk", "Tea_View", Step::Milk, pourMilk, 3.5, pourPowder},
        {"TeaPowder", "Tea_View", Step::Powder, pourPowder, 3.5, takeGlass},
        {"TeaIntoTheCup", "Tea_View", Step::GlassToCup, pourIntoCup, 3.0, chooseDesign},
        {"CoffeeWater", "Coffe_View", Step::Water, pourWater, 3.5, pourMilk},
        {"CoffeeMilk", "Coffe_View", Step::Milk, pourMilk, 3.5, pourPowder},
        {"CoffeePowder", "Coffe_View", Step::Powder, pourPowder, 3.5, takeGlass},
        {"CoffeeIntoTheCup", "Coffe_View", Step::GlassToCup, pourIntoCup, 3.0, chooseDesign},
    };
    std::vector<Row> rows;
    for (const Gate& g : kGates) {
        // Scene and step are copied out of the entry because the reach lambda outlives kGates;
        // capturing g by reference would leave it dangling.
        const char* scene = g.scene;
        const Step step = g.step;
        rows.push_back({.name = g.name,
                        .reach =
                            [scene, step](RefreshmentsFixture& f) {
                                ASSERT_TRUE(f.startScene(scene));
                                f.play().makeTo(step);
                            },
                        .act = g.act,
                        .gate = g.gate,
                        .next = g.next});
    }
    // The coffee's next button swaps the toppings for the cups.
    rows.push_back(
        {.name = "CoffeeNextButton",
         .reach =
             [](RefreshmentsFixture& f) {
                 ASSERT_TRUE(f.startScene("Coffe_View"));
                 // At CupDesign the coffee shows list 0. The button brings in list 1, which is why
                 // the next touch goes to item 7 of list 1.
                 f.play().makeTo(Step::CupDesign);
             },
         .act = [](RefreshmentsFixture& f) { f.tapNode(f.sceneLayer<Coffe_View>()->nextButton()); },
         .gate = 3.3,
         .next = [](RefreshmentsFixture& f) { f.tapAt(f.play().drinkItem(1, 7)); }});
    return rows;
}

// The salad's next button sends the food panel out and back with the next list on it.
std::vector<Row> saladRows() {
    // Looks the layer up at every call, so it must run after startScene and finds the scene of the
    // current test.
    auto salad = [](RefreshmentsFixture& f) { return f.sceneLayer<Salad_View>(); };
    auto start = [](RefreshmentsFixture& f) {
        ASSERT_TRUE(f.startScene("Salad_View"));
        f.advance(2.6);  // the start lock; the food panel slides in
    };
    return {
        {.name = "SaladFirstNext",
         .reach = start,
         .act = [salad](RefreshmentsFixture& f) { f.tapNode(salad(f)->nextButton()); },
         .gate = 3.3,
         .next = [salad](RefreshmentsFixture& f) { f.tapNode(salad(f)->decoration()->thumbnail(1, 6)); }},
        {.name = "SaladSecondNext",
         .reach =
             [start, salad](RefreshmentsFixture& f) {
                 start(f);
                 f.tapNode(salad(f)->nextButton());
                 // The first press shuts touches for 3.3 s; waiting 3.35 s lets the second press
                 // count and move on to the third list.
                 f.advance(3.35);
             },
         .act = [salad](RefreshmentsFixture& f) { f.tapNode(salad(f)->nextButton()); },
         .gate = 3.3,
         .next = [salad](RefreshmentsFixture& f) { f.tapNode(salad(f)->decoration()->thumbnail(2, 6)); }},
    };
}

std::vector<Row> refreshmentRows() {
    std::vector<Row> rows;
    // The three names decay to one function pointer type. The vector that part() returns lives
    // until the inner loop ends, so its rows can be moved from.
    for (auto part : {drinkRows, makingRows, saladRows})
        for (Row& r : part()) rows.push_back(std::move(r));
    return rows;
}

TEST_P(RefreshmentGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Refreshments, RefreshmentGates, ::testing::ValuesIn(refreshmentRows()),
                         gatedStepName<RefreshmentsFixture>);

}  // namespace
