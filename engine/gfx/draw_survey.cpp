/*
 * Flattens a node tree into the list of what one frame draws, back to front. The draw list is
 * collected first, then each clip region is reduced to a device box and a hash, and only then come
 * the items, whose boxes are cut to those and whose hashes take them in. The members hold a single
 * survey, so the item numbers in a DrawnFrame fit this object only until the next take.
 */
#include "engine/gfx/draw_survey.h"

#include "engine/core/node.h"
#include "engine/gfx/draw_state.h"

namespace eng {

void DrawSurvey::take(Node& root, const Affine& rootToWorld, const Affine& worldToDevice, int width,
                      int height, bool includeRootHidden, DrawnFrame& out) {
    // A hidden root would be left out with its whole subtree, so it is shown just for the
    // collecting and hidden again after.
    bool rootHidden = includeRootHidden && !root.isVisible();
    if (rootHidden) root.setVisible(true);
    collectDrawList(root, rootToWorld, items_, &clips_);
    if (rootHidden) root.setVisible(false);

    const blit::Clip target{0, 0, width, height};
    surveyClips(worldToDevice, target);
    out.clear();
    for (size_t i = 0; i < items_.size(); ++i) addEntry(i, worldToDevice, target, out);
}

void DrawSurvey::surveyClips(const Affine& worldToDevice, const blit::Clip& target) {
    clipBoxes_.assign(clips_.size(), {});
    straightClip_.assign(clips_.size(), false);
    clipHashes_.assign(clips_.size(), 0);
    for (size_t c = 0; c < clips_.size(); ++c) {
        const ClipRegion& region = clips_[c];
        const bool nested = region.parent >= 0;
        // Reads what an earlier turn of the loop stored, so a region has to come after its parent
        // in clips_.
        blit::Clip within = nested ? clipBox(region.parent) : target;
        Affine m = worldToDevice * region.world;
        if (m.b == 0 && m.c == 0 && (!nested || straightClip(region.parent))) {
            clipBoxes_[c] = meet(roundedPixels(m, region.rect), within);
            straightClip_[c] = true;
        } else {
            clipBoxes_[c] = pixelsOf(m, region.rect, within);
        }
        DrawState h;
        // Chained through the parents: moving an outer region changes the hash of the regions
        // inside it, and so of the items they clip.
        if (nested) h.add(clipHashes_[static_cast<size_t>(region.parent)]);
        h.add(region.world);
        h.add(region.rect);
        clipHashes_[c] = h.hash;
    }
}

bool DrawSurvey::stateOf(const DrawItem& item, const Affine& toDevice, DrawState& state) {
    if (item.opacity <= 0) return false;
    Size size = item.node->contentSize();
    state.bounds = Rect(0, 0, size.width, size.height);
    ownPieces_.clear();
    state.pieces = &ownPieces_;
    if (!item.node->drawState(state)) return false;
    state.add(toDevice);
    state.add(item.opacity);
    if (item.clip >= 0) state.add(clipHashes_[static_cast<size_t>(item.clip)]);
    return true;
}

void DrawSurvey::addEntry(size_t i, const Affine& worldToDevice, const blit::Clip& target, DrawnFrame& out) {
    const DrawItem& item = items_[i];
    Affine toDevice = worldToDevice * item.world;
    DrawState state;
    if (!stateOf(item, toDevice, state)) return;
    blit::Clip within = item.clip >= 0 ? clipBox(item.clip) : target;
    // The version stays out of the hash, so the comparison can tell a node that was only drawn
    // into from one that moved or changed its look.
    Drawn d{.node = item.node,
            .item = static_cast<int>(i),
            .hash = state.hash,
            .version = state.version,
            .box = {},
            .firstPiece = static_cast<int>(out.pieces.size()),
            .pieces = 0};
    if (ownPieces_.empty()) d.box = pixelsOf(toDevice, state.bounds, within);
    for (const Rect& r : ownPieces_) {
        blit::Clip b = pixelsOf(toDevice, r, within);
        if (b.empty()) continue;
        out.pieces.push_back(b);
        d.box = join(d.box, b);
        ++d.pieces;
    }
    if (!d.box.empty()) out.entries.push_back(d);
}

}  // namespace eng
