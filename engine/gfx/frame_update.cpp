// The window's frames (Renderer::updateFrame): drawn again only where they changed since the last
// one, and checked against the frame drawn whole.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/core/stage.h"
#include "engine/gfx/frame_comparison.h"
#include "engine/gfx/painter.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng {
namespace {

struct PixelDifference {
    int x, y;
    std::uint32_t first, second;  // the pixel in each frame
};

// The first pixel, row by row from the top-left, where two frames of the same size differ.
std::optional<PixelDifference> firstDifference(cairo_surface_t* a, cairo_surface_t* b) {
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const unsigned char* da = cairo_image_surface_get_data(a);
    const unsigned char* db = cairo_image_surface_get_data(b);
    int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the stride in bytes, which may be more than four times the width;
        // the comparison below takes in the pixels alone, not the padding after them.
        auto* ra = reinterpret_cast<const std::uint32_t*>(da + static_cast<std::ptrdiff_t>(y) * sa);
        auto* rb = reinterpret_cast<const std::uint32_t*>(db + static_cast<std::ptrdiff_t>(y) * sb);
        if (std::memcmp(ra, rb, static_cast<size_t>(w) * 4) == 0) continue;
        for (int x = 0; x < w; ++x)
            if (ra[x] != rb[x]) return PixelDifference{x, y, ra[x], rb[x]};
    }
    return std::nullopt;
}

}  // namespace

// Brings scene_ up to date in place and hands out that same surface, which the renderer keeps and
// paints again next time. `changed` gets the areas that differ from the frame given before.
cairo_surface_t* Renderer::updateFrame(int width, int height, std::vector<blit::Clip>* changed) {
    width = std::max(1, width);
    height = std::max(1, height);
    ScaledPictures::beginFrame();
    fitTo(width, height);
    Scene* scene = Stage::shared().sceneToDraw();
    Affine toDevice = worldToSurface(width, height);
    // Without a valid frame of the same scene through the same transform there is nothing to
    // compare with, so everything is painted.
    bool all = !valid_ || scene != lastScene_ || toDevice != lastToDevice_;
    lastToDevice_ = toDevice;
    const blit::Clip whole{0, 0, width, height};
    // Has to run before repaint, which compares the overlay's two surveys to find where the scene
    // under it must be restored.
    surveyOverlay(toDevice, width, height);
    std::vector<blit::Clip> areas = repaint(scene, toDevice, all, whole);
    valid_ = true;
    lastScene_ = scene;

    // The fade and the overlay are laid over the scene's own frame, not a copy of it (a frame's
    // worth of memory less): the overlay where the scene was drawn again, the fade over all of it,
    // which the next frame draws again.
    const bool coveredBefore = !covered_.empty();
    covered_ = compose(toDevice, areas, whole);
    // A surface not given out before differs everywhere, and so does a frame with a fade on it or
    // just rid of one. On the first frame after a fade covered_ is empty but coveredBefore is
    // true, so the whole frame is still reported.
    if (scene_ != lastGiven_ || coveredBefore || !covered_.empty()) areas.assign(1, whole);
    lastGiven_ = scene_;
    if (changed) *changed = std::move(areas);
    prepareIncoming(toDevice, width, height);
    return scene_;
}

// Runs the drawing code of the running scene while another one is still being drawn, with nowhere
// for the pixels to go. Nothing is done at a screen scale of 1.
void Renderer::prepareIncoming(const Affine& toDevice, int width, int height) {
    Stage& st = Stage::shared();
    Scene* next = st.runningScene();
    if (!next || next == st.sceneToDraw() || ScaledPictures::screenScale() == 1) return;
    if (!dry_) dry_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(dry_);
    DrawContext ctx(cr, toDevice);
    // The frame's size, but nothing of it to draw into.
    const blit::Canvas nowhere{
        cairo_image_surface_get_data(dry_), cairo_image_surface_get_stride(dry_), width, height, {}};
    // Passed by address, so the canvas has to outlive the drawing loop below.
    ctx.setDirect(&nowhere);
    ctx.setPreparing(true);
    collectDrawList(*next, Affine::identity(), incoming_);
    for (const DrawItem& item : incoming_) {
        if (item.opacity <= 0) continue;
        ctx.setNode(item.world, item.opacity);
        item.node->drawSelf(ctx);
    }
    cairo_destroy(cr);
}

// Keeps the surface while the size stays the same; otherwise replaces it and forgets all that
// described the old one's pixels.
void Renderer::fitTo(int width, int height) {
    if (scene_ && cairo_image_surface_get_width(scene_) == width &&
        cairo_image_surface_get_height(scene_) == height)
        return;
    if (scene_) cairo_surface_destroy(scene_);
    scene_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    covered_ = {};
    tiles_.resize(width, height);
    valid_ = false;
    // The old surface is gone, and a new one may even get its address: without this reset
    // updateFrame could take it for the one already given out.
    lastGiven_ = nullptr;
}

std::vector<blit::Clip> Renderer::repaint(Scene* scene, const Affine& toDevice, bool all,
                                          const blit::Clip& whole) {
    std::vector<blit::Clip> areas;
    cairo_t* cr = cairo_create(scene_);
    if (scene) {
        areas = repaintScene(cr, *scene, toDevice, all, whole);
    } else {
        paintBlack(cr);
        // Nothing was drawn, so no nodes may be left over for describeDifference to list.
        before_.clear();
        areas.push_back(whole);
    }
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush makes the pixels complete for code that reads the
    // surface's memory directly.
    cairo_surface_flush(scene_);
    return areas;
}

