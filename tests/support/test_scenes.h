// Level scenes with nothing in them but the frame, for tests of the shell and the shared in-scene
// services: `startScene("Panel_Test_Scene")` once this header is included.
#pragma once

#include "engine/core/scene_registry.h"
#include "shell/scene_frame.h"

class Panel_Test_Scene : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Panel_Test_Scene>(); }
    const char* className() const override { return "Panel_Test_Scene"; }
    bool init() {
        if (!initFrame({.level = 3, .background = "Level_Bg.png"})) return false;
        return finishFrame(1.0f);
    }
};

// The same without its own back-key listener: the settings panel's handles the key.
class Panel_Only_Keys_Scene : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Panel_Only_Keys_Scene>(); }
    const char* className() const override { return "Panel_Only_Keys_Scene"; }
    bool init() {
        if (!initFrame({.level = 5,
                        .background = "Level_Bg.png",
                        .playLayerTag = false,
                        .keyListener = false,
                        .startLockGatesTouches = false}))
            return false;
        return finishFrame(0);
    }
};

// Registered once per test program, however many files include this header.
inline const bool kTestScenesRegistered =
    eng::SceneRegistry::shared().add("Panel_Test_Scene", [] { return Panel_Test_Scene::createScene(); }) &&
    eng::SceneRegistry::shared().add("Panel_Only_Keys_Scene",
                                     [] { return Panel_Only_Keys_Scene::createScene(); });
