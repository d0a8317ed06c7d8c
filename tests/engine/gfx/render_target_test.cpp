/*
 * Checks off-screen drawing by reading pixels back after each operation: straight from the target,
 * from the rendered window, or from a PNG loaded again through Pictures. The cases cover drawing a
 * node into a target, erasing with one, showing the target in a scene, saving it and capturing the
 * screen. The fixture supplies the scene, the writable folder and the list of warnings that the
 * tests share. Captures need a step of the stage before their result arrives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/gfx/layer_color.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using RenderTargetTest = testing::GfxTest;
using testing::near;
using testing::Pixel;

// All four channels must agree within `tol`. The default of 2 leaves room for rounding in
// blending, while 0 asks for the exact value.
bool eq(Color4B c, int r, int g, int b, int a, int tol = 2) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol &&
           std::abs(c.a - a) <= tol;
}

std::vector<std::string> filesIn(const std::filesystem::path& d) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(d))
        if (e.is_regular_file()) out.push_back(e.path().filename().string());
    // A directory is listed in no set order, so the names are sorted to compare with a fixed list.
    // Comparing the full list also reveals stray files.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(RenderTargetTest, NodesDrawWithTheirOwnTransformOnly) {
    writePicture("dot.png", 4, 4, [](int, int) { return Pixel{0, 255, 0, 255}; });
    auto rt = RenderTarget::create(20, 10);
    rt->beginWithClear(0, 0, 0, 0);
    EXPECT_TRUE(eq(rt->pixelAt(5, 5), 0, 0, 0, 0, 0));

    // The parent is far away and scaled; only the sprite's own place counts.
    auto* parent = scene->addChild(Node::create());
    // Were the parent's transform applied, the dot would land near x = 300 + 3 * 4 = 312, far
    // outside the 20 x 10 target, and the green samples below would fail.
    parent->setPosition(300, 300);
    parent->setScale(3);
    auto* dot = parent->addChild(Sprite::create("dot.png"));
    dot->setPosition(4, 5);
    dot->setScale(2, 1);  // 8 x 4 around (4, 5): x 0..8, y 3..7
    auto* hiddenChild = dot->addChild(LayerColor::create({255, 0, 0, 255}, 2, 2));
    hiddenChild->setVisible(false);
    rt->visit(*dot);
    rt->end();
    EXPECT_TRUE(eq(rt->pixelAt(1, 4), 0, 255, 0, 255));
    EXPECT_TRUE(eq(rt->pixelAt(6, 6), 0, 255, 0, 255));
    EXPECT_TRUE(eq(rt->pixelAt(9, 5), 0, 0, 0, 0));
    EXPECT_TRUE(eq(rt->pixelAt(4, 8), 0, 0, 0, 0));
    EXPECT_TRUE(eq(rt->pixelAt(0, 0), 0, 0, 0, 0)) << "hidden child not drawn";

    dot->setVisible(false);
    // Wipes the first drawing, so an empty pixel at the dot's centre can only mean that the second
    // visit drew nothing.
    rt->clear(0, 0, 0, 0);
    rt->visit(*dot);
    EXPECT_TRUE(eq(rt->pixelAt(4, 5), 0, 0, 0, 0)) << "a hidden node draws nothing";
}

TEST_F(RenderTargetTest, EraseKeepsOneMinusSourceAlpha) {
    // The left two columns are opaque and the right two have alpha 128. Once placed, target column
    // 2 meets the opaque part and column 5 the half-transparent one.
    writePicture("stamp.png", 4, 4, [](int x, int) { return Pixel{255, 255, 255, x < 2 ? 255 : 128}; });
    auto rt = RenderTarget::create(8, 8);
    rt->clear(1, 0, 0, 1);
    auto stamp = Sprite::create("stamp.png");
    stamp->setPosition(4, 4);  // covers 2..6
    rt->begin();
    rt->erase(*stamp);
    rt->end();
    EXPECT_TRUE(eq(rt->pixelAt(2, 3), 0, 0, 0, 0)) << "opaque source: erased";
    Color4B half = rt->pixelAt(5, 3);
    // 255 * (1 - 128 / 255) = 127. Red still reads 255 because pixelAt gives the colour without
    // alpha multiplied in.
    EXPECT_NEAR(half.a, 127, 2) << "half-transparent source: half kept";
    EXPECT_NEAR(half.r, 255, 3) << "the colour left is the target's own";
    EXPECT_TRUE(eq(rt->pixelAt(0, 0), 255, 0, 0, 255)) << "outside the stamp untouched";
    EXPECT_TRUE(eq(rt->pixelAt(7, 7), 255, 0, 0, 255));
}

TEST_F(RenderTargetTest, ShownLikeASprite) {
    auto* rt = scene->addChild(RenderTarget::create(10, 10));
    rt->clear(0, 0, 1, 1);
    // The target is centred on its position, so it covers 15 to 25 on both axes: 16 and 24 fall
    // inside, 14 outside.
    rt->setPosition(20, 20);
    render();
    EXPECT_TRUE(near(at(16, 16), 0, 0, 255));
    EXPECT_TRUE(near(at(24, 24), 0, 0, 255));
    EXPECT_TRUE(near(at(14, 20), 0, 0, 0));
    EXPECT_EQ(rt->boundingBox(), Rect(15, 15, 10, 10));
}

TEST_F(RenderTargetTest, SavedPngReadsBackWithAlphaAndReplacesTheOldFileWhole) {
    auto rt = RenderTarget::create(6, 4);
    rt->clear(0, 0, 0, 0);
    // Covers the left three of the six columns, so the saved picture has alpha 128 at x = 1 and 0
    // at x = 4.
    auto half = LayerColor::create({0, 0, 255, 128}, 3, 4);
    rt->visit(*half);
    {
        // The inner scope closes the older file first, so its text is on disk when the save has to
        // replace it.
        std::ofstream old(dir / "photo.png");
        old << "an older photo";
    }
    ASSERT_TRUE(rt->saveToFile("photo.png"));
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"photo.png"}) << "no temporary file left";

    std::string path = RenderTarget::savedPath("photo.png");
    EXPECT_EQ(path, (dir / "photo.png").string());
    PicturePtr back = Pictures::get(path);
    // Stops the test if the file didn't load, since the placeholder's size and pixels would say
    // nothing about the save.
    ASSERT_FALSE(back->isPlaceholder());
    EXPECT_EQ(back->width(), 6);
    EXPECT_EQ(back->height(), 4);
    EXPECT_NEAR(back->alphaAt(1, 1), 128, 1);
    EXPECT_EQ(back->alphaAt(4, 1), 0) << "transparent where nothing was drawn";

    // A name that leaves the writable folder, or a folder that is not there, fails cleanly.
    warnings.clear();
    EXPECT_FALSE(rt->saveToFile("../escape.png"));
    EXPECT_FALSE(rt->saveToFile(""));
    Stage::shared().setWritablePath((dir / "no_such_folder").string());
    EXPECT_FALSE(rt->saveToFile("photo.png"));
    // One warning for each refused save: the parent folder, the empty name and the missing folder.
    // The listing after it shows that the earlier photo survived and no partial file was left.
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"photo.png"});
}

TEST_F(RenderTargetTest, ScreenCaptureCallsBackOnTheNextFrame) {
    scene->addChild(LayerColor::create({255, 255, 0, 255}, 10, 40));
    std::vector<std::pair<bool, std::string>> calls;
    // The callback holds `calls` by reference, so the vector has to outlive the step that runs it.
    captureScreen("shot.png", [&](bool ok, const std::string& path) { calls.emplace_back(ok, path); });
    EXPECT_TRUE(calls.empty()) << "never from inside the call";
    Stage::shared().step();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[0].second, (dir / "shot.png").string());
    PicturePtr shot = Pictures::get(calls[0].second);
    ASSERT_FALSE(shot->isPlaceholder());
    EXPECT_EQ(shot->width(), 40);
    // Pixels read as alpha, red, green, blue from the high byte down. The yellow layer fills
    // columns 0 to 9 at full height, so column 5 is yellow and column 30 the black background.
    EXPECT_EQ(shot->pixel(5, 5), 0xffffff00u);
    EXPECT_EQ(shot->pixel(30, 5), 0xff000000u);

    captureScreen("sub/shot.png", [&](bool ok, const std::string& path) { calls.emplace_back(ok, path); });
    Stage::shared().step();
    // A refused name is reported through the callback too, a step later. The count of 2 also shows
    // that the first callback wasn't called again.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].first);
}

}  // namespace
}  // namespace eng
