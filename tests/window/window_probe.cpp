// A small application for the window test: it keeps every touch and key it gets in a "probe" dump
// section and quits on the back key.
#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/stage.h"
#include "engine/platform/run_modes.h"

namespace {

// Filled by the listeners and copied out when the dump section is asked for. It sits at file level
// so that the handlers reach it without capturing anything.
nlohmann::json seen = {{"touches", nlohmann::json::array()}, {"keys", nlohmann::json::array()}};

class ProbeLayer : public eng::Layer {
  public:
    const char* className() const override { return "ProbeLayer"; }
};

class ProbeApplication : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        auto& stage = eng::Stage::shared();
        stage.setDesignResolution({640, 1136}, eng::ResolutionPolicy::FixedWidth);
        stage.setDumpSection("probe", [] { return seen; });
        auto scene = eng::Scene::create();
        auto* layer = scene->addChild(std::make_unique<ProbeLayer>());
        auto touches = eng::TouchListener::create();
        // Makes one handler per phase. The captured pointer stays valid because the phases are
        // string literals, and a call with several touches adds an entry for each.
        auto note = [](const char* phase) {
            return [phase](const std::vector<eng::Touch>& ts) {
                for (auto& t : ts)
                    seen["touches"].push_back({{"phase", phase}, {"at", {t.location.x, t.location.y}}});
            };
        };
        touches->onTouchesBegan = note("began");
        touches->onTouchesMoved = note("moved");
        touches->onTouchesEnded = note("ended");
        layer->addTouchListener(std::move(touches));
        auto keys = eng::KeyListener::create();
        keys->onKeyReleased = [](int key) {
            // Stored before the quit is asked for, so the back key is recorded too.
            seen["keys"].push_back(key);
            if (key == eng::kKeyBack) eng::Stage::shared().requestQuit();
        };
        layer->addKeyListener(std::move(keys));
        // The scene is moved away here, so its layer must have both listeners by now.
        stage.runWithScene(std::move(scene));
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    return eng::runMain(argc, argv, [] { return std::make_unique<ProbeApplication>(); });
}
