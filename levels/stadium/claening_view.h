// Level 4: the stadium is dirty. The player scrubs three dust patches with the brush, wipes three
// puddles with the wiper, then throws fifteen pieces of rubbish into the bin.
#pragma once

#include <array>
#include <memory>

#include "common/rub_patches.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Claening_View : public SceneFrame {
  public:
    enum class Phase { Dust = 1, Water, Rubbish, Finished };
    // What the finger carries (the drag mode): nothing, a tool, or a piece of rubbish by its number.
    static constexpr int kDragNone = 0;
    static constexpr int kDragBrush = 101;
    static constexpr int kDragWiper = 102;
    static constexpr int kPieces = 15;
    static constexpr int kPatches = 3;

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Claening_View>(); }
    const char* className() const override { return "Claening_View"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;
    // Leaving in the middle of scrubbing (the back key) must not leave its sound playing.
    void onExit() override;

    Phase phase() const { return phase_; }
    int dragMode() const { return drag_; }
    int binned() const { return binned_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildGround();

    void pickUpTool(eng::Sprite* tool, int drag, RubPatches& patches);
    void rubDust();
    void rubWater();
    void dustCleared();
    void waterCleared();
    void pickUpPiece(int i);
    void movePiece();
    void binPiece(int i);
    void putBackDragged();

    Phase phase_ = Phase::Dust;
    int drag_ = 0;
    eng::Vec2 returnPoint_;
    int binned_ = 0;
    int falling_ = 0;  // the piece whose fall into the bin runs, 0 none
    eng::Vec2 touchPoint_;

    std::array<helper_class*, kPatches> patchHints_{};
    std::array<eng::Sprite*, kPieces> pieces_{};
    RubPatches dust_;
    RubPatches water_;
    eng::Sprite* binBack_ = nullptr;
    eng::Sprite* brush_ = nullptr;
    eng::Sprite* wiper_ = nullptr;
};
