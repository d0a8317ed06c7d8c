// The decoration mechanism in its step-by-step form, on a small scene of its own: three lists that
// follow one another, two steps that each take one part and a last one whose items are laid into
// places one after another, flying in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/decoration_panel.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "tests/support/decoration_test_scene.h"
#include "tests/support/game_fixture.h"

namespace {

constexpr const char* kDoneKey = "Decoration_Steps_Done";
// Waiting lists and finished lists share x = -300 and differ only in y, 30 against 60. That
// difference lets a test tell a list that has not been reached from one that has been left.
constexpr eng::Vec2 kHidden{-300, 30};
constexpr eng::Vec2 kLeft{-300, 60};
constexpr eng::Vec2 kShown{32, 60};
// Three places for eight items, so the last step is full after three picks.
constexpr eng::Vec2 kSlotPlaces[] = {{300, 300}, {400, 300}, {500, 300}};
// Index of the adding step, counted from 0. Its pictures are numbered 4, so index and picture
// number must not be derived from each other here.
constexpr int kAdding = 2;

// The first two steps put the picture of a pick on one target. The last pattern has the 4 written
// into it and only the item number left open, and its picks go to the next free slot instead of a
// target.
constexpr DecorationCategory kSteps[] = {
    {.thumbnails = "Salad_Panel_%d_%d.png", .targets = "Salad_Use_%d_%d.png", .count = 8},
    {.thumbnails = "Salad_Panel_%d_%d.png", .targets = "Salad_Use_%d_%d.png", .count = 8},
    {.thumbnails = "Salad_Panel_4_%d.png",
     .targets = "Salad_Use_4_%d.png",
     .count = 8,
     .apply = DecorationApply::FlyIn,
     .use = DecorationUse::Add},
};
constexpr DecorationTable kTable = {
    .categories = kSteps,
    .lists = {.view = {150, 510}, .hidden = kHidden, .shown = kShown, .leftAt = kLeft},
};

// Two parts shown as their steps are done, no target for the last step but its places, the
// lists in a food panel.
void placeParts(DecorationTestScene& scene, DecorationNodes& nodes) {
    eng::Node* play = scene.playLayer();
    for (int k = 1; k <= 2; ++k) {
        auto part = eng::Sprite::create(decorationPicture("Salad_Use_%d_%d.png", k, 1));
        part->setPosition(320, 300 + 100 * k);
        part->setVisible(false);
        nodes.targets.push_back(play->addChild(std::move(part)));
    }
    nodes.targets.push_back(nullptr);
    nodes.slots.resize(kAdding + 1);
    for (eng::Vec2 at : kSlotPlaces) {
        auto slot = eng::Sprite::create("Salad_Use_3_1.png");
        slot->setPosition(at);
        slot->setVisible(false);
        nodes.slots[kAdding].push_back(play->addChild(std::move(slot)));
    }
    auto panel = eng::Sprite::create("Food_Panel.png");
    panel->setPosition(200, 600);
    nodes.listParent = play->addChild(std::move(panel), 2);
}

// Complete once every place of the last step is filled.
const DecorationTestScene::Setup kStepsScene = {
    .name = "DecorationStepsScene",
    .background = "Food_View_Bg.png",
    .table = &kTable,
    .doneKey = kDoneKey,
    .place = placeParts,
    .hooks =
        [](DecorationTestScene& scene) {
            return DecorationHooks{.isComplete = [&scene] {
                return scene.decoration()->filledSlots(kAdding) == scene.decoration()->slotCount(kAdding);
            }};
        },
};
[[maybe_unused]] const bool kRegistered = DecorationTestScene::add(kStepsScene);

class DecorationStepsTest : public GameFixture {
  protected:
    void start() {
        ASSERT_TRUE(startScene(kStepsScene.name));
        layer_ = sceneLayer<DecorationTestScene>();
        ASSERT_NE(layer_, nullptr);
        advance(0.1);
    }
    DecorationPanel& deco() const { return *layer_->decoration(); }
    // Items 6 to 8 are in view at the top of a list.
    void pick(int item) {
        tapNode(deco().thumbnail(deco().currentCategory(), item));
        advance(0.05);
    }
    void toLastStep() {
        ASSERT_TRUE(deco().nextStep());
        ASSERT_TRUE(deco().nextStep());
    }
    eng::Sprite* slot(int n) const { return layer_->nodes().slots[kAdding][n]; }

