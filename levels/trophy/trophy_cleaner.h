// Level 11: cleaning the trophy. A dirty trophy stands on a table; four tools wait in buttons on
// the left and are used in turn. The player drags the lit tool over the trophy and rubs its own
// kind of dirt away; when it is all gone the tool's button dims and the next one lights. The
// fourth tool's dirt gone, the level is complete.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "common/rub_patches.h"
#include "shell/scene_frame.h"

class Trophy_Cleaner : public SceneFrame {
  public:
    static constexpr int kTools = 4;
    static constexpr int kSteamer = 2;    // the tool whose boiling runs long
    static constexpr int kDirtHints = 5;  // hint layer k glows over dirt k of whichever group

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Trophy_Cleaner>(); }
    const char* className() const override { return "Trophy_Cleaner"; }
    bool init();

    // Tools are counted from 1, as on their buttons.
    eng::Sprite* toolButton(int tool) const { return buttons_[tool - 1]; }
    eng::Sprite* tool(int tool) const { return tools_[tool - 1]; }
    const RubPatches& dirt(int tool) const { return dirt_[tool - 1]; }
    eng::Sprite* probe() const { return probe_; }
    // Where the tool's contact probe sits from the finger.
    static eng::Vec2 probeOffset(int tool);
    int dragMode() const { return drag_; }
    unsigned boilingEffect() const { return dirt_[kSteamer - 1].soundEffect(); }

    void dumpExtra(nlohmann::json& out) const override;
    void onExit() override;

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildTrophy();
    void buildTools();
    void pickUpTool(int tool);
    void rubDirt(int tool);
    void putToolBack(int tool);
    void toolDone(int tool);
    void stopBoiling();
    bool isActive(int tool) const;

    std::array<eng::Sprite*, kTools> buttons_{};
    std::array<eng::Sprite*, kTools> tools_{};
    std::array<RubPatches, kTools> dirt_{};
    std::vector<helper_class*> dirtHints_;
    eng::Sprite* probe_ = nullptr;
    int drag_ = 0;
    eng::Vec2 touchPoint_;
};
