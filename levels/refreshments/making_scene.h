// The making scenes of level 8, tea and coffee: water, milk and powder poured into the machine, the
// glass filled under it, the drink poured into the cup on the tray, and the cup's design (for
// coffee, first a topping) chosen from the side panel. `Tea_View` and `Coffe_View` are this one
// mechanism with their own pictures and lists.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/geometry.h"
#include "levels/refreshments/refreshment_scene.h"

namespace eng {
class ProgressTimer;
class Sprite;
}  // namespace eng

// What tells the two drinks apart.
struct MakingLook {
    const char* machineFrames;  // one %d: frames 1..4
    const char* powder;
    const char* cupFrames;  // one %d: frames 1..4
};

class MakingScene : public RefreshmentScene {
  public:
    // The stages of the story, in the order the player goes through them.
    enum class Step {
        Water = 1,
        Milk,
        Powder,
        GlassToMachine,
        StartMachine,
        StopMachine,
        GlassToCup,
        CupDesign
    };
    // What the finger is carrying.
    enum class Drag {
        None = 0,
        Water = 101,
        Milk = 102,
        Powder = 103,
        GlassToMachine = 104,
        GlassToCup = 105
    };

    void dumpExtra(nlohmann::json& out) const override;

    Step step() const { return step_; }
    Drag dragMode() const { return drag_; }
    int chosenItem() const { return chosen_; }
    int listIndex() const { return listIndex_; }
    const PanelList& list(int index) const { return lists_[index]; }
    int listCount() const { return static_cast<int>(lists_.size()); }

  protected:
    // Everything but the panel lists; the scene adds those, then calls finishFrame.
    bool initMaking(const MakingLook& look);
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;
    // A tap on item `item` of the current list, in the last step.
    virtual void itemChosen(int item) { chooseCupDesign(item); }
    void chooseCupDesign(int item);

    std::vector<PanelList> lists_;
    int listIndex_ = 0;
    int chosen_ = 1;  // the tray starts with the first cup
    eng::Sprite* tray_ = nullptr;
    eng::Sprite* drinkSurface_ = nullptr;

  private:
    void buildMachine(const MakingLook& look);
    void buildPourers(const MakingLook& look);
    void buildTray(const MakingLook& look);

    void pickUpPourer(int k);
    void pickUpGlass(Drag mode, eng::Vec2 glowAt);
    void pourFromAbove(int k);
    void glassToMachine();
    void startMachine();
    void stopMachine();
    void glassToCup();

    Step step_ = Step::Water;
    Drag drag_ = Drag::None;

    eng::Sprite* machine_ = nullptr;
    eng::Sprite* machineStream_ = nullptr;
    eng::Sprite* switch_ = nullptr;
    eng::Sprite* machineFront_ = nullptr;
    eng::Sprite* lid_ = nullptr;
    eng::Sprite* glass_ = nullptr;
    eng::ProgressTimer* glassFill_ = nullptr;
    eng::Sprite* pourers_[3] = {};  // water jug, milk, powder
    eng::Sprite* streams_[3] = {};
    eng::Sprite* cupBack_ = nullptr;
    eng::Sprite* cupFront_ = nullptr;
    eng::Sprite* cupStream_ = nullptr;
};
