#pragma once
// A tree of nodes in drawing order, back to front: what the renderer draws, and the order the
// input dispatcher serves listeners in (front-most first).

#include <vector>

#include "engine/core/geometry.h"

namespace eng {

class Node;

// One entry of a scene in drawing order.
struct DrawItem {
    Node* node;
    Affine world;   // node space to world points
    float opacity;  // 0..1, multiplied down the tree
    int clip;       // index into the clip list, or -1
};

struct ClipRegion {
    Affine world;  // clip rectangle's space to world points
    Rect rect;
    int parent;  // enclosing clip, or -1
};

// Every node of the tree under `root` in drawing order (back to front), honouring local and global
// z. Invisible nodes and their subtrees are left out unless `includeHidden`.
void collectDrawList(Node& root, const Affine& rootToWorld, std::vector<DrawItem>& out,
                     std::vector<ClipRegion>* clips = nullptr, bool includeHidden = false);

}  // namespace eng
