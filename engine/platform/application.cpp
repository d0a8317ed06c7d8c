/*
 * Keeps the process-wide state of a run: its options, its number, the options declared by upper
 * layers and the mapping between design and world points. The tables are function-local statics,
 * made on first use, so static initialisers elsewhere can already declare options.
 */
#include "engine/platform/application.h"

namespace eng {

RunOptions& runOptions() {
    static RunOptions options;
    return options;
}

namespace {
std::vector<RunOptionInfo>& declared() {
    static std::vector<RunOptionInfo> options;
    return options;
}
uint64_t gRunNumber = 0;
}  // namespace

void declareRunOption(RunOptionInfo option) {
    for (RunOptionInfo& known : declared()) {
        if (known.name == option.name) {
            // A repeated name replaces the earlier entry in place, so names stay unique and keep
            // their order.
            known = std::move(option);
            return;
        }
    }
    declared().push_back(std::move(option));
}

const std::vector<RunOptionInfo>& declaredRunOptions() {
    return declared();
}

uint64_t runNumber() {
    return gRunNumber;
}

void beginRun() {
    ++gRunNumber;
}

namespace {
std::function<Vec2(Vec2)>& mapper() {
    static std::function<Vec2(Vec2)> m;
    return m;
}
}  // namespace

void setDesignPointMapper(std::function<Vec2(Vec2)> m) {
    mapper() = std::move(m);
}

Vec2 designPointToWorld(Vec2 design) {
    return mapper() ? mapper()(design) : design;
}

Vec2 worldToDesignPoint(Vec2 world) {
    // The game's mapper is an offset and a scale: recover it from three points and invert it.
    constexpr float kUnit = 100;
    Vec2 o = designPointToWorld({0, 0});
    // With a scale of 2 and an offset of (10, 20), o is (10, 20), ex (2, 0) and ey (0, 2), so
    // world (50, 60) gives design (20, 20).
    Vec2 ex = (designPointToWorld({kUnit, 0}) - o) / kUnit;
    Vec2 ey = (designPointToWorld({0, kUnit}) - o) / kUnit;
    Affine m{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    return m.inverse().apply(world);
}

}  // namespace eng
