#include "engine/gfx/renderer.h"

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/gfx/png_file.h"

namespace eng {

Renderer& Renderer::shared() {
    static Renderer r;
    return r;
}

Affine Renderer::worldToSurface(int width, int height) {
    Stage& st = Stage::instance();
    Size frame = st.frameSize();
    float fw = frame.width > 0 ? frame.width : 1, fh = frame.height > 0 ? frame.height : 1;
    // Stage::worldToPixel as a matrix: x' = sx x + ox, y' = fh - (sy y + oy).
    Vec2 o = st.worldToPixel({0, 0});
    Vec2 ex = st.worldToPixel({1, 0}) - o, ey = st.worldToPixel({0, 1}) - o;
    Affine toWindow{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
    Affine stretch{width / fw, 0, 0, height / fh, 0, 0};
    return stretch * toWindow;
}

void Renderer::drawTree(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                        BlendMode blend, bool includeRootHidden) {
    draw(cr, root, rootToWorld, worldToDevice, blend, includeRootHidden, false);
}

void Renderer::draw(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                    BlendMode blend, bool includeRootHidden, bool clearFirst) {
    bool rootHidden = includeRootHidden && !root.isVisible();
    if (rootHidden) root.setVisible(true);
    collectDrawList(root, rootToWorld, items_, &clips_);
    if (rootHidden) root.setVisible(false);

    DrawContext ctx(cr, worldToDevice);
    ctx.setBlend(blend);
    // What lies under the last picture that hides the whole target is never seen: start there.
    size_t first = 0;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
        Rect whole(0, 0, static_cast<float>(cairo_image_surface_get_width(target)),
                   static_cast<float>(cairo_image_surface_get_height(target)));
        for (size_t i = items_.size(); i-- > 0;) {
            const DrawItem& item = items_[i];
            if (item.clip >= 0 || item.opacity <= 0) continue;
            ctx.setNode(item.world, item.opacity);
            Rect c = item.node->opaqueCover(ctx);
            if (c.minX() <= whole.minX() && c.minY() <= whole.minY() && c.maxX() >= whole.maxX() &&
                c.maxY() >= whole.maxY() && c.size.width > 0) {
                first = i;
                clearFirst = false;
                break;
            }
        }
    }
    if (clearFirst) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    int currentClip = -1;
    for (size_t i = first; i < items_.size(); ++i) {
        const DrawItem& item = items_[i];
        if (item.opacity <= 0) continue;
        if (item.clip != currentClip) {
            cairo_reset_clip(cr);
            for (int c = item.clip; c >= 0; c = clips_[c].parent) {
                cairo_matrix_t m = toCairo(worldToDevice * clips_[c].world);
                cairo_set_matrix(cr, &m);
                const Rect& r = clips_[c].rect;
                cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
                cairo_identity_matrix(cr);
                cairo_clip(cr);
            }
            currentClip = item.clip;
        }
        ctx.setNode(item.world, item.opacity);
        item.node->drawSelf(ctx);
    }
    if (currentClip >= 0) cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
}

void Renderer::renderToSurface(cairo_surface_t* surface) {
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_t* cr = cairo_create(surface);
    Stage& st = Stage::instance();
    if (Scene* scene = st.sceneToDraw()) {
        draw(cr, *scene, Affine::identity(), worldToSurface(w, h), BlendMode::Normal, false, true);
    } else {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    float fade = st.fadeAmount();
    if (fade > 0) {
        Color3B c = st.fadeColor();
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, fade > 1 ? 1 : fade);
        cairo_paint(cr);
    }
    if (st.hasOverlayNodes()) drawTree(cr, st.overlay(), Affine::identity(), worldToSurface(w, h));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

cairo_surface_t* Renderer::renderFrame(int width, int height) {
    Size frame = Stage::instance().frameSize();
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(frame.width);
        height = static_cast<int>(frame.height);
    }
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 1, height > 0 ? height : 1);
    renderToSurface(s);
    return s;
}

bool Renderer::saveFrame(const std::string& path) {
    cairo_surface_t* s = renderFrame();
    bool ok = savePng(s, path);
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace eng
