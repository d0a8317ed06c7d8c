// What a step brings on the screen shows there: an object drawn behind a see-through picture (the
// fruit in the jar, the juice in the glass, the straw) or under scenery (the stumps and the mat under
// the pitch) changes the frame where it stands, on a phone of the design ratio, a long phone and a
// tablet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/menu.h"
#include "levels/refreshments/drink_view.h"
#include "levels/refreshments/making_scene.h"
#include "shell/game_over_scean.h"
#include "shell/scene_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_play.h"
#include "tests/support/refreshments_play.h"
#include "tests/support/stadium_play.h"
#include "tests/support/trophy_play.h"
#include "tests/support/visible_share.h"
#include "tools/manifest.h"

namespace {

struct Window {
    int width, height;
};
constexpr Window kWindows[] = {{640, 1136}, {1080, 2400}, {768, 1024}};

// What of an object must show: the rest may be covered as the scene means it (the lid on the
// juice, the juice in front of the straw's foot, the mat on the far stumps, the panels over the flag
// and the bench). Hidden behind a picture, an object shows next to nothing.
constexpr double kShown = 0.6;
// What nothing of the scene may cover (the settings).
constexpr double kWhole = 0.99;

class VisibleObjects : public GameFixture {
  protected:
    // The node with that name (or else that picture) shows.
    void expectShown(const std::string& where, const std::string& name) {
        eng::Node* node = findNamed(name);
        if (!node) node = findPicture(name);
        ASSERT_NE(node, nullptr) << where << ": no " << name;
        expectShown(where, node, kShown);
    }
    void expectShown(const std::string& where, eng::Node* node, double least) {
        ASSERT_NE(node, nullptr) << where;
        const double share = shownShare(*node);
        EXPECT_GE(share, least) << where << ": only " << int(share * 100) << " % of " << node->pictureName()
                                << " shows";
    }

    void eachWindow(const std::function<void(const std::string& where)>& play) {
        for (const Window& w : kWindows) {
            options().windowSize = {float(w.width), float(w.height)};
            play(std::to_string(w.width) + "x" + std::to_string(w.height));
            if (HasFatalFailure()) return;
        }
    }
};

TEST_F(VisibleObjects, WhatTheJuiceStepsPutInTheJarAndTheGlassShowsThroughThem) {
    using Step = Drink_View::Step;
    struct Moment {
        Step reached;
        bool pouring;  // caught in the middle of the pour
        std::vector<const char*> shown;
    };
    const Moment moments[] = {
        {Step::SwitchOn, false, {"fruit_in_jar"}},
        {Step::SwitchOff, false, {"grinder_juice"}},
        {Step::JuiceToGlass, true, {"pour_stream", "glass_juice"}},
        {Step::Drink, false, {"glass_juice", "straw"}},
    };
    eachWindow([&](const std::string& window) {
        for (const Moment& m : moments) {
            const std::string where = window + ", step " + std::to_string(int(m.reached));
            ASSERT_TRUE(startScene("Drink_View"));
            RefreshmentsPlay play(runner());
            play.juiceTo(m.reached);
            if (m.pouring) {
                play.carry(refreshments::kJarBelowButton, refreshments::kGlassGlow);
                play.wait(0.8);  // the stream runs and the glass fills
            } else {
                play.wait(1.0);  // the step's sparkles are over
            }
            for (const char* name : m.shown) expectShown(where, name);
        }
    });
}

// The side panel stands at its place in the visible area, clear of the fruit bowl, and under the
// settings panel when a parent opens it.
TEST_F(VisibleObjects, TheJuiceSidePanelLeavesTheBowlAndTheSettingsInView) {
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Drink_View"));
        RefreshmentsPlay play(runner());
        play.wait(2.6);  // the panel is in
        expectShown(window + ", panel in", "bowl_back");
        expectShown(window + ", panel in", "bowl_front");
        SettingPanel* settings = sceneLayer<SceneFrame>()->settingPanel();
        ASSERT_NE(settings, nullptr);
        play.tapNode(settings->button(1));
        play.wait(1.0);  // fanned out
        for (int k = 1; k <= 4; ++k) expectShown(window + ", settings open", settings->button(k), kWhole);
        // Where the two meet on some screen, the settings are drawn above.
        std::vector<eng::DrawItem> drawn;
        eng::collectDrawList(*scene(), eng::Affine::identity(), drawn);
        auto order = [&](const eng::Node* n) {
            return std::find_if(drawn.begin(), drawn.end(),
                                [n](const eng::DrawItem& d) { return d.node == n; }) -
                   drawn.begin();
        };
        const eng::Node* sidePanel = findNamed("side_panel");
        ASSERT_NE(sidePanel, nullptr);
        for (int k = 1; k <= 4; ++k)
            EXPECT_GT(order(settings->button(k)), order(sidePanel)) << window << ": settings button " << k;
    });
}