std::vector<blit::Clip> Renderer::repaintScene(cairo_t* cr, Scene& scene, const Affine& toDevice, bool all,
                                               const blit::Clip& whole) {
    // `whole` starts at (0, 0), so its far corner is the frame's width and height.
    survey_.take(scene, Affine::identity(), toDevice, whole.x1, whole.y1, false, now_);
    std::vector<bool> changed(now_.entries.size(), true);
    std::vector<blit::Clip> areas;
    if (all) {
        areas.push_back(whole);
    } else {
        tiles_.clear();
        changed = compareFrames(before_, now_, survey_, toDevice, tiles_);
        // Where the overlay changed, the scene under it is drawn again before the overlay is.
        compareFrames(overlayBefore_, overlayNow_, overlaySurvey_, toDevice, tiles_);
        // The last fade was laid into scene_ itself. Unless the scene is painted anew under it,
        // the next fade would darken pixels that are already faded.
        if (!covered_.empty()) tiles_.mark(covered_);
        areas = tiles_.areas();
    }
    size_t still = still_.follow({.entries = now_.entries,
                                  .changed = changed,
                                  .all = all,
                                  .survey = survey_,
                                  .worldToDevice = toDevice,
                                  .width = whole.x1,
                                  .height = whole.y1,
                                  .keep = StillPart::worthKeeping()});
    Painter painter(cr, toDevice, survey_);
    // `still` counts the entries at the back that the kept picture already shows. With 3, entries
    // 0 to 2 come from the copy and painting starts at entry 3; with 0, it starts on black.
    Painter::Below below = still > 0 ? Painter::Below::copyOf(still_.picture()) : Painter::Below::black();
    repainted_ = 0;
    for (const blit::Clip& area : areas) {
        painter.paint(now_.entries, area, below, still);
        // Adds up the pixels of the painted areas: one from (0, 0) to (64, 32) counts 2048.
        repainted_ += static_cast<long>(area.x1 - area.x0) * (area.y1 - area.y0);
    }
    // Only after painting, which reads now_. This frame becomes the one the next is compared with,
    // and the one describeDifference looks nodes up in.
    before_.swap(now_);
    return areas;
}

void Renderer::surveyOverlay(const Affine& toDevice, int width, int height) {
    Stage& st = Stage::shared();
    // The swap comes even when the overlay has no nodes left: now is then empty against a filled
    // before, and the comparison marks where the overlay used to be.
    overlayBefore_.swap(overlayNow_);
    overlayNow_.clear();
    if (st.hasOverlayNodes())
        overlaySurvey_.take(st.overlay(), Affine::identity(), toDevice, width, height, false, overlayNow_);
}

blit::Clip Renderer::compose(const Affine& toDevice, const std::vector<blit::Clip>& areas,
                             const blit::Clip& whole) {
    blit::Clip covered;
    if (Stage::shared().fadeAmount() > 0) {
        // The fade goes on before the overlay, so the overlay nodes painted below lie on top of
        // it.
        applyFade(scene_, scene_);
        covered = whole;
    }
    if (!overlayNow_.entries.empty()) {
        cairo_t* out = cairo_create(scene_);
        Painter painter(out, toDevice, overlaySurvey_);
        if (!covered.empty()) {
            painter.paint(overlayNow_.entries, whole, Painter::Below::kept());
        } else {
            // Outside these areas the last frame's overlay is still in scene_, and painting it
            // there again would lay a translucent node over itself.
            for (const blit::Clip& area : areas)
                painter.paint(overlayNow_.entries, area, Painter::Below::kept());
        }
        cairo_destroy(out);
        cairo_surface_flush(scene_);
    }
    return covered;
}

// Draws the frame again from scratch and compares it with the one given out, pixel by pixel. With
// no frame given since the surface was made, there is nothing to compare and the answer is true.
bool Renderer::checkLastFrame(std::string* difference) {
    if (!lastGiven_) return true;
    int w = cairo_image_surface_get_width(lastGiven_), h = cairo_image_surface_get_height(lastGiven_);
    // Kept from one check to the next and remade only for another size, as firstDifference walks
    // both surfaces with the first one's width and height.
    if (!checked_ || cairo_image_surface_get_width(checked_) != w ||
        cairo_image_surface_get_height(checked_) != h) {
        if (checked_) cairo_surface_destroy(checked_);
        checked_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    }
    renderToSurface(checked_);
    cairo_surface_flush(lastGiven_);
    std::optional<PixelDifference> at = firstDifference(lastGiven_, checked_);
    if (!at) return true;
    if (difference) *difference = describeDifference(at->x, at->y, at->first, at->second);
    return false;
}

// Nodes are read through the pointers in before_, so they must still exist. Boxes are half-open:
// one from 10 to 20 takes in pixel 19 but not 20. Nodes of the overlay are not listed.
std::string Renderer::describeDifference(int x, int y, std::uint32_t given, std::uint32_t whole) const {
    char text[160];
    std::snprintf(text, sizeof text, "pixel (%d, %d) from the top-left is %08x, drawn whole %08x", x, y,
                  static_cast<unsigned>(given), static_cast<unsigned>(whole));
    std::string out = text;
    // The nodes that drew there, to know where to look.
    for (const Drawn& d : before_.entries)
        if (x >= d.box.x0 && x < d.box.x1 && y >= d.box.y0 && y < d.box.y1)
            out += std::string("; ") + d.node->className() + " \"" + d.node->name() + "\" " +
                   d.node->pictureName();
    return out;
}

}  // namespace eng
