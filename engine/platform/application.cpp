/*
 * Holds what the front-end and the game share for the process: the options of the run, the options
 * the game declares, a run counter and the mapper from design to world points. The mapper is also
 * used backwards, to give a picture found in the scene's draw list a centre in design points.
 */
#include "engine/platform/application.h"

#include <vector>

#include "engine/core/stage.h"
#include "engine/gfx/draw_list.h"

namespace eng {

RunOptions& runOptions() {
    static RunOptions options;
    return options;
}

namespace {
// Built on first use, so a static initialiser elsewhere can declare an option whatever the order
// of initialisation.
std::vector<RunOptionInfo>& declared() {
    static std::vector<RunOptionInfo> options;
    return options;
}
uint64_t gRunNumber = 0;
}  // namespace

void declareRunOption(RunOptionInfo option) {
    for (RunOptionInfo& known : declared()) {
        if (known.name == option.name) {
            // The name is the key: a later declaration replaces the earlier one and keeps its
            // place in the list.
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
    Vec2 ex = (designPointToWorld({kUnit, 0}) - o) / kUnit;
    Vec2 ey = (designPointToWorld({0, kUnit}) - o) / kUnit;
    // With a scale of 2 and an offset of (10, 20), ex is (2, 0) and ey (0, 2), and world (50, 60)
    // comes back as (20, 20).
    Affine m{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    return m.inverse().apply(world);
}

namespace {
bool picturesMatch(const std::string& shown, const std::string& wanted) {
    if (shown == wanted) return true;
    // A wanted name with a folder must match whole; `a.png` alone also matches `ui/a.png`.
    if (wanted.find('/') != std::string::npos) return false;
    auto slash = shown.rfind('/');
    return slash != std::string::npos && shown.compare(slash + 1, std::string::npos, wanted) == 0;
}
}  // namespace

std::optional<Vec2> pictureCentreInDesign(const std::string& picture, int n) {
    Stage& stage = Stage::shared();
    Scene* scene = stage.sceneToDraw();
    if (!scene || n < 1) return std::nullopt;
    std::vector<DrawItem> items;
    collectDrawList(*scene, Affine::identity(), items);
    Rect screen{stage.visibleOrigin(), stage.visibleSize()};
    // Backwards through the list, since what is drawn last lies in front.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->opacity <= 0) continue;
        if (!picturesMatch(it->node->pictureName(), picture)) continue;
        Size size = it->node->contentSize();
        Rect box = it->world.applyToRect({0, 0, size.width, size.height});
        if (!box.intersectsRect(screen)) continue;
        // The centre of the whole box, which may itself lie off the screen when only a part of the
        // node shows.
        if (--n == 0) return worldToDesignPoint(box.center());
    }
    return std::nullopt;
}

}  // namespace eng
