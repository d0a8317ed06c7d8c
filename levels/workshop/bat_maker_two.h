// Level 2, second scene: from two pieces of wood the player makes the bat's blade and then its
// handle with the tools of the tool panel (pencil, cutter, glue, mop), joins them with the fifth
// tool, and the painting scene `Bat_Maker_Three` takes over.
#pragma once

#include <array>
#include <memory>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "shell/scene_frame.h"

namespace eng {
class Sprite;
}

class Bat_Maker_Two : public SceneFrame {
  public:
    enum class Step {
        WoodForBlade = 1,
        BladeOutline,
        BladeCut,
        BladeGlue,
        BladeWipe,
        WoodForHandle,
        HandleOutline,
        HandleCut,
        HandleGlue,
        HandleWipe,
        Join,
        HandOver,
    };
    // What the finger is carrying: one of the five tools or a wood piece.
    enum class Drag { None = 0, Pencil = 1, Cutter, Glue, Mop, Joiner, Wood = 101 };
    static constexpr int kToolCount = 5;

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Bat_Maker_Two>(); }
    const char* className() const override { return "Bat_Maker_Two"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;
    // Leaving in the middle of a stroke (the back key) must not leave the cutter, glue or mop looping.
    void onExit() override;

    Step step() const { return step_; }
    Drag dragMode() const { return drag_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    struct ToolUse;
    static const ToolUse kToolUses[];

    void buildPanel();
    void buildWood();
    void Create_Bat();
    void Create_Handle();
    void buildFinishedParts();

    // Player actions.
    void takeWood();
    void moveWood();
    void putWoodOnBench();
    void takeTool(int tool);
    void moveTool();
    void drawBladeOutline();
    void cutBlade();
    void glueBlade();
    void wipeBlade();
    void drawHandleOutline();
    void cutHandle();
    void glueHandle();
    void wipeHandle();
    void joinBat();
    void putBackDragged();
    void handOver();

    // Panel items: lit ones can be taken.
    eng::Sprite* item(int tool) const { return items_[tool - 1]; }
    eng::Sprite* movingTool(int tool) const { return movingTools_[tool - 1]; }
    void lightItem(int tool);
    void dimItem(int tool);
    // The tool's effect is stopped, its item goes dim again and the next item lights up.
    void passOn(int tool, unsigned* effect, float after);
    // Runs `fn` after `seconds` as an action of `node` (the scene layer unless said otherwise).
    void after(float seconds, std::function<void()> fn, eng::Node* node = nullptr);

    Step step_ = Step::WoodForBlade;
    Drag drag_ = Drag::None;
    eng::Vec2 touchPoint_;
    unsigned pencilEffect_ = 0;
    unsigned cutterEffect_ = 0;
    unsigned glueOrMopEffect_ = 0;

    eng::Sprite* toolPanel_ = nullptr;
    std::array<eng::Sprite*, kToolCount> items_{};
    std::array<eng::Sprite*, kToolCount> movingTools_{};
    eng::Sprite* glueDrops_ = nullptr;
    eng::Sprite* woodStock_ = nullptr;
    eng::Sprite* woodPiece_ = nullptr;
    eng::Sprite* bladePencil_ = nullptr;
    eng::Sprite* bladeCutter_ = nullptr;
    eng::Sprite* bladeShape_ = nullptr;
    eng::Sprite* bladeOutline_ = nullptr;
    eng::Sprite* handlePencil_ = nullptr;
    eng::Sprite* handleCutter_ = nullptr;
    eng::Sprite* handleShape_ = nullptr;
    eng::Sprite* handleOutline_ = nullptr;
    eng::Sprite* finishedHandle_ = nullptr;
    eng::Sprite* finishedBlade_ = nullptr;
};
