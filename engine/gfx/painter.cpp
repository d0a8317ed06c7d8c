#include "engine/gfx/painter.h"

#include <algorithm>

#include "engine/core/node.h"

namespace eng {

void paintBlack(cairo_t* cr) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Painting with the engine's compositor writes behind cairo's back: cairo is told before, or it may
// take a surface it still thinks empty for one (and lay a colour over it by plain copy), and after,
// so that nothing it keeps of the surface goes stale.
Painter::Painter(cairo_t* cr, const Affine& worldToDevice, const DrawSurvey& survey, BlendMode blend)
    : cr_(cr), ctx_(cr, worldToDevice), survey_(survey), direct_(blit::canDrawDirect(cr)) {
    ctx_.setBlend(blend);
    if (direct_) cairo_surface_mark_dirty(cairo_get_target(cr_));
}

Painter::~Painter() {
    if (direct_) cairo_surface_mark_dirty(cairo_get_target(cr_));
}

void Painter::paint(const std::vector<Drawn>& entries, const blit::Clip& area, Below below, size_t from,
                    size_t to) {
    if (area.empty()) return;
    to = std::min(to, entries.size());
    blit::Canvas canvas = direct_ ? blit::canvasOf(cr_, area) : blit::Canvas{};
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    cairo_clip(cr_);
    // What lies under the last picture that hides all of the area is never seen: start there.
    size_t first = lastHiding(entries, area, from, to, canvas);
    if (first == kNone) {
        fill(area, below);
        first = from;
    }
    for (size_t e = first; e < to; ++e)
        if (meets(entries[e].box, area)) draw(entries[e], area, canvas);
    ctx_.setDirect(nullptr);
    cairo_restore(cr_);
    cairo_identity_matrix(cr_);
}

size_t Painter::lastHiding(const std::vector<Drawn>& entries, const blit::Clip& area, size_t from, size_t to,
                           const blit::Canvas& canvas) {
    // Asked as the entry would be drawn: what hides depends on who draws it.
    ctx_.setDirect(direct_ ? &canvas : nullptr);
    for (size_t e = to; e-- > from;) {
        const DrawItem& item = survey_.itemOf(entries[e]);
        if (item.clip >= 0 || !holds(entries[e].box, area)) continue;
        ctx_.setNode(item.world, item.opacity);
        Rect c = item.node->opaqueCover(ctx_);
        if (c.size.width > 0 && c.minX() <= static_cast<float>(area.x0) &&
            c.minY() <= static_cast<float>(area.y0) && c.maxX() >= static_cast<float>(area.x1) &&
            c.maxY() >= static_cast<float>(area.y1))
            return e;
    }
    return kNone;
}

void Painter::fill(const blit::Clip& area, Below below) {
    if (below.picture)
        blit::copy(blit::canvasOf(cr_, area), below.picture, 0, 0);
    else if (below.fillBlack)
        paintBlack(cr_);
}

void Painter::draw(const Drawn& entry, const blit::Clip& area, const blit::Canvas& canvas) {
    const DrawItem& item = survey_.itemOf(entry);
    if (item.clip < 0) {
        ctx_.setDirect(direct_ ? &canvas : nullptr);
        drawItem(item);
        return;
    }
    cairo_save(cr_);
    if (survey_.straightClip(item.clip)) {
        drawInStraightClip(item, area, canvas);
    } else {
        clipTo(item.clip);
        ctx_.setDirect(nullptr);
        drawItem(item);
    }
    cairo_restore(cr_);
}

// Whole pixels: the engine's compositor can keep to them itself.
void Painter::drawInStraightClip(const DrawItem& item, const blit::Clip& area, const blit::Canvas& canvas) {
    blit::Clip within = meet(area, survey_.clipBox(item.clip));
    if (within.empty()) return;
    cairo_rectangle(cr_, within.x0, within.y0, within.x1 - within.x0, within.y1 - within.y0);
    cairo_clip(cr_);
    blit::Canvas inClip = direct_ ? blit::within(canvas, within) : blit::Canvas{};
    ctx_.setDirect(direct_ ? &inClip : nullptr);
    drawItem(item);
    ctx_.setDirect(nullptr);
}

void Painter::clipTo(int clip) {
    for (int c = clip; c >= 0; c = survey_.clip(c).parent) {
        const ClipRegion& region = survey_.clip(c);
        cairo_matrix_t m = toCairo(ctx_.worldToDevice() * region.world);
        cairo_set_matrix(cr_, &m);
        cairo_rectangle(cr_, region.rect.origin.x, region.rect.origin.y, region.rect.size.width,
                        region.rect.size.height);
        cairo_identity_matrix(cr_);
        cairo_clip(cr_);
    }
}

void Painter::drawItem(const DrawItem& item) {
    ctx_.setNode(item.world, item.opacity);
    item.node->drawSelf(ctx_);
}

}  // namespace eng
