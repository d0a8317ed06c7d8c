#include "engine/gfx/draw_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/stage.h"
#include "engine/gfx/draw_state.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng {

// Until the first setNode, node space is world space and the opacity is 1.
DrawContext::DrawContext(cairo_t* cr, const Affine& worldToDevice)
    : cr_(cr), worldToDevice_(worldToDevice), nodeToDevice_(worldToDevice) {}

void DrawContext::setNode(const Affine& nodeToWorld, float opacity) {
    // The right-hand factor applies first: node to world, then world to device.
    nodeToDevice_ = worldToDevice_ * nodeToWorld;
    opacity_ = opacity;
}

void DrawContext::applyNodeMatrix() {
    cairo_matrix_t m = toCairo(nodeToDevice_);
    cairo_set_matrix(cr_, &m);
}

cairo_operator_t DrawContext::blendOperator() const {
    switch (blend_) {
        case BlendMode::Erase:
            return CAIRO_OPERATOR_DEST_OUT;
        case BlendMode::Additive:
            return CAIRO_OPERATOR_ADD;
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

// Must pair each mode with the same operator as blendOperator, or a picture would change when
// direct drawing is switched on or off.
blit::Op DrawContext::blitOp() const {
    switch (blend_) {
        case BlendMode::Erase:
            return blit::Op::DestOut;
        case BlendMode::Additive:
            return blit::Op::Add;
        default:
            return blit::Op::Over;
    }
}

// Reads right to left: trimmed pixels go to their place in the full picture, then the flips mirror
// about the full size, not the trimmed one. With width 10 and trimLeft 2, kept column 0 lands at x
// = 2, or at 10 - 2 = 8 under flipX.
Affine DrawContext::keptToDevice(const Picture& picture, bool flipX, bool flipY) const {
    float w = static_cast<float>(picture.width()), h = static_cast<float>(picture.height());
    Affine m = nodeToDevice_;
    if (flipX) m = m * Affine{-1, 0, 0, 1, w, 0};
    if (flipY) m = m * Affine{1, 0, 0, -1, 0, h};
    // The file's rows run top-down; node space runs bottom-up.
    return m * Affine{1, 0, 0, -1, static_cast<float>(picture.trimLeft()), h - picture.trimTop()};
}

namespace {
// A transform that moves pixels by whole pixels and nothing else: the picture can be copied.
bool wholePixelShift(const Affine& m) {
    // The scale tolerance is tighter because its error grows across the picture: 1e-5 over 1000
    // pixels drifts 0.01 pixel. The bound on the shift keeps the rounded values within int.
    constexpr float kTolerance = 1e-3f;
    auto whole = [](float v) { return std::fabs(v - std::round(v)) < kTolerance; };
    return std::fabs(m.a - 1) < 1e-5f && std::fabs(m.d - 1) < 1e-5f && m.b == 0 && m.c == 0 && whole(m.tx) &&
           whole(m.ty) && std::fabs(m.tx) < 1e7f && std::fabs(m.ty) < 1e7f;
}
}  // namespace

std::optional<DrawContext::ScreenScaled> DrawContext::atScreenScale(const Picture& picture, bool flipX,
                                                                    bool flipY) const {
    if (flipX || flipY || !picture.surface()) return std::nullopt;
    return atScreenScale(picture.height(), picture.trimLeft(), picture.trimTop(), picture.trimWidth(),
                         picture.trimHeight(), false);
}

std::optional<DrawContext::ScreenScaled> DrawContext::atScreenScale(int height, int keptLeft, int keptTop,
                                                                    int keptWidth, int keptHeight,
                                                                    bool clamped) const {
    const float s = ScaledPictures::screenScale();
    if (s == 1) return std::nullopt;
    // Node space to the picture's pixels from its top-left, as keptToDevice has it.
    const Affine m = nodeToDevice_ * Affine{1, 0, 0, -1, 0, static_cast<float>(height)};
    // A scale within a rounding error of the screen's (a layer's fitting) misplaces no pixel by
    // more than a quarter across the picture.
    const float across = static_cast<float>(std::max({keptLeft + keptWidth, keptTop + keptHeight, 1})) * s;
    auto atScale = [s, across](float v) { return std::fabs(v - s) * across <= 0.25f * s; };
    if (m.b != 0 || m.c != 0 || !atScale(m.a) || !atScale(m.d)) return std::nullopt;
    // The whole picture's top-left, on the nearest pixel.
    if (!(std::fabs(m.tx) < 1e7f && std::fabs(m.ty) < 1e7f)) return std::nullopt;
    return ScreenScaled{blit::resampledAt(s, keptLeft, keptTop, keptWidth, keptHeight, clamped),
                        static_cast<int>(std::floor(static_cast<double>(m.tx) + 0.5)),
                        static_cast<int>(std::floor(static_cast<double>(m.ty) + 0.5))};
}

DrawnApart::~DrawnApart() {
    if (pixels_) cairo_surface_destroy(pixels_);
}

void DrawContext::drawApart(DrawnApart& apart, const Rect& bounds, std::uint64_t key,
                            const std::function<void(DrawContext&)>& paint) {
    if (preparing_) return;
    if (!direct_) {
        paint(*this);
        return;
    }
    const blit::Clip box = pixelsOf(nodeToDevice_, bounds, {0, 0, direct_->width, direct_->height});
    if (box.empty()) return;
    DrawState state;
    state.add(key);
    state.add(nodeToDevice_);
    state.add(opacity_);
    if (!apart.pixels_ || apart.box_ != box || apart.key_ != state.hash) {
        if (!apart.pixels_ || apart.box_.x1 - apart.box_.x0 != box.x1 - box.x0 ||
            apart.box_.y1 - apart.box_.y0 != box.y1 - box.y0) {
            if (apart.pixels_) cairo_surface_destroy(apart.pixels_);
            apart.pixels_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.x1 - box.x0, box.y1 - box.y0);
        }
        apart.box_ = box;
        apart.key_ = state.hash;
        cairo_t* cr = cairo_create(apart.pixels_);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // The same drawing, its pixels moved to the box's corner, blending normally: the node's
        // blend mode applies when the pixels are laid onto the frame.
        const Affine toBox{1, 0, 0, 1, static_cast<float>(-box.x0), static_cast<float>(-box.y0)};
        DrawContext inBox(cr, toBox * worldToDevice_);
        inBox.nodeToDevice_ = toBox * nodeToDevice_;
        inBox.opacity_ = opacity_;
        paint(inBox);
        cairo_destroy(cr);
        cairo_surface_flush(apart.pixels_);
    }
    blit::picture(*direct_, apart.pixels_,
                  {1, 0, 0, 1, static_cast<float>(box.x0), static_cast<float>(box.y0)}, 1, blitOp());
}

bool DrawContext::drawResampled(cairo_surface_t* pixels, int width, int height, float alpha) {
    if (preparing_) return true;
    const float a = opacity_ * alpha;
    if (!direct_ || !pixels) return false;
    auto at = atScreenScale(height, 0, 0, width, height, true);
    if (!at) return false;
    if (a > 0) blit::resampledPicture(*direct_, pixels, at->grid, nullptr, {}, at->x, at->y, a, blitOp());
    return true;
}

Rect DrawContext::opaqueCover(const Picture& picture, bool flipX, bool flipY) const {
    if (!picture.opaque() || !picture.surface() || blend_ != BlendMode::Normal || drawnOpacity(opacity_) < 1)
        return {};
    // Only the engine's compositor lays a picture at the screen's scale onto whole pixels.
    if (auto at = direct_ ? atScreenScale(picture, flipX, flipY) : std::nullopt) {
        const blit::Clip& in = at->grid.inside;
        if (in.empty()) return {};
        return {static_cast<float>(at->x + in.x0), static_cast<float>(at->y + in.y0),
                static_cast<float>(in.x1 - in.x0), static_cast<float>(in.y1 - in.y0)};
    }
    Affine m = keptToDevice(picture, flipX, flipY);
    if (!wholePixelShift(m)) return {};
    return {std::round(m.tx), std::round(m.ty), static_cast<float>(picture.trimWidth()),
            static_cast<float>(picture.trimHeight())};
}

bool DrawContext::notInYet(const Picture& picture) {
    return picture.isPending() && Stage::shared().isRealTime();
}

Rect DrawContext::keptRect(const Picture& picture, bool flipX, bool flipY) {
    float w = static_cast<float>(picture.width()), h = static_cast<float>(picture.height());
    float left = static_cast<float>(picture.trimLeft()), kw = static_cast<float>(picture.trimWidth()),
          kh = static_cast<float>(picture.trimHeight());
    // Trimming counts from the top but y runs up: height 20, trimTop 3 and kept height 12 give
    // bottom 5, or 20 - 5 - 12 = 3 when flipped.
    float bottom = h - static_cast<float>(picture.trimTop()) - kh;
    if (flipX) left = w - left - kw;
    if (flipY) bottom = h - bottom - kh;
    return {left, bottom, kw, kh};
}

void DrawContext::drawPicture(const Picture& picture, bool flipX, bool flipY, float alpha,
                              cairo_surface_t* surface) {
    if (preparing_) {
        // A picture still on its way is not waited for.
        if (picture.isPending() || !direct_ || drawnOpacity(opacity_ * alpha) <= 0) return;
        if (auto at = atScreenScale(picture, flipX, flipY)) {
            const blit::Clip screen{-at->x, -at->y, direct_->width - at->x, direct_->height - at->y};
            if (meets(at->grid.span, screen)) ScaledPictures::copyOf(picture, screen);
        }
        return;
    }
    if (!surface) surface = picture.surface();
    float a = drawnOpacity(opacity_ * alpha);
    if (!surface || a <= 0) return;
    // A singular transform (scale 0) draws nothing; cairo would refuse it.
    if (nodeToDevice_.determinant() == 0) return;
    // At the screen's scale: whole pixels of the picture kept at that scale (a tinted copy keeps the
    // path of a picture the game scales).
    if (direct_ && surface == picture.surface()) {
        if (auto at = atScreenScale(picture, flipX, flipY)) {
            // What of its grid the screen shows now, should it be larger than the screen.
            const blit::Clip shown{-at->x, -at->y, direct_->width - at->x, direct_->height - at->y};
            const ScaledCopy* copy = ScaledPictures::copyOf(picture, shown);
            blit::resampledPicture(*direct_, surface, at->grid, copy ? copy->pixels() : nullptr,
                                   copy ? copy->held() : blit::Clip{}, at->x, at->y, a, blitOp());
            return;
        }
    }
    Affine m = keptToDevice(picture, flipX, flipY);

    // Nothing below an opaque picture shows through it: copy its rows.
    if (a >= 1 && picture.opaque() && blend_ == BlendMode::Normal && wholePixelShift(m) && direct_) {
        blit::copy(*direct_, surface, static_cast<int>(std::lround(m.tx)),
                   static_cast<int>(std::lround(m.ty)));
        return;
    }

    // Everything else the engine's own compositor draws too: its pixels do not depend on which part
    // of the frame is being drawn (cairo's may, by a shade, as it picks other ways for other parts).
    if (direct_) {
        blit::picture(*direct_, surface, m, a, blitOp());
        return;
    }
    cairo_save(cr_);
    cairo_matrix_t cm = toCairo(m);
    cairo_set_matrix(cr_, &cm);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr_, blendOperator());
    // A surface source without extension bounds the operation to the picture's kept rectangle.
    cairo_paint_with_alpha(cr_, a);
    cairo_restore(cr_);
}

