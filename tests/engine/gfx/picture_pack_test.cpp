#include "engine/gfx/picture_pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/gfx/pictures.h"
#include "tests/engine/gfx/gfx_fixture.h"

namespace eng {
namespace {

using PicturePackTest = testing::GfxTest;
using testing::Pixel;

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void expectSamePicture(const Picture& packed, const Picture& original) {
    EXPECT_FALSE(packed.isPlaceholder());
    testing::expectSamePicture(packed, original);
}

// A packed file gives the engine the very picture that trimming the original gives (full size,
// kept rectangle, opacity, every pixel), while the file holds only the kept pixels.
TEST_F(PicturePackTest, PackedPicturesLoadAsTheOriginalTrimmed) {
    struct Case {
        const char* name;
        int w, h;
        Pixel (*paint)(int, int);
        int keptW, keptH;  // what the packed file holds
    };
    const Case cases[] = {
        {"item", 40, 30,
         [](int x, int y) {
             return x >= 5 && x < 17 && y >= 20 && y < 27 ? Pixel{200, 40, 10, 255} : Pixel{};
         },
         12, 7},
        {"corner", 16, 16,
         [](int x, int y) {
             return x == 15 && y == 15 ? Pixel{0, 0, 255, 255} : Pixel{};
         },
         1, 1},
        {"soft_edge", 20, 12,
         [](int x, int y) {
             return Pixel{10, 200, 90, x < 3 || y > 9 ? 0 : x * 12};
         },
         17, 10},
        {"opaque", 9, 7,
         [](int x, int y) {
             return Pixel{x * 20, y * 30, 77, 255};
         },
         9, 7},
        {"nothing", 12, 10, [](int, int) { return Pixel{}; }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string original = writePicture(std::string(c.name) + ".png", c.w, c.h, c.paint);
        std::filesystem::path packed = dir / (std::string(c.name) + "_packed.png");
        std::filesystem::copy_file(original, packed);
        bool changed = false;
        std::string error;
        ASSERT_TRUE(pack::packFile(packed.string(), &changed, &error)) << error;
        EXPECT_TRUE(changed);
        ASSERT_TRUE(pack::packFile(packed.string(), &changed, &error)) << error;
        EXPECT_FALSE(changed) << "packed twice";

        std::string bytes = bytesOf(packed);
        auto info = pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_TRUE(info);
        cairo_surface_t* file = cairo_image_surface_create_from_png(packed.c_str());
        EXPECT_EQ(cairo_image_surface_get_width(file), c.keptW);
        EXPECT_EQ(cairo_image_surface_get_height(file), c.keptH);
        cairo_surface_destroy(file);

        for (bool trim : {true, false}) {
            SCOPED_TRACE(trim ? "trimmed" : "whole");
            Pictures::setTrimming(trim);
            expectSamePicture(*Pictures::get(packed.string()), *Pictures::get(original));
        }
        Pictures::setTrimming(true);
    }
    EXPECT_TRUE(warnings.empty());
}

// Packing that does not add up (kept pixels reaching out of the picture) is warned of once and the
// file is read as the PNG it is, never trusted.
TEST_F(PicturePackTest, PackingThatDoesNotAddUpIsWarnedOfAndIgnored) {
    std::string original = writePicture("a.png", 30, 20, [](int x, int y) {
        return x >= 4 && x < 10 && y >= 2 && y < 6 ? Pixel{255, 0, 0, 255} : Pixel{};
    });
    std::filesystem::path packed = dir / "a_packed.png";
    std::filesystem::copy_file(original, packed);
    std::string error;
    ASSERT_TRUE(pack::packFile(packed.string(), nullptr, &error)) << error;
    std::string bytes = bytesOf(packed);
    // The chunk after the header: length, name, full width and height, left, top, kept size.
    constexpr size_t kLeft = 33 + 8 + 8;
    bytes[kLeft + 3] = static_cast<char>(28);  // 28 + 6 kept columns > 30
    std::ofstream(packed, std::ios::binary | std::ios::trunc) << bytes;

    bool damaged = false;
    EXPECT_FALSE(
        pack::readInfo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &damaged));
    EXPECT_TRUE(damaged);
    PicturePtr p = Pictures::get(packed.string());
    EXPECT_FALSE(p->isPlaceholder());
    EXPECT_EQ(p->width(), 6);  // the file's own pixels
    EXPECT_EQ(p->height(), 4);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("does not add up"), std::string::npos) << warnings[0];
    EXPECT_FALSE(pack::packFile(packed.string(), nullptr, &error));
}

}  // namespace
}  // namespace eng