TEST_F(VisibleObjects, TheTeaFillsAGlassThatShowsIt) {
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Tea_View"));
        RefreshmentsPlay play(runner());
        play.makeTo(MakingScene::Step::StopMachine);
        expectShown(window, "glass_fill");
    });
}

TEST_F(VisibleObjects, EveryGroundDecorationShowsWhereItLands) {
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Stadium_Decorate"));
        StadiumPlay play(runner());
        play.decorateGround([&](int items) {
            if (items == 0) return;
            const int category = items;  // the one just placed, from 1
            const std::string picture = "GV_item_use_" + std::to_string(category) + "_" +
                                        std::to_string(StadiumPlay::groundItem(category - 1)) + ".png";
            expectShown(window + ", " + picture, picture);
        });
    });
}

// However wide the screen and wherever the tool was let go, one whose work is done leaves the
// screen: the brush after its last patch at the far left, the wiper after its last puddle at the
// right.
TEST_F(VisibleObjects, ACleaningToolWhoseWorkIsDoneLeavesTheScreen) {
    using namespace stadium;
    const Vec2 leftmostDustLast[] = {kDust[1], kDust[2], kDust[0]};
    const Vec2 rightmostWaterLast[] = {kWater[0], kWater[2], kWater[1]};
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Claening_View"));
        StadiumPlay play(runner());
        play.wait(1.3);  // the brush has come in
        play.cleanWith(kBrushIn, leftmostDustLast);
        play.wait(1.1);  // the brush has gone, the wiper has come in
        eng::Node* brush = findNamed("brush");
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(shownPixels(*brush), 0) << window << ": the brush stays in sight";
        play.cleanWith(kWiperIn, rightmostWaterLast);
        play.wait(0.6);
        eng::Node* wiper = findNamed("wiper");
        ASSERT_NE(wiper, nullptr);
        EXPECT_EQ(shownPixels(*wiper), 0) << window << ": the wiper stays in sight";
    });
}

// The trophy to clean, the one being decorated and its photo on the completion screen each stand on
// their table: the foot of the cup meets the table's top, between its back and its front edge.
TEST_F(VisibleObjects, EveryTrophyStandsOnItsTable) {
    auto expectOnTable = [&](const std::string& where, eng::Node* trophy, eng::Node* table) {
        ASSERT_NE(trophy, nullptr) << where;
        ASSERT_NE(table, nullptr) << where;
        const PixelBox cup = drawnBox(*trophy), top = drawnBox(*table);
        ASSERT_FALSE(cup.empty() || top.empty()) << where;
        const int depth = (top.bottom - top.top) * 3 / 10;  // the table's top, in perspective
        EXPECT_GE(cup.bottom, top.top)
            << where << ": the trophy floats " << top.top - cup.bottom << " pixels above its table";
        EXPECT_LE(cup.bottom, top.top + depth) << where << ": the trophy stands in front of its table";
    };
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Trophy_Cleaner"));
        advance(TrophyPlay::kCleanerReady);
        expectOnTable(window + ", cleaning", findNamed("trophy"), findNamed("table"));
        ASSERT_TRUE(startScene("Trophy_Decorate"));
        TrophyPlay play(runner());
        play.decorateTrophy();
        expectOnTable(window + ", decorating", findNamed("base"), findNamed("table"));
        play.tapNext();
        advance(1.5);
        auto* done = sceneLayer<Game_Over_Scean>();
        ASSERT_NE(done, nullptr);
        expectOnTable(window + ", completion screen", done->trophyPhoto(), findPicture("TC_Table.png"));
    });
}

