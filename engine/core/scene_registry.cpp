/*
 * Keeps one program-wide table from class name to scene factory; a name must be added before
 * create can find it and run its factory.
 */
#include "engine/core/scene_registry.h"

#include "engine/core/log.h"

namespace eng {

SceneRegistry& SceneRegistry::shared() {
    static SceneRegistry registry;
    return registry;
}

bool SceneRegistry::add(std::string name, Factory factory) {
    // An empty factory is refused as well, so create has a callable for each name it finds.
    if (!factory || factories_.count(name)) {
        log::error("scene class %s registered twice", name.c_str());
        return false;
    }
    factories_.emplace(std::move(name), std::move(factory));
    return true;
}

bool SceneRegistry::contains(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::unique_ptr<Scene> SceneRegistry::create(std::string_view name) const {
    auto it = factories_.find(name);
    if (it == factories_.end()) return nullptr;
    return it->second();
}

// Names come out sorted, as the map keeps them.
std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, f] : factories_) out.push_back(name);
    return out;
}

}  // namespace eng
