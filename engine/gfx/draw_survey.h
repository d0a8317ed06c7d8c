#pragma once
// The draw-list survey: the nodes a tree draws, back to front, each with what its drawing depends on
// and the device pixels it can touch. The surveys of two frames tell what changed between them
// (frame_comparison.h); the painter draws from the last one (painter.h).

#include <cstdint>
#include <vector>

#include "engine/gfx/clip.h"
#include "engine/gfx/draw_list.h"

namespace eng {

class Node;
struct DrawState;

// What one node drew in a frame.
struct Drawn {
    const Node* node;
    int item;                 // its place in the survey's draw list
    std::uint64_t hash;       // everything its drawing depended on, its place in the order aside
    std::uint64_t version;    // of its pixels, for nodes that are drawn into
    blit::Clip box;           // device pixels it can have touched
    int firstPiece, pieces;   // its own small boxes in the frame's pieces, if any
    std::uint64_t since = 0;  // the frame it last looked different in (see still_part.h)
};

// Everything one frame drew, back to front.
struct DrawnFrame {
    std::vector<Drawn> entries;
    std::vector<blit::Clip> pieces;

    void clear() {
        entries.clear();
        pieces.clear();
    }
    void swap(DrawnFrame& other) {
        entries.swap(other.entries);
        pieces.swap(other.pieces);
    }
};

class DrawSurvey {
  public:
    // Surveys the tree under `root` as seen from `rootToWorld`, for a target of that pixel size with
    // world points going to its pixels through `worldToDevice`. The root is surveyed even while
    // hidden with `includeRootHidden`.
    void take(Node& root, const Affine& rootToWorld, const Affine& worldToDevice, int width, int height,
              bool includeRootHidden, DrawnFrame& out);

    // The last survey's draw list and clip regions.
    const DrawItem& itemOf(const Drawn& d) const { return items_[static_cast<size_t>(d.item)]; }
    const ClipRegion& clip(int c) const { return clips_[static_cast<size_t>(c)]; }
    // A clip region's device pixels, within those of the regions enclosing it.
    const blit::Clip& clipBox(int c) const { return clipBoxes_[static_cast<size_t>(c)]; }
    // The region and all that enclose it are upright rectangles: its pixels are those whole pixels
    // exactly (its edges rounded to them).
    bool straightClip(int c) const { return straightClip_[static_cast<size_t>(c)]; }

  private:
    void surveyClips(const Affine& worldToDevice, const blit::Clip& target);
    // The entry of one item of the draw list, if it draws anything.
    void addEntry(size_t item, const Affine& worldToDevice, const blit::Clip& target, DrawnFrame& out);
    // Everything the item's drawing depends on (the node's pieces in ownPieces_); false if it draws
    // nothing.
    bool stateOf(const DrawItem& item, const Affine& toDevice, DrawState& state);

    std::vector<DrawItem> items_;
    std::vector<ClipRegion> clips_;
    std::vector<blit::Clip> clipBoxes_;
    std::vector<bool> straightClip_;
    std::vector<std::uint64_t> clipHashes_;  // each region with those enclosing it
    std::vector<Rect> ownPieces_;            // a node's small rectangles, in its own space
};

}  // namespace eng
