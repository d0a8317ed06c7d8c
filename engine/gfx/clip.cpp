/*
 * Turns a rectangle of some space into whole device pixels by way of its transformed box, either
 * widened by a margin or rounded to the nearest edges.
 */
#include "engine/gfx/clip.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

bool finite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.maxX()) &&
           std::isfinite(r.maxY());
}

}  // namespace

blit::Clip pixelsOf(const Affine& toDevice, const Rect& r, const blit::Clip& within) {
    if (r.size.width <= 0 || r.size.height <= 0) return {};
    Rect d = toDevice.applyToRect(r);
    if (!finite(d)) return within;
    // Clamped before the cast, since converting a float outside int's range is undefined. A box
    // wholly beyond `within` collapses onto one of its edges and comes out empty.
    auto px = [](float v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
    };
    constexpr float kMargin = 2;
    // Edges at 10.3 and 20.6 give pixels 8 to 23: floor of 8.3, ceiling of 22.6.
    blit::Clip c{px(std::floor(d.minX() - kMargin), within.x0, within.x1),
                 px(std::floor(d.minY() - kMargin), within.y0, within.y1),
                 px(std::ceil(d.maxX() + kMargin), within.x0, within.x1),
                 px(std::ceil(d.maxY() + kMargin), within.y0, within.y1)};
    return c.empty() ? blit::Clip{} : c;
}

blit::Clip roundedPixels(const Affine& toDevice, const Rect& r) {
    Rect d = toDevice.applyToRect(r);
    if (!finite(d)) return {};
    auto px = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1e7f, 1e7f))); };
    blit::Clip c{px(d.minX()), px(d.minY()), px(d.maxX()), px(d.maxY())};
    return c.empty() ? blit::Clip{} : c;
}

}  // namespace eng
