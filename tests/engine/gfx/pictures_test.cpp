#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/gfx/pictures.h"
#include "engine/gfx/png_file.h"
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
    const Case cases[] = {
        {9000, 10, "too large (9000x10 pixels)"},
        {10, 4000000000u, "too large (10x4000000000 pixels)"},
        {5000, 5000, "too large (5000x5000 pixels)"},
        {8192, 2048, "too large (8192x2048 pixels)"},  // past anything the pack needs
        {0xffffffffu, 0xffffffffu, "too large"},
        {0, 0, "unreadable"},
        // 33 bytes cannot inflate to 16 MB of pixels: nothing of that size is made for them.
        {2048, 2048, "damaged (its header claims 2048x2048 pixels, more than its 33 bytes can hold)"},
        {64, 64, "unreadable"},  // a believable size, but no pixels follow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        std::ofstream(dir / "huge.png", std::ios::binary) << pngHeader(c.w, c.h);
        Pictures::forget("huge.png");
        log::resetOnce();
        warnings.clear();
        auto s = Sprite::create("huge.png");
        EXPECT_EQ(s->contentSize(), Size(64, 64)) << "the placeholder";
        EXPECT_TRUE(s->picture()->isPlaceholder());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

// What a header may claim of a file of so many bytes: deflate makes at most 1032 bytes of one,
// and the pixel stream's size follows the colour type, the bit depth and the interlacing.
TEST(PngHeaderTest, AHeaderIsBelievedOnlyAsFarAsTheFileCanHoldIt) {
    struct Case {
        unsigned char depth, colourType, interlace;
        std::uint64_t fileBytes;
        const char* why;  // nothing: believed
    };
    // 2048 x 2048: one bit of grey needs 526 336 bytes inflated, 16-bit RGBA 33 556 480 (and 1 792
    // more filter bytes interlaced).
    const Case cases[] = {
        {1, 0, 0, 600, nullptr},           {1, 0, 0, 57, "damaged"},          {16, 6, 0, 32516, nullptr},
        {16, 6, 0, 32515, "damaged"},      {16, 6, 1, 32516, "damaged"},      {16, 6, 1, 32518, nullptr},
        {8, 3, 0, 4100, nullptr},          {4, 2, 0, 1u << 20, "unreadable"},  // no such bit depth for RGB
        {8, 5, 0, 1u << 20, "unreadable"},                                     // no such colour type
        {8, 6, 2, 1u << 20, "unreadable"},                                     // no such interlacing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << int(c.depth) << "-bit type " << int(c.colourType) << " interlace " << int(c.interlace)
                     << " in " << c.fileBytes << " bytes");
        std::string head = pngHeader(2048, 2048);
        head[24] = static_cast<char>(c.depth);
        head[25] = static_cast<char>(c.colourType);
        head[28] = static_cast<char>(c.interlace);
        int w = 0, h = 0;
        std::string why;
        EXPECT_EQ(readPngSize(head, c.fileBytes, &w, &h, &why), c.why == nullptr) << why;
        if (c.why) {
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        } else {
            EXPECT_EQ(w, 2048);
        }
    }
}

// A picture that squeezes well is no lie: all of it transparent, its file is a few kilobytes.
TEST_F(PicturesTest, AFileThatCompressesWellIsNotTakenForALie) {
    const std::string path = writePicture("clear.png", 2048, 2048, [](int, int) { return Pixel{}; });
    ASSERT_LT(std::filesystem::file_size(path), 64u << 10);
    PicturePtr p = Pictures::get("clear.png");
    EXPECT_FALSE(p->isPlaceholder());
    EXPECT_EQ(p->width(), 2048);
    EXPECT_TRUE(warnings.empty());
}

// A picture that could not be read is not read again (once per scene, once per eviction): its
// placeholder stays until the file is written anew.
TEST_F(PicturesTest, APictureThatFailedIsRememberedAsFailed) {
    writePicture("good.png", 30, 20, [](int, int) { return Pixel{0, 255, 0, 255}; });
    std::ifstream in(dir / "good.png", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x5a;
    struct Case {
        const char* name;
        std::string bytes;  // nothing: no file
        Size size;
    };
    const Case cases[] = {
        {"missing.png", "", {64, 64}},
        {"garbage.png", "not a picture", {64, 64}},
        {"lying.png", pngHeader(2048, 2048), {64, 64}},
        {"flipped.png", flipped, {30, 20}},  // known only once a worker decoded it
    };
    const std::size_t before = Pictures::budget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        warnings.clear();
        PicturePtr first = Pictures::get(c.name);
        EXPECT_TRUE(first->isPlaceholder());
        Stage::shared().step();
        // The good picture in its place is not seen: neither emptying the cache nor its budget
        // makes the cache read the file again.
        std::ofstream(dir / c.name, std::ios::binary) << good;
        Pictures::clear();
        Pictures::setBudget(0);
        PicturePtr again = Pictures::get(c.name);
        EXPECT_EQ(again.get(), first.get()) << "the same placeholder";
        EXPECT_EQ(Sprite::create(c.name)->contentSize(), c.size);
        EXPECT_EQ(Pictures::cachedBytes(), 0u) << "out of the budget's count";
        EXPECT_EQ(warnings.size(), 1u);
        Pictures::setBudget(before);
        // Rewritten, and said so: read again.
        Pictures::forget(c.name);
        EXPECT_FALSE(Pictures::get(c.name)->isPlaceholder());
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
