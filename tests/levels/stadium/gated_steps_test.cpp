// Every stadium step that keeps touches out while it plays: a touch just before its gate ends
// changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "levels/stadium/claening_view.h"
#include "levels/stadium/light_repair.h"
#include "levels/stadium/stadium_decorate.h"
#include "tests/levels/stadium/stadium_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gated_steps.h"

using namespace stadium;

namespace {

using Row = GatedStep<StadiumFixture>;
using StadiumGates = GatedStepsTest<StadiumFixture>;

// A lamp fitted keeps touches out while it slides into place; the last one a little longer, with
// the switch waiting.
std::vector<Row> repairRows() {
    auto start = [](StadiumFixture& f) {
        ASSERT_TRUE(f.startScene("Light_Repair"));
        f.play().untilLampsWanted();
    };
    return {
        {.name = "LampFitted",
         .reach = start,
         .act = [](StadiumFixture& f) { f.play().carryLamp(1, 1); },
         .gate = 0.5,
         .next = [](StadiumFixture& f) { f.down(f.designCentre(f.newLamp(2))); }},
        {.name = "LastLampFitted",
         .reach =
             [start](StadiumFixture& f) {
                 start(f);
                 for (int k = 1; k < Light_Repair::kLamps; ++k) {
                     f.play().carryLamp(k, k);
                     f.advance(0.8);
                 }
             },
         .act = [](StadiumFixture& f) { f.play().carryLamp(Light_Repair::kLamps, Light_Repair::kLamps); },
         .gate = 0.75,
         .next = [](StadiumFixture& f) { f.tapAt(kSwitch); }},
    };
}

// The cleaning: a set cleaned or a piece thrown away keeps touches out while the tools change or the
// piece flies.
std::vector<Row> cleaningRows() {
    auto start = [](StadiumFixture& f) {
        ASSERT_TRUE(f.startScene("Claening_View"));
        f.advance(1.3);  // the start lock; the brush is in
    };
    return {
        {.name = "DustCleared",
         .reach =
             [start](StadiumFixture& f) {
                 start(f);
                 f.down(kBrushIn);
                 for (Vec2 p : kDust) f.play().rubOver(p, kEventsToClean - (p == kDust[2] ? 1 : 0));
                 f.advance(0.8);  // the brush's sound gap
             },
         .act =
             [](StadiumFixture& f) {
                 f.play().rubOver(kDust[2], 1);
                 f.up(kDust[2] - kCarry);
             },
         .gate = 1.0,
         .next = [](StadiumFixture& f) { f.down(kWiperIn); }},
        {.name = "WaterCleared",
         .reach =
             [](StadiumFixture& f) {
                 ASSERT_TRUE(f.startScene("Claening_View"));
                 f.play().untilWater();
                 f.down(kWiperIn);
                 for (Vec2 p : kWater) f.play().rubOver(p, kEventsToClean - (p == kWater[2] ? 1 : 0));
                 f.advance(0.8);  // the wiper's sound gap
             },
         .act =
             [](StadiumFixture& f) {
                 f.play().rubOver(kWater[2], 1);
                 f.up(kWater[2] - kCarry);
             },
         .gate = 0.5,
         .next = [](StadiumFixture& f) { f.down(kPieces[0]); }},
        {.name = "PieceBinned",
         .reach =
             [](StadiumFixture& f) {
                 ASSERT_TRUE(f.startScene("Claening_View"));
                 f.play().untilRubbish();
             },
         .act = [](StadiumFixture& f) { f.play().throwIntoBin(1); },
         .gate = 0.8,
         .next = [](StadiumFixture& f) { f.down(kPieces[1]); }},
    };
}

// The ground's decoration shuts the whole game out while its lists change places and while a
// picked item flies in.
std::vector<Row> decorateRows() {
    auto deco = [](StadiumFixture& f) { return f.sceneLayer<Stadium_Decorate>()->decoration(); };
    auto start = [](StadiumFixture& f) {
        ASSERT_TRUE(f.startScene("Stadium_Decorate"));
        f.advance(1.6);  // the column, then the item panel, have slid in
    };
    return {
        {.name = "GroundCategoryChange",
         .reach = start,
         .act = [deco](StadiumFixture& f) { f.tapNode(deco(f)->button(1)); },
         .gate = 0.6,
         .next = [deco](StadiumFixture& f) { f.tapNode(deco(f)->thumbnail(1, 6)); },
         .kind = GateKind::Dispatcher},
        // The second category's items fly in.
        {.name = "GroundItemFliesIn",
         .reach =
             [start, deco](StadiumFixture& f) {
                 start(f);
                 f.tapNode(deco(f)->button(1));
                 f.advance(0.7);
             },
         .act = [deco](StadiumFixture& f) { f.tapNode(deco(f)->thumbnail(1, 6)); },
         .gate = 0.5,
         .next = [deco](StadiumFixture& f) { f.tapNode(deco(f)->thumbnail(1, 7)); },
         .kind = GateKind::Dispatcher},
    };
}

std::vector<Row> stadiumRows() {
    std::vector<Row> rows;
    for (auto part : {repairRows, cleaningRows, decorateRows})
        for (Row& r : part()) rows.push_back(std::move(r));
    return rows;
}

TEST_P(StadiumGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

INSTANTIATE_TEST_SUITE_P(Stadium, StadiumGates, ::testing::ValuesIn(stadiumRows()),
                         gatedStepName<StadiumFixture>);

}  // namespace
