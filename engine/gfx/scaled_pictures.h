#pragma once
// Pictures kept at the screen's scale. When the design-to-screen scale is not 1, each picture drawn
// at that scale, upright and unmirrored (a sprite the game neither scales nor turns), is drawn from
// a copy of its kept pixels resampled to the screen once (blit::Resampled), so that a frame copies
// and blends whole pixels and costs what its pixel count says. The worker that decodes a picture
// makes its copy with it; a picture that comes without one gets it from a worker when first drawn.
// A picture larger than the screen (a background made to fit every screen's shape) is kept only
// where the screen showed it then: it comes without a copy, which pictures decoded ahead of their
// scene (and never drawn yet) then do not hold.
//
// The copies are a cache and no more: a picture drawn at the screen's scale comes out the same,
// pixel for pixel, whether its copy is there or not (without one its pixels are resampled as they
// are laid), so nothing drawn depends on how fast a worker was. A copy goes with its picture (the
// cache letting its pictures go leaves the copies of those still shown). The copies count towards
// the picture cache's budget, which on such a screen grows by a frame's worth of the screen's
// pixels (see Pictures::budget): over it, pictures no node shows go first, with their copies, then
// the copies drawn longest ago (a copy made ahead of its first drawing counts as drawn long ago),
// never one drawn in the last few frames; a copy that went comes back from a worker when its
// picture is drawn again. Main thread only, but for `make`.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/gfx/blit.h"

namespace eng {

class Picture;

// Grid pixels of a picture's kept pixels resampled at a scale: all of the grid's span, or the part
// of it a screen showed; its top-left first.
class ScaledCopy {
  public:
    ScaledCopy(cairo_surface_t* pixels, const blit::Resampled& grid, const blit::Clip& held)
        : pixels_(pixels), grid_(grid), held_(held) {}
    ~ScaledCopy() { cairo_surface_destroy(pixels_); }
    ScaledCopy(const ScaledCopy&) = delete;
    ScaledCopy& operator=(const ScaledCopy&) = delete;

    // Resamples the kept pixels within `part` of the grid's span (all of it by default); any
    // thread (the kept pixels are only read). Null if there is nothing to hold.
    static std::shared_ptr<const ScaledCopy> make(cairo_surface_t* kept, const blit::Resampled& grid);
    static std::shared_ptr<const ScaledCopy> make(cairo_surface_t* kept, const blit::Resampled& grid,
                                                  const blit::Clip& part);

    cairo_surface_t* pixels() const { return pixels_; }
    const blit::Resampled& grid() const { return grid_; }
    // The grid pixels held.
    const blit::Clip& held() const { return held_; }
    std::size_t bytes() const;

  private:
    cairo_surface_t* pixels_;
    blit::Resampled grid_;
    blit::Clip held_;
};

class ScaledPictures {
  public:
    // The screen's scale: the stage's design-to-window scale when it is the same both ways, else 1
    // (no copies).
    static float screenScale();
    // What a worker needs to make a picture's copy along with its pixels: the screen's scale and size.
    struct Screen {
        float scale = 1;
        int width = 0, height = 0;
    };
    static Screen screen();
    // The copy a picture's pixels come with on that screen; null at scale 1 and for a picture larger
    // than the screen. Any thread.
    static std::shared_ptr<const ScaledCopy> madeWith(const Picture& picture, const Screen& screen);

    // The grid of the picture's kept pixels at a scale.
    static blit::Resampled gridOf(const Picture& picture, float scale);
    // The picture's copy at the screen's scale, noted as drawn now; null while it has none (one is
    // then on its way from a worker: of the whole picture, or of the grid pixels `shown` if it is
    // larger than the screen).
    static const ScaledCopy* copyOf(const Picture& picture, const blit::Clip& shown);
    // Takes in the copy the picture's pixels came with (the cache, once they are in).
    static void adopt(const Picture& picture);
    // Lets the picture's copy go (the cache let the picture go).
    static void forget(std::uint64_t serial);
    // The renderer begins a frame (copies drawn in the last few frames stay, whatever the budget).
    static void beginFrame();

    // What the picture cache's budget grows by on this screen: a frame's worth of its pixels (4
    // bytes a pixel) when pictures are kept at its scale, else nothing; `setAllowance(0)` restores
    // that.
    static std::size_t allowance();
    static void setAllowance(std::size_t bytes);
    // Bytes of every copy kept.
    static std::size_t bytes();
    // Lets every copy go.
    static void clear();
};

}  // namespace eng
