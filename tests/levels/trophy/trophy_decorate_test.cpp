// Level 12, decorating the trophy: played through the runner with taps as a player would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/globals.h"
#include "app/saved_keys.h"
#include "common/decoration_panel.h"
#include "common/helper_class.h"
#include "common/parking.h"
#include "common/setting_panel.h"
#include "engine/fx/particle_system.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/scroll_view.h"
#include "levels/trophy/trophy_decorate.h"
#include "shell/game_over_scean.h"
#include "shell/level_screen.h"
#include "tests/support/game_fixture.h"
#include "tests/support/trophy_play.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnlockKey = "Which_Phase_Done_12";
// Categories count from 0 while the picture names count from 1, so kHandles, which is 1, shows
// TM_item_use_2 pictures.
enum { kColour, kHandles, kTop, kBase };

// A file that cannot be opened gives an empty string and no error, so callers must check for that
// before they compare two results.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrophyDecorateTest : public LevelFixture<TrophyPlay> {
  protected:
    void start() {
        ASSERT_TRUE(startScene("Trophy_Decorate"));
        scene_ = sceneLayer<Trophy_Decorate>();
        ASSERT_NE(scene_, nullptr);
    }
    void ready() { advance(TrophyPlay::kDecorateReady); }
    DecorationPanel& deco() const { return *scene_->decoration(); }
    std::string picture(int category) const { return scene_->target(category)->pictureName(); }
    fs::path photoFile() const { return fs::path(dataDir()) / Trophy_Decorate::kPhotoFile; }
    // An earlier visit's photo, of another size than a photo of the screen.
    void olderPhoto() {
        // The tests need this environment variable to point at the pictures. A failed assertion
        // here leaves just this helper, not the test that called it.
        const char* assets = std::getenv("WG_ASSETS");
        ASSERT_NE(assets, nullptr);
        // The copy throws if the target already exists, so this must run before a photo has been
        // taken.
        fs::copy_file(fs::path(assets) / "Level_Main_1.png", photoFile());
    }

    Trophy_Decorate* scene_ = nullptr;
};

TEST_F(TrophyDecorateTest, FinishingTheTrophyPhotographsItAndTheNextButtonShowsThisVisitsPhoto) {
    // An earlier visit to the completion screen has seen an older photo.
    olderPhoto();
    // The completion screen is shown once with the old photo, so that a picture kept from this
    // visit would be noticed when the new photo is due.
    ASSERT_TRUE(startScene("Game_Over_Scean"));
    ASSERT_NE(sceneLayer<Game_Over_Scean>()->trophyPhoto(), nullptr);
    EXPECT_EQ(sceneLayer<Game_Over_Scean>()->trophyPhoto()->contentSize(), (eng::Size{260, 340}));
    // Changes scene inside the running game, which keeps whatever the first visit has loaded.
    ASSERT_TRUE(runner().start("Trophy_Decorate"));
    scene_ = sceneLayer<Trophy_Decorate>();
    ASSERT_NE(scene_, nullptr);
    EXPECT_EQ(globals().which_phase, 12);
    play().decorateTrophy({2, 3, 4, 5});
    // The four picks are in category order. The handles and the top carry the colour before the
    // item, so colour 2 with item 3 gives 2_2_3; the base has no colour part and is simply 4_5.
    EXPECT_EQ(picture(kColour), "TM_item_use_1_2.png");
    EXPECT_EQ(picture(kHandles), "TM_item_use_2_2_3.png");
    EXPECT_EQ(picture(kTop), "TM_item_use_3_2_4.png");
    EXPECT_EQ(picture(kBase), "TM_item_use_4_5.png");
    EXPECT_EQ(savedInt(kUnlockKey), 1);
    // This is the last level, so finishing it must not write a key for one after it.
    EXPECT_FALSE(store().contains("Which_Phase_Done_13"));
    EXPECT_EQ(scene_->background()->opacity(), 254);
    // The next button stands where the settings panel was; the panel is out of reach.
    EXPECT_TRUE(scene_->nextButton()->isVisible());
    EXPECT_TRUE(isParked(scene_->settingPanel()));
    advance(0.5);
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
    // Unlike the cleaning level, the celebration here does not open the settings panel, whose
    // place the next button has taken.
    EXPECT_FALSE(scene_->settingPanel()->isOpen());

    // Only the trophy's parts, in this visit's colour, on a transparent picture.
    eng::PicturePtr photo = eng::Pictures::get(photoFile().string());
    // The size and pixel checks below prove something only if a real picture was read from the
    // file.
    ASSERT_FALSE(photo->isPlaceholder());
    EXPECT_EQ(photo->width(), 640);
    EXPECT_EQ(photo->height(), 1136);
    // The trophy is drawn at the same place in the photo as in its own picture, so the same pixel
    // can be compared in both.
    EXPECT_EQ(photo->pixel(372, 600), eng::Pictures::get("TM_item_use_1_2.png")->pixel(372, 600));
    EXPECT_GT(photo->alphaAt(372, 375), 0);  // the base
    EXPECT_EQ(photo->alphaAt(370, 150), 0);  // the table is not in it
    EXPECT_EQ(photo->alphaAt(20, 1100), 0);  // nor the background

    // The first frame the next button can answer in already finds the new file.
    play().tapNext();
    ASSERT_EQ(sceneClass(), "Game_Over_Scean");
    eng::Sprite* shown = sceneLayer<Game_Over_Scean>()->trophyPhoto();
    ASSERT_NE(shown, nullptr);
    // The old photo was 260 by 340, so this size can come only from the new one.
    EXPECT_EQ(shown->contentSize(), (eng::Size{640, 1136}));
    EXPECT_EQ(effectCount("tap button.mp3"), 8);  // three buttons, four picks, the next button
}

