// Level 5, decorating the ground: played through the runner with taps as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "common/decoration_panel.h"
#include "common/setting_panel.h"
#include "engine/core/input.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/draw_list.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "levels/stadium/stadium_decorate.h"
#include "shell/level_screen.h"
#include "tests/levels/stadium/stadium_fixture.h"
#include "tests/support/stadium_play.h"

namespace {

using eng::Vec2;

constexpr const char* kUnlockKey = "Which_Phase_Done_6";
constexpr double kPanelsIn = StadiumPlay::kPanelsIn;

bool listening() {
    return eng::Stage::shared().dispatcher().isEnabled();
}

class StadiumDecorateTest : public stadium::StadiumFixture {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Stadium_Decorate"));
        attach();
    }
    void attach() {
        scene_ = sceneLayer<Stadium_Decorate>();
        ASSERT_NE(scene_, nullptr);
    }
    DecorationPanel& deco() const { return *scene_->decoration(); }
    std::string ground(int category) const { return deco().targetOf(category)->pictureName(); }
    static std::string item(int category, int n) {
        return "GV_item_use_" + std::to_string(category + 1) + "_" + std::to_string(n) + ".png";
    }

    Stadium_Decorate* scene_ = nullptr;
};

TEST_F(StadiumDecorateTest, PlayedFromTheLevelListItUnlocksLevelSix) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        for (int n = 2; n <= 5; ++n) s.setInt("Which_Phase_Done_" + std::to_string(n), 1);
    });
    launchToLevelList();
    tapNode(findPicture("Level_Main_5.png"));
    advance(1.0);
    ASSERT_EQ(sceneClass(), "Stadium_Decorate");
    attach();
    EXPECT_EQ(globals().which_phase, 5);

    play().decorateGround([&](int items) {
        if (items == 0) {
            EXPECT_EQ(scene_->itemPanel()->position(), (Vec2{562, 520}));
            EXPECT_EQ(deco().column()->position(), (Vec2{5, 100}));
            return;
        }
        const int c = items - 1;
        EXPECT_EQ(ground(c), item(c, 8 - c % 3));
        EXPECT_EQ(savedInt(kUnlockKey), c == 6 ? 1 : 0) << c;
    });
    ASSERT_FALSE(HasFatalFailure());
    advance(0.5);  // the celebration and the settings panel come half a second after the last item
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(scene_->settingPanel()->isOpen());

    // No key listener of its own: the settings panel's takes the player back, and level 6 is open.
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
    advance(3.1);
    auto* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->levelButton(6)->opacity(), LevelScreen::kOpen);
}

// Three categories change the ground at once, four with a copy that flies in while nothing listens.
TEST_F(StadiumDecorateTest, InstantAndFlyInPicks) {
    start();
    advance(kPanelsIn);
    struct Case {
        int category;
        bool fliesIn;
        Vec2 sparkle;
    };
    const Case cases[] = {{0, false, {319, 984}}, {1, true, {343, 689}}, {2, false, {322, 568}},
                          {3, false, {322, 383}}, {4, true, {45, 975}},  {5, true, {174, 346}},
                          {6, true, {332, 498}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        if (c.category != deco().currentCategory()) play().chooseGroundCategory(c.category);
        play().pickGroundItem(7);
        if (c.fliesIn) {
            EXPECT_EQ(ground(c.category), item(c.category, 0));
            EXPECT_FALSE(listening());
            eng::Node* copy = findPicture(item(c.category, 7));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->localZOrder(), 1000);
            EXPECT_EQ(copy->globalZOrder(), 10);
            advance(0.5);
        }
        EXPECT_EQ(ground(c.category), item(c.category, 7));
        EXPECT_TRUE(listening());
        EXPECT_EQ(deco().sparkleSystem()->position(), c.sparkle);
    }
}

