// One registry from scene class name to its `createScene`: the level list's routing, the scene
// hand-overs inside a level, the runner's `start CLASS` and the tests all create scenes through it.
//
//   WG_REGISTER_SCENE(Ball_Maker)   // in ball_maker.cpp, once per class
//   auto scene = createSceneByName("Ball_Maker");
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/scene_registry.h"

#define WG_REGISTER_SCENE(ClassName)                                                           \
    namespace {                                                                                \
    [[maybe_unused]] const bool wgRegistered_##ClassName =                                     \
        eng::SceneRegistry::shared().add(#ClassName, [] { return ClassName::createScene(); }); \
    }

// A new scene of that class, or null (with a warning) for a class that is not part of the build.
std::unique_ptr<eng::Scene> createSceneByName(std::string_view className);
// Replaces the running scene with a new scene of that class, at once or through a fade; false (and
// nothing changes) for an unknown class.
bool replaceSceneByName(std::string_view className, float fadeSeconds = 0);
