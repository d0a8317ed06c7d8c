// Level 7: a salad in three steps. A team member sits behind a table; a panel on the left offers
// eight items per step. In the first two steps a tap puts (or replaces) the step's one part, and the
// panel's next button moves on; in the third every tap lays one topping at the next of five places,
// and the fifth completes the level.
#pragma once

#include <memory>
#include <vector>

#include "shell/scene_frame.h"

class DecorationPanel;

class Salad_View : public SceneFrame {
  public:
    // The steps, as the panel's lists follow one another.
    enum class Step { SaladBowl = 0, Dressing, Toppings };

    static std::unique_ptr<eng::Scene> createScene() { return wrap<Salad_View>(); }
    const char* className() const override { return "Salad_View"; }
    bool init();
    void dumpExtra(nlohmann::json& out) const override;

    void itemMoveEffect();
    void randomSound();
    void setSoundFlag();
    // The next step's list takes the panel's place while the panel is out of view.
    void Change_Scroll();

    Step step() const;
    int toppingsPlaced() const;
    int character() const { return character_; }
    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* foodPanel() const { return foodPanel_; }
    eng::Sprite* nextButton() const { return nextButton_; }
    eng::Sprite* part(int step) const { return parts_[step]; }
    eng::Sprite* topping(int n) const { return toppings_[n]; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void touchEnded(const eng::Touch& t) override;

  private:
    bool hitsNextButton(const eng::Touch& t) const;
    void pressNext();
    void finishSalad();

    DecorationPanel* decoration_ = nullptr;
    eng::Sprite* foodPanel_ = nullptr;
    eng::Sprite* nextButton_ = nullptr;
    eng::Sprite* parts_[2] = {};
    std::vector<eng::Sprite*> toppings_;
    int character_ = 1;
};
