#pragma once
// Scenes by class name: the layers above the engine register a factory per screen class, and the
// level list, scene hand-overs, the runner's `start CLASS` and the tests create scenes through it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace eng {

class SceneRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    static SceneRegistry& shared();

    // False (and nothing changes) when the name is taken.
    bool add(std::string name, Factory factory);
    bool contains(std::string_view name) const;
    // A new scene of that class, or null for an unknown name.
    std::unique_ptr<Scene> create(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace eng
