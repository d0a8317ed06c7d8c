/*
 * Renders small scenes in a 40 x 40 window and compares single pixels with values worked out by
 * hand, or a whole frame with the one Cairo draws. Most tests write a picture, place nodes in the
 * fixture's scene, call render() and then sample the kept frame with at(), whose y runs upwards.
 * Frames asked for directly from the renderer are read with pixelOf(), which counts rows from the
 * top. Window size and the blitter switch are shared state, so a test that changes them puts them
 * back before it goes on.
 */
#include <gtest/gtest.h>

#include "engine/gfx/blit.h"
#include "engine/gfx/layer_color.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using RenderTest = testing::GfxTest;
using testing::near;
using testing::Pixel;

// 24 x 14: a 2-pixel transparent frame around a 20 x 10 item, red on its left half, blue on its right.
Pixel framedItem(int x, int y) {
    // The item fills columns 2 to 21 and rows 2 to 11, which is 200 pixels, the number the lit
    // count below relies on. The colours meet at column 12, the picture's middle, so a mirror
    // swaps them exactly.
    if (x < 2 || x >= 22 || y < 2 || y >= 12) return {};
    return x < 12 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
}

// The case table keeps pointers to these arrays, so they live at namespace scope.
constexpr int kRed[] = {255, 0, 0}, kBlue[] = {0, 0, 255}, kBlack[] = {0, 0, 0};

TEST_F(RenderTest, RotatedAndMirroredSpritePixelsAndBox) {
    writePicture("item.png", 24, 14, framedItem);
    struct Case {
        const char* name;
        float rotation;
        bool flipX;
        float scaleX;
        // Sample points (world, the sprite at (20, 20)) and what they show.
        struct Sample {
            float x, y;
            const int* rgb;
        } samples[4];
        // The box counts the transparent frame as well: 24 x 14 centred on (20, 20) starts at (8,
        // 13), and a quarter turn swaps the sides to give 14 x 24 from (13, 8).
        Rect box;
    };
    // Upright, the item covers x 10 to 30 and y 15 to 25. The black samples lie just past it, such
    // as (31, 20), which is inside the box but in the transparent frame. Each mirrored case
    // expects red and blue to change places while the box stays the same.
    Case cases[] = {
        {"upright",
         0,
         false,
         1,
         {{14, 20, kRed}, {26, 20, kBlue}, {20, 26, kBlack}, {31, 20, kBlack}},
         {8, 13, 24, 14}},
        {"flipped",
         0,
         true,
         1,
         {{14, 20, kBlue}, {26, 20, kRed}, {20, 26, kBlack}, {8, 20, kBlack}},
         {8, 13, 24, 14}},
        {"mirrored by scale",
         0,
         false,
         -1,
         {{14, 20, kBlue}, {26, 20, kRed}, {20, 14, kBlack}, {31, 20, kBlack}},
         {8, 13, 24, 14}},
        // A quarter turn clockwise takes the left (red) half to the top.
        {"turned",
         90,
         false,
         1,
         {{20, 26, kRed}, {20, 14, kBlue}, {26, 20, kBlack}, {20, 30, kBlack}},
         {13, 8, 14, 24}},
        {"turned and flipped",
         90,
         true,
         1,
         {{20, 26, kBlue}, {20, 14, kRed}, {14, 20, kBlack}, {20, 9, kBlack}},
         {13, 8, 14, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one scene, so the sprite of the case before must go or it would show
        // beneath this one.
        scene->removeAllChildren();
        auto* s = scene->addChild(Sprite::create("item.png"));
        s->setPosition(20, 20);
        s->setRotation(c.rotation);
        s->setFlippedX(c.flipX);
        s->setScaleX(c.scaleX);
        Rect box = s->boundingBox();
        // The quarter turns go through floating-point sines and cosines, so the box is compared
        // with a small tolerance.
        EXPECT_NEAR(box.origin.x, c.box.origin.x, 1e-3);
        EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-3);
        EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3);
        EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3);
        render();
        for (auto& smp : c.samples) {
            Pixel p = at(smp.x, smp.y);
            EXPECT_TRUE(near(p, smp.rgb[0], smp.rgb[1], smp.rgb[2]))
                << "at (" << smp.x << ", " << smp.y << "): " << p.r << "," << p.g << "," << p.b;
        }
        // The item covers exactly 20 x 10 pixels: the transparent frame is drawn as nothing.
        int lit = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                Pixel p = at(x, y);
                // A full red or blue pixel sums to 255, so this counts pixels at least about half
                // covered and ignores faint edges.
                lit += (p.r + p.g + p.b) > 128;
            }
        EXPECT_EQ(lit, 200);
    }
}

