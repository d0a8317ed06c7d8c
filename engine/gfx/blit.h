#pragma once
// A small compositor for what cairo draws slowly: rotated pictures, many tiny particle stamps and
// plain copies. Straight into an ARGB32 image surface, bilinear, with the same results as cairo's
// bilinear filter without extension (edges blend into transparency).

#include <cairo.h>

#include "engine/core/geometry.h"

namespace eng::blit {

enum class Op { Over, Add, DestOut };

// Device pixels [x0, x1) x [y0, y1) that a drawing may change; the functions below touch nothing
// outside it, and a pixel inside comes out the same whatever the rectangle.
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// True when the context draws straight into an ARGB32 image surface with no clip, so that the
// functions below may be used instead of cairo.
bool canDrawDirect(cairo_t* cr);
// The whole of the context's target.
Clip wholeTarget(cairo_t* cr);
// Switches the direct drawing off (everything through cairo), to compare the two.
void setEnabled(bool enabled);

// Composites `src` (premultiplied ARGB32) onto the context's target. `srcToDevice` maps source
// pixel coordinates (y down from the top-left) to device pixels. `alpha` multiplies the source.
void picture(cairo_t* cr, const Clip& clip, cairo_surface_t* src, const Affine& srcToDevice, float alpha,
             Op op);

// The same with the source's alpha as a mask for a solid colour (straight, 0..1, alpha included).
void stamp(cairo_t* cr, const Clip& clip, cairo_surface_t* mask, const Affine& maskToDevice, Color4F color,
           Op op);

// An opaque picture copied unchanged (no blending, no filtering) with its top-left at device pixel
// (x, y), clipped to the target.
void copy(cairo_t* cr, const Clip& clip, cairo_surface_t* src, int x, int y);

// A coverage map (A8 surface) at whole pixels, its top-left at device pixel (x, y), in a colour.
void coverage(cairo_t* cr, const Clip& clip, cairo_surface_t* a8, int x, int y, Color4F color, Op op);

// A frame seen through a fade: every pixel of `src` mixed with an opaque colour (its share `amount`,
// 0..1) into `dst`, a surface of the same size.
void fade(cairo_surface_t* dst, cairo_surface_t* src, Color3B color, float amount);

}  // namespace eng::blit
