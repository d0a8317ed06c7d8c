#pragma once
// A small compositor for what cairo draws slowly: rotated pictures, many tiny particle stamps and
// plain copies. Straight into an ARGB32 image surface, bilinear, with the same results as cairo's
// bilinear filter without extension (edges blend into transparency).

#include <cairo.h>

#include "engine/core/geometry.h"
#include "engine/gfx/clip.h"

namespace eng::blit {

enum class Op { Over, Add, DestOut };

// What the functions below draw into: the pixels of an ARGB32 image, and the part of them a drawing
// may change (they touch nothing outside it, and a pixel inside comes out the same whatever it is).
struct Canvas {
    unsigned char* data = nullptr;
    int stride = 0, width = 0, height = 0;
    Clip clip;
};

// True when the context draws straight into an ARGB32 image surface with no clip, so that the
// functions below may be used instead of cairo.
bool canDrawDirect(cairo_t* cr);
// The context's target as a canvas limited to `clip` (its pending drawing flushed). Drawing into it
// does not tell cairo: mark the surface dirty afterwards.
Canvas canvasOf(cairo_t* cr, const Clip& clip);
// The same canvas limited to less.
Canvas within(const Canvas& canvas, const Clip& clip);
// Switches the direct drawing off (everything through cairo), to compare the two.
void setEnabled(bool enabled);

// Composites `src` (premultiplied ARGB32) onto the context's target. `srcToDevice` maps source
// pixel coordinates (y down from the top-left) to device pixels. `alpha` multiplies the source.
void picture(const Canvas& canvas, cairo_surface_t* src, const Affine& srcToDevice, float alpha, Op op);

// A picture resampled at a scale onto whole pixels: the grid of pixels the whole picture covers at
// that scale, its top-left pixel at (0, 0), each pixel sampled (bilinear, edges into transparency,
// as `picture` draws a stretched picture) at its centre. A pixel's colour is a function of its place
// in the grid alone, so the grid may be resampled a part at a time, or kept resampled and copied.
struct Resampled {
    float scale = 1;
    int keptLeft = 0, keptTop = 0, keptWidth = 0, keptHeight = 0;  // the kept pixels in the picture
    Clip span;    // the pixels of the grid that the kept pixels cover: all there is to draw
    Clip inside;  // of those, the ones that take kept texels alone (opaque where the picture is)
    // Edges kept solid, as a clamped texture's (a render target's): texels past them repeat them.
    bool clamped = false;
};
Resampled resampledAt(float scale, int keptLeft, int keptTop, int keptWidth, int keptHeight,
                      bool clamped = false);
// Resamples the grid's pixels in `rect` (within its span) from the kept pixels `kept` into `out`
// (the rect's top-left first, rows `outStride` bytes apart). Any thread.
void resample(cairo_surface_t* kept, const Resampled& grid, const Clip& rect, unsigned char* out,
              int outStride);
// Lays the grid's span onto the canvas with the grid's top-left at device pixel (x, y), multiplied
// by alpha: from `copy` where it holds them (the grid's pixels `copied` resampled, its top-left
// first; null: none), the others resampled from `kept` as they are laid. Both give the same pixels.
void resampledPicture(const Canvas& canvas, cairo_surface_t* kept, const Resampled& grid,
                      cairo_surface_t* copy, const Clip& copied, int x, int y, float alpha, Op op);

// The same with the source's alpha as a mask for a solid colour (straight, 0..1, alpha included).
void stamp(const Canvas& canvas, cairo_surface_t* mask, const Affine& maskToDevice, Color4F color, Op op);

// An opaque picture copied unchanged (no blending, no filtering) with its top-left at device pixel
// (x, y), clipped to the target.
void copy(const Canvas& canvas, cairo_surface_t* src, int x, int y);

// A coverage map (A8 surface) at whole pixels, its top-left at device pixel (x, y), in a colour.
void coverage(const Canvas& canvas, cairo_surface_t* a8, int x, int y, Color4F color, Op op);

// A frame seen through a fade: every pixel of `src` mixed with an opaque colour (its share `amount`,
// 0..1) into `dst`, a surface of the same size.
void fade(cairo_surface_t* dst, cairo_surface_t* src, Color3B color, float amount);

}  // namespace eng::blit
