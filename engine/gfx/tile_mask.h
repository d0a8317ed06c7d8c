#pragma once
// The tile mask: which square tiles of a frame are to be drawn again, marked wherever something
// changed and read back as a few rectangles.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/clip.h"

namespace eng {

class TileMask {
  public:
    // The tiles' side in pixels: the changed parts of a frame are rounded out to them.
    static constexpr int kTile = 8;

    // A frame of that pixel size, nothing marked.
    void resize(int width, int height);
    void clear();
    // Every tile `box` reaches.
    void mark(const blit::Clip& box);
    // The marked tiles as a few rectangles within the frame.
    std::vector<blit::Clip> areas() const;

  private:
    // A run of marked tiles in a row, [tx0, tx1), and the rectangle it grows.
    struct Run {
        int tx0, tx1;
        size_t area;
    };
    const std::uint8_t* row(int ty) const { return tiles_.data() + static_cast<std::ptrdiff_t>(ty) * wide_; }
    // The first marked tile of row `ty` from column `tx` on (wide_ if none), and where its run ends.
    int nextMarked(int ty, int tx) const;
    int runEnd(int ty, int tx) const;
    // The run's rectangle: the one above grown down if that row had the same run, else a new one.
    Run extend(const std::vector<Run>& above, int ty, int tx0, int tx1, std::vector<blit::Clip>& out) const;

    std::vector<std::uint8_t> tiles_;
    int width_ = 0, height_ = 0;
    int wide_ = 0, high_ = 0;            // in tiles
    int markedFrom_ = 0, markedTo_ = 0;  // the rows of tiles marked, [from, to)
};

}  // namespace eng
