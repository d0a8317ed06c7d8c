/*
 * Renders the running scene and compares whole frames pixel by pixel to tell how much of a node
 * can be seen. Each public function sets a frame with the node hidden against one with it in
 * place, one with it on top of the rest, or both. The helpers change visibility or global z for a
 * single render and then put the old values back.
 */
#include "tests/support/visible_share.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "engine/gfx/renderer.h"

namespace {

// Above every global z the game gives (hints, sparkles, dialogs).
constexpr float kOnTop = 1e9f;
// A channel that moves by less is rounding, not a picture.
constexpr int kTolerance = 6;

// Takes over the surface it is given and destroys it; a move empties the source, so the surface is
// freed once. The flush has to come before pixels are read from memory.
struct Frame {
    cairo_surface_t* surface;
    explicit Frame(cairo_surface_t* s) : surface(s) { cairo_surface_flush(s); }
    Frame(Frame&& other) noexcept : surface(std::exchange(other.surface, nullptr)) {}
    ~Frame() {
        if (surface) cairo_surface_destroy(surface);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    uint32_t at(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
};

// The four bytes are compared one by one, alpha included: a change of 6 still counts as equal, 7
// does not.
bool differs(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > kTolerance) return true;
    return false;
}

void eachInSubtree(eng::Node& node, const std::function<void(eng::Node&)>& f) {
    f(node);
    for (auto& child : node.children()) eachInSubtree(*child, f);
}

long differing(const Frame& a, const Frame& b) {
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += differs(a.at(x, y), b.at(x, y));
    return n;
}

Frame withoutIt(eng::Node& node) {
    const bool visible = node.isVisible();
    node.setVisible(false);
    Frame without(eng::Renderer::shared().renderFrame());
    node.setVisible(visible);
    return without;
}

// The frame with the node and its subtree drawn above everything, together so they keep their order.
Frame onTopOfAll(eng::Node& node) {
    // Each node's z is kept beside it, since the values in a subtree may differ.
    std::vector<std::pair<eng::Node*, float>> zs;
    eachInSubtree(node, [&](eng::Node& n) {
        zs.emplace_back(&n, n.globalZOrder());
        n.setGlobalZOrder(kOnTop);
    });
    Frame onTop(eng::Renderer::shared().renderFrame());
    for (auto& [n, z] : zs) n->setGlobalZOrder(z);
    return onTop;
}

}  // namespace

PixelBox drawnBox(eng::Node& node) {
    const Frame onTop = onTopOfAll(node);
    const Frame without = withoutIt(node);
    // Starts inside out, so the first differing pixel sets all four sides: one at (3, 5) gives 3,
    // 5, 4, 6. With none the box stays empty.
    PixelBox box{without.width(), without.height(), 0, 0};
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x) {
            if (!differs(onTop.at(x, y), without.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
}

long shownPixels(eng::Node& node) {
    const Frame inPlace(eng::Renderer::shared().renderFrame());
    return differing(inPlace, withoutIt(node));
}

double shownShare(eng::Node& node) {
    const Frame inPlace(eng::Renderer::shared().renderFrame());
    const Frame without = withoutIt(node);
    const Frame onTop = onTopOfAll(node);

    // Of the pixels the node changes when uncovered (own), shown counts those it also changes in
    // place: 150 of 200 gives 0.75.
    long own = 0, shown = 0;
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x) {
            if (!differs(onTop.at(x, y), without.at(x, y))) continue;
            ++own;
            if (differs(inPlace.at(x, y), without.at(x, y))) ++shown;
        }
    return own == 0 ? 0.0 : double(shown) / double(own);
}
