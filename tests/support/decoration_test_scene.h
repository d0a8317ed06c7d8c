// A scene with nothing in it but a decoration panel, for the tests of the decoration mechanism: a
// background, a play layer with its hints, the panel built from a table over the nodes the test
// places, and touches routed to the panel as the levels route them. Completing it writes a saved
// key. One setup per scene class:
//
//   const DecorationTestScene::Setup kSteps = {
//       .name = "DecorationStepsScene",
//       .background = "Food_View_Bg.png",
//       .table = &kTable,
//       .doneKey = "Decoration_Steps_Done",
//       .place = [](DecorationTestScene& scene, DecorationNodes& nodes) { ...targets, list parent... },
//   };
//   [[maybe_unused]] const bool kRegistered = DecorationTestScene::add(kSteps);
//   ...
//   startScene("DecorationStepsScene");
#pragma once

#include <functional>
#include <memory>

#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "engine/core/node.h"
#include "engine/gfx/sprite.h"

class DecorationTestScene : public eng::Layer {
  public:
    struct Setup {
        const char* name = "";  // the scene class it is started by
        const char* background = "";
        const DecorationTable* table = nullptr;
        const char* doneKey = "";  // set to 1 and flushed on completion
        // Adds the targets, buttons, slots and list parent to the scene's play layer and names them.
        std::function<void(DecorationTestScene&, DecorationNodes&)> place{};
        // The scene's own hooks (the saved key is written after its onComplete).
        std::function<DecorationHooks(DecorationTestScene&)> hooks{};
        // After the panel is built (a column of category buttons).
        std::function<void(DecorationTestScene&)> finish{};
    };

    // Registers the scene class `setup.name`; `setup` must outlive every test that starts it.
    static bool add(const Setup& setup);

    explicit DecorationTestScene(const Setup& setup) : setup_(setup) {}
    const char* className() const override { return setup_.name; }

    DecorationPanel* decoration() const { return decoration_; }
    eng::Sprite* background() const { return background_; }
    eng::Node* playLayer() const { return play_; }
    helper_class* hints() const { return hints_; }
    // What the panel was given.
    const DecorationNodes& nodes() const { return nodes_; }

  private:
    void init();

    const Setup& setup_;
    DecorationNodes nodes_;
    eng::Sprite* background_ = nullptr;
    eng::Node* play_ = nullptr;
    helper_class* hints_ = nullptr;
    DecorationPanel* decoration_ = nullptr;
};
