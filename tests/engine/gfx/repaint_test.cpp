// Frames drawn again only where they changed must be the frames drawn whole, pixel for pixel, and
// must not draw again what did not change.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/fx/particle_system.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/layer_color.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "engine/ui/progress_timer.h"
#include "engine/ui/scroll_view.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using testing::difference;
using testing::Pixel;

constexpr int kSize = 128;

// A scene of kSize x kSize design points on a square screen of `scale` pixels a point: the design
// size itself, a tall phone's scale and a tablet's (pictures drawn there at whole pixels of the
// screen, see ScaledPictures).
class RepaintTest : public testing::GfxTest, public ::testing::WithParamInterface<float> {
  public:
    void SetUp() override {
        GfxTest::SetUp();
        const float screen = static_cast<float>(window());
        Stage::shared().setFrameSize({screen, screen});
        Stage::shared().setDesignResolution({kSize, kSize}, ResolutionPolicy::FixedWidth);
        writePicture("sky.png", kSize, kSize, [](int x, int y) { return Pixel{2 * x, y, 200, 255}; });
        // A soft disc: opaque in the middle, fading out to its edge.
        writePicture("ball.png", 21, 21, [](int x, int y) {
            float d = std::hypot(x - 10.0f, y - 10.0f);
            int a = d < 6 ? 255 : (d < 10 ? static_cast<int>(255 * (10 - d) / 4) : 0);
            return Pixel{250, 120 + 5 * x, 20, a};
        });
        writePicture("plank.png", 40, 9, [](int x, int y) { return Pixel{100 + x, 60, 3 * y, 255}; });
        writePicture("dot.png", 8, 8, [](int, int) { return Pixel{255, 255, 255, 255}; });
        Renderer::shared().invalidate();
    }

    // The frame as the window would get it next; fails the test where it differs from the frame
    // drawn whole. Gives the share of the frame drawn again.
    int window() const { return static_cast<int>(std::lround(kSize * GetParam())); }

    double update() {
        const int size = window();
        std::vector<blit::Clip> changed;
        cairo_surface_t* given = Renderer::shared().updateFrame(size, size, &changed);
        cairo_surface_t* whole = Renderer::shared().renderFrame(size, size);
        EXPECT_EQ(difference(given, whole), "");
        std::string where;
        if (!Renderer::shared().checkLastFrame(&where)) ADD_FAILURE() << where;
        cairo_surface_destroy(whole);
        long px = 0;
        for (const blit::Clip& c : changed) px += static_cast<long>(c.x1 - c.x0) * (c.y1 - c.y0);
        return static_cast<double>(px) / (size * size);
    }

    Scene* root() { return scene; }

    // A still scene of each kind of drawing, with handles to change them.
    void build() {
        scene->addChild(Sprite::create("sky.png"))->setPosition(kSize / 2.0f, kSize / 2.0f);
        plank = scene->addChild(Sprite::create("plank.png"), 1);
        plank->setPosition(40, 40);
        ball = scene->addChild(Sprite::create("ball.png"), 2);
        ball->setPosition(50.5f, 44.25f);
        other = scene->addChild(Sprite::create("ball.png"), 3);
        other->setPosition(100, 100);
        tint = scene->addChild(LayerColor::create({0, 0, 0, 60}, 30, 20), 4);
        tint->setPosition(90, 10);
        canvas = scene->addChild(RenderTarget::create(32, 32), 5);
        canvas->setPosition(20, 100);
        bar = scene->addChild(ProgressTimer::create("plank.png"), 6);
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0.5f});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(40);
        bar->setPosition(90, 60);
        list = scene->addChild(ScrollView::create({30, 30}), 7);
        list->setPosition(60, 80);
        list->setClippingToBounds(true);
        list->setContentSize({60, 60});
        inList = list->addContent(Sprite::create("ball.png"));
        inList->setPosition(15, 15);
    }

    Sprite *plank = nullptr, *ball = nullptr, *other = nullptr, *inList = nullptr;
    LayerColor* tint = nullptr;
    RenderTarget* canvas = nullptr;
    ProgressTimer* bar = nullptr;
    ScrollView* list = nullptr;
};

