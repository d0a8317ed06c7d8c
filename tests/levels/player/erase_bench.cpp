// One rubbing move of 40 points in the shaving scene: 40 stamps into the erasable layer (the
// visible size) and the checkpoint tests, as the razor does on every move of the finger.

#include <benchmark/benchmark.h>

#include "app/game_application.h"
#include "engine/core/input.h"
#include "engine/core/stage.h"
#include "engine/platform/headless.h"
#include "levels/player/shaving_tables.h"

static void BM_ShavingRubMove(benchmark::State& state) {
    eng::RunOptions options;
    options.headless = true;
    options.windowSize = {640, 1136};
    if (const char* assets = std::getenv("WG_ASSETS")) options.assetsDir = assets;
    eng::Headless runner(options, [] { return std::make_unique<GameApplication>(); });
    if (!runner.launch() || !runner.start("Shaving_View")) {
        state.SkipWithError("the shaving scene did not start");
        return;
    }
    runner.wait(1.1);
    runner.down(shaving::kToolIcons[0]);
    runner.frame();
    eng::Dispatcher& input = eng::Stage::shared().dispatcher();
    // Below the beard's checkpoints, so the step never ends.
    const eng::Vec2 ends[2] = {eng::designPointToWorld({280, 300}), eng::designPointToWorld({320, 300})};
    input.dispatchTouches(eng::TouchPhase::Moved, {{0, ends[0]}});
    int n = 0;
    for (auto _ : state) {
        n ^= 1;
        input.dispatchTouches(eng::TouchPhase::Moved, {{0, ends[n]}});
    }
    runner.up({320, 300});
    runner.frame();
}
BENCHMARK(BM_ShavingRubMove)->Unit(benchmark::kMicrosecond);
