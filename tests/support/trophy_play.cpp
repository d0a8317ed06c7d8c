/*
 * Drives the two trophy scenes with simulated touches. Each step looks up the running scene, aims
 * at its nodes and advances the runner by frames or seconds before the next touch.
 * decorateTrophy() chains chooseCategory() and pickItem(); cleanTrophy() calls cleanWithTool() for
 * tool after tool. A failed ASSERT leaves just the method it stands in, so the calling step goes
 * on to its next line.
 */
#include "tests/support/trophy_play.h"

#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "common/parking.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/trophy/trophy_cleaner.h"
#include "levels/trophy/trophy_decorate.h"

namespace {

// Past the fly-in's and the category change's closed touches.
constexpr double kAfterPick = 0.65;
constexpr double kAfterCategory = 0.85;
// A layer wears off in 51 events; a few more allow for a neighbour taking the first ones.
constexpr int kMostRubs = 60;

}  // namespace

Trophy_Decorate* TrophyPlay::decorate() const {
    return running<Trophy_Decorate>();
}

void TrophyPlay::pickItem(int item) {
    Trophy_Decorate* scene = decorate();
    ASSERT_NE(scene, nullptr);
    DecorationPanel* deco = scene->decoration();
    tapNode(deco->thumbnail(deco->currentCategory(), item));
    runner_.wait(kAfterPick);
}

void TrophyPlay::chooseCategory(int category) {
    Trophy_Decorate* scene = decorate();
    ASSERT_NE(scene, nullptr);
    tapNode(scene->categoryButton(category));
    runner_.wait(kAfterCategory);
}

void TrophyPlay::decorateTrophy(std::array<int, 4> items) {
    ASSERT_NE(decorate(), nullptr);
    runner_.wait(kDecorateReady);
    for (int c = 0; c < Trophy_Decorate::kCategories; ++c) {
        // Category 0 is taken as already shown, so its button is not tapped.
        if (c > 0) chooseCategory(c);
        pickItem(items[c]);
    }
    ASSERT_TRUE(decorate()->nextButton()->isVisible());
}

void TrophyPlay::tapNext() {
    Trophy_Decorate* scene = decorate();
    ASSERT_NE(scene, nullptr);
    tapNode(scene->nextButton());
    runner_.frames(2);
}

// ---- Level 11 ----

Trophy_Cleaner* TrophyPlay::cleaner() const {
    return running<Trophy_Cleaner>();
}

eng::Vec2 TrophyPlay::fingerOn(int tool, int layer) const {
    // The probe sits at the finger plus probeOffset(tool); subtracting the offset puts the probe
    // on the layer.
    return cleaner()->dirt(tool).patch(layer)->position() - Trophy_Cleaner::probeOffset(tool);
}

void TrophyPlay::rub(eng::Vec2 design, int events) {
    for (int n = 0; n < events; ++n) {
        runner_.move(design + eng::Vec2{static_cast<float>(n % 2), 0});
        runner_.frame();
    }
}

void TrophyPlay::cleanWithTool(int tool) {
    Trophy_Cleaner* scene = cleaner();
    ASSERT_NE(scene, nullptr);
    const eng::Node* button = scene->toolButton(tool);
    runner_.down(runner_.worldToDesign(button->worldBoundingBox().center()));
    runner_.frame();
    const RubPatches& dirt = scene->dirt(tool);
    for (int k = 0; k < dirt.size(); ++k) {
        // Strokes aimed at a neighbour may have worn this layer off already.
        if (isParked(dirt.patch(k))) continue;
        const eng::Vec2 finger = fingerOn(tool, k);
        // The layer is checked before each event, so rubbing stops once it is parked; kMostRubs
        // ends the loop if that does not happen.
        for (int n = 0; n < kMostRubs && !isParked(dirt.patch(k)); ++n) {
            runner_.move(finger + eng::Vec2{static_cast<float>(n % 2), 0});
            runner_.frame();
        }
        ASSERT_TRUE(isParked(dirt.patch(k))) << "tool " << tool << ", layer " << k;
    }
    runner_.up(runner_.worldToDesign(button->worldBoundingBox().center()));
    runner_.frame();
}

void TrophyPlay::cleanTrophy() {
    ASSERT_NE(cleaner(), nullptr);
    runner_.wait(kCleanerReady);
    for (int tool = 1; tool <= Trophy_Cleaner::kTools; ++tool) cleanWithTool(tool);
    ASSERT_TRUE(cleaner()->completed());
}