// Nothing listens while the lists change places: not the column, nor the settings panel, nor the
// back key; just after, they all answer.
TEST_F(StadiumDecorateTest, TheGameIsDeafWhileTheListsChangePlaces) {
    start();
    advance(kPanelsIn);
    tapNode(deco().button(3));
    advance(0.3);
    EXPECT_FALSE(listening());
    const int taps = effectCount("tap button.mp3");
    tapNode(deco().button(5));
    back();
    advance(0.2);
    EXPECT_EQ(deco().currentCategory(), 3);
    EXPECT_EQ(effectCount("tap button.mp3"), taps);
    EXPECT_EQ(sceneClass(), "Stadium_Decorate");

    advance(0.15);  // the new list stands
    EXPECT_TRUE(listening());
    EXPECT_EQ(deco().list(3)->position(), (Vec2{0, 30}));
    tapNode(deco().button(5));
    advance(0.05);
    EXPECT_EQ(deco().currentCategory(), 5);
    advance(0.7);
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

// The new list's actions no longer carry the game's hearing: it comes back whatever happens to
// them, and leaving the scene meanwhile leaves the game listening.
TEST_F(StadiumDecorateTest, TheGameListensAgainWhateverHappensToTheNewList) {
    start();
    advance(kPanelsIn);
    tapNode(deco().button(2));
    advance(0.1);
    ASSERT_FALSE(listening());
    deco().list(2)->stopAllActions();
    advance(0.6);
    EXPECT_TRUE(listening());
    tapNode(deco().button(4));
    advance(0.05);
    EXPECT_EQ(deco().currentCategory(), 4);

    advance(0.1);
    ASSERT_FALSE(listening());
    ASSERT_TRUE(runner().start("Loading_Screen"));
    advance(0.1);
    EXPECT_TRUE(listening());
}

TEST_F(StadiumDecorateTest, TheOldButtonReturnsToItsRestScale) {
    start();
    advance(kPanelsIn + 0.1);  // button 1 is half-way through its pulse
    eng::Node* old = deco().button(0);
    ASSERT_LT(old->scaleX(), 0.97f);
    play().chooseGroundCategory(2);
    EXPECT_EQ(old->numberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(old->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(old->scaleY(), 1.0f);
    EXPECT_GT(deco().button(2)->numberOfRunningActions(), 0);
}

TEST_F(StadiumDecorateTest, ButtonOneIsOnTopAndTheCurrentButtonDoesNothing) {
    start();
    advance(kPanelsIn);
    for (int c = 1; c < 7; ++c)
        EXPECT_GT(deco().button(c - 1)->worldBoundingBox().center().y,
                  deco().button(c)->worldBoundingBox().center().y);
    tapNode(deco().button(0));
    advance(0.05);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    EXPECT_TRUE(listening());
    // The column keeps still under a drag.
    const Vec2 offset = deco().column()->contentOffset();
    drag(designCentre(deco().button(3)), designCentre(deco().button(3)) + Vec2{0, -200});
    EXPECT_EQ(deco().column()->contentOffset(), offset);
    EXPECT_EQ(deco().currentCategory(), 0);
}

// The ground's layers as drawn: decorations 1 to 6 under the pitch, decoration 7 over it, from the
// start and still once every category has its item.
TEST_F(StadiumDecorateTest, SixDecorationsDrawUnderThePitchAndTheSeventhOverIt) {
    start();
    auto expectLayers = [&] {
        std::vector<eng::DrawItem> drawn;
        eng::collectDrawList(*scene(), eng::Affine{}, drawn);
        auto placeOf = [&](const eng::Node* node) {
            for (size_t i = 0; i < drawn.size(); ++i)
                if (drawn[i].node == node) return static_cast<int>(i);
            return -1;
        };
        const int pitch = placeOf(scene_->pitch());
        ASSERT_GE(pitch, 0) << "the pitch is drawn";
        for (int c = 0; c < 7; ++c) {
            const int at = placeOf(deco().targetOf(c));
            ASSERT_GE(at, 0) << "decoration " << c + 1 << " is drawn";
            EXPECT_EQ(at < pitch, c < 6)
                << "decoration " << c + 1 << " at " << at << ", the pitch at " << pitch;
        }
    };
    expectLayers();
    play().decorateGround();
    ASSERT_FALSE(HasFatalFailure());
    expectLayers();
}

}  // namespace
