// How much of a node the player sees in the frame: the pixels it changes where it stands in the
// scene's order, over those it changes when drawn above everything else. 1 when nothing covers it,
// 0 when it is hidden behind other pictures (or draws nothing at all).
//
//   EXPECT_GT(shownShare(*findNamed("fruit_in_jar")), 0.8);
#pragma once

#include "engine/core/node.h"

// Drawn at the window's size; the node and its subtree are put back as they were.
double shownShare(eng::Node& node);
// The pixels of the frame that the node (with its subtree) changes where it stands: 0 when it is
// out of sight.
long shownPixels(eng::Node& node);

// Where the node draws in the frame when nothing covers it: rows and columns of pixels, from the
// top-left, ends excluded (empty when it draws nothing).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};
PixelBox drawnBox(eng::Node& node);
