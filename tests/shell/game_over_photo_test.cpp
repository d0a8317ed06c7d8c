// The completion screen opened from the trophy's next button while the trophy's photo is still on
// its way to disk, as in the window on a slow phone: it shows this visit's photo all the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/core/workers.h"
#include "engine/gfx/draw_list.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "levels/trophy/trophy_decorate.h"
#include "shell/game_over_scean.h"
#include "tests/support/game_fixture.h"
#include "tests/support/trophy_play.h"

namespace fs = std::filesystem;

namespace {

class GameOverPhoto : public LevelFixture<TrophyPlay> {
  protected:
    void TearDown() override {
        writeAsInTheWindow(false);
        LevelFixture<TrophyPlay>::TearDown();
    }
    // The stage stops waiting for its workers at each frame, and no worker starts a job: a photo
    // saved now stays unwritten until this is undone.
    static void writeAsInTheWindow(bool on) {
        eng::Stage& stage = eng::Stage::shared();
        stage.workers().hold(on);
        stage.setRealTime(on);
    }
    fs::path photoFile() const { return fs::path(dataDir()) / Trophy_Decorate::kPhotoFile; }
    bool drawn(const eng::Node* node) const {
        std::vector<eng::DrawItem> items;
        eng::collectDrawList(*scene(), eng::Affine{}, items);
        for (const eng::DrawItem& item : items)
            if (item.node == node) return true;
        return false;
    }
};

TEST_F(GameOverPhoto, ShowsThisVisitsTrophyBeforeItsFileIsWritten) {
    ASSERT_TRUE(startScene("Trophy_Decorate"));
    ASSERT_NE(play().decorate(), nullptr);
    advance(TrophyPlay::kDecorateReady);
    const int items[Trophy_Decorate::kCategories] = {2, 3, 4, 5};
    for (int c = 0; c + 1 < Trophy_Decorate::kCategories; ++c) {
        if (c > 0) play().chooseCategory(c);
        play().pickItem(items[c]);
    }
    play().chooseCategory(Trophy_Decorate::kCategories - 1);
    writeAsInTheWindow(true);
    play().pickItem(items[Trophy_Decorate::kCategories - 1]);  // the trophy is finished and photographed
    ASSERT_TRUE(play().decorate()->nextButton()->isVisible());
    const std::string path = eng::RenderTarget::savedPath(Trophy_Decorate::kPhotoFile);
    ASSERT_TRUE(eng::Pictures::isCached(path));
    const eng::PicturePtr taken = eng::Pictures::get(path);
    ASSERT_FALSE(fs::exists(photoFile())) << "the photo is still on its way";

    tapNode(play().decorate()->nextButton());
    // In real time the change holds while the new screen's pictures are decoded (the workers are
    // held here, so for the longest hold).
    ASSERT_TRUE(
        play().waitUntil([&] { return sceneClass() == "Game_Over_Scean"; }, eng::Stage::kLongestHold + 1.0));
    ASSERT_FALSE(fs::exists(photoFile())) << "the screen opened before the file was written";
    eng::Sprite* shown = sceneLayer<Game_Over_Scean>()->trophyPhoto();
    ASSERT_NE(shown, nullptr) << "this visit's photo is left out";
    EXPECT_TRUE(drawn(shown));
    EXPECT_EQ(shown->picture(), taken);
    EXPECT_EQ(shown->contentSize(), (eng::Size{640, 1136}));

    // What the screen shows is what the file holds once written.
    writeAsInTheWindow(false);
    advance(0.1);
    ASSERT_TRUE(fs::exists(photoFile()));
    eng::Pictures::forget(path);
    const eng::PicturePtr written = eng::Pictures::get(path);
    ASSERT_FALSE(written->isPlaceholder());
    ASSERT_EQ(written->width(), shown->picture()->width());
    ASSERT_EQ(written->height(), shown->picture()->height());
    int differ = 0;
    for (int y = 0; y < written->height(); y += 4)
        for (int x = 0; x < written->width(); x += 4)
            differ += written->pixel(x, y) != shown->picture()->pixel(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_GT(shown->picture()->alphaAt(372, 375), 0) << "the trophy's base is in the photo";
}

}  // namespace
