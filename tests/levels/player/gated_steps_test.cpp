// Every player-care step that keeps touches out while it plays: a touch just before its gate ends
// changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/levels/player/player_fixture.h"
#include "tests/support/gated_steps.h"

using namespace player;

namespace {

using Row = GatedStep<PlayerFixture>;
using PlayerGates = GatedStepsTest<PlayerFixture>;

// Where the tweezers' probe lands on hair k of the first cricketer.
Vec2 onHair(const PlayerFixture& f, int k) {
    return f.places(1).hairs[static_cast<size_t>(k)] - f.offset(4);
}

std::vector<Row> shavingRows() {
    return {
        {.name = "ToolPageTurn",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.shaveToHairs();
                 f.pickHairs(1);
             },
         .act = [](PlayerFixture& f) { f.tapAt(kPageNext); },
         .gate = 0.5,
         .next = [](PlayerFixture& f) { f.down(f.icon(5)); }},
        // The tweezers hold a hair for a moment: meanwhile they pass over the next one.
        {.name = "TweezersHair",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.shaveToHairs();
             },
         .act =
             [](PlayerFixture& f) {
                 f.down(f.icon(4));
                 f.move(onHair(f, 0));
             },
         .gate = 0.3,
         .next =
             [](PlayerFixture& f) {
                 f.move(onHair(f, 1));
                 f.move(f.icon(4));
             },
         .watch = {"SV_Char_Hair_2.png"},
         .kind = GateKind::SceneLayerLock},
        {.name = "BandageOff",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.shaveToHairs();
                 f.pickHairs(1);
                 f.turnToPageTwo();
                 f.coverCuts(1);
             },
         .act = [](PlayerFixture& f) { f.tapAt(f.places(1).bandages[0]); },
         .gate = 0.5,
         .next = [](PlayerFixture& f) { f.tapAt(f.places(1).bandages[1]); }},
        // The towel's last drop: the looks panel slides in while the gate stays shut.
        {.name = "TowelThenLooks",
         .reach =
             [](PlayerFixture& f) {
                 f.startShaving(1);
                 f.shaveToLotion(1);
                 f.rubCheckpoints(6);
                 f.down(f.icon(7));
                 f.showerMoves(52);
                 f.up({420, 480});
             },
         .act = [](PlayerFixture& f) { f.dryDrops(); },
         .gate = 1.25,
         .next = [](PlayerFixture& f) { f.tapLook(8); }},
    };
}

TEST_P(PlayerGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerGates, ::testing::ValuesIn(shavingRows()),
                         gatedStepName<PlayerFixture>);

}  // namespace
