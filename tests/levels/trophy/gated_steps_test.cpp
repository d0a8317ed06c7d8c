// Every trophy step that keeps something out while it plays: a touch just before its gate ends
// changes nothing, the same touch just after it works.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "levels/trophy/trophy_cleaner.h"
#include "levels/trophy/trophy_decorate.h"
#include "tests/support/game_fixture.h"
#include "tests/support/gated_steps.h"
#include "tests/support/trophy_play.h"

namespace {

using TrophyFixture = LevelFixture<TrophyPlay>;
using Row = GatedStep<TrophyFixture>;
using TrophyGates = GatedStepsTest<TrophyFixture>;

// A tool's first rub sounds and holds every tool's sound back for its gap: more rubs meanwhile
// are silent, the first one after it sounds again.
std::vector<Row> cleanerRows() {
    // The gap is in seconds, counted from the first rub that sounds.
    struct Tool {
        const char* name;
        int tool;
        double gap;
    };
    // The steamer's gap is 11.0 s against 0.75 s for the rest, so its row also proves that a long
    // sound is not cut short by the next rub.
    constexpr Tool kTools[] = {
        {"BrushSound", 1, 0.75},
        {"SteamerBoiling", 2, 11.0},
        {"BroomSound", 3, 0.75},
        {"MopSound", 4, 0.75},
    };
    std::vector<Row> rows;
    for (const Tool& t : kTools) {
        // The steps run long after this function has returned, so they capture a plain int by
        // value; a captured reference to the loop's row would dangle.
        const int tool = t.tool;
        rows.push_back({.name = t.name,
                        .reach =
                            [tool](TrophyFixture& f) {
                                ASSERT_TRUE(f.startScene("Trophy_Cleaner"));
                                f.advance(TrophyPlay::kCleanerReady);
                                // A tool answers once the tools before it have finished their
                                // dirt, so the row for tool 3 first cleans with 1 and 2.
                                for (int done = 1; done < tool; ++done) {
                                    f.play().cleanWithTool(done);
                                    f.advance(11.1);  // whatever it sounded is over
                                }
                            },
                        .act =
                            [tool](TrophyFixture& f) {
                                // The press picks the tool up and the single rub event makes the
                                // sound; the finger stays down, so the later rubs continue the
                                // same drag.
                                f.down(f.designCentre(f.play().cleaner()->toolButton(tool)));
                                f.play().rub(f.play().fingerOn(tool, 0), 1);
                            },
                        .gate = t.gap,
                        .next = [tool](TrophyFixture& f) { f.play().rub(f.play().fingerOn(tool, 0), 2); },
                        .kind = GateKind::SceneLayerLock});
    }
    return rows;
}

std::vector<Row> decorateRows() {
    enum { kColour, kTop = 2 };
    // The panel is looked up at each call because no scene exists yet when the rows are built.
    auto deco = [](TrophyFixture& f) { return f.play().decorate()->decoration(); };
    auto start = [](TrophyFixture& f) {
        ASSERT_TRUE(f.startScene("Trophy_Decorate"));
        f.advance(TrophyPlay::kDecorateReady);
    };
    // Each gate lies just past the end of its animation, and the follow-up tap aims at a thumbnail
    // that can be reached once the strips stand still.
    return {
        {.name = "DecorateCategoryChange",
         .reach = start,
         .act = [](TrophyFixture& f) { f.tapNode(f.play().decorate()->categoryButton(kTop)); },
         .gate = 0.81,
         .next = [deco](TrophyFixture& f) { f.tapNode(deco(f)->thumbnail(kTop, 2)); }},
        {.name = "DecorateItemFliesIn",
         .reach = start,
         .act = [deco](TrophyFixture& f) { f.tapNode(deco(f)->thumbnail(kColour, 2)); },
         .gate = 0.6,
         .next = [deco](TrophyFixture& f) { f.tapNode(deco(f)->thumbnail(kColour, 3)); }},
    };
}

std::vector<Row> trophyRows() {
    std::vector<Row> rows;
    // The temporary vector lives until the inner loop ends, so its rows can be moved out instead
    // of copied.
    for (auto part : {cleanerRows, decorateRows})
        for (Row& r : part()) rows.push_back(std::move(r));
    return rows;
}

TEST_P(TrophyGates, KeepsTouchesOutUntilItsGateEnds) {
    checkGatedStep();
}

// The rows are built before any test body runs, so they may hold closures and numbers but must not
// touch a scene.
INSTANTIATE_TEST_SUITE_P(Trophy, TrophyGates, ::testing::ValuesIn(trophyRows()),
                         gatedStepName<TrophyFixture>);

}  // namespace
