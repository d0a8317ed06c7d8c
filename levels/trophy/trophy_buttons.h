#pragma once
// The column of four buttons on the left of both trophy scenes: each waits its turn, then slides
// in from 250 points further left.

#include <span>
#include <vector>

#include "engine/core/geometry.h"

namespace eng {
class Node;
class Sprite;
}  // namespace eng

// Adds button k (pattern with k = 1, 2, ...) to the scene layer at z, starting off to the left of
// places[k - 1] (design points, mapped to the visible area), and sends it there.
std::vector<eng::Sprite*> addSlidingButtons(eng::Node* sceneLayer, const char* pattern,
                                            std::span<const eng::Vec2> places, int z);