TEST_F(TrophyDecorateTest, ANewColourRepaintsThePartsAlreadyOnKeepingTheirItems) {
    start();
    ready();
    play().chooseCategory(kHandles);
    play().pickItem(3);
    // No colour has been picked yet, so the part takes colour 1, the one the level starts with.
    EXPECT_EQ(picture(kHandles), "TM_item_use_2_1_3.png");
    play().chooseCategory(kColour);
    play().pickItem(4);
    EXPECT_EQ(scene_->colour(), 4);
    EXPECT_EQ(picture(kColour), "TM_item_use_1_4.png");
    // Only the colour number has changed, from 1 to 4; item 3 is kept.
    EXPECT_EQ(picture(kHandles), "TM_item_use_2_4_3.png");
    // The top has no item yet: it takes the colour's empty picture and stays hidden.
    EXPECT_EQ(picture(kTop), "TM_item_use_3_4_0.png");
    EXPECT_FALSE(scene_->target(kTop)->isVisible());
    play().chooseCategory(kTop);
    play().pickItem(1);
    EXPECT_EQ(picture(kTop), "TM_item_use_3_4_1.png");
    EXPECT_TRUE(scene_->target(kTop)->isVisible());
}

TEST_F(TrophyDecorateTest, APickFliesInAndPaintsWhenItLandsWithTouchesShutMeanwhile) {
    start();
    ready();
    play().chooseCategory(kBase);
    // A bare tap is used here because pickItem returns after the item has landed, which would skip
    // the flight this test looks at.
    tapNode(deco().thumbnail(kBase, 2));
    // The base still shows the item it started with while the copy is on its way.
    EXPECT_EQ(picture(kBase), "TM_item_use_4_1.png");
    eng::Node* copy = findPicture("TM_item_use_4_2.png");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->localZOrder(), 100);
    // A tap 0.55 s after the pick is kept out; one after 0.6 s is heard.
    advance(0.5);
    // Landing paints the part at half a second, but touches stay shut a little longer, so the two
    // moments are checked apart.
    EXPECT_EQ(picture(kBase), "TM_item_use_4_2.png");
    ASSERT_NE(scene_->hintLayer()->stepParticles(), nullptr);
    EXPECT_EQ(scene_->hintLayer()->stepParticles()->position(), (eng::Vec2{375, 375}));
    tapNode(deco().thumbnail(kBase, 3));
    advance(0.1);
    EXPECT_EQ(deco().chosenItem(), 2);
    tapNode(deco().thumbnail(kBase, 3));
    EXPECT_EQ(deco().chosenItem(), 3);
}

TEST_F(TrophyDecorateTest, ACategoryChangeSwapsTheStripsAndKeepsTouchesOutMeanwhile) {
    start();
    ready();
    // The shown strip stands at a height of 30 and a hidden one at -350, below the screen; a
    // change of category swaps these two heights.
    EXPECT_EQ(deco().list(kColour)->position(), (eng::Vec2{18, 30}));
    EXPECT_EQ(deco().list(kTop)->position(), (eng::Vec2{18, -350}));
    tapNode(scene_->categoryButton(kTop));
    // The category changes with the tap itself, before the strips have moved, so it cannot serve
    // as a sign that the change is over.
    EXPECT_EQ(deco().currentCategory(), kTop);
    advance(0.75);
    tapNode(deco().thumbnail(kTop, 2));  // still shut
    // An item number of 0 means that nothing has been picked.
    EXPECT_EQ(deco().chosenItem(), 0);
    advance(0.1);
    EXPECT_EQ(deco().list(kColour)->position(), (eng::Vec2{18, -350}));
    EXPECT_EQ(deco().list(kTop)->position(), (eng::Vec2{18, 30}));
    tapNode(deco().thumbnail(kTop, 2));
    EXPECT_EQ(deco().chosenItem(), 2);
}

