// Pictures decoded by the workers, photos written by them, and the stage waiting for them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/files.h"
#include "engine/core/input.h"
#include "engine/gfx/picture_pack.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/png_file.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using testing::Pixel;

// The tests use hold() on the shared workers to choose the moment of decoding. While held, a
// picture stays pending and can be inspected as such; after release, the result arrives through
// step() or as soon as its pixels are asked for.
class PicturesDecodeTest : public testing::GfxTest {
  protected:
    // The workers belong to the shared Stage and outlive a single test. A failed ASSERT leaves its
    // test early, possibly with the workers still held, so the hold is lifted here before the base
    // class tears down.
    void TearDown() override {
        workers().hold(false);
        GfxTest::TearDown();
    }
    static Workers& workers() { return Stage::shared().workers(); }

    // The picture as decoding the file on this thread makes it.
    static PicturePtr decodedHere(const std::string& path, const std::string& name, bool trim = true) {
        std::string bytes;
        EXPECT_TRUE(readRegularFile(path, 64u << 20, bytes));
        cairo_surface_t* s = decodePng(bytes, nullptr);
        EXPECT_NE(s, nullptr);
        // readInfo() gives nothing for a PNG without packing, and the picture is then built from
        // the surface alone. With packing, the surface holds only the kept pixels, and the info
        // supplies the full size and position.
        auto info = pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return info ? Picture::fromPacked(s, name, *info, trim) : Picture::fromSurface(s, name, trim);
    }

    static void expectSame(const Picture& a, const Picture& b) { testing::expectSamePicture(a, b); }
};

// 24 x 14 with a 2-pixel transparent frame around a 20 x 10 item.
Pixel framedItem(int x, int y) {
    if (x < 2 || x >= 22 || y < 2 || y >= 12) return {};
    // The right half is half-transparent, so comparing two decodes also covers partial alpha and
    // not just opaque and empty pixels.
    return x < 12 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 128};
}

// Every alpha and many colours: what a photo of a half-transparent scene holds.
Pixel gradient(int x, int y) {
    // Over 16 x 16 pixels the alpha x + y * 16 runs through 0 to 255, each value once: (0, 0)
    // gives 0 and (15, 15) gives 255.
    return {(x * 37) % 256, (y * 53) % 256, (x * y) % 256, (x + y * 16) % 256};
}

TEST_F(PicturesDecodeTest, DecodedInTheBackgroundIsTheSamePictureAsDecodedAtOnce) {
    fs::create_directories(dir / "photos");
    writePicture("framed.png", 24, 14, framedItem);
    writePicture("packed.png", 24, 14, framedItem);
    {
        // The surface is loaded completely before writePacked() replaces the file of the same
        // path.
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "packed.png").c_str());
        std::string error;
        ASSERT_TRUE(pack::writePacked(s, (dir / "packed.png").string(), &error)) << error;
        cairo_surface_destroy(s);
    }
    writePicture("clear.png", 8, 6, [](int, int) { return Pixel{}; });
    writePicture("opaque.png", 5, 7, [](int x, int) { return Pixel{x * 50, 10, 20, 255}; });
    // The photo is asked for by its full path, the other pictures by a name that is looked up in
    // the asset folder.
    const std::string photo = writePicture("photos/photo.png", 16, 16, gradient);
    struct Case {
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {"framed.png", (dir / "framed.png").string()},
        {"packed.png", (dir / "packed.png").string()},
        {"clear.png", (dir / "clear.png").string()},
        {"opaque.png", (dir / "opaque.png").string()},
        {photo, photo},
    };
    // The second round expects the same names to be pending again, so it relies on setTrimming()
    // keeping pictures made under the other setting from being handed out.
    for (bool trim : {true, false}) {
        Pictures::setTrimming(trim);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (trim ? " trimmed" : " whole"));
            // Without the hold a quick worker could finish before isPending() is checked, and the
            // test would pass or fail by chance.
            workers().hold(true);
            PicturePtr p = Pictures::get(c.name);
            EXPECT_TRUE(p->isPending()) << "pixels come from a worker";
            EXPECT_EQ(Pictures::get(c.name), p) << "asked again while pending: the same picture";
            // Released before the comparison, which needs the pixels. Comparing completes the
            // picture by itself, so it is no longer pending even though no step() has run yet.
            workers().hold(false);
            expectSame(*p, *decodedHere(c.path, c.name, trim));
            EXPECT_FALSE(p->isPending());
            // The worker's result reaches the main thread with the next frame's tasks.
            Stage::shared().step();
            // Delivering the worker's result must fill in the picture already handed out, not put
            // another object into the cache.
            EXPECT_EQ(Pictures::get(c.name), p);
        }
    }
    // The setting is static and would otherwise carry over into later tests.
    Pictures::setTrimming(true);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PicturesDecodeTest, ADamagedBodyGivesOneWarningAndAPlaceholderOfTheHeadersSize) {
    writePicture("good.png", 30, 20, [](int, int) { return Pixel{0, 255, 0, 255}; });
    std::ifstream in(dir / "good.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x5a;  // a damaged pixel stream, the header whole
    std::ofstream(dir / "flipped.png", std::ios::binary) << flipped;
    // The signature takes 8 bytes and the header chunk 25 (length 4, name 4, data 13, checksum 4),
    // so 40 bytes keep the header whole and break off 7 bytes into the next chunk.
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, 40);
    for (const char* name : {"flipped.png", "cut.png"}) {
        SCOPED_TRACE(name);
        warnings.clear();
        auto sprite = Sprite::create(name);
        EXPECT_EQ(sprite->contentSize(), Size(30, 20)) << "the header's size, at once";
        EXPECT_TRUE(warnings.empty()) << "nothing known of the body yet";
        PicturePtr p = sprite->picture();
        // This answer depends on the body, so it has to wait for the decode; no step() lies
        // between it and the check that nothing was warned of.
        EXPECT_TRUE(p->isPlaceholder());
        EXPECT_EQ(p->trimWidth(), 30);
        EXPECT_EQ(p->trimHeight(), 20);
        EXPECT_EQ(p->pixel(1, 10), 0xffff00ffu) << "magenta";
        render();  // drawn like any picture
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("unreadable"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(name), std::string::npos) << warnings[0];
    }
}

