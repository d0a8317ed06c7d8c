// Level 8 by the coffee path: the making scene with coffee powder; in the side panel the player
// first picks a topping, then the next button swaps the toppings for the cup designs.
#pragma once

#include <memory>

#include "levels/refreshments/making_scene.h"

class Coffe_View : public MakingScene {
  public:
    static std::unique_ptr<eng::Scene> createScene() { return wrap<Coffe_View>(); }
    const char* className() const override { return "Coffe_View"; }
    bool init();

    // Hides the next button and puts the next list in the panel's place.
    void Change_Scroll();
    eng::Sprite* nextButton() const { return next_; }

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& t) override;
    void itemChosen(int item) override;

  private:
    void pressNext();
    void chooseTopping(int item);

    eng::Sprite* next_ = nullptr;
};
