// Every player-care and dress-up step that keeps touches out while it plays: a touch just before its gate
// ends changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/decoration_panel.h"
#include "levels/player/dreess_up.h"
#include "tests/levels/player/player_fixture.h"
#include "tests/support/gated_steps.h"

using namespace player;

namespace {

using Row = GatedStep<PlayerFixture>;
using PlayerGates = GatedStepsTest<PlayerFixture>;

// Where the tweezers' probe lands on hair k of the first cricketer.
Vec2 onHair(int k) {
    return PlayerPlay::places(1).hairs[static_cast<size_t>(k)] - PlayerPlay::offset(4);
}

std::vector<Row> shavingRows() {
    return {
        {.name = "ToolPageTurn",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.play().shaveToHairs();
                 f.play().pickHairs(1);
             },
         .act = [](PlayerFixture& f) { f.tapAt(kPageNext); },
         .gate = 0.5,
         .next = [](PlayerFixture& f) { f.down(PlayerPlay::icon(5)); }},
        // The tweezers hold a hair for a moment: meanwhile they pass over the next one.
        {.name = "TweezersHair",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.play().shaveToHairs();
             },
         .act =
             [](PlayerFixture& f) {
                 f.down(PlayerPlay::icon(4));
                 f.move(onHair(0));
             },
         .gate = 0.3,
         .next =
             [](PlayerFixture& f) {
                 f.move(onHair(1));
                 f.move(PlayerPlay::icon(4));
             },
         .watch = {"SV_Char_Hair_2.png"},
         .kind = GateKind::SceneLayerLock},
        {.name = "BandageOff",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.play().shaveToHairs();
                 f.play().pickHairs(1);
                 f.play().turnToPageTwo();
                 f.play().coverCuts(1);
             },
         .act = [](PlayerFixture& f) { f.tapAt(PlayerPlay::places(1).bandages[0]); },
         .gate = 0.5,
         .next = [](PlayerFixture& f) { f.tapAt(PlayerPlay::places(1).bandages[1]); }},
        // The towel's last drop: the looks panel slides in while the gate stays shut.
        {.name = "TowelThenLooks",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.play().shaveToLotion(1);
                 f.play().rubCheckpoints(6);
                 f.down(PlayerPlay::icon(7));
                 f.play().showerMoves(52);
                 f.up({420, 480});
             },
         .act = [](PlayerFixture& f) { f.play().dryDrops(); },
         .gate = 1.25,
         .next = [](PlayerFixture& f) { f.play().tapLook(8); }},
    };
}

// The dress-up panels swap with the whole game deaf: a category's button brings its items in, the
// close button takes them out again; a picked item flies to the figure meanwhile too.
std::vector<Row> dressUpRows() {
    auto deco = [](PlayerFixture& f) { return f.sceneLayer<Dreess_Up>()->decoration(); };
    auto start = [](PlayerFixture& f) {
        ASSERT_TRUE(f.startScene("Dreess_Up"));
        f.advance(1.1);  // the category panel slides in
    };
    auto open = [start, deco](PlayerFixture& f) {
        start(f);
        f.tapNode(deco(f)->button(1));
        f.advance(0.85);
    };
    return {
        {.name = "DressPanelsSwapIn",
         .reach = start,
         .act = [deco](PlayerFixture& f) { f.tapNode(deco(f)->button(1)); },
         .gate = 0.8,
         .next = [deco](PlayerFixture& f) { f.tapNode(deco(f)->thumbnail(1, 5)); },
         .kind = GateKind::Dispatcher},
        {.name = "DressPanelsSwapBack",
         .reach = open,
         .act = [](PlayerFixture& f) { f.tapNode(f.sceneLayer<Dreess_Up>()->closeButton()); },
         .gate = 0.8,
         .next = [deco](PlayerFixture& f) { f.tapNode(deco(f)->button(0)); },
         .kind = GateKind::Dispatcher},
        {.name = "DressItemFliesIn",
         .reach = open,
         .act = [deco](PlayerFixture& f) { f.tapNode(deco(f)->thumbnail(1, 5)); },
         .gate = 0.5,
         .next = [deco](PlayerFixture& f) { f.tapNode(deco(f)->thumbnail(1, 6)); },
         .kind = GateKind::Dispatcher},
    };
}

std::vector<Row> playerRows() {
    std::vector<Row> rows;
    for (auto part : {shavingRows, dressUpRows})
        for (Row& r : part()) rows.push_back(std::move(r));
    return rows;
}

TEST_P(PlayerGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerGates, ::testing::ValuesIn(playerRows()),
                         gatedStepName<PlayerFixture>);

}  // namespace
