// The game's entry point. Until the game's own application lands, a stand-in shows an empty scene.
#include "engine/core/stage.h"
#include "engine/platform/main_loop.h"

namespace {
class StandInApplication : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::Stage::instance().setDesignResolution({640, 1136}, eng::ResolutionPolicy::FixedWidth);
        eng::Stage::instance().runWithScene(eng::Scene::create());
        return true;
    }
};
}  // namespace

int main(int argc, char** argv) {
    return eng::runMain(argc, argv, [] { return std::make_unique<StandInApplication>(); });
}