// The completion screen's title, part of its background, stays clear of the two photos the player
// made, which stand on it at every screen size.
TEST_F(VisibleObjects, TheCompletionTitleStaysClearOfThePhotos) {
    std::string error;
    auto pack = artgen::readManifest(std::string(WG_SOURCE_DIR) + "/assets/manifest", error);
    ASSERT_TRUE(pack) << error;
    const artgen::Entry* background = nullptr;
    for (auto& e : pack->entries)
        if (e.name == "DV_item_use_1_5.png") background = &e;
    ASSERT_NE(background, nullptr);
    double w = 0, h = 0, x = 0, y = 0;
    const std::string box = background->row->opt("titlebox", background->ordinal);
    ASSERT_TRUE(artgen::readPair(box.substr(0, box.find('@')), w, h) &&
                artgen::readPair(box.substr(box.find('@') + 1), x, y))
        << "the title's place: " << box;
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Dreess_Up"));
        PlayerPlay(runner()).dressUp();
        advance(3);
        ASSERT_TRUE(startScene("Trophy_Decorate"));
        TrophyPlay play(runner());
        play.decorateTrophy();
        play.tapNext();
        advance(1.5);
        auto* done = sceneLayer<Game_Over_Scean>();
        ASSERT_NE(done, nullptr);
        ASSERT_NE(done->playerPhoto(), nullptr) << "the dress-up photo was taken";
        // The title's corners, from design points of the picture to pixels of the frame.
        const eng::Node* bg = findPicture("DV_item_use_1_5.png");
        ASSERT_NE(bg, nullptr);
        const auto [ox, oy] = artgen::designOrigin(background->row->width, background->row->height);
        const eng::Size frame = eng::Stage::shared().frameSize();
        const eng::Affine toFrame = eng::Renderer::worldToSurface(int(frame.width), int(frame.height));
        const eng::Vec2 a =
            toFrame.apply(bg->convertToWorldSpace({float(ox + x - w / 2), float(oy + y - h / 2)}));
        const eng::Vec2 b =
            toFrame.apply(bg->convertToWorldSpace({float(ox + x + w / 2), float(oy + y + h / 2)}));
        const PixelBox title{int(std::min(a.x, b.x)), int(std::min(a.y, b.y)), int(std::max(a.x, b.x)),
                             int(std::max(a.y, b.y))};
        for (eng::Sprite* photo : {done->playerPhoto(), done->trophyPhoto()}) {
            const PixelBox p = drawnBox(*photo);
            const bool meets =
                p.left < title.right && title.left < p.right && p.top < title.bottom && title.top < p.bottom;
            EXPECT_FALSE(meets) << window << ": " << photo->pictureName() << " covers the title";
        }
    });
}

// While the player dresses up, the dashed outline of a place still empty is drawn under every item
// already worn, never across it.
TEST_F(VisibleObjects, DressUpOutlinesLieUnderTheClothes) {
    options().windowSize = {640, 1136};
    ASSERT_TRUE(startScene("Dreess_Up"));
    int looked = 0;
    PlayerPlay(runner()).dressUp([&](int categories) {
        std::vector<eng::DrawItem> drawn;
        eng::collectDrawList(*scene(), eng::Affine::identity(), drawn);
        int lastEmpty = -1, firstWorn = int(drawn.size());
        for (int i = 0; i < int(drawn.size()); ++i) {
            const std::string picture = drawn[size_t(i)].node->pictureName();
            if (picture.rfind("DV_item_use_", 0) != 0 || picture.rfind("DV_item_use_1_", 0) == 0) continue;
            if (picture.size() > 6 && picture.compare(picture.size() - 6, 6, "_0.png") == 0)
                lastEmpty = i;
            else
                firstWorn = std::min(firstWorn, i);
        }
        EXPECT_LT(lastEmpty, firstWorn)
            << "after " << categories << " categories an outline is drawn over "
            << (firstWorn < int(drawn.size()) ? drawn[size_t(firstWorn)].node->pictureName() : std::string());
        ++looked;
    });
    EXPECT_EQ(looked, 10);
}

TEST_F(VisibleObjects, ATrophyToolTakenFromItsButtonIsDrawnAboveIt) {
    eachWindow([&](const std::string& window) {
        ASSERT_TRUE(startScene("Trophy_Cleaner"));
        TrophyPlay play(runner());
        play.wait(TrophyPlay::kCleanerReady);
        const eng::Node* button = findPicture("TC_Btn_1.png");
        ASSERT_NE(button, nullptr);
        play.down(designCentre(button));
        expectShown(window + ", the brush in the hand", "TC_Move_item_1.png");
        play.up(designCentre(button));
    });
}

}  // namespace
