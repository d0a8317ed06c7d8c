#include "engine/gfx/picture.h"

#include <cstring>

namespace eng {
namespace {

cairo_surface_t* toArgb(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) return surface;
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return argb;
}

const std::uint32_t* row(cairo_surface_t* s, int y) {
    return reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

}  // namespace

std::shared_ptr<Picture> Picture::fromSurface(cairo_surface_t* surface, std::string name, bool trim) {
    std::shared_ptr<Picture> p(new Picture());
    p->name_ = std::move(name);
    surface = toArgb(surface);
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    p->width_ = w;
    p->height_ = h;

    int left = w, right = -1, top = h, bottom = -1;
    if (trim) {
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* r = row(surface, y);
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x) {
                if (r[x] >> 24) {
                    first = x;
                    break;
                }
            }
            if (first < 0) continue;
            for (int x = w - 1; x >= first; --x) {
                if (r[x] >> 24) {
                    last = x;
                    break;
                }
            }
            if (first < left) left = first;
            if (last > right) right = last;
            if (top == h) top = y;
            bottom = y;
        }
    } else {
        left = 0, right = w - 1, top = 0, bottom = h - 1;
    }

    if (right < left || bottom < top) {  // nothing visible: keep no pixels at all
        cairo_surface_destroy(surface);
        return p;
    }
    int tw = right - left + 1, th = bottom - top + 1;
    p->trimLeft_ = left;
    p->trimTop_ = top;
    p->trimWidth_ = tw;
    p->trimHeight_ = th;
    if (tw == w && th == h) {
        p->surface_ = surface;
        return p;
    }
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    unsigned char* dst = cairo_image_surface_get_data(kept);
    int dstStride = cairo_image_surface_get_stride(kept);
    for (int y = 0; y < th; ++y) {
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride, row(surface, top + y) + left,
                    static_cast<std::size_t>(tw) * 4);
    }
    cairo_surface_mark_dirty(kept);
    cairo_surface_destroy(surface);
    p->surface_ = kept;
    return p;
}

std::shared_ptr<Picture> Picture::placeholder(std::string name) {
    constexpr int kSize = 64;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, kSize, kSize);
    cairo_move_to(cr, kSize, 0);
    cairo_line_to(cr, 0, kSize);
    cairo_stroke(cr);
    cairo_destroy(cr);
    auto p = fromSurface(s, std::move(name), false);
    p->placeholder_ = true;
    return p;
}

Picture::~Picture() {
    if (surface_) cairo_surface_destroy(surface_);
}

std::uint32_t Picture::pixel(int x, int y) const {
    int fromTop = height_ - 1 - y;
    int sx = x - trimLeft_, sy = fromTop - trimTop_;
    if (!surface_ || sx < 0 || sy < 0 || sx >= trimWidth_ || sy >= trimHeight_) return 0;
    return row(surface_, sy)[sx];
}

}  // namespace eng
