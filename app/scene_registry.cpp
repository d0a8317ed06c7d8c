/*
 * Creates scenes by class name and hands them to the stage. Replacing goes through the same
 * lookup, so the new scene exists before the running one is touched.
 */
#include "app/scene_registry.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/stage.h"

std::unique_ptr<eng::Scene> createSceneByName(std::string_view className) {
    auto scene = eng::SceneRegistry::shared().create(className);
    // The warning key contains the class name, so one unknown class does not hide another.
    if (!scene)
        eng::log::warnOnce("scene:" + std::string(className), "no scene class " + std::string(className));
    return scene;
}

bool replaceSceneByName(std::string_view className, float fadeSeconds) {
    auto scene = createSceneByName(className);
    if (!scene) return false;
    if (fadeSeconds > 0) {
        eng::Stage::shared().replaceSceneFade(fadeSeconds, std::move(scene));
    } else {
        eng::Stage::shared().replaceScene(std::move(scene));
    }
    return true;
}
