#pragma once
// A small compositor for what cairo draws slowly: rotated pictures and many tiny particle
// stamps. Straight into an ARGB32 image surface, bilinear, with the same results as cairo's
// bilinear filter without extension (edges blend into transparency).

#include <cairo.h>

#include "engine/core/geometry.h"

namespace eng::blit {

enum class Op { Over, Add, DestOut };

// True when the context draws straight into an ARGB32 image surface with no clip, so that the
// functions below may be used instead of cairo.
bool canDrawDirect(cairo_t* cr);
// Switches the direct drawing off (everything through cairo), to compare the two.
void setEnabled(bool enabled);

// Composites `src` (premultiplied ARGB32) onto the context's target. `srcToDevice` maps source
// pixel coordinates (y down from the top-left) to device pixels. `alpha` multiplies the source.
void picture(cairo_t* cr, cairo_surface_t* src, const Affine& srcToDevice, float alpha, Op op);

// The same with the source's alpha as a mask for a solid colour (straight, 0..1, alpha included).
void stamp(cairo_t* cr, cairo_surface_t* mask, const Affine& maskToDevice, Color4F color, Op op);

// An opaque picture copied unchanged (no blending, no filtering) with its top-left at device pixel
// (x, y), clipped to the target.
void copy(cairo_t* cr, cairo_surface_t* src, int x, int y);

// A coverage map (A8 surface) at whole pixels, its top-left at device pixel (x, y), in a colour.
void coverage(cairo_t* cr, cairo_surface_t* a8, int x, int y, Color4F color, Op op);

// A turned picture drawn once into a small picture of its own and then only copied, while its
// turn, scale and sub-pixel place stay the same (a still, turned sprite costs a copy per frame).
// A picture whose turn changes from one frame to the next is drawn directly instead.
class TurnedCache {
  public:
    TurnedCache() = default;
    ~TurnedCache();
    TurnedCache(const TurnedCache&) = delete;
    TurnedCache& operator=(const TurnedCache&) = delete;
    // Forget the drawing (the picture or its colour changed).
    void reset();
    // Draws `src` like `picture` does, through the cache when it can.
    void draw(cairo_t* cr, cairo_surface_t* src, const Affine& srcToDevice, float alpha, Op op);

  private:
    cairo_surface_t* surface_ = nullptr;
    cairo_surface_t* source_ = nullptr;
    float a_ = 0, b_ = 0, c_ = 0, d_ = 0;
    int fx_ = -1, fy_ = -1;   // sub-pixel place in 1/32 pixel
    int left_ = 0, top_ = 0;  // where the drawing starts, from the whole-pixel place
    // What the last direct drawing was: kept when the next frame asks for the same again.
    cairo_surface_t* lastSource_ = nullptr;
    float la_ = 0, lb_ = 0, lc_ = 0, ld_ = 0;
    int lfx_ = -1, lfy_ = -1;
};

}  // namespace eng::blit