TEST_F(RenderTest, OpacityMultipliesDownTheTree) {
    writePicture("white.png", 10, 10, [](int, int) { return Pixel{255, 255, 255, 255}; });
    auto* parent = scene->addChild(Node::create());
    // Opacities multiply: 128 * 128 / 255 is about 64, expected for the child sprite and for the
    // half-transparent layer under this parent. The sprite and layer added straight to the scene
    // keep 255 and 128.
    parent->setOpacity(128);
    auto* child = parent->addChild(Sprite::create("white.png"));
    child->setPosition(10, 10);
    child->setOpacity(128);
    auto* full = scene->addChild(Sprite::create("white.png"));
    full->setPosition(30, 10);
    auto* half = scene->addChild(LayerColor::create({255, 255, 255, 128}, 10, 10));
    // A layer is placed by its lower left corner, a sprite by its centre, so this one covers (0,
    // 30) to (10, 40) and is sampled at (5, 35).
    half->setPosition(0, 30);
    auto* quarter = parent->addChild(LayerColor::create({255, 255, 255, 128}, 10, 10));
    quarter->setPosition(30, 30);
    render();
    EXPECT_TRUE(near(at(10, 10), 64, 64, 64, 2)) << at(10, 10).r;
    EXPECT_TRUE(near(at(30, 10), 255, 255, 255, 0));
    EXPECT_TRUE(near(at(5, 35), 128, 128, 128, 2)) << at(5, 35).r;
    EXPECT_TRUE(near(at(35, 35), 64, 64, 64, 2)) << at(35, 35).r;
    EXPECT_TRUE(near(at(20, 20), 0, 0, 0, 0));

    parent->setVisible(false);
    render();
    EXPECT_TRUE(near(at(10, 10), 0, 0, 0, 0)) << "hidden with its parent";
    EXPECT_TRUE(near(at(30, 10), 255, 255, 255, 0));
}

TEST_F(RenderTest, DrawingOrderFollowsLocalAndGlobalZ) {
    // Every layer made here covers 10 to 30 on both axes, so the pixel at (20, 20) shows whichever
    // is drawn last.
    auto add = [&](Color3B c, int z) {
        auto* l = scene->addChild(LayerColor::create({c.r, c.g, c.b, 255}, 20, 20), z);
        l->setPosition(10, 10);
        return l;
    };
    // The higher z is added first, so drawing in order of addition would leave green on top and
    // fail the first check.
    add({255, 0, 0}, 2);
    auto* green = add({0, 255, 0}, 1);
    render();
    EXPECT_TRUE(near(at(20, 20), 255, 0, 0)) << "higher local z on top";
    // Green still has the lower local z, 1 against 2, so only the global order can bring it
    // forward.
    green->setGlobalZOrder(1);
    render();
    EXPECT_TRUE(near(at(20, 20), 0, 255, 0)) << "global z wins across the scene";
    // A child with negative z draws below its parent.
    auto* blue = green->addChild(LayerColor::create({0, 0, 255, 255}, 30, 30), -1);
    // Relative to green's corner at (10, 10), blue covers 5 to 35 in the scene. It sticks out on
    // every side, so (6, 6) shows blue alone while (20, 20) shows whether green hides it.
    blue->setPosition(-5, -5);
    render();
    EXPECT_TRUE(near(at(20, 20), 0, 255, 0));
    EXPECT_TRUE(near(at(6, 6), 0, 0, 255));
}

