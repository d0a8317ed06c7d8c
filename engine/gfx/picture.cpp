/*
 * Turns cairo surfaces into pictures, at once or when first needed. A ready surface passes through
 * toArgb and is cropped by keep, while trimmed packed pixels are stored as they come, being
 * cropped already. A pending picture holds its size and a function; settle runs that once and
 * moves the pixels it yields into the picture already handed out. A surface passed in changes
 * owner: it ends up in surface_, which the destructor releases, or is destroyed on the way.
 */
#include "engine/gfx/picture.h"

#include <atomic>
#include <cstring>

namespace eng {
namespace {

// Consumes its argument: what comes back is the same surface or a copy whose original has been
// released, so callers must go on with the returned pointer only.
cairo_surface_t* toArgb(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) return surface;
    cairo_surface_t* argb = pack::argbCopy(surface);
    cairo_surface_destroy(surface);
    return argb;
}

const std::uint32_t* row(cairo_surface_t* s, int y) {
    return reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s));
}

bool allOpaque(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* r = row(s, y);
        std::uint32_t all = 0xff000000u;
        // ANDing a row leaves 0xff in the top byte only if every alpha is 0xff; a single 0xfe
        // makes it 0xfe.
        for (int x = 0; x < w; ++x) all &= r[x];
        if ((all >> 24) != 0xff) return false;
    }
    // Without pixels the loop proves nothing, so an empty surface does not count as opaque.
    return w > 0 && h > 0;
}

}  // namespace

std::uint64_t Picture::nextSerial() {
    // Atomic because workers make pictures too while decoding.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::shared_ptr<Picture> Picture::fromSurface(cairo_surface_t* surface, std::string name, bool trim) {
    std::shared_ptr<Picture> p(new Picture());
    p->name_ = std::move(name);
    surface = toArgb(surface);
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    p->width_ = w;
    p->height_ = h;

    pack::Box box = trim ? pack::visibleBox(surface) : pack::Box{0, 0, w, h};
    return keep(std::move(p), surface, box);
}

std::shared_ptr<Picture> Picture::fromPacked(cairo_surface_t* surface, std::string name,
                                             const pack::Info& info, bool trim) {
    surface = toArgb(surface);
    cairo_surface_flush(surface);
    std::shared_ptr<Picture> p(new Picture());
    p->name_ = std::move(name);
    p->width_ = info.width;
    p->height_ = info.height;
    if (trim) {
        // A packed file with nothing visible still carries one transparent pixel; it is dropped
        // here, leaving a null surface, as keep does for an empty box.
        if (info.kept.width == 0) {
            cairo_surface_destroy(surface);
            return p;
        }
        p->trimLeft_ = info.kept.left;
        p->trimTop_ = info.kept.top;
        p->trimWidth_ = info.kept.width;
        p->trimHeight_ = info.kept.height;
        p->surface_ = surface;
        p->opaque_ = allOpaque(surface);
        return p;
    }
    // Whole, as the file was before packing.
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, info.width, info.height);
    cairo_t* cr = cairo_create(whole);
    cairo_set_source_surface(cr, surface, info.kept.left, info.kept.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return keep(std::move(p), whole, {0, 0, info.width, info.height});
}

std::shared_ptr<Picture> Picture::keep(std::shared_ptr<Picture> p, cairo_surface_t* surface,
                                       const pack::Box& box) {
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Right and bottom are the last column and row inside the box: left 3 and width 5 give right
    // 7. An empty box at 0 gives right -1.
    int left = box.left, top = box.top, right = box.left + box.width - 1, bottom = box.top + box.height - 1;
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
        p->opaque_ = allOpaque(surface);
        return p;
    }
    cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    unsigned char* dst = cairo_image_surface_get_data(kept);
    int dstStride = cairo_image_surface_get_stride(kept);
    for (int y = 0; y < th; ++y) {
        // Row by row, since the two strides may differ; row() yields pixels, so adding left skips
        // whole pixels.
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride, row(surface, top + y) + left,
                    static_cast<std::size_t>(tw) * 4);
    }
    cairo_surface_mark_dirty(kept);
    cairo_surface_destroy(surface);
    p->surface_ = kept;
    p->opaque_ = allOpaque(kept);
    return p;
}

std::shared_ptr<Picture> Picture::placeholder(std::string name, int width, int height) {
    if (width <= 0 || height <= 0) width = height = 64;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, height);
    cairo_move_to(cr, width, 0);
    cairo_line_to(cr, 0, height);
    cairo_stroke(cr);
    cairo_destroy(cr);
    auto p = fromSurface(s, std::move(name), false);
    p->placeholder_ = true;
    return p;
}

std::shared_ptr<Picture> Picture::pending(std::string name, int width, int height, PixelSource pixels,
                                          bool mayFail) {
    std::shared_ptr<Picture> p(new Picture());
    p->name_ = std::move(name);
    p->width_ = width;
    p->height_ = height;
    p->pixels_ = std::move(pixels);
    p->mayFail_ = mayFail && p->pixels_;
    return p;
}

void Picture::settle() const {
    if (!pixels_) return;
    PixelSource source = std::move(pixels_);
    // Cleared before the call, so that a request for these pixels while the source runs returns at
    // the check above; a moved-from function is not sure to be empty.
    pixels_ = nullptr;
    mayFail_ = false;
    std::shared_ptr<Picture> got = source();
    // Pixels of another size than the one already given out would be drawn misplaced.
    if (got && (got->width_ != width_ || got->height_ != height_)) got.reset();
    if (!got) got = placeholder(name_, width_, height_);
    // Name, size and serial stay this picture's own, so what was keyed by them still holds.
    placeholder_ = got->placeholder_;
    trimLeft_ = got->trimLeft_;
    trimTop_ = got->trimTop_;
    trimWidth_ = got->trimWidth_;
    trimHeight_ = got->trimHeight_;
    opaque_ = got->opaque_;
    surface_ = got->surface_;
    // The reference moves over; otherwise the other picture's destructor would release a surface
    // still in use here.
    got->surface_ = nullptr;
    scaled_ = std::move(got->scaled_);
}

Picture::~Picture() {
    if (surface_) cairo_surface_destroy(surface_);
}

std::uint32_t Picture::pixel(int x, int y) const {
    settle();
    // Flips y to count from the top: with height 100 and trimTop 90, y = 0 is row 99 of the
    // picture and row 9 of the kept pixels.
    int fromTop = height_ - 1 - y;
    int sx = x - trimLeft_, sy = fromTop - trimTop_;
    if (!surface_ || sx < 0 || sy < 0 || sx >= trimWidth_ || sy >= trimHeight_) return 0;
    return row(surface_, sy)[sx];
}

}  // namespace eng