TEST_F(TrophyDecorateTest, TheCurrentButtonAndTheHiddenNextButtonDoNothing) {
    start();
    ready();
    tapNode(scene_->categoryButton(kColour));
    // The button is hidden until the trophy is finished, but it still has a place on the screen
    // that a finger can hit.
    tapNode(scene_->nextButton());
    advance(0.1);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    // An ignored tap must not shut the touches either, as a real category change would.
    EXPECT_TRUE(scene_->touchGateOpen());
    EXPECT_EQ(sceneClass(), "Trophy_Decorate");
}

// A finger put down in the start lock is never a tap, however it ends; one just after picks.
TEST_F(TrophyDecorateTest, ATapBegunDuringTheStartLockPicksNothing) {
    start();
    advance(1.0);
    const eng::Vec2 thumb = designCentre(deco().thumbnail(kColour, 3));
    // Two cases are tried: a tap wholly inside the lock, then a finger that goes down inside it
    // and lifts after it.
    tapAt(thumb);
    down(thumb);
    advance(0.3);
    up(thumb);
    advance(0.1);
    EXPECT_EQ(deco().chosenItem(), 0);
    EXPECT_EQ(effectCount("tap button.mp3"), 0);
    // The same place picks item 3 now, so timing alone kept the earlier touches out.
    tapAt(thumb);
    EXPECT_EQ(deco().chosenItem(), 3);
}

TEST_F(TrophyDecorateTest, AFingerThatMovesTenPointsPicksNothing) {
    start();
    ready();
    const eng::Vec2 thumb = designCentre(deco().thumbnail(kColour, 2));
    // Ten points of movement already make a drag, while nine, tried below, still count as a tap.
    drag(thumb, thumb + eng::Vec2{10, 0}, 0.1);
    advance(0.1);
    EXPECT_EQ(deco().chosenItem(), 0);
    EXPECT_EQ(deco().list(kColour)->contentOffset(), (eng::Vec2{0, 0}));  // the strip does not scroll
    drag(thumb, thumb + eng::Vec2{9, 0}, 0.1);
    EXPECT_EQ(deco().chosenItem(), 2);
}

TEST_F(TrophyDecorateTest, ThePhotoIsTakenOnceAndLaterPicksOnlyRepaint) {
    start();
    play().decorateTrophy();
    advance(1);
    const std::string first = fileBytes(photoFile());
    // Two missing files would both read as empty and compare as equal, so the first must hold
    // something.
    ASSERT_FALSE(first.empty());
    // With the key taken away, a second run of the completion would show itself by writing it
    // again.
    store().remove(kUnlockKey);
    play().pickItem(1);  // the base is the shown strip
    play().chooseCategory(kColour);
    play().pickItem(5);
    EXPECT_EQ(picture(kBase), "TM_item_use_4_1.png");
    // The new colour still repaints the handles, which keep item 3, though the photo on disk stays
    // as it was.
    EXPECT_EQ(picture(kHandles), "TM_item_use_2_5_3.png");
    EXPECT_EQ(fileBytes(photoFile()), first);
    EXPECT_FALSE(store().contains(kUnlockKey));
    advance(1);
    // The count covers the whole test, so it holds the first celebration and shows that the later
    // picks brought no other.
    EXPECT_EQ(effectCount("cheer.mp3"), 1);
}

TEST_F(TrophyDecorateTest, TheBackKeyLeadsToTheLoadingScreenAfterCompletionToo) {
    start();
    play().decorateTrophy();
    // Pressed straight after the last pick, before the celebration has come, and with the settings
    // panel already parked.
    back();
    advance(0.1);
    EXPECT_EQ(sceneClass(), "Loading_Screen");
}

TEST_F(TrophyDecorateTest, PlaysFromTheLevelListToTheCompletionScreen) {
    presetStore([](eng::Store& s) {
        s.setBool("isGameLaunchFirstTime", true);
        for (int n = 1; n <= 12; ++n) s.setInt(phaseDoneKey(n), 1);
    });
    launchToLevelList();
    LevelScreen* list = sceneLayer<LevelScreen>();
    ASSERT_NE(list, nullptr);
    tapNode(list->levelButton(12));
    advance(0.6);
    ASSERT_EQ(sceneClass(), "Trophy_Decorate");
    play().decorateTrophy({5, 1, 2, 3});
    play().tapNext();
    ASSERT_EQ(sceneClass(), "Game_Over_Scean");
    EXPECT_NE(sceneLayer<Game_Over_Scean>()->trophyPhoto(), nullptr);
    EXPECT_EQ(savedInt(kUnlockKey), 1);
}

}  // namespace
