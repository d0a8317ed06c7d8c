#pragma once
// The object table: a scene builds its pictures from rows of constants kept at the top of its file.
//
//   constexpr Piece kSwitch{.name = "switch", .picture = "LR_On_Off_1.png", .place = {309, 265}};
//   constexpr Piece kThunder{.name = "thunder", .picture = "LR_Thunder_1.png", .place = {320, 568},
//                            .z = 10, .visible = false};
//   switch_ = addPiece(playLayer_, kSwitch);
//
// A row left at its defaults is a visible picture at full opacity, anchored at its centre, unscaled,
// z 0. `parked` puts it at a fresh parking place instead of `place` (which is then where it comes
// back to, for scenes that keep it). Pictures named by number come from `numbered`.

#include <string>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace eng {
class Sprite;
}

struct Piece {
    const char* name = "";  // node name, for dumps and tests
    const char* picture = "";
    eng::Vec2 place{};  // in the parent's points (a child of a picture: its local points)
    int z = 0;
    eng::Vec2 anchor{0.5f, 0.5f};
    int opacity = 255;
    bool visible = true;
    float scale = 1;
    float scaleY = 0;    // 0: the same as `scale`
    float rotation = 0;  // degrees, clockwise
    bool flipX = false;
    bool parked = false;
    int tag = eng::kNoTag;
};

// Adds the row's picture to `parent` and returns it.
eng::Sprite* addPiece(eng::Node* parent, const Piece& p);
// Adds the row's picture at the centre of a parent picture, whatever the row's place.
eng::Sprite* addCentred(eng::Sprite* parent, const Piece& p);
// "LR_Thunder_%d.png", 2 -> "LR_Thunder_2.png"; more numbers for patterns with more %d.
std::string numbered(const char* pattern, int n);
std::string numbered(const char* pattern, int n, int m);
std::string numbered(const char* pattern, int n, int m, int o);