TEST_F(PicturesDecodeTest, PendingPicturesCountAtTheSizeTheirHeaderPromises) {
    // 24 * 14 * 4 = 1344 bytes, so the budget set below is 2688.
    const std::size_t kOne = 24 * 14 * 4;
    for (const char* name : {"a.png", "b.png", "c.png"}) writePicture(name, 24, 14, framedItem);
    {
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir / "c.png").c_str());
        ASSERT_TRUE(pack::writePacked(s, (dir / "c.png").string(), nullptr));
        cairo_surface_destroy(s);
    }
    const std::size_t before = Pictures::budget();
    Pictures::setBudget(2 * kOne);
    workers().hold(true);
    // Only a weak pointer is kept, which leaves the cache as the sole holder of a.png and lets it
    // be dropped. The sprite made next keeps b.png in use.
    std::weak_ptr<const Picture> a = Pictures::get("a.png");
    auto shown = Sprite::create("b.png");
    EXPECT_EQ(Pictures::cachedBytes(), 2 * kOne) << "unpacked: the whole picture until decoded";
    // The 20 x 10 kept pixels add 800 bytes: 2688 + 800 = 3488 is over the budget. Dropping a.png
    // leaves 1344 + 800 = 2144, which fits.
    Pictures::get("c.png");
    EXPECT_TRUE(a.expired()) << "the oldest that nothing shows went";
    EXPECT_EQ(Pictures::cachedBytes(), kOne + 20 * 10 * 4) << "packed: the kept pixels its header gives";
    workers().hold(false);
    Stage::shared().step();
    // Now b.png is trimmed as well and shrinks from 1344 to 800 bytes, which makes 1600 for the
    // two.
    EXPECT_EQ(Pictures::cachedBytes(), 2 * 20 * 10 * 4) << "once decoded: what it keeps";
    EXPECT_FALSE(shown->picture()->isPending());
    Pictures::setBudget(before);
}

TEST_F(PicturesDecodeTest, APhotoIsCachedAtOnceAndWrittenWholeByAWorker) {
    auto rt = RenderTarget::create(16, 16);
    {
        cairo_surface_t* s = rt->surface();
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                Pixel p = gradient(x, y);
                // Cairo's ARGB32 pixels hold colours already multiplied by alpha. The division
                // rounds down: at (1, 1) red 37 with alpha 17 is stored as 629 / 255 = 2.
                auto pm = [&](int v) { return static_cast<std::uint32_t>(v * p.a / 255); };
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                    static_cast<std::uint32_t>(p.a) << 24 | pm(p.r) << 16 | pm(p.g) << 8 | pm(p.b);
            }
        // Cairo has to be told that the pixels were changed behind its back, or it may go on using
        // what it knew of them before.
        cairo_surface_mark_dirty(s);
    }
    // The text starts with 'a' and a PNG with byte 0x89, so the first byte tells whether the file
    // has been replaced yet.
    std::ofstream(dir / "photo.png") << "an older photo";
    const std::string path = RenderTarget::savedPath("photo.png");

    // As in the window: the worker has not written anything yet.
    Stage::shared().setRealTime(true);
    workers().hold(true);
    int calls = 0;
    bool written = false;
    ASSERT_TRUE(rt->saveToFileInBackground("photo.png", [&](bool ok) {
        ++calls;
        written = ok;
    }));
    rt->clear(0, 0, 0, 0);  // drawing on at once does not change the photo
    PicturePtr shown = Pictures::get(path);
    EXPECT_FALSE(shown->isPlaceholder()) << "this photo, not the older file";
    EXPECT_EQ(shown->width(), 16);
    EXPECT_EQ(std::ifstream(dir / "photo.png").get(), 'a') << "the older file still whole";
    Pictures::clear();
    PicturePtr again = Pictures::get(path);  // not cached any more, and its file not written yet
    EXPECT_EQ(std::ifstream(dir / "photo.png").get(), 'a') << "not waited for (held, it would run here)";
    EXPECT_EQ(calls, 0) << "the result comes through the task queue";
    // The order matters: release the workers, wait until the file is written, then step() so that
    // the queued callback runs on this thread.
    workers().hold(false);
    workers().waitIdle();
    Stage::shared().step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(written);
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"photo.png"}) << "no temporary file left";

    // What the cache showed is what the file reads back as, pixel for pixel.
    PicturePtr fromFile = decodedHere(path, path);
    expectSame(*shown, *fromFile);
    expectSame(*again, *fromFile);

    // A folder that is not there: one warning, and the callback says so.
    Stage::shared().setWritablePath((dir / "no_such_folder").string());
    warnings.clear();
    // Starting the save succeeds even here, because the missing folder shows only when the worker
    // writes. The failure comes through the callback, which turns written from true to false.
    ASSERT_TRUE(rt->saveToFileInBackground("photo.png", [&](bool ok) {
        ++calls;
        written = ok;
    }));
    workers().waitIdle();
    Stage::shared().step();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(written);
    EXPECT_EQ(warnings.size(), 1u);
    // A name that leads out of the writable folder is refused at once through the return value.
    EXPECT_FALSE(rt->saveToFileInBackground("../escape.png"));
}

