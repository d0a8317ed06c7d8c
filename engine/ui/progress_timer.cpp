/*
 * Draws the part of a picture that a percentage uncovers, by one of three routes chosen in
 * drawSelf. An upright bar becomes a whole-pixel clip, an unmirrored turned bar on a direct canvas
 * becomes a block of texels, and the rest goes through drawApart to drawClipped, where cairo does
 * the clipping. Setters only store values; barRect works out the bar from them at each draw, and
 * drawState collects them into the hash that drawApart receives.
 */
#include "engine/ui/progress_timer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/gfx/clip.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/pictures.h"
#include "engine/gfx/sprite.h"

namespace eng {

ProgressTimer::ProgressTimer() {
    setAnchorPoint({0.5f, 0.5f});
}

std::unique_ptr<ProgressTimer> ProgressTimer::create(const std::string& pictureName) {
    auto p = std::make_unique<ProgressTimer>();
    p->setPictureName(pictureName);
    return p;
}

// The sprite is consumed and destroyed on return. A null one gives a timer without a picture,
// which draws nothing.
std::unique_ptr<ProgressTimer> ProgressTimer::create(std::unique_ptr<Sprite> sprite) {
    auto p = std::make_unique<ProgressTimer>();
    if (sprite) {
        p->picture_ = sprite->picture();
        p->name_ = sprite->pictureName();
        p->flipX_ = sprite->isFlippedX();
        p->flipY_ = sprite->isFlippedY();
        // Taken from the sprite, whereas setPictureName uses the picture's own size.
        p->setContentSize(sprite->contentSize());
    }
    return p;
}

void ProgressTimer::setPictureName(const std::string& name) {
    name_ = name;
    picture_ = name.empty() ? nullptr : Pictures::get(name);
    setContentSize(picture_
                       ? Size(static_cast<float>(picture_->width()), static_cast<float>(picture_->height()))
                       : Size());
}

void ProgressTimer::setPercentage(float percent) {
    // NaN fails every comparison, so a plain "percent < 0" would let it through, and std::min
    // would then return it.
    if (!(percent >= 0)) percent = 0;  // also NaN
    percent_ = std::min(percent, 100.0f);
}

Rect ProgressTimer::barRect() const {
    float alpha = percent_ / 100.0f;
    // Along an axis with rate r the shown extent is (1 - r) + r * alpha, centred on the midpoint
    // and pushed back inside the picture.
    auto axis = [&](float mid, float rate, float& lo, float& hi) {
        // At 25 percent with rate 1, half is 0.125: midpoint 0.5 gives 0.375 to 0.625, while
        // midpoint 0 gives -0.125 to 0.125, which the next steps shift to 0 to 0.25. Rate 0 gives
        // half 0.5, the whole axis wherever the midpoint lies.
        float half = ((1 - rate) + alpha * rate) / 2;
        lo = mid - half;
        hi = mid + half;
        if (lo < 0) hi -= lo, lo = 0;
        if (hi > 1) lo -= hi - 1, hi = 1;
        // Rounding in the shift back from 1 could leave lo slightly below 0 when the extent is the
        // whole axis.
        lo = std::max(lo, 0.0f);
    };
    float x0, x1, y0, y1;
    // An unclamped rate of 2 would make the extent negative at 0 percent.
    axis(midpoint_.x, std::clamp(rate_.x, 0.0f, 1.0f), x0, x1);
    axis(midpoint_.y, std::clamp(rate_.y, 0.0f, 1.0f), y0, y1);
    Size s = contentSize();
    return {x0 * s.width, y0 * s.height, (x1 - x0) * s.width, (y1 - y0) * s.height};
}

void ProgressTimer::dumpExtra(nlohmann::json& j) const {
    j["percent"] = percent_;
}

void ProgressTimer::drawSelf(DrawContext& ctx) const {
    // Zero draws nothing, even for a bar whose rates are both 0 and whose rectangle would be the
    // whole picture.
    if (!picture_ || percent_ <= 0) return;
    cairo_t* cr = ctx.cairo();
    Size s = contentSize();
    const Affine& m = ctx.nodeToDevice();
    if (type_ == Type::Bar && m.b == 0 && m.c == 0) {
        // An upright bar keeps to whole pixels, which the engine's compositor can draw within.
        const blit::Canvas* direct = ctx.direct();
        blit::Clip bar = roundedPixels(m, barRect());
        // Narrowed to the canvas's present clip, so the bar cannot paint outside what already
        // bounds the drawing.
        if (direct) bar = meet(bar, direct->clip);
        if (bar.empty()) return;
        blit::Canvas inBar = direct ? blit::within(*direct, bar) : blit::Canvas{};
        cairo_save(cr);
        // The bar is already in device pixels, so the clip must be set without the node's matrix.
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, bar.x0, bar.y0, bar.x1 - bar.x0, bar.y1 - bar.y0);
        cairo_clip(cr);
        ctx.setDirect(direct ? &inBar : nullptr);
        ctx.drawPicture(*picture_, flipX_, flipY_);
        // inBar is local to this block, so the earlier canvas has to be put back before returning.
        ctx.setDirect(direct);
        cairo_restore(cr);
        return;
    }
    if (type_ == Type::Bar && ctx.direct() && !flipX_ && !flipY_) {
        // A turned bar: the texels of the picture within it, turned as the picture would be, each
        // edge of the bar on whole texels.
        const Rect bar = barRect(), kept = DrawContext::keptRect(*picture_);
        const float top = kept.maxY();
        auto texel = [](float v) { return static_cast<int>(std::lround(v)); };
        // Node y runs up but texel rows count down from the top: with the kept top at 40, a bar
        // from y 0 to 10 covers rows 30 to 40.
        ctx.drawPicturePart(*picture_, {texel(bar.minX() - kept.minX()), texel(top - bar.maxY()),
                                        texel(bar.maxX() - kept.minX()), texel(top - bar.minY())});
        return;
    }
    // A pie, or a mirrored turned bar: as cairo clips it.
    DrawState state;
    // A new field that changes what drawClipped paints must be added in drawState as well, since
    // the hash passed on comes from there.
    drawState(state);
    ctx.drawApart(drawn_, state.bounds, state.hash, [this, s](DrawContext& c) { drawClipped(c, s); });
}

