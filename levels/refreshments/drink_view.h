// Level 6: fruit juice. The player picks a fruit from the side panel, drags it into the grinder,
// switches the grinder on and off, pours the juice into the glass, picks a straw and carries the
// glass to the cricketer's mouth.
#pragma once

#include <memory>

#include "engine/core/geometry.h"
#include "levels/refreshments/refreshment_scene.h"

namespace eng {
class ProgressTimer;
class Sprite;
}  // namespace eng

class Drink_View : public RefreshmentScene {
  public:
    // The stages of the story, in the order the player goes through them.
    enum class Step {
        ChooseFruit = 1,
        FruitToGrinder,
        SwitchOn,
        SwitchOff,
        JuiceToGlass,
        ChooseStraw,
        Drink,
        Done
    };
    // What the finger is carrying.
    enum class Drag { None = 0, Fruit = 101, Jar = 102, Glass = 103 };
    enum List { Fruits = 0, Straws = 1 };

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Drink_View>(); }
    const char* className() const override { return "Drink_View"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;

    Step step() const { return step_; }
    Drag dragMode() const { return drag_; }
    int character() const { return character_; }
    int fruit() const { return fruit_; }
    int chosenItem() const { return chosen_; }
    const PanelList& list(List which) const { return lists_[which]; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchMoved(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    void buildTable();
    void buildGrinder();
    void buildGlass();
    void buildPanel();

    void chooseFruit(int item, const eng::Touch& t);
    void pickUpFruit(eng::Vec2 finger);
    void fruitDropped();
    void switchOn();
    void switchOff();
    void pickUpJar();
    void pour();
    void chooseStraw(int item, const eng::Touch& t);
    void pickUpGlass();
    void drink();
    void undoDrag();
    void panelTap(const eng::Touch& t);

    Step step_ = Step::ChooseFruit;
    Drag drag_ = Drag::None;
    int fruit_ = 0;
    int chosen_ = 0;
    List current_ = Fruits;
    int character_ = 1;
    PanelList lists_[2];

    eng::Sprite* bowlBack_ = nullptr;
    eng::Sprite* bowlFruit_ = nullptr;
    eng::Sprite* bowlFront_ = nullptr;
    eng::Sprite* draggedFruit_ = nullptr;
    eng::Sprite* grinderBase_ = nullptr;
    eng::Sprite* jar_ = nullptr;
    eng::Sprite* button_ = nullptr;
    eng::Sprite* glass_ = nullptr;
    eng::Sprite* probe_ = nullptr;
    eng::Sprite* fruitInJar_ = nullptr;
    eng::ProgressTimer* grinderJuice_ = nullptr;
    eng::Sprite* lid_ = nullptr;
    eng::Sprite* straw_ = nullptr;
    eng::ProgressTimer* glassJuice_ = nullptr;
    eng::Sprite* stream_ = nullptr;
};