TEST_F(RenderTest, SceneScaleFadeAndWindowScale) {
    scene->addChild(LayerColor::create({255, 255, 255, 255}, 10, 10))->setPosition(15, 15);
    // Scaled about (20, 20), the layer's 15 to 25 becomes 10 to 30, so 11 is white and 9 black.
    scene->setScale(2);  // around the window's centre
    render();
    EXPECT_TRUE(near(at(11, 11), 255, 255, 255));
    EXPECT_TRUE(near(at(9, 9), 0, 0, 0));
    scene->setScale(1);

    // A window twice the design size: every point covers 2 x 2 pixels.
    Stage::shared().setFrameSize({80, 80});
    // The caller owns this surface and destroys it below. The layer's 15 to 25 becomes pixels 30
    // to 50, and the samples at 29, 31, 49 and 51 sit on either side of both edges.
    cairo_surface_t* big = Renderer::shared().renderFrame();
    EXPECT_EQ(cairo_image_surface_get_width(big), 80);
    EXPECT_TRUE(near(testing::pixelOf(big, 31, 80 - 31), 255, 255, 255));
    EXPECT_TRUE(near(testing::pixelOf(big, 29, 80 - 29), 0, 0, 0));
    EXPECT_TRUE(near(testing::pixelOf(big, 49, 80 - 49), 255, 255, 255));
    EXPECT_TRUE(near(testing::pixelOf(big, 51, 80 - 51), 0, 0, 0));
    cairo_surface_destroy(big);
    // Back to the fixture's size, since the later samples are read as points of a 40 x 40 frame.
    Stage::shared().setFrameSize({40, 40});

    // Half-way into a fade to black: the old scene at half brightness.
    auto next = Scene::create();
    next->addChild(LayerColor::create({0, 255, 0, 255}));
    Stage::shared().replaceSceneFade(1.0f, std::move(next));
    for (int i = 0; i < 15; ++i) Stage::shared().step();
    render();
    Pixel p = at(20, 20);
    // Half brightness is about 128; the wide range allows for rounding and for exactly where the
    // fade stands after 15 steps.
    EXPECT_GT(p.r, 64);
    EXPECT_LT(p.r, 192);
    // Sixty more steps run past the end of the fade, so the new scene must show at full
    // brightness.
    for (int i = 0; i < 60; ++i) Stage::shared().step();
    render();
    EXPECT_TRUE(near(at(20, 20), 0, 255, 0));
}

TEST_F(RenderTest, TintedSpriteMultipliesItsColour) {
    writePicture("white.png", 10, 10, [](int, int) { return Pixel{255, 255, 255, 255}; });
    auto* s = scene->addChild(Sprite::create("white.png"));
    s->setPosition(20, 20);
    // White times the tint is the tint itself, so the expected pixel equals this colour.
    s->setColor({255, 128, 0});
    render();
    EXPECT_TRUE(near(at(20, 20), 255, 128, 0, 2));
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

TEST_F(RenderTest, TurnedPicturesMatchCairosOwnDrawing) {
    // A picture with soft and hard edges, turned, scaled, half transparent and mirrored.
    writePicture("blob.png", 16, 12, [](int x, int y) {
        // Every channel stays within a byte: red reaches 15 * 16 = 240 and green falls to 255 - 11
        // * 20 = 35. Each fifth diagonal has alpha 90 beside opaque neighbours, which gives sharp
        // steps inside the picture.
        return Pixel{x * 16, 255 - y * 20, 128, (x + y) % 5 == 0 ? 90 : 255};
    });
    auto* back = scene->addChild(LayerColor::create({40, 80, 160, 255}));
    back->setOpacity(200);
    // The three sprites differ in every respect: turned 17, 78 and 139 degrees, 0.7, 1.1 and 1.5
    // wide, opacity 255, 195 and 135, with only the middle one flipped.
    for (int i = 0; i < 3; ++i) {
        auto* s = scene->addChild(Sprite::create("blob.png"));
        s->setPosition(10 + 10 * i, 12 + 8 * i);
        s->setRotation(17 + 61 * i);
        s->setScale(0.7f + 0.4f * i, 1.1f);
        s->setOpacity(255 - 60 * i);
        s->setFlippedX(i == 1);
    }
    // Twice over: the second time the sprites have turned and moved, and their kept drawings
    // must follow.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1)
            for (auto& c : scene->children())
                if (auto* s = dynamic_cast<Sprite*>(c.get())) {
                    s->setRotation(s->rotation() + 33);
                    s->setPosition(s->position() + Vec2(0.3f, 1.6f));
                }
        render();
        render();  // drawn from what the sprites keep
        // Drawing goes through Cairo while the blitter is off. The switch is global, so it is
        // turned on again at once, before any check. `frame` still holds the blitter's result for
        // the comparison.
        blit::setEnabled(false);
        cairo_surface_t* viaCairo = Renderer::shared().renderFrame();
        blit::setEnabled(true);
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                Pixel a = testing::pixelOf(frame, x, y), b = testing::pixelOf(viaCairo, x, y);
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        cairo_surface_destroy(viaCairo);
        // The two ways of drawing round differently along turned edges, so the largest difference
        // in a colour channel may reach 6 of 255.
        EXPECT_LE(worst, 6);
    }
}

