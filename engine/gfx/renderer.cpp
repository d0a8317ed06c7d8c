/*
 * Draws the stage's current scene into a cairo image surface in layers: the scene over black, then
 * the fade, then the overlay nodes, which the fade therefore does not cover. Each tree is first
 * surveyed into a list of drawn entries, and a painter then paints that list through the same
 * matrix. The survey is a shared member, so a painter has to be done with it before the next
 * survey is taken.
 */
#include "engine/gfx/renderer.h"

#include "engine/core/stage.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/painter.h"
#include "engine/gfx/png_file.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng {
namespace {

blit::Clip wholeOf(cairo_surface_t* s) {
    return {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
}

}  // namespace

Renderer& Renderer::shared() {
    static Renderer r;
    return r;
}

Affine Renderer::worldToSurface(int width, int height) {
    Stage& st = Stage::shared();
    Size frame = st.frameSize();
    float fw = frame.width > 0 ? frame.width : 1, fh = frame.height > 0 ? frame.height : 1;
    // Stage::worldToPixel as a matrix: x' = sx x + ox, y' = fh - (sy y + oy).
    Vec2 o = st.worldToPixel({0, 0});
    // Taking the mapped origin away leaves the scale alone: if x maps to 2x + 10, the origin gives
    // 10 and (1, 0) gives 12, so ex.x is 2 and the offset stays 10.
    Vec2 ex = st.worldToPixel({1, 0}) - o, ey = st.worldToPixel({0, 1}) - o;
    Affine toWindow{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    Affine stretch{width / fw, 0, 0, height / fh, 0, 0};
    return stretch * toWindow;
}

// The fade's colour covers the frame by its amount.
void Renderer::applyFade(cairo_surface_t* dst, cairo_surface_t* src) {
    Stage& st = Stage::shared();
    float fade = st.fadeAmount();
    // Without a fade, a surface faded in place needs no work, but a separate destination still has
    // to receive the pixels of src, so it gets a fade of amount 0.
    if (fade > 0)
        blit::fade(dst, src, st.fadeColor(), fade > 1 ? 1 : fade);
    else if (dst != src)
        blit::fade(dst, src, {0, 0, 0}, 0);
}

blit::Clip Renderer::drawTree(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                              BlendMode blend, bool includeRootHidden) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Cairo reports a width and height of 0 for a surface that is not an image, which would leave
    // nothing to paint, so such a target gets a box of 1048576 pixels each way.
    blit::Clip whole = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
                           ? wholeOf(target)
                           : blit::Clip{0, 0, 1 << 20, 1 << 20};
    DrawnFrame drawn;
    survey_.take(root, rootToWorld, worldToDevice, whole.x1, whole.y1, includeRootHidden, drawn);
    Painter painter(cr, worldToDevice, survey_, blend);
    painter.paint(drawn.entries, whole, Painter::Below::kept());
    blit::Clip touched;
    for (const Drawn& d : drawn.entries) touched = join(touched, d.box);
    return touched;
}

void Renderer::renderToSurface(cairo_surface_t* surface) {
    ScaledPictures::beginFrame();
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_t* cr = cairo_create(surface);
    Stage& st = Stage::shared();
    if (Scene* scene = st.sceneToDraw()) {
        DrawnFrame drawn;
        Affine toDevice = worldToSurface(w, h);
        survey_.take(*scene, Affine::identity(), toDevice, w, h, false, drawn);
        Painter painter(cr, toDevice, survey_);
        painter.paint(drawn.entries, wholeOf(surface), Painter::Below::black());
    } else {
        paintBlack(cr);
    }
    // The fade works on the surface's pixels and not through cr, so cairo's pending drawing has to
    // reach them first.
    cairo_surface_flush(surface);
    applyFade(surface, surface);
    if (st.hasOverlayNodes()) drawTree(cr, st.overlay(), Affine::identity(), worldToSurface(w, h));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

cairo_surface_t* Renderer::renderFrame(int width, int height) {
    Size frame = Stage::shared().frameSize();
    // One missing side replaces both: a call with 640 by 0 gives the window's size, not a picture
    // 640 wide.
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(frame.width);
        height = static_cast<int>(frame.height);
    }
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 1, height > 0 ? height : 1);
    renderToSurface(s);
    return s;
}

bool Renderer::saveFrame(const std::string& folder, const std::string& name, std::string* why) {
    cairo_surface_t* s = renderFrame();
    bool ok = savePngBeneath(s, folder, name, why);
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace eng
