#include "engine/platform/application.h"

namespace eng {

RunOptions& runOptions() {
    static RunOptions options;
    return options;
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