// An opaque picture hides what is below it: at opacity 255 or 254 its pixels land unchanged; below that, and
// for pictures that are not opaque, it blends. A picture that hides only part of the frame leaves the rest
// cleared to black.
TEST_F(RenderTest, OpaquePicturesHideWhatIsBelowAndOthersBlend) {
    // Each pixel encodes its own place, green 4 * x and blue 6 * y from the top, so a picture
    // shifted by even one pixel changes the colour read.
    writePicture("sky.png", 40, 40, [](int x, int y) { return Pixel{0, 4 * x, 6 * y, 255}; });
    writePicture("veil.png", 10, 10, [](int, int) { return Pixel{255, 255, 255, 128}; });
    writePicture("tile.png", 20, 20, [](int, int) { return Pixel{0, 200, 0, 255}; });
    scene->addChild(LayerColor::create({255, 0, 0, 255}, 40, 40), -1);
    auto* sky = scene->addChild(Sprite::create("sky.png"));
    sky->setPosition(20, 20);
    auto* veil = scene->addChild(Sprite::create("veil.png"), 1);
    veil->setPosition(35, 35);
    struct Case {
        int opacity;
        bool hides;
    };
    // These opacities straddle the limit. At 253 about 2 / 255 of the red layer comes through, a
    // red of roughly 2, so the check asks only for more than zero.
    for (Case c : {Case{255, true}, Case{254, true}, Case{253, false}}) {
        SCOPED_TRACE(c.opacity);
        sky->setOpacity(static_cast<std::uint8_t>(c.opacity));
        render();
        Pixel p = at(10.5f, 10.5f);  // sky pixel (10, 28 from the top)
        if (c.hides) {
            // Column 10 and row 28 give green 40 and blue 168. The tolerance is zero because a
            // picture that hides must land unchanged.
            EXPECT_TRUE(near(p, 0, 40, 168, 0)) << p.r << " " << p.g << " " << p.b;
        } else {
            EXPECT_GT(p.r, 0) << "the red below shows through";
        }
        // The veil is half white over the sky at column 35, row 4, whose colour is (0, 140, 24):
        // half of each is added to 128. The tolerance of 2 also covers the trace of red at opacity
        // 253.
        EXPECT_TRUE(near(at(35, 35), 128, 128 + 140 / 2, 128 + 24 / 2, 2))
            << "the veil blends: " << at(35, 35).r << " " << at(35, 35).g << " " << at(35, 35).b;
    }
    sky->setVisible(false);
    // The first child is the red layer, added first and with the lowest z. With it and the sky
    // hidden, nothing covers the whole frame any more.
    scene->children().front()->setVisible(false);
    auto* tile = scene->addChild(Sprite::create("tile.png"));
    tile->setPosition(10, 10);
    render();
    EXPECT_TRUE(near(at(5, 5), 0, 200, 0, 0));
    // The tile covers 0 to 20 and the veil 30 to 40 on both axes, so (30, 15) lies outside both
    // and shows only the cleared background.
    Pixel outside = at(30, 15);
    EXPECT_TRUE(near(outside, 0, 0, 0, 0));
    EXPECT_EQ(outside.a, 255) << "cleared where the tile does not reach";
}

}  // namespace
}  // namespace eng
