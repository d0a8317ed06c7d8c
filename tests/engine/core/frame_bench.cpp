// One frame step of a scene with 2,000 nodes, each running a sequence of three actions and one
// repeating timer. Reports nanoseconds per node per frame.
#include <benchmark/benchmark.h>

#include "engine/core/actions.h"
#include "engine/core/node.h"
#include "engine/core/stage.h"

namespace {

void BM_FrameStep2000Nodes(benchmark::State& state) {
    using namespace eng;
    constexpr int kNodes = 2000;
    Stage& stage = Stage::shared();
    stage.reset();
    auto scene = Scene::create();
    Scene* root = scene.get();
    stage.runWithScene(std::move(scene));
    int ticks = 0;
    for (int i = 0; i < kNodes; ++i) {
        auto n = Node::create();
        n->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 1136));
        Node* raw = root->addChild(std::move(n));
        raw->runAction(act::repeatForever(
            act::sequence(act::moveBy(0.5f, {10, 0}), act::rotateBy(0.5f, 90), act::fadeTo(0.5f, 128))));
        raw->schedule([&ticks](float) { ++ticks; }, 0.25f, kRepeatForever, 0, "tick");
    }
    for (auto _ : state) stage.step();
    state.counters["ns_per_node_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(ticks);
    stage.reset();
}
BENCHMARK(BM_FrameStep2000Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
