// What is marked on the tile mask comes back as whole tiles, cut at the frame's edge, in as few
// rectangles as runs of tiles that repeat row after row allow.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/tile_mask.h"

namespace eng {
namespace {

std::string text(const std::vector<blit::Clip>& areas) {
    std::string s;
    for (const blit::Clip& c : areas)
        s += "(" + std::to_string(c.x0) + "," + std::to_string(c.y0) + ")-(" + std::to_string(c.x1) + "," +
             std::to_string(c.y1) + ") ";
    return s;
}

TEST(TileMask, MarksComeBackAsFewRectanglesOfWholeTilesWithinTheFrame) {
    struct Case {
        const char* name;
        std::vector<blit::Clip> marks;
        std::vector<blit::Clip> areas;
    };
    // A frame of 30 x 20 pixels: tiles of 8, the last column and row cut short.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"an empty box", {{5, 5, 5, 9}}, {}},
        {"one pixel", {{9, 9, 10, 10}}, {{8, 8, 16, 16}}},
        {"the ragged corner", {{29, 19, 40, 40}}, {{24, 16, 30, 20}}},
        {"out past the top-left", {{-10, -10, 2, 2}}, {{0, 0, 8, 8}}},
        {"one box over two rows", {{3, 3, 12, 12}}, {{0, 0, 16, 16}}},
        {"two runs side by side, two rows deep",
         {{0, 0, 4, 12}, {20, 0, 22, 12}},
         {{0, 0, 8, 16}, {16, 0, 24, 16}}},
        {"a shorter run below", {{0, 0, 20, 4}, {0, 9, 4, 12}}, {{0, 0, 24, 8}, {0, 8, 8, 16}}},
        {"the same run again after an empty row",
         {{0, 0, 4, 4}, {0, 17, 4, 19}},
         {{0, 0, 8, 8}, {0, 16, 8, 20}}},
    };
    TileMask mask;
    mask.resize(30, 20);
    // One mask serves every case in turn: clearing it forgets the last one's marks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mask.clear();
        for (const blit::Clip& m : c.marks) mask.mark(m);
        EXPECT_EQ(text(mask.areas()), text(c.areas));
    }
}

}  // namespace
}  // namespace eng
