// Where the screens around the levels put their pictures on a long phone (1080 x 2160: visible area
// 640 x 1280, play layer 72 up, long-device offset 35), where the visible-area mapping, the top-edge
// offset and the play layer all differ from plain design points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

namespace {

struct Placed {
    const char* picture;
    float x, y;  // world points of the picture's position
    int z;
};

constexpr float kStretch = 1280.0f / 1136.0f;  // visible height over design height

class ScreenLayout : public GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        options().windowSize = {1080, 2160};
    }
    void expectPlaced(const std::vector<Placed>& table) {
        for (const Placed& p : table) {
            const eng::Node* node = findPicture(p.picture);
            ASSERT_NE(node, nullptr) << p.picture;
            const eng::Vec2 world = node->parent()->convertToWorldSpace(node->position());
            EXPECT_NEAR(world.x, p.x, 0.05f) << p.picture;
            EXPECT_NEAR(world.y, p.y, 0.05f) << p.picture;
            EXPECT_EQ(node->localZOrder(), p.z) << p.picture;
        }
    }
};

TEST_F(ScreenLayout, SplashAndHome) {
    ASSERT_TRUE(launch());
    expectPlaced({{"SP_Bg.png", 320, 640, 0},
                  {"Sp_Title.png", 320, 875 * kStretch, 10},
                  {"Sp_Player.png", 320, 445 * kStretch, 10},
                  {"SP_Loading_Back.png", 320, 135 * kStretch, 10},
                  {"SP_Loading_Progress.png", 320, 135 * kStretch, 10},
                  {"Ad_Size.png", 320, 0, 10000}});
    advance(3.1 + 1.3);  // the home screen, its buttons slid in
    ASSERT_EQ(sceneClass(), "Main_Scrren");
    expectPlaced({{"mainscreen_Background.png", 320, 640, 0},
                  {"MS_Char.png", 320, 640, 0},
                  {"MS_Title.png", 320, 908 * kStretch, 2},
                  {"MS_Play.png", 303, 531 * kStretch, 2},
                  {"mainscreen_music_on.png", 567, 77 * kStretch, 2},
                  {"Ad_Size.png", 320, 0, 10000}});
}

TEST_F(ScreenLayout, LevelListAndCompletionScreen) {
    ASSERT_TRUE(startScene("LevelScreen"));
    expectPlaced({{"Level_Bg.png", 320, 640, 0},
                  {"Level_Main_1.png", 150, 783 + 72, 0},
                  {"Level_Main_4.png", 487, 352 + 72, 0},
                  {"Level_Main_5.png", 640 + 150, 783 + 72, 0},
                  {"setting_Next.png", 567, 77 * kStretch, 0},
                  {"setting_Previous.png", 45, 77 * kStretch, 0},
                  {"setting_Home.png", 57, 1078 * kStretch - 35, 0}});
    ASSERT_TRUE(runner().start("Game_Over_Scean"));
    expectPlaced({{"DV_item_use_1_5.png", 320, 640, 0},
                  {"TC_Table.png", 198, 125 + 72, 0},
                  {"mainscreen_More.png", 557, 1052 * kStretch - 35, 0},
                  {"Game_Over_Home.png", 86, 1052 * kStretch - 35, 0}});
}

}  // namespace
