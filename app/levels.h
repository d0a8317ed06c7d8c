// The game's levels in the order they are played. The level list (its buttons, pages and arrows),
// the routing from a button to its level, the unlock keys, the launch's and the completion screen's
// saved state and the tests all follow this table: a new level is one row here, its scenes in
// levels/<group>/ and its play test.
#pragma once

#include <iterator>

struct Level {
    int number;              // its button "Level_Main_N.png", its saved key "Which_Phase_Done_N"
    const char* firstScene;  // the scene class its button opens
    const char* group;       // its folder below levels/
};

inline constexpr Level kLevels[] = {
    {.number = 1, .firstScene = "Ball_Maker", .group = "workshop"},
    {.number = 2, .firstScene = "Bat_Maker_One", .group = "workshop"},
    {.number = 3, .firstScene = "Light_Repair", .group = "stadium"},
    {.number = 4, .firstScene = "Claening_View", .group = "stadium"},
    {.number = 5, .firstScene = "Stadium_Decorate", .group = "stadium"},
    {.number = 6, .firstScene = "Drink_View", .group = "refreshments"},
    {.number = 7, .firstScene = "Salad_View", .group = "refreshments"},
    {.number = 8, .firstScene = "Tea_Coffe_Selection", .group = "refreshments"},
    {.number = 9, .firstScene = "Shaving_Selection", .group = "player"},
    {.number = 10, .firstScene = "Dreess_Up", .group = "player"},
    {.number = 11, .firstScene = "Trophy_Cleaner", .group = "trophy"},
    {.number = 12, .firstScene = "Trophy_Decorate", .group = "trophy"},
};
inline constexpr int kLevelCount = static_cast<int>(std::size(kLevels));
// The level whose end leads to the completion screen.
inline constexpr int kLastLevel = kLevelCount;

// The row of level n, or null for a number outside the table.
constexpr const Level* findLevel(int number) {
    return number >= 1 && number <= kLevelCount ? &kLevels[number - 1] : nullptr;
}

// Level numbers are row positions everywhere (button N, key N), so the rows count 1, 2, 3, ...
constexpr bool levelsNumberedInOrder() {
    for (int i = 0; i < kLevelCount; ++i)
        if (kLevels[i].number != i + 1) return false;
    return true;
}
static_assert(levelsNumberedInOrder(), "kLevels: row N must be level N");