    DecorationTestScene* layer_ = nullptr;
};

TEST_F(DecorationStepsTest, AStepAdvanceShowsTheNextListAtOnceAndStopsAtTheLast) {
    start();
    pick(8);
    ASSERT_EQ(deco().chosenItem(), 8);
    // Remembered so that the advance can be shown to be silent: the count must be the same half a
    // second later.
    const int taps = effectCount("tap button.mp3");

    ASSERT_TRUE(deco().nextStep());
    // In the same frame, with nothing moving and nothing heard.
    EXPECT_EQ(deco().currentCategory(), 1);
    EXPECT_EQ(deco().list(0)->position(), kLeft);
    EXPECT_EQ(deco().list(1)->position(), kShown);
    EXPECT_EQ(deco().list(2)->position(), kHidden);
    // No running actions means that the lists were put in place directly rather than sent there by
    // a slide that has yet to finish.
    EXPECT_EQ(deco().list(0)->numberOfRunningActions(), 0);
    EXPECT_EQ(deco().list(1)->numberOfRunningActions(), 0);
    // The choice is cleared with the step. Without that, picking item 8 again in the new list
    // would be ignored as a repeat.
    EXPECT_EQ(deco().chosenItem(), 0);
    advance(0.5);
    EXPECT_EQ(effectCount("tap button.mp3"), taps);

    pick(8);  // the new list answers where the old one stood
    EXPECT_EQ(deco().chosenItem(), 8);
    EXPECT_TRUE(deco().isDone(1));

    ASSERT_TRUE(deco().nextStep());
    // At the last step the call reports false and changes nothing, so the lists stay where the
    // previous advance put them.
    EXPECT_FALSE(deco().nextStep());
    EXPECT_EQ(deco().currentCategory(), 2);
    EXPECT_EQ(deco().list(2)->position(), kShown);
    EXPECT_EQ(deco().list(1)->position(), kLeft);
}

TEST_F(DecorationStepsTest, AddedItemsFillTheSlotsInOrderOnePerPick) {
    start();
    toLastStep();
    // Neighbouring items differ, because the same item twice in a row would be added once only.
    const int items[] = {8, 6, 7};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        pick(items[i]);
        // The slot is counted as filled at the pick, while the copy is still flying; its picture
        // is checked only after landing.
        EXPECT_EQ(deco().filledSlots(kAdding), i + 1);
        advance(0.5);  // the copy lands
        for (int s = 0; s < 3; ++s) {
            // After pick i the slots 0 to i show their own items. The rest must still be hidden
            // with the picture they started with, so a landing may not touch any slot but its own.
            const bool laid = s <= i;
            EXPECT_EQ(slot(s)->pictureName(),
                      laid ? decorationPicture("Salad_Use_4_%d.png", 0, items[s]) : "Salad_Use_3_1.png");
            EXPECT_EQ(slot(s)->isVisible(), laid);
        }
        EXPECT_EQ(store().contains(kDoneKey), i == 2);
    }
    // Every place is taken: another pick is not even heard.
    const int taps = effectCount("tap button.mp3");
    // Item 8 differs from the last chosen item, 7, so the silence comes from the full slots and
    // not from the rule against repeats.
    pick(8);
    advance(0.6);
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    EXPECT_EQ(deco().filledSlots(kAdding), 3);
}

TEST_F(DecorationStepsTest, AnItemTappedTwiceInARowIsAddedOnce) {
    start();
    toLastStep();
    pick(7);
    advance(0.5);
    pick(7);
    advance(0.5);
    EXPECT_EQ(deco().filledSlots(kAdding), 1);
    EXPECT_EQ(effectCount("tap button.mp3"), 1);
    pick(6);
    advance(0.5);
    pick(7);  // no longer the chosen item
    advance(0.5);
    // The picks 7, 7, 6, 7 fill the slots with 7, 6, 7. Only the item chosen last is refused, so
    // the same item may lie in two slots.
    EXPECT_EQ(deco().filledSlots(kAdding), 3);
    EXPECT_EQ(slot(1)->pictureName(), "Salad_Use_4_6.png");
    EXPECT_EQ(slot(2)->pictureName(), "Salad_Use_4_7.png");
}

}  // namespace
