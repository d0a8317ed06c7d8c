// Level 2 as a whole, with touches alone: from the level list through the felling scene, the
// workshop and the painting scene to the unlock of level 3.
#include <gtest/gtest.h>

#include "common/decoration_panel.h"
#include "common/setting_panel.h"
#include "engine/core/scene_registry.h"
#include "engine/gfx/sprite.h"
#include "levels/workshop/bat_maker_one.h"
#include "levels/workshop/bat_maker_three.h"
#include "levels/workshop/bat_maker_two.h"
#include "tests/support/game_fixture.h"

namespace {

using eng::Vec2;

constexpr Vec2 kCarry{0, 50};  // a carried object sits this far above the finger

// The felling scene: from -> glow, then the time its animation keeps the scene closed.
struct Carry {
    Vec2 from;
    Vec2 glow;
    double settle;
};
constexpr Carry kFelling[] = {
    {{330, 275}, {517, 727}, 3.6},  // the saw to tree 1
    {{330, 275}, {125, 726}, 8.1},  // the saw to tree 2; the truck drives in
    {{319, 422}, {499, 446}, 0.3},  // log 1 onto the truck
    {{196, 382}, {499, 446}, 2.1},  // log 2 onto the truck; the workshop fades in
};

// The workshop: 0 takes wood from the stock, 1 to 5 the tools of the panel.
struct Use {
    int tool;
    Vec2 glow;
    double settle;
};
constexpr Vec2 kWoodStock{432, 582};
constexpr Vec2 kBench{304, 276};
constexpr Vec2 kWork{324, 276};
constexpr Use kWorkshop[] = {
    {0, kBench, 0.1}, {1, kWork, 4.5},  {2, kWork, 4.2},      {3, kWork, 3.85},
    {4, kWork, 5.35}, {0, kBench, 0.1}, {1, kWork, 4.1},      {2, kWork, 3.8},
    {3, kWork, 2.35}, {4, kWork, 4.1},  {5, {342, 262}, 3.6},
};

class LevelTwoTest : public GameFixture {
  protected:
    void carry(Vec2 from, Vec2 glow) {
        down(from);
        move(glow - kCarry);
        up(glow - kCarry);
    }
};

TEST_F(LevelTwoTest, PlayedFromTheLevelListItUnlocksLevelThree) {
    if (!eng::SceneRegistry::instance().contains("LevelScreen"))
        GTEST_SKIP() << "the level list is not part of this build yet";
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt("Which_Phase_Done_2", 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_2.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Bat_Maker_One");

    advance(1.1);
    for (const Carry& c : kFelling) {
        carry(c.from, c.glow);
        advance(c.settle);
    }
    ASSERT_EQ(sceneClass(), "Bat_Maker_Two");

    advance(1.1);
    auto* workshop = sceneLayer<Bat_Maker_Two>();
    ASSERT_NE(workshop, nullptr);
    for (const Use& u : kWorkshop) {
        Vec2 from = u.tool == 0 ? kWoodStock
                                : designCentre(workshop->playLayer()
                                                   ->childByName("tool_panel")
                                                   ->childByName("tool_item_" + std::to_string(u.tool)));
        carry(from, u.glow);
        advance(u.settle);
    }
    ASSERT_EQ(sceneClass(), "Bat_Maker_Three");

    advance(2.1);
    auto* painting = sceneLayer<Bat_Maker_Three>();
    ASSERT_NE(painting, nullptr);
    DecorationPanel& deco = *painting->decoration();
    tapNode(deco.thumbnail(0, 8));
    advance(0.05);
    tapNode(deco.button(1));
    advance(0.7);
    tapNode(deco.thumbnail(1, 10));
    advance(0.6);
    EXPECT_EQ(store().intFor("Which_Phase_Done_3"), 1);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(painting->settingPanel()->isOpen());
}

}  // namespace
