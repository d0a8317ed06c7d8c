// Pictures at the screen's scale: their pixels are a function of the picture and the scale alone,
// whether they come from the copy kept at that scale or are resampled as they are laid, whatever
// part of the frame is being drawn; the copies come with the decoded pictures and keep to their
// budget.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/blit.h"
#include "engine/gfx/scaled_pictures.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using testing::difference;
using testing::Pixel;

class ScaledPicturesTest : public testing::GfxTest {};

TEST_F(ScaledPicturesTest, PixelsAreTheSameFromTheCopyOrResampledWhateverPartIsDrawn) {
    // Soft edges and every kind of alpha, trimmed of a transparent border.
    writePicture("soft.png", 41, 29, [](int x, int y) {
        if (x < 3 || y < 2 || x > 37) return Pixel{};
        return Pixel{6 * x, 8 * y, 90, (x * 13 + y * 29) % 256};
    });
    PicturePtr pic = Pictures::get("soft.png");
    constexpr int kSize = 140;
    struct Case {
        const char* name;
        float scale;
        int x, y;  // where the picture's top-left lands
    } cases[] = {
        {"a tall phone's 2.25", 2.25f, 7, 12},     {"another phone's 1.6875", 1.6875f, 31, 40},
        {"a tablet's 0.9", 1024 / 1136.0f, 50, 3}, {"twice", 2, -20, 90},
        {"half off the edge", 2.25f, 100, -30},
    };
    for (const Case& c : cases) {
        const blit::Resampled grid = ScaledPictures::gridOf(*pic, c.scale);
        // The whole span kept, and a part of it (a picture larger than the screen).
        const blit::Clip& span = grid.span;
        std::shared_ptr<const ScaledCopy> whole = ScaledCopy::make(pic->surface(), grid),
                                          part = ScaledCopy::make(
                                              pic->surface(), grid,
                                              {span.x0 + 9, span.y0 + 5, span.x1 - 13, span.y1 - 2});
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(part, nullptr);
        for (blit::Op op : {blit::Op::Over, blit::Op::Add, blit::Op::DestOut}) {
            for (float alpha : {1.0f, 0.55f}) {
                SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(static_cast<int>(op)) + " alpha " +
                             std::to_string(alpha));
                auto draw = [&](const std::vector<blit::Clip>& parts, const ScaledCopy* from) {
                    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
                    cairo_t* cr = cairo_create(s);
                    cairo_set_source_rgba(cr, 0.3, 0.6, 0.2, 0.8);
                    cairo_paint(cr);
                    for (const blit::Clip& p : parts)
                        blit::resampledPicture(blit::canvasOf(cr, p), pic->surface(), grid,
                                               from ? from->pixels() : nullptr,
                                               from ? from->held() : blit::Clip{}, c.x, c.y, alpha, op);
                    cairo_destroy(cr);
                    return s;
                };
                const std::vector<int> rows{0, 1, 37, 45, 46, 90, kSize},
                    columns{0, 3, 31, 32, 33, 67, kSize};
                std::vector<blit::Clip> parts;
                for (size_t r = 0; r + 1 < rows.size(); ++r)
                    for (size_t k = 0; k + 1 < columns.size(); ++k)
                        parts.push_back({columns[k], rows[r], columns[k + 1], rows[r + 1]});
                const blit::Clip all{0, 0, kSize, kSize};
                cairo_surface_t* fromCopy = draw({all}, whole.get());
                for (const auto& [how, drawn] :
                     {std::pair{"resampled", draw({all}, nullptr)},
                      std::pair{"in pieces", draw(parts, nullptr)},
                      std::pair{"partly kept", draw({all}, part.get())},
                      std::pair{"partly kept, in pieces", draw(parts, part.get())}}) {
                    EXPECT_EQ(difference(fromCopy, drawn), "") << how;
                    cairo_surface_destroy(drawn);
                }
                cairo_surface_destroy(fromCopy);
            }
        }
    }
}

// An opaque picture's grid at a scale: opaque inside (what hides what is below), soft only at its
// rim, and the span just covers the picture's kept pixels scaled.
TEST_F(ScaledPicturesTest, AnOpaquePictureIsOpaqueInsideItsGridAndSoftAtItsRim) {
    writePicture("wall.png", 30, 20, [](int x, int y) { return Pixel{8 * x, 12 * y, 100, 255}; });
    PicturePtr pic = Pictures::get("wall.png");
    for (float scale : {2.25f, 1.6875f, 0.9f}) {
        SCOPED_TRACE(scale);
        const blit::Resampled grid = ScaledPictures::gridOf(*pic, scale);
        EXPECT_EQ(grid.span.x1 - grid.span.x0, static_cast<int>(std::ceil(30 * scale)));
        EXPECT_EQ(grid.span.y1 - grid.span.y0, static_cast<int>(std::ceil(20 * scale)));
        std::shared_ptr<const ScaledCopy> copy = ScaledCopy::make(pic->surface(), grid);
        cairo_surface_t* s = copy->pixels();
        int rim = 0;
        for (int y = grid.span.y0; y < grid.span.y1; ++y)
            for (int x = grid.span.x0; x < grid.span.x1; ++x) {
                const int a = testing::pixelOf(s, x - grid.span.x0, y - grid.span.y0).a;
                const bool in =
                    x >= grid.inside.x0 && x < grid.inside.x1 && y >= grid.inside.y0 && y < grid.inside.y1;
                if (in) {
                    EXPECT_EQ(a, 255) << x << ", " << y;
                }
                rim += !in;
            }
        // The rim is a pixel or two wide.
        EXPECT_LE(rim, 2 * 3 * ((grid.span.x1 - grid.span.x0) + (grid.span.y1 - grid.span.y0)));
    }
}