void ProgressTimer::drawClipped(DrawContext& ctx, Size s) const {
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    ctx.applyNodeMatrix();
    if (type_ == Type::Bar) {
        Rect r = barRect();
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        cairo_clip(cr);
    } else if (percent_ < 100) {
        // Node space has y up, so a clockwise sweep runs towards smaller cairo angles.
        double cx = midpoint_.x * s.width, cy = midpoint_.y * s.height;
        // More than twice the diagonal, so from a midpoint within the picture the arc lies outside
        // it and only the two straight edges cut. A 30 by 40 picture gives 102.
        double radius = 2.0 * (std::hypot(s.width, s.height) + 1);
        double sweep = percent_ / 100.0 * 2 * M_PI;
        double top = M_PI / 2;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx, cy + radius);
        // At 25 percent the sweep is a quarter turn: forward runs from pi/2 down to 0, uncovering
        // the upper right, and reversed runs up to pi, the upper left. cairo_arc needs growing
        // angles and would go the long way round for the forward case.
        if (reverse_)
            cairo_arc(cr, cx, cy, radius, top, top + sweep);
        else
            cairo_arc_negative(cr, cx, cy, radius, top, top - sweep);
        cairo_close_path(cr);
        cairo_clip(cr);
    }
    // The bar or pie is a clip only cairo knows of.
    const blit::Canvas* direct = ctx.direct();
    ctx.setDirect(nullptr);
    ctx.drawPicture(*picture_, flipX_, flipY_);
    ctx.setDirect(direct);
    cairo_restore(cr);
}

bool ProgressTimer::drawState(DrawState& state) const {
    if (!picture_ || percent_ <= 0 || DrawContext::notInYet(*picture_) || picture_->trimWidth() == 0)
        return false;
    state.add(picture_->serial());
    state.add(flipX_);
    state.add(flipY_);
    state.add(type_ == Type::Bar);
    state.add(midpoint_.x);
    state.add(midpoint_.y);
    state.add(rate_.x);
    state.add(rate_.y);
    state.add(reverse_);
    state.add(percent_);
    // The bounds take in the whole kept picture, mirrored as drawn, not just the part the
    // percentage shows.
    state.bounds = DrawContext::keptRect(*picture_, flipX_, flipY_);
    return true;
}

}  // namespace eng