void DrawContext::drawPicturePart(const Picture& picture, const blit::Clip& part) {
    if (preparing_) return;
    cairo_surface_t* kept = picture.surface();
    const float a = drawnOpacity(opacity_);
    if (!kept || a <= 0 || !direct_) return;
    if (nodeToDevice_.determinant() == 0) return;
    const blit::Clip texels = meet(part, {0, 0, picture.trimWidth(), picture.trimHeight()});
    if (texels.empty()) return;
    // The part's own pixels, read in place.
    cairo_surface_flush(kept);
    const int stride = cairo_image_surface_get_stride(kept);
    cairo_surface_t* view = cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(kept) + static_cast<std::ptrdiff_t>(texels.y0) * stride + texels.x0 * 4,
        CAIRO_FORMAT_ARGB32, texels.x1 - texels.x0, texels.y1 - texels.y0, stride);
    const Affine m = keptToDevice(picture, false, false) *
                     Affine{1, 0, 0, 1, static_cast<float>(texels.x0), static_cast<float>(texels.y0)};
    blit::picture(*direct_, view, m, a, blitOp());
    cairo_surface_destroy(view);
}

void DrawContext::fillRect(const Rect& rect, Color4F color) {
    if (preparing_) return;
    float a = color.a * opacity_;
    if (a <= 0 || rect.size.width == 0 || rect.size.height == 0) return;
    if (nodeToDevice_.determinant() == 0) return;
    cairo_save(cr_);
    applyNodeMatrix();
    cairo_set_operator(cr_, blendOperator());
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, a);
    cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// Returns null when the picture has no surface.
cairo_surface_t* tintedSurface(const Picture& picture, Color3B tint) {
    cairo_surface_t* src = picture.surface();
    if (!src) return nullptr;
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Pending drawing must reach the pixels before they are read directly.
    cairo_surface_flush(src);
    const unsigned char* sd = cairo_image_surface_get_data(src);
    unsigned char* dd = cairo_image_surface_get_data(out);
    int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(out);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const std::uint32_t*>(sd + static_cast<std::ptrdiff_t>(y) * ss);
        auto* d = reinterpret_cast<std::uint32_t*>(dd + static_cast<std::ptrdiff_t>(y) * ds);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = s[x];
            // Division truncates: 200 tinted by 128 gives 25600 / 255 = 100. Colours never grow,
            // so premultiplied values stay within the unchanged alpha.
            std::uint32_t r = ((p >> 16) & 0xff) * tint.r / 255, g = ((p >> 8) & 0xff) * tint.g / 255,
                          b = (p & 0xff) * tint.b / 255;
            d[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
        }
    }
    // Tells cairo the pixels were written behind its back, so it drops anything cached for the
    // surface.
    cairo_surface_mark_dirty(out);
    return out;
}

}  // namespace eng
