// Level 9, second scene: the chosen cricketer is shaved with eight tools used in a fixed order,
// then given a finishing look. Four tools rub an erasable layer that covers the face; what the
// layer holds and what lies below it changes from step to step (`resetTexture`).
#pragma once

#include <array>
#include <memory>

#include "engine/gfx/sprite.h"
#include "levels/player/shaving_tables.h"
#include "shell/scene_frame.h"

namespace eng {
class Node;
class RenderTarget;
class ScrollView;
class ParticleSystem;
}  // namespace eng
class helper_class;

class Shaving_View : public SceneFrame {
  public:
    static std::unique_ptr<eng::Scene> createScene();
    const char* className() const override { return "Shaving_View"; }

    bool init();
    // Redraws the erasable layer for the current step.
    void resetTexture();
    // Leaves the scene where the screen fitting put it after a redraw (a banner squeezes nothing).
    void scale_Change();

    // What the tests and the dump look at.
    shaving::Step step() const { return step_; }
    int heldTool() const { return heldTool_; }
    int checkpointCount() const { return checkpointCount_; }
    int towelCount() const { return towelCount_; }
    int chosenLook() const { return chosenLook_; }
    eng::RenderTarget* erasableLayer() const { return erasable_; }
    eng::Node* probe() const { return probe_; }
    const std::array<eng::Sprite*, 25>& checkpoints() const { return checkpoints_; }
    void dumpExtra(nlohmann::json& j) const override;

  protected:
    IdleTarget idleTarget() const override;
    void touchBegan(const eng::Touch& touch) override;
    void touchMoved(const eng::Touch& touch) override;
    void touchEnded(const eng::Touch& touch) override;

  private:
    void buildFace();
    void buildMarks();
    void buildPanel();
    void buildLookList();

    // Player actions.
    void turnToPage(int page);
    void pickUpTool(int k, eng::Vec2 touch);
    void releaseTool();
    void moveTool(eng::Vec2 touch);
    void rub(const shaving::Tool& tool);
    void finishRubbing();
    void pickHair(eng::Vec2 touch);
    void afterHair();
    void coverCuts();
    void takeBandageOff(int k);
    void rinse(eng::Vec2 touch);
    void dry(eng::Vec2 touch);
    void lookTapped(eng::Vec2 scenePoint);
    void chooseLook(int look);

    // Helpers.
    void toolSound(const shaving::Tool& tool);
    void putToolAway(int k);
    void enableIcon(int k, bool enabled);
    std::unique_ptr<eng::Sprite> brushStamp() const;
    void stamp(eng::Vec2 at);
    void drawIntoLayer(eng::Node& node);
    void showGlows(bool hairs);
    void hideGlows();
    bool hits(const eng::Node* node, eng::Vec2 p) const;

    shaving::Step step_ = shaving::Step::Trim;
    int player_ = 1;
    int heldTool_ = 0;
    int checkpointCount_ = 0;
    int towelCount_ = 0;
    int chosenLook_ = 0;
    int page_ = 1;
    eng::Vec2 strokePoint_, previousStrokePoint_;

    eng::Sprite* cricketer_ = nullptr;
    eng::Sprite* lookOverlay_ = nullptr;
    std::array<eng::Sprite*, 4> layerPictures_{};
    std::array<eng::Sprite*, 3> cuts_{}, bandages_{}, hairs_{};
    std::array<helper_class*, 3> glows_{};
    helper_class* particles_ = nullptr;
    std::array<eng::Sprite*, 25> checkpoints_{};
    std::array<eng::Sprite*, 15> drops_{};
    eng::Sprite* toolPanel_ = nullptr;
    std::array<eng::Sprite*, shaving::kTools> icons_{};
    std::array<eng::Sprite*, shaving::kTools> inHand_{};
    eng::Sprite* nextPage_ = nullptr;
    eng::Sprite* previousPage_ = nullptr;
    eng::Sprite* probe_ = nullptr;
    eng::ParticleSystem* spray_ = nullptr;
    eng::Sprite* brush_ = nullptr;
    // Made for the stamps only, never part of the scene.
    std::unique_ptr<eng::Sprite> stamp_;
    eng::RenderTarget* erasable_ = nullptr;
    eng::Sprite* sidePanel_ = nullptr;
    eng::ScrollView* lookList_ = nullptr;
    std::array<eng::Sprite*, shaving::kLooks> looks_{};
};
