// Headless frames of an idle scene (the runner's target: at least 5,000 frames per second on one
// core), and the same with a screenshot-sized render of each frame.
#include <benchmark/benchmark.h>

#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/headless.h"

namespace {

class IdleApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        auto scene = eng::Scene::create();
        scene->addChild(eng::Layer::create());
        eng::Stage::shared().runWithScene(std::move(scene));
        return true;
    }
};

void BM_HeadlessIdleFrame(benchmark::State& state) {
    eng::Headless h({}, [] { return std::make_unique<IdleApp>(); });
    h.launch();
    for (auto _ : state) h.frame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessIdleFrame);

void BM_HeadlessIdleFrameRendered(benchmark::State& state) {
    eng::Headless h({}, [] { return std::make_unique<IdleApp>(); });
    h.launch();
    for (auto _ : state) {
        h.frame();
        cairo_surface_t* s = eng::Renderer::shared().renderFrame();
        cairo_surface_destroy(s);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessIdleFrameRendered);

}  // namespace
