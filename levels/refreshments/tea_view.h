// Level 8 by the tea path: the making scene with tea powder and one list of cup designs.
#pragma once

#include <memory>

#include "levels/refreshments/making_scene.h"

class Tea_View : public MakingScene {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Tea_View>(); }
    const char* className() const override { return "Tea_View"; }
    bool init();
};
