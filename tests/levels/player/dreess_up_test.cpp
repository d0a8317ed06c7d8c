// Level 10, dressing up: played through the runner with taps as a player would, then the figure,
// the saved state, the sounds and the photo on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "common/setting_panel.h"
#include "engine/core/stage.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/store/store.h"
#include "engine/ui/scroll_view.h"
#include "levels/player/dreess_up.h"
#include "shell/game_over_scean.h"
#include "shell/level_screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/player_play.h"

namespace fs = std::filesystem;
using eng::Vec2;

namespace {

constexpr const char* kUnlockKey = "Which_Phase_Done_11";
constexpr Vec2 kLevelListNext{567, 77};
// Cap, helmet and hat, counted from 0.
constexpr int kCap = 2, kHelmet = 4, kHat = 5;
constexpr int kHeadwear[] = {kCap, kHelmet, kHat};
// The clothes over the backdrop in the order they are drawn, counted from 0.
constexpr int kClothesOrder[] = {3, 1, 4, 2, 5, 8, 6, 7, 9};

bool dispatcherOn() {
    return eng::Stage::shared().dispatcher().isEnabled();
}

// Premultiplied channels as a saved picture holds them.
std::uint32_t premultiplied(const eng::RenderTarget& target, int x, int y) {
    eng::Color4B c = target.pixelAt(x, y);
    auto pre = [&](int v) { return static_cast<std::uint32_t>((v * c.a + 127) / 255); };
    return (static_cast<std::uint32_t>(c.a) << 24) | (pre(c.r) << 16) | (pre(c.g) << 8) | pre(c.b);
}

class DressUpTest : public LevelFixture<PlayerPlay> {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Dreess_Up"));
        enter();
    }
    // The scene has just been entered; the category panel slides in within a second.
    void enter() {
        scene_ = sceneLayer<Dreess_Up>();
        ASSERT_NE(scene_, nullptr);
        advance(1.1);
    }
    DecorationPanel& deco() const { return *scene_->decoration(); }
    eng::Node* button(int category) const { return deco().button(category); }
    void dressAll(int item = 8) {
        for (int c = 0; c < Dreess_Up::kCategories; ++c) ASSERT_NO_FATAL_FAILURE(play().dress(c, item));
    }
    int savedUnlock() const { return savedInt(kUnlockKey); }
    fs::path photoFile() const { return fs::path(dataDir()) / Dreess_Up::kPhotoFile; }
    eng::PicturePtr photo() const {
        const std::string path = photoFile().string();
        eng::Pictures::forget(path);
        return eng::Pictures::get(path);
    }
    // The figure alone: body, face and the clothes that are on, nothing else.
    std::unique_ptr<eng::RenderTarget> figureAlone() const {
        auto target = eng::RenderTarget::create(640, 1136);
        target->beginWithClear(0, 0, 0, 0);
        target->visit(*scene_->body());
        target->visit(*scene_->face());
        for (int c : kClothesOrder) target->visit(*scene_->target(c));
        target->end();
        return target;
    }
    int pixelsDifferingFrom(const eng::Picture& photo, const eng::RenderTarget& expected) const {
        int differ = 0;
        for (int y = 0; y < photo.height(); y += 2)
            for (int x = 0; x < photo.width(); x += 2) {
                std::uint32_t a = photo.pixel(x, y), b = premultiplied(expected, x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
                    if (d > 2 || d < -2) {
                        ++differ;
                        break;
                    }
                }
            }
        return differ;
    }

    Dreess_Up* scene_ = nullptr;
};

// ---- The level from the list to its unlock ----