// In the window a scene change without a fade waits, the old scene shown and running, for the new
// scene's pictures; headless it happens in the same frame as ever.
TEST_F(PicturesDecodeTest, InRealTimeASceneChangeWaitsForItsPictures) {
    writePicture("next.png", 20, 20, [](int, int) { return Pixel{0, 0, 255, 255}; });
    Stage& stage = Stage::shared();
    int oldTicks = 0;

    for (bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "window" : "headless");
        // Emptying the cache makes next.png pending anew; left over from the headless round, it
        // would be ready and nothing would hold the scene change back.
        Pictures::clear();
        stage.setRealTime(realTime);
        workers().hold(true);  // a slow decoder
        auto next = Scene::create();
        next->addChild(Sprite::create("next.png"));
        // Taken before the scene is moved into the stage, since next is empty afterwards.
        Scene* incoming = next.get();
        Scene* before = stage.runningScene();
        before->schedule([&](float) { ++oldTicks; }, 0, kRepeatForever, 0, "tick");
        stage.replaceScene(std::move(next));
        if (!realTime) {
            EXPECT_EQ(stage.runningScene(), incoming) << "at once";
            workers().hold(false);
            stage.step();
            continue;
        }
        EXPECT_EQ(stage.runningScene(), before);
        // The headless round may have counted ticks too, so only the difference from here on is
        // compared.
        const int ticks = oldTicks;
        for (int i = 0; i < 5; ++i) stage.step();
        EXPECT_EQ(stage.runningScene(), before) << "still decoding";
        EXPECT_EQ(oldTicks, ticks + 5) << "the old scene runs on";
        EXPECT_TRUE(stage.isInTransition()) << "touches reach no scene";
        workers().hold(false);
        workers().waitIdle();
        stage.step();
        EXPECT_EQ(stage.runningScene(), incoming);
        EXPECT_FALSE(stage.isInTransition());
    }

    // A decoder that never finishes holds the change back only so long; the frames after it leave
    // the picture out rather than wait for it (held, a worker's job waited for would run here), and
    // draw it once it is in.
    stage.setRealTime(true);
    Pictures::clear();
    workers().hold(true);
    auto stuck = Scene::create();
    Sprite* late = stuck->addChild(Sprite::create("next.png"));
    late->setPosition(20, 20);
    Scene* incoming = stuck.get();
    stage.replaceScene(std::move(stuck));
    int frames = 0;
    // The limit of 1000 frames turns a change that never comes into a failed check instead of an
    // endless loop.
    while (stage.runningScene() != incoming && frames < 1000) {
        stage.step();
        ++frames;
    }
    // The longest hold in seconds becomes frames at 60 a second; adding 0.5 before the cast rounds
    // to the nearest whole frame.
    EXPECT_EQ(frames, static_cast<int>(Stage::kLongestHold * 60 + 0.5));
    const int side = static_cast<int>(kWindow);
    auto blueAtCentre = [&] {
        std::vector<blit::Clip> changed;
        cairo_surface_t* shown = Renderer::shared().updateFrame(side, side, &changed);
        // Blue alone is not enough: the frame must also report a changed area, which shows that
        // the late picture caused a redraw.
        return testing::pixelOf(shown, side / 2, side / 2).b == 255 && !changed.empty();
    };
    EXPECT_FALSE(blueAtCentre()) << "left out while on its way";
    EXPECT_TRUE(late->picture()->isPending()) << "never waited for";
    workers().hold(false);
    workers().waitIdle();
    stage.step();  // its pixels handed over
    EXPECT_TRUE(blueAtCentre()) << "drawn once in";
    std::string difference;
    EXPECT_TRUE(Renderer::shared().checkLastFrame(&difference)) << difference;
}

}  // namespace
}  // namespace eng
