#pragma once
// Rectangles of device pixels: what a drawing may change (the compositor keeps within one) and
// where a frame changed (the renderer repaints those). One set of helpers serves both.

#include "engine/core/geometry.h"

namespace eng::blit {

// Device pixels [x0, x1) x [y0, y1). Edges past each other make an empty rectangle.
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    constexpr bool empty() const { return x0 >= x1 || y0 >= y1; }
    constexpr bool operator==(const Clip&) const = default;
};

// The pixels in both (empty when they do not meet).
constexpr Clip meet(const Clip& a, const Clip& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The smallest rectangle holding both; an empty one adds nothing.
constexpr Clip join(const Clip& a, const Clip& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whether they share a pixel.
constexpr bool meets(const Clip& a, const Clip& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Whether every pixel of `inner` is in `outer`.
constexpr bool holds(const Clip& outer, const Clip& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

}  // namespace eng::blit

namespace eng {

// The device pixels a rectangle of some space can touch once drawn: its box rounded out, with two
// pixels more on every side for filtering and antialiasing, within `within`. A broken transform
// counts as touching everything.
blit::Clip pixelsOf(const Affine& toDevice, const Rect& r, const blit::Clip& within);

// The whole pixels a rectangle of some space covers on an upright device, its edges rounded to the
// nearest pixel: what a clip to it keeps.
blit::Clip roundedPixels(const Affine& toDevice, const Rect& r);

}  // namespace eng