TEST_F(DressUpTest, FromTheLevelListToTheUnlockOfLevelEleven) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        s.setInt("Which_Phase_Done_10", 1);
    });
    launchToLevelList();
    for (int page = 1; page < 3; ++page) {  // level 10 is on the third page
        tapAt(kLevelListNext);
        advance(0.4);
    }
    std::optional<Vec2> level = runner().pictureCentre("Level_Main_10.png");
    ASSERT_TRUE(level.has_value()) << "level 10 is not on screen";
    tapAt(*level);
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Dreess_Up");
    scene_ = sceneLayer<Dreess_Up>();
    ASSERT_NE(scene_, nullptr);
    play().dressUp([&](int categories) {
        if (categories == 0) {
            EXPECT_EQ(globals().which_phase, 10);
            EXPECT_EQ(scene_->categoryPanel()->position(), (Vec2{78, 540}));
            EXPECT_FALSE(scene_->itemPanelOpen());
        } else if (categories == Dreess_Up::kCategories - 1) {
            EXPECT_EQ(savedUnlock(), 0);
            EXPECT_FALSE(fs::exists(photoFile()));
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(scene_->target(9)->pictureName(), "DV_item_use_10_6.png");
    EXPECT_EQ(savedUnlock(), 1);
    EXPECT_TRUE(fs::exists(photoFile()));
    EXPECT_EQ(scene_->target(0)->opacity(), 254);
    // Only the last headwear chosen is on, though all three were.
    EXPECT_TRUE(scene_->target(kHat)->isVisible());
    EXPECT_FALSE(scene_->target(kCap)->isVisible());
    EXPECT_FALSE(scene_->target(kHelmet)->isVisible());
    advance(0.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    EXPECT_TRUE(scene_->settingPanel()->isOpen());

    // More picks change the clothes but never celebrate or photograph again.
    const auto written = fs::last_write_time(photoFile());
    std::ifstream before(photoFile(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(before), {}};
    play().pickCloth(7);
    advance(1);
    EXPECT_EQ(scene_->target(9)->pictureName(), "DV_item_use_10_7.png");
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    std::ifstream after(photoFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), bytes);
    EXPECT_EQ(fs::last_write_time(photoFile()), written);
}

// ---- The photo ----

TEST_F(DressUpTest, ThePhotoHoldsTheDressedFigureAndNothingElse) {
    // An earlier play left a photo of another size; this one replaces it.
    const char* assets = std::getenv("WG_ASSETS");
    ASSERT_NE(assets, nullptr);
    fs::copy_file(fs::path(assets) / "Level_Main_1.png", photoFile());
    start();
    ASSERT_NO_FATAL_FAILURE(dressAll());

    eng::PicturePtr saved = photo();
    ASSERT_FALSE(saved->isPlaceholder());
    ASSERT_EQ(saved->width(), 640);
    ASSERT_EQ(saved->height(), 1136);
    auto expected = figureAlone();
    EXPECT_GT(expected->pixelAt(320, 600).a, 0);  // the body
    EXPECT_GT(expected->pixelAt(320, 650).a, 0);  // the shirt
    EXPECT_EQ(pixelsDifferingFrom(*saved, *expected), 0);
    // The backdrop filled the whole screen, the settings panel its top-left corner: neither is in.
    for (Vec2 p : {Vec2{20, 20}, Vec2{620, 1120}, Vec2{58, 1083}, Vec2{250, 1083}})
        EXPECT_EQ(saved->alphaAt(static_cast<int>(p.x), static_cast<int>(p.y)), 0) << p.x << "," << p.y;

    // Later, with the confetti raining, the sparkles alive and the settings panel open, a photo
    // is still the figure alone; the particles are shown again afterwards.
    play().pickCloth(5);
    advance(0.2);
    eng::ParticleSystem* confetti = scene_->hintLayer()->fullParticles();
    eng::ParticleSystem* sparkles = deco().sparkleSystem();
    ASSERT_GT(confetti->particleCount(), 0);
    ASSERT_GT(sparkles->particleCount(), 0);
    ASSERT_TRUE(scene_->settingPanel()->isOpen());
    scene_->take_photo();
    EXPECT_EQ(pixelsDifferingFrom(*photo(), *figureAlone()), 0);
    EXPECT_TRUE(confetti->isVisible());
    EXPECT_TRUE(sparkles->isVisible());
}

TEST_F(DressUpTest, TheCompletionScreenShowsThePhotoThisLevelWrote) {
    start();
    ASSERT_NO_FATAL_FAILURE(dressAll());
    ASSERT_TRUE(fs::exists(photoFile()));
    ASSERT_TRUE(startScene("Game_Over_Scean"));
    auto* screen = sceneLayer<Game_Over_Scean>();
    ASSERT_NE(screen, nullptr);
    eng::Sprite* shown = screen->playerPhoto();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(fs::path(shown->pictureName()), photoFile());
    EXPECT_EQ(shown->contentSize(), (eng::Size{640, 1136}));
    // The body's middle, a fifth smaller, on the table's screen.
    eng::PicturePtr saved = photo();
    Vec2 bodyOnScreen = shown->convertToWorldSpace({320, 600});
    EXPECT_NEAR(bodyOnScreen.x, 173 + 0.8f * 320, 0.5f);
    EXPECT_GT(saved->alphaAt(320, 600), 0);
}

// ---- Headwear ----

TEST_F(DressUpTest, CapHelmetAndHatTakeEachOthersPlace) {
    start();
    // At the start only the helmet's outline is on the head.
    for (int h : kHeadwear) EXPECT_EQ(scene_->target(h)->isVisible(), h == kHelmet) << h;
    int item = 5;
    for (int chosen : {kCap, kHelmet, kHat, kCap}) {
        ASSERT_NO_FATAL_FAILURE(play().dress(chosen, item));
        for (int h : kHeadwear) EXPECT_EQ(scene_->target(h)->isVisible(), h == chosen) << chosen << " " << h;
        EXPECT_EQ(scene_->target(chosen)->pictureName(),
                  "DV_item_use_" + std::to_string(chosen + 1) + "_" + std::to_string(item) + ".png");
        ++item;
    }
    // Every headwear keeps its mark: three categories are done, the level is not.
    for (int h : kHeadwear) EXPECT_TRUE(deco().isDone(h));
    EXPECT_EQ(savedUnlock(), 0);
}

// ---- The category column ----

TEST_F(DressUpTest, TheColumnBringsTheNextCategoryToDressIntoView) {
    start();
    // Ten buttons overfill the column: it opens at its top, the last three out of view.
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(play().wholeInColumn(button(c))) << c;
    for (int c = 7; c < 10; ++c) EXPECT_FALSE(play().wholeInColumn(button(c))) << c;
    EXPECT_GT(button(0)->worldBoundingBox().midY(), button(1)->worldBoundingBox().midY());

    // Category 2 is left for last; each close brings the next one without an item into view.
    for (int c = 0; c < Dreess_Up::kCategories; ++c)
        if (c != 1) {
            ASSERT_NO_FATAL_FAILURE(play().dress(c, 8));
        }
    EXPECT_FALSE(play().wholeInColumn(button(0)));
    ASSERT_NO_FATAL_FAILURE(play().dress(1, 8));
    EXPECT_EQ(savedUnlock(), 1);
}

TEST_F(DressUpTest, DraggingTheColumnScrollsItAndOpensNothing) {
    start();
    const Vec2 offset = deco().column()->contentOffset();
    const Vec2 from = designCentre(button(5));
    drag(from, from + Vec2{0, 300});
    advance(0.1);
    EXPECT_GT(deco().column()->contentOffset().y, offset.y);
    EXPECT_TRUE(play().wholeInColumn(button(9)));
    EXPECT_FALSE(scene_->itemPanelOpen());
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    ASSERT_NO_FATAL_FAILURE(play().dress(9, 6));
    EXPECT_EQ(scene_->target(9)->pictureName(), "DV_item_use_10_6.png");
}

// ---- Panels ----

TEST_F(DressUpTest, TheCurrentCategorysButtonReopensItsListAndForgetsTheChosenItem) {
    start();
    ASSERT_NO_FATAL_FAILURE(play().dress(3, 6));
    EXPECT_EQ(deco().list(3)->position(), (Vec2{15, 40}));
    ASSERT_NO_FATAL_FAILURE(play().openCategory(3));
    EXPECT_EQ(deco().chosenItem(), 0);
    EXPECT_EQ(deco().list(3)->position(), (Vec2{15, 40}));
    EXPECT_TRUE(deco().list(3)->isTouchEnabled());
    // The item chosen before can be picked again.
    const int sparkles = effectCount("particle_sparkle.mp3");
    play().pickCloth(6);
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), sparkles + 1);
}

TEST_F(DressUpTest, OpeningAndClosingWithoutAPickChangesOnlyThePanels) {
    start();
    std::vector<std::string> before;
    for (int c = 0; c < Dreess_Up::kCategories; ++c) before.push_back(scene_->target(c)->pictureName());
    ASSERT_NO_FATAL_FAILURE(play().openCategory(5));
    EXPECT_EQ(scene_->itemPanel()->position(), (Vec2{78, 520}));
    EXPECT_EQ(scene_->categoryPanel()->position(), (Vec2{-150, 540}));
    EXPECT_FALSE(deco().column()->isTouchEnabled());
    play().closePanel();
    EXPECT_FALSE(scene_->itemPanelOpen());
    EXPECT_EQ(scene_->itemPanel()->position(), (Vec2{-150, 520}));
    EXPECT_EQ(scene_->categoryPanel()->position(), (Vec2{78, 540}));
    EXPECT_TRUE(deco().column()->isTouchEnabled());
    for (int c = 0; c < Dreess_Up::kCategories; ++c) {
        EXPECT_EQ(scene_->target(c)->pictureName(), before[c]);
        EXPECT_FALSE(deco().isDone(c));
    }
    EXPECT_EQ(effectCount("particle_sparkle.mp3"), 0);
}

// ---- The close button ----

TEST_F(DressUpTest, TheCloseButtonAnswersOnlyWhileItsPanelIsOpen) {
    start();
    // Closed, the item panel keeps its button beside the screen: a touch there does nothing.
    tapWorld(scene_->closeButton()->worldBoundingBox().center());
    advance(0.1);
    EXPECT_FALSE(scene_->itemPanelOpen());
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    EXPECT_TRUE(dispatcherOn());

    ASSERT_NO_FATAL_FAILURE(play().openCategory(0));
    tapNode(scene_->closeButton());
    EXPECT_FALSE(scene_->itemPanelOpen());
    EXPECT_EQ(effectCount("tap button.mp3"), 2);
    // The game is deaf while the panels swap, and listens just after.
    advance(0.7);
    EXPECT_FALSE(dispatcherOn());
    tapNode(button(2));
    advance(0.05);
    EXPECT_EQ(deco().currentCategory(), 0);
    advance(0.1);
    EXPECT_TRUE(dispatcherOn());
    ASSERT_NO_FATAL_FAILURE(play().openCategory(2));
}

TEST_F(DressUpTest, ThePressThatClosesThePanelOpensNothingUnderIt) {
    start();
    const eng::Rect firstButton = button(0)->worldBoundingBox();
    ASSERT_NO_FATAL_FAILURE(play().openCategory(1));
    // The close button's lower corner lies where the first category's button comes back.
    const eng::Rect close = scene_->closeButton()->worldBoundingBox();
    const Vec2 world{(close.minX() + firstButton.maxX()) / 2, (close.minY() + firstButton.maxY()) / 2};
    ASSERT_TRUE(close.containsPoint(world) && firstButton.containsPoint(world));
    const Vec2 at = runner().worldToDesign(world);
    // Held down past the swap, the finger ends on that button.
    down(at);
    advance(1.0);
    ASSERT_EQ(button(0)->worldBoundingBox().origin, firstButton.origin);
    up(at);
    advance(0.9);
    EXPECT_FALSE(scene_->itemPanelOpen());
    EXPECT_EQ(deco().currentCategory(), 1);
    EXPECT_EQ(effectCount("tap button.mp3"), 2);  // the category's button, the close button
}

// ---- Leaving ----

TEST_F(DressUpTest, LeavingWhileTheGameIsDeafLeavesItListening) {
    start();
    tapNode(findPicture("setting_1.png"));  // the settings panel opens
    advance(0.85);
    tapNode(findPicture("setting_2.png"));  // the level button: the loading screen in 0.5 s
    tapNode(button(4));                     // the game goes deaf for 0.8 s
    ASSERT_FALSE(dispatcherOn());
    advance(0.5);
    ASSERT_EQ(sceneClass(), "Loading_Screen");
    EXPECT_TRUE(dispatcherOn());
    advance(3.1);
    ASSERT_EQ(sceneClass(), "LevelScreen");
    advance(1.0);
    const int page = sceneLayer<LevelScreen>()->currentPage();
    tapAt(kLevelListNext);
    advance(0.4);
    EXPECT_EQ(sceneLayer<LevelScreen>()->currentPage(), page + 1);
}

TEST_F(DressUpTest, TheBackKeyLeadsToTheLoadingScreenThroughTheSettingsPanel) {
    start();
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

}  // namespace