TEST_P(RepaintTest, EveryKindOfChangeIsDrawnAsTheWholeFrameWouldBe) {
    struct Case {
        const char* name;
        std::function<void(RepaintTest&)> change;
    };
    const Case cases[] = {
        {"moved by a fraction",
         [](RepaintTest& t) { t.ball->setPosition(t.ball->position() + Vec2(0.3f, -1.7f)); }},
        {"moved by whole pixels",
         [](RepaintTest& t) { t.plank->setPosition(t.plank->position() + Vec2(3, 2)); }},
        {"faded", [](RepaintTest& t) { t.ball->setOpacity(128); }},
        {"at opacity 254", [](RepaintTest& t) { t.plank->setOpacity(254); }},
        {"tinted",
         [](RepaintTest& t) {
             t.ball->setColor({40, 200, 90});
         }},
        {"another picture", [](RepaintTest& t) { t.other->setPictureName("plank.png"); }},
        {"mirrored", [](RepaintTest& t) { t.plank->setFlippedX(true); }},
        {"turned", [](RepaintTest& t) { t.plank->setRotation(30); }},
        {"scaled", [](RepaintTest& t) { t.ball->setScale(1.37f); }},
        {"raised above its neighbour", [](RepaintTest& t) { t.plank->setLocalZOrder(9); }},
        {"brought forward across the scene", [](RepaintTest& t) { t.plank->setGlobalZOrder(5); }},
        {"hidden", [](RepaintTest& t) { t.other->setVisible(false); }},
        {"removed", [](RepaintTest& t) { t.ball->removeFromParent(); }},
        {"added",
         [](RepaintTest& t) { t.root()->addChild(Sprite::create("ball.png"), 8)->setPosition(70.5f, 70); }},
        {"colour layer recoloured",
         [](RepaintTest& t) {
             t.tint->setColor({200, 0, 0});
         }},
        {"drawn into",
         [](RepaintTest& t) {
             auto dot = Sprite::create("dot.png");
             dot->setPosition(9, 9);
             t.canvas->visit(*dot);
         }},
        {"bar filled further", [](RepaintTest& t) { t.bar->setPercentage(85); }},
        {"bar turned",
         [](RepaintTest& t) {
             t.bar->setRotation(25);
             t.bar->setPercentage(63);
         }},
        {"bar as a pie",
         [](RepaintTest& t) {
             t.bar->setType(ProgressTimer::Type::Radial);
             t.bar->setRotation(-10);
         }},
        {"bar turned on its side", [](RepaintTest& t) { t.bar->setRotation(80); }},
        {"list scrolled",
         [](RepaintTest& t) {
             t.list->setContentOffset({-7.5f, -4});
         }},
        {"list moved", [](RepaintTest& t) { t.list->setPosition(t.list->position() + Vec2(0.5f, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        Stage::shared().step();  // the old nodes go
        build();
        update();
        EXPECT_EQ(update(), 0) << "nothing changed, nothing is drawn again";
        c.change(*this);
        double share = update();
        EXPECT_GT(share, 0);
        EXPECT_LT(share, 0.5) << "only around the change";
    }
}

// What stays still for a while is kept drawn apart and repainted areas start from it: a change
// low in the scene after a long still spell, one above it, and one that keeps coming back are each
// drawn as the whole frame would be, frame after frame.
TEST_P(RepaintTest, TheStillPartKeptApartFollowsChangesBelowAndAbove) {
    build();
    for (int frame = 0; frame < 160; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 40) plank->setOpacity(200);                              // low, after a still spell
        if (frame == 80) other->setPosition(other->position() + Vec2(2, 1));  // high
        if (frame >= 100 && frame % 7 == 0) ball->setRotation(frame * 3.0f);  // low, again and again
        if (frame == 150) tint->setColor({10, 200, 10});
        update();
    }
}

// Particles move every frame: each frame is the whole frame, and only the tiles around them are
// drawn again.
TEST_P(RepaintTest, ParticlesAreDrawnAgainWhereTheyAreAndWhereTheyWere) {
    build();
    ParticleDescription d;
    d.maxParticles = 20;
    d.lifespan = 0.6f;
    d.startSize = 6;
    d.speed = 40;
    d.angleVariance = 180;
    d.startColor = {1, 1, 0.5f, 1};
    d.finishColor = {1, 0.2f, 0.2f, 0};
    auto* sparks = scene->addChild(ParticleSystem::createWithDescription(d), 9);
    sparks->setPosition(64, 64);
    update();
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        Stage::shared().step();
        EXPECT_LT(update(), 0.6);
    }
}

// During a fade the frame given is the scene under the fade colour, whole; after it the scene again.
TEST_P(RepaintTest, AFadeGivesWholeFramesAndTheSceneAfterIt) {
    build();
    update();
    auto next = Scene::create();
    next->addChild(Sprite::create("sky.png"))->setPosition(kSize / 2.0f, kSize / 2.0f);
    Stage::shared().replaceSceneFade(0.5f, std::move(next));
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        Stage::shared().step();
        double share = update();
        if (Stage::shared().isInTransition()) {
            EXPECT_EQ(share, 1);
        }
    }
    EXPECT_EQ(update(), 0);
}

// The nodes above every scene (a banner, a dialog) are drawn again only where they or the scene
// under them changed: a still banner costs nothing.
TEST_P(RepaintTest, TheOverlayIsDrawnAgainOnlyWhereItOrTheSceneUnderItChanged) {
    build();
    Sprite* banner = Stage::shared().overlay().addChild(Sprite::create("plank.png"));
    banner->setPosition(50, 44);
    update();
    EXPECT_EQ(update(), 0) << "a still overlay";
    ball->setRotation(40);  // under the banner
    EXPECT_GT(update(), 0);
    banner->setPosition(70, 20);
    const double moved = update();
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 0.5) << "only where it was and is";
    banner->removeFromParent();
    Stage::shared().step();
    EXPECT_GT(update(), 0) << "the scene where it was";
    EXPECT_EQ(update(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, RepaintTest, ::testing::Values(1.0f, 2.25f, 115 / 128.0f));

class PictureTilesTest : public testing::GfxTest {};

// The compositor's pixels do not depend on which part of the frame is being drawn: a picture drawn
// through any set of tiles is the picture drawn at once.
TEST_F(PictureTilesTest, ThePicturesPixelsAreTheSameWhateverPartIsDrawn) {
    writePicture("soft.png", 37, 23, [](int x, int y) {
        return Pixel{7 * x, 11 * y, 90, (x * 13 + y * 29) % 256};
    });
    PicturePtr pic = Pictures::get("soft.png");
    struct Case {
        const char* name;
        Affine m;
    } cases[] = {
        {"whole pixels", {1, 0, 0, 1, 30, 41}},         {"a fraction", {1, 0, 0, 1, 30.37f, 41.81f}},
        {"scaled", {1.61f, 0, 0, 0.72f, 20.5f, 33.2f}}, {"mirrored", {-1, 0, 0, 1, 90.25f, 40}},
        {"turned", {0.8f, 0.6f, -0.6f, 0.8f, 60, 20}},  {"off the edge", {1, 0, 0, 1, -9.5f, 110.5f}},
    };
    for (const Case& c : cases) {
        for (blit::Op op : {blit::Op::Over, blit::Op::Add, blit::Op::DestOut}) {
            for (float alpha : {1.0f, 0.55f}) {
                SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(static_cast<int>(op)) + " alpha " +
                             std::to_string(alpha));
                auto draw = [&](const std::vector<blit::Clip>& parts) {
                    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
                    cairo_t* cr = cairo_create(s);
                    cairo_set_source_rgba(cr, 0.3, 0.6, 0.2, 0.8);
                    cairo_paint(cr);
                    for (const blit::Clip& part : parts)
                        blit::picture(blit::canvasOf(cr, part), pic->surface(), c.m, alpha, op);
                    cairo_destroy(cr);
                    return s;
                };
                cairo_surface_t* once = draw({{0, 0, kSize, kSize}});
                // Odd tiles that split the picture across its rows and columns.
                const std::vector<int> rows{0, 37, 45, 46, 90, kSize}, columns{0, 3, 31, 32, 33, 67, kSize};
                std::vector<blit::Clip> parts;
                for (size_t r = 0; r + 1 < rows.size(); ++r)
                    for (size_t c = 0; c + 1 < columns.size(); ++c)
                        parts.push_back({columns[c], rows[r], columns[c + 1], rows[r + 1]});
                cairo_surface_t* pieces = draw(parts);
                EXPECT_EQ(difference(once, pieces), "");
                cairo_surface_destroy(once);
                cairo_surface_destroy(pieces);
            }
        }
    }
}

}  // namespace
}  // namespace eng
