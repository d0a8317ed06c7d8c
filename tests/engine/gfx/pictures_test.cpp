/*
 * Checks how Pictures loads PNG files, trims their transparent edges, caches them and replaces
 * unreadable ones with a placeholder, and how Sprite takes its size from the picture it shows. The
 * tests put small files in the fixture's folder, ask for them by name and compare sizes, pixels
 * and the fixture's list of warnings. Cache, trimming and budget are reached through static calls,
 * so a change outlives the statement that made it: the tests switch trimming back on and restore
 * the budget. Warnings given once per name are remembered apart from the cache; Pictures::clear
 * does not forget them, log::resetOnce does.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using PicturesTest = testing::GfxTest;
using testing::Pixel;

// 24 x 14 with a 2-pixel transparent frame around a 20 x 10 item, red on the left half.
Pixel framedItem(int x, int y) {
    // The painted area is columns 2 to 21 and rows 2 to 11, which makes the item 20 x 10.
    if (x < 2 || x >= 22 || y < 2 || y >= 12) return {};
    return x < 12 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255};
}

TEST_F(PicturesTest, TrimmingKeepsTheFullSizeAndWhereTheItemSits) {
    writePicture("item.png", 24, 14, framedItem);
    PicturePtr p = Pictures::get("item.png");
    EXPECT_FALSE(p->isPlaceholder());
    EXPECT_EQ(p->width(), 24);
    EXPECT_EQ(p->height(), 14);
    EXPECT_EQ(p->trimLeft(), 2);
    EXPECT_EQ(p->trimTop(), 2);
    EXPECT_EQ(p->trimWidth(), 20);
    EXPECT_EQ(p->trimHeight(), 10);
    // Pixels are read from the bottom-left, as in node space.
    EXPECT_EQ(p->alphaAt(0, 0), 0);
    // Values are 0xAARRGGBB. (2, 2) is the item's bottom-left pixel and (21, 11) its top-right
    // one, so the pair pins both the offset and the extent of the trimmed part.
    EXPECT_EQ(p->pixel(2, 2), 0xffff0000u);
    EXPECT_EQ(p->pixel(21, 11), 0xff0000ffu);
    EXPECT_EQ(p->alphaAt(21, 12), 0);
    EXPECT_EQ(Pictures::get("item.png"), p) << "cached";

    // After the switch, get must not hand out the trimmed picture again, although it was cached
    // and p still holds it.
    Pictures::setTrimming(false);
    PicturePtr whole = Pictures::get("item.png");
    EXPECT_EQ(whole->trimWidth(), 24);
    EXPECT_EQ(whole->pixel(2, 2), 0xffff0000u);
    Pictures::setTrimming(true);
}

TEST_F(PicturesTest, FullyTransparentPictureKeepsItsSizeAndNoPixels) {
    writePicture("empty.png", 8, 6, [](int, int) { return Pixel{}; });
    PicturePtr p = Pictures::get("empty.png");
    EXPECT_EQ(p->width(), 8);
    EXPECT_EQ(p->height(), 6);
    // Trimming leaves nothing to store, so the surface is null. That is a valid empty picture,
    // which isPlaceholder tells apart from a failed load.
    EXPECT_EQ(p->surface(), nullptr);
    EXPECT_FALSE(p->isPlaceholder());
}

TEST_F(PicturesTest, MissingAndCorruptFilesGivePlaceholderAndOneWarningPerName) {
    writePicture("good.png", 30, 30, [](int, int) { return Pixel{0, 255, 0, 255}; });
    {
        // A truncated copy of a good file, and a file that is not a PNG at all.
        std::ifstream in(dir / "good.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // These temporary streams are destroyed at the end of their statements, which flushes and
        // closes the files before a picture is asked for.
        std::ofstream(dir / "truncated.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        std::ofstream(dir / "garbage.png", std::ios::binary) << "this is not a picture";
    }
    struct Case {
        const char* name;
        int size;  // a file whose header is whole keeps the size it gives
    };
    for (const Case& c : {Case{"missing.png", 64}, Case{"truncated.png", 30}, Case{"garbage.png", 64}}) {
        SCOPED_TRACE(c.name);
        // Emptied once per name, outside the inner loop, so the count checked below covers both
        // loads.
        warnings.clear();
        for (int i = 0; i < 2; ++i) {
            Pictures::clear();  // asked again after the cache was emptied: still one warning
            auto s = Sprite::create(c.name);
            PicturePtr p = s->picture();
            ASSERT_TRUE(p);
            EXPECT_TRUE(p->isPlaceholder());
            EXPECT_EQ(s->contentSize(), Size(c.size, c.size));
            EXPECT_EQ(p->pixel(1, c.size / 2), 0xffff00ffu) << "magenta";
            EXPECT_EQ(p->pixel(c.size / 2, c.size / 2) & 0xffffff, 0u) << "the cross";
            EXPECT_EQ(s->pictureName(), c.name);
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.name), std::string::npos);
    }
}

// A PNG header alone (no pixel data), declaring a picture of w x h pixels with a valid checksum.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    // The checksum covers the chunk's type and data but not its length, so this string starts with
    // the type and the length is put in front later.
    std::string chunk = "IHDR";
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>(v >> shift);
    // The length is given because a plain C string would end at the first zero byte.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    std::uint32_t crc = 0xffffffffu;
    // Bytes are taken as unsigned; a negative char would be sign-extended and change the upper
    // bits of crc too.
    for (unsigned char c : chunk) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    crc ^= 0xffffffffu;
    // The last four bytes are the data length, 13: two sizes of 4 bytes and the 5 bytes after
    // them.
    std::string out("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    out += chunk;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
    return out;
}

TEST_F(PicturesTest, PicturesDeclaringHugeSizesAreRefusedBeforeDecoding) {
    struct Case {
        std::uint32_t w, h;
        const char* warning;
    };
    // 9000 x 10 is just 90000 pixels, so a limit on the total alone would let it pass, while 5000
    // x 5000 reaches 25 million with shorter sides. The largest pair would wrap to a product of 1
    // in 32 bits.
    const Case cases[] = {
        {9000, 10, "too large (9000x10 pixels)"},
        {10, 4000000000u, "too large (10x4000000000 pixels)"},
        {5000, 5000, "too large (5000x5000 pixels)"},
        {0xffffffffu, 0xffffffffu, "too large"},
        {0, 0, "unreadable"},
        {64, 64, "unreadable"},  // a believable size, but no pixels follow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        std::ofstream(dir / "huge.png", std::ios::binary) << pngHeader(c.w, c.h);
        Pictures::clear();
        // All cases reuse one file name, so without this the second case would log nothing and the
        // count of one would fail.
        log::resetOnce();
        warnings.clear();
        PicturePtr p = Pictures::get("huge.png");
        EXPECT_TRUE(p->isPlaceholder());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST_F(PicturesTest, OnlyRegularFilesAreOpened) {
    // A FIFO would block the game for ever in open; a folder reads as nothing.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.png");
    for (const char* name : {"fifo.png", "folder.png"}) {
        SCOPED_TRACE(name);
        warnings.clear();
        EXPECT_TRUE(Pictures::get(name)->isPlaceholder());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("not a regular file"), std::string::npos) << warnings[0];
    }
}

TEST_F(PicturesTest, AbsolutePathsAndEmptyingTheCache) {
    std::filesystem::create_directories(dir / "photos");
    std::string path = writePicture("photos/photo.png", 4, 4, [](int, int) { return Pixel{255, 0, 0, 255}; });
    // Nothing here creates this folder, so the picture can be found through its absolute path
    // alone.
    Pictures::setAssetFolder((dir / "elsewhere").string());
    PicturePtr first = Pictures::get(path);
    EXPECT_FALSE(first->isPlaceholder());
    EXPECT_EQ(first->pixel(0, 0), 0xffff0000u);

    writePicture("photos/photo.png", 4, 4, [](int, int) { return Pixel{0, 0, 255, 255}; });
    EXPECT_EQ(Pictures::get(path)->pixel(0, 0), 0xffff0000u) << "still cached";
    Pictures::clear();
    EXPECT_EQ(Pictures::get(path)->pixel(0, 0), 0xff0000ffu) << "read again";
    EXPECT_EQ(first->pixel(0, 0), 0xffff0000u) << "a holder keeps what it had";
}

TEST_F(PicturesTest, SpriteSizeAnchorAndPictureChanges) {
    writePicture("a.png", 24, 14, framedItem);
    writePicture("b.png", 10, 30, [](int, int) { return Pixel{0, 0, 0, 255}; });
    auto s = Sprite::create("a.png");
    EXPECT_EQ(s->contentSize(), Size(24, 14)) << "the full size, not the trimmed one";
    EXPECT_EQ(s->anchorPoint(), Vec2(0.5f, 0.5f));
    s->setPosition(100, 100);
    Rect box = s->boundingBox();
    // The anchor is the middle: 100 - 24 / 2 = 88 and 100 - 14 / 2 = 93.
    EXPECT_EQ(box, Rect(88, 93, 24, 14));
    s->setPictureName("b.png");
    EXPECT_EQ(s->contentSize(), Size(10, 30));
    EXPECT_EQ(s->pictureName(), "b.png");
    EXPECT_STREQ(s->className(), "Sprite");
    auto empty = Sprite::create();
    EXPECT_EQ(empty->contentSize(), Size());
    EXPECT_EQ(empty->pictureName(), "");
    EXPECT_TRUE(warnings.empty());
}

// Over its budget the cache lets go of the pictures nothing shows, the longest unused first, and
// keeps those in use however large they are.
TEST_F(PicturesTest, OverItsBudgetTheCacheLetsUnusedPicturesGoOldestFirst) {
    const std::size_t kOne = 10 * 10 * 4;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        writePicture(name, 10, 10, [](int, int) { return Pixel{1, 2, 3, 255}; });
    const std::size_t before = Pictures::budget();
    Pictures::setBudget(3 * kOne);
    auto shown = Sprite::create("a.png");
    // A raw pointer here and a weak one for c: holding either picture with a PicturePtr would
    // count as use and keep it from being let go.
    const Picture* b = Pictures::get("b.png").get();
    std::weak_ptr<const Picture> c = Pictures::get("c.png");
    Pictures::get("b.png");  // b is used again after c
    EXPECT_EQ(Pictures::cachedBytes(), 3 * kOne);
    // A fourth picture brings the total to 1600 bytes against a budget of 1200, so one must go. A
    // is shown by a sprite and b was asked for after c, which leaves c.
    Pictures::get("d.png");
    EXPECT_EQ(Pictures::cachedBytes(), 3 * kOne);
    EXPECT_EQ(Pictures::get("b.png").get(), b) << "used more lately than c";
    EXPECT_EQ(shown->picture().get(), Pictures::get("a.png").get()) << "in use: kept";
    EXPECT_TRUE(c.expired()) << "let go";
    EXPECT_FALSE(Pictures::get("c.png")->isPlaceholder()) << "read again";

    Pictures::setBudget(0);
    EXPECT_EQ(Pictures::cachedBytes(), kOne) << "only what a sprite shows";
    Pictures::setBudget(before);
}

}  // namespace
}  // namespace eng
