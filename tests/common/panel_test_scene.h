// A level scene with nothing in it but the frame, for the shared in-scene services' tests.
#pragma once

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
