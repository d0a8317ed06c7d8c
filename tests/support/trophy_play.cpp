#include "tests/support/trophy_play.h"

#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "engine/core/stage.h"
#include "engine/gfx/sprite.h"
#include "engine/platform/headless.h"
#include "levels/trophy/trophy_decorate.h"

namespace {

// Past the fly-in's and the category change's closed touches.
constexpr double kAfterPick = 0.65;
constexpr double kAfterCategory = 0.85;

template <class T>
T* runningLayer() {
    eng::Scene* scene = eng::Stage::instance().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<T*>(scene->children().front().get());
}

}  // namespace

void TrophyPlay::tapNode(const eng::Node* node) {
    ASSERT_NE(node, nullptr);
    runner_.tap(runner_.worldToDesign(node->worldBoundingBox().center()));
}

Trophy_Decorate* TrophyPlay::decorate() const {
    return runningLayer<Trophy_Decorate>();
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
