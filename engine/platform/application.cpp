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

}  // namespace eng
