/*
 * Keeps one byte for each 8-pixel tile of a frame and turns the marked tiles into rectangles that
 * do not overlap. Sizing comes first, as it allocates the bytes. Marking also widens a range of
 * tile rows, and clearing and reading back go through that range alone, so a small change in a
 * large frame stays cheap.
 */
#include "engine/gfx/tile_mask.h"

#include <algorithm>

namespace eng {

void TileMask::resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Rounded up, so that a partial tile at the edge counts: 100 pixels make 13 tiles.
    wide_ = (width + kTile - 1) / kTile;
    high_ = (height + kTile - 1) / kTile;
    tiles_.assign(static_cast<size_t>(wide_) * static_cast<size_t>(high_), 0);
    // An empty range, set so that the min and max of the first mark replace both ends.
    markedFrom_ = high_;
    markedTo_ = 0;
}

void TileMask::clear() {
    if (markedTo_ > markedFrom_)
        std::fill(tiles_.begin() + static_cast<std::ptrdiff_t>(markedFrom_) * wide_,
                  tiles_.begin() + static_cast<std::ptrdiff_t>(markedTo_) * wide_, std::uint8_t{0});
    markedFrom_ = high_;
    markedTo_ = 0;
}

void TileMask::mark(const blit::Clip& box) {
    if (box.empty()) return;
    int tx0 = std::max(0, box.x0 / kTile), ty0 = std::max(0, box.y0 / kTile);
    // The box's far edges are exclusive, hence the - 1: x1 = 16 ends in tile 1, not tile 2.
    int tx1 = std::min(wide_ - 1, (box.x1 - 1) / kTile), ty1 = std::min(high_ - 1, (box.y1 - 1) / kTile);
    markedFrom_ = std::min(markedFrom_, ty0);
    markedTo_ = std::max(markedTo_, ty1 + 1);
    for (int ty = ty0; ty <= ty1; ++ty)
        std::fill_n(tiles_.begin() + static_cast<std::ptrdiff_t>(ty) * wide_ + tx0,
                    std::max(0, tx1 - tx0 + 1), std::uint8_t{1});
}

// Runs of marked tiles in each row, a rectangle growing downwards while the next row has the same run.
std::vector<blit::Clip> TileMask::areas() const {
    std::vector<blit::Clip> out;
    std::vector<Run> above, here;
    for (int ty = markedFrom_; ty < markedTo_; ++ty) {
        here.clear();
        for (int tx = nextMarked(ty, 0); tx < wide_; tx = nextMarked(ty, tx)) {
            int start = tx;
            tx = runEnd(ty, tx);
            here.push_back(extend(above, ty, start, tx, out));
        }
        // A row without marks leaves this empty, so a gap ends the rectangles above it.
        above.swap(here);
    }
    return out;
}

int TileMask::nextMarked(int ty, int tx) const {
    const std::uint8_t* r = row(ty);
    return static_cast<int>(std::find(r + tx, r + wide_, std::uint8_t{1}) - r);
}

int TileMask::runEnd(int ty, int tx) const {
    const std::uint8_t* r = row(ty);
    while (tx < wide_ && r[tx]) ++tx;
    return tx;
}

TileMask::Run TileMask::extend(const std::vector<Run>& above, int ty, int tx0, int tx1,
                               std::vector<blit::Clip>& out) const {
    int y1 = std::min(height_, (ty + 1) * kTile);
    auto same =
        std::find_if(above.begin(), above.end(), [&](const Run& r) { return r.tx0 == tx0 && r.tx1 == tx1; });
    if (same != above.end()) {
        // Tiles [2, 5) marked in rows 1 and 2 give one rectangle, (16, 8) to (40, 24). The run
        // keeps an index, as `out` may reallocate while it grows.
        out[same->area].y1 = y1;
        return *same;
    }
    out.push_back({tx0 * kTile, ty * kTile, std::min(width_, tx1 * kTile), y1});
    return {tx0, tx1, out.size() - 1};
}

}  // namespace eng