// On a screen of another scale than the design's, a sprite neither scaled nor turned is drawn from its
// copy, which came with its pixels and stays while it is shown; copies beyond the budget go, those drawn
// longest ago first and never one drawn in the last few frames, and one that went comes back when it is drawn
// again.
TEST_F(ScaledPicturesTest, CopiesComeWithThePicturesAndKeepToTheirBudget) {
    Stage& st = Stage::shared();
    st.setFrameSize({90, 90});
    st.setDesignResolution({kWindow, kWindow}, ResolutionPolicy::FixedWidth);
    ASSERT_EQ(ScaledPictures::screenScale(), 2.25f);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        std::string name = "p" + std::to_string(i) + ".png";
        writePicture(name, 10, 10, [i](int x, int y) { return Pixel{20 * i, 10 * x, 10 * y, 255}; });
        auto* s = scene->addChild(Sprite::create(name));
        s->setPosition(5 + 10 * i, 20);
        sprites.push_back(s);
    }
    advance(1.0 / 60);  // the pictures are in
    const std::size_t one = ScaledCopy::make(sprites[0]->picture()->surface(),
                                             ScaledPictures::gridOf(*sprites[0]->picture(), 2.25f))
                                ->bytes();
    EXPECT_EQ(ScaledPictures::bytes(), 4 * one) << "every picture came with its copy";
    const blit::Clip everything{-1000, -1000, 1000, 1000};
    for (Sprite* s : sprites) EXPECT_NE(ScaledPictures::copyOf(*s->picture(), everything), nullptr);
    // The cache letting its pictures go (a photo being taken) leaves the copies of those still shown.
    Pictures::clear();
    render();
    for (Sprite* s : sprites) EXPECT_NE(ScaledPictures::copyOf(*s->picture(), everything), nullptr);

    // Room for the pictures themselves and one copy.
    Pictures::setBudget(0);
    ScaledPictures::setAllowance(Pictures::cachedBytes() + one);
    // A second of frames without the first three.
    for (int i = 0; i < 4; ++i) sprites[i]->setVisible(i == 3);
    for (int frame = 0; frame < 62; ++frame) render();
    EXPECT_EQ(ScaledPictures::bytes(), one);
    EXPECT_NE(ScaledPictures::copyOf(*sprites[3]->picture(), everything), nullptr);
    // A picture whose copy went is drawn the same without it, and has it again a frame later.
    sprites[0]->setVisible(true);
    render();
    cairo_surface_t* without = cairo_surface_reference(frame);
    advance(1.0 / 60);
    EXPECT_NE(ScaledPictures::copyOf(*sprites[0]->picture(), everything), nullptr);
    render();
    EXPECT_EQ(difference(without, frame), "");
    cairo_surface_destroy(without);
    Pictures::setBudget(Pictures::kDefaultBudget);
    ScaledPictures::setAllowance(0);
}

// A picture larger than the screen comes without a copy; drawn, it gets one of the part the screen
// showed, and a part that comes into view later is resampled as it is drawn: the same pixels.
TEST_F(ScaledPicturesTest, APictureLargerThanTheScreenIsKeptWhereTheScreenShowedIt) {
    Stage& st = Stage::shared();
    st.setFrameSize({90, 90});
    st.setDesignResolution({kWindow, kWindow}, ResolutionPolicy::FixedWidth);
    writePicture("wide.png", 70, 50, [](int x, int y) { return Pixel{3 * x, 5 * y, 60, 255}; });
    auto* wide = scene->addChild(Sprite::create("wide.png"));
    wide->setPosition(20, 20);
    advance(1.0 / 60);
    EXPECT_EQ(ScaledPictures::bytes(), 0u) << "no copy before it is drawn";
    render();
    advance(1.0 / 60);
    const blit::Resampled grid = ScaledPictures::gridOf(*wide->picture(), 2.25f);
    const ScaledCopy* copy = ScaledPictures::copyOf(*wide->picture(), {});
    ASSERT_NE(copy, nullptr);
    EXPECT_LE(copy->held().x1 - copy->held().x0, 90) << "no wider than the screen";
    EXPECT_LT(copy->bytes(),
              static_cast<std::size_t>((grid.span.x1 - grid.span.x0) * (grid.span.y1 - grid.span.y0) * 4));
    // Moved, partly off what it holds: the frame is the one drawn from the picture itself.
    wide->setPosition(37, 26);
    render();
    cairo_surface_t* drawn = cairo_surface_reference(frame);
    ScaledPictures::clear();
    render();
    EXPECT_EQ(difference(drawn, frame), "");
    cairo_surface_destroy(drawn);
}

}  // namespace
}  // namespace eng
