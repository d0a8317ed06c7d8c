#include "engine/gfx/blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace eng::blit {
namespace {

using u32 = std::uint32_t;

inline u32 mulPacked(u32 rb, u32 f) {  // two 8-bit channels in 0x00ff00ff times f/255
    u32 x = rb * f + 0x00800080u;
    return ((x + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

inline u32 scale(u32 p, u32 f) {  // every channel of p times f/255
    return mulPacked(p & 0x00ff00ffu, f) | (mulPacked((p >> 8) & 0x00ff00ffu, f) << 8);
}

inline u32 lerpPacked(u32 a, u32 b, u32 w) {  // w in 0..256
    return ((a * (256 - w) + b * w) >> 8) & 0x00ff00ffu;
}

inline u32 lerp(u32 a, u32 b, u32 w) {
    return lerpPacked(a & 0x00ff00ffu, b & 0x00ff00ffu, w) |
           (lerpPacked((a >> 8) & 0x00ff00ffu, (b >> 8) & 0x00ff00ffu, w) << 8);
}

inline u32 addSaturate(u32 a, u32 b) {
    u32 rb = (a & 0x00ff00ffu) + (b & 0x00ff00ffu);
    rb |= 0x01000100u - ((rb >> 8) & 0x00010001u);
    u32 ag = ((a >> 8) & 0x00ff00ffu) + ((b >> 8) & 0x00ff00ffu);
    ag |= 0x01000100u - ((ag >> 8) & 0x00010001u);
    return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
}

// A pixel spread into four 16-bit lanes (0x00AA00GG00RR00BB), so one multiply weighs them all.
inline std::uint64_t spread(u32 p) {
    return (p & 0x00ff00ffu) | (static_cast<std::uint64_t>(p & 0xff00ff00u) << 24);
}
inline u32 gather(std::uint64_t v) {
    return static_cast<u32>((v & 0x00ff00ffu) | ((v >> 24) & 0xff00ff00u));
}

inline void combine(u32& d, u32 s, Op op) {
    u32 sa = s >> 24;
    if (op == Op::Over) {
        if (sa == 255)
            d = s;
        else if (s)
            d = s + scale(d, 255 - sa);
    } else if (op == Op::Add) {
        if (s) d = addSaturate(d, s);
    } else if (sa) {
        d = scale(d, 255 - sa);
    }
}

struct Target {
    unsigned char* data;
    int stride, width, height;
};

Target targetOf(cairo_t* cr) {
    cairo_surface_t* t = cairo_get_target(cr);
    cairo_surface_flush(t);
    return {cairo_image_surface_get_data(t), cairo_image_surface_get_stride(t),
            cairo_image_surface_get_width(t), cairo_image_surface_get_height(t)};
}

// Walks the device pixels that a w x h source covers; `sample(u, v)` (16.16 fixed point, texel
// centres at whole numbers) gives the premultiplied source pixel.
template <class Sample>
inline __attribute__((always_inline)) void walk(cairo_t* cr, const Clip& clip, int w, int h,
                                                const Affine& toDevice, Op op, Sample sample) {
    // A broken transform (a node placed at NaN) draws nothing rather than anything at all.
    if (!std::isfinite(toDevice.a) || !std::isfinite(toDevice.b) || !std::isfinite(toDevice.c) ||
        !std::isfinite(toDevice.d) || !std::isfinite(toDevice.tx) || !std::isfinite(toDevice.ty))
        return;
    Target t = targetOf(cr);
    Rect box = toDevice.applyToRect(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    auto within = [](float v, int size) { return std::clamp(v, 0.0f, static_cast<float>(size)); };
    int x0 = static_cast<int>(std::floor(within(box.minX(), t.width)));
    int x1 = static_cast<int>(std::ceil(within(box.maxX(), t.width)));
    int y0 = static_cast<int>(std::floor(within(box.minY(), t.height)));
    int y1 = static_cast<int>(std::ceil(within(box.maxY(), t.height)));
    // Rows and columns outside the clip are skipped, but every sample is still found from the
    // box's own first column, so a pixel comes out the same whatever the clip.
    int cy0 = std::max(y0, clip.y0), cy1 = std::min(y1, clip.y1);
    int cx0 = std::max(x0, clip.x0), cx1 = std::min(x1, clip.x1);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    Affine inv = toDevice.inverse();
    const double kOne = 65536.0;
    long du = std::lround(inv.a * kOne), dv = std::lround(inv.b * kOne);
    // Samples farther out than one texel are transparent.
    long minU = -65536, maxU = static_cast<long>(w) * 65536, minV = -65536,
         maxV = static_cast<long>(h) * 65536;
    for (int y = cy0; y < cy1; ++y) {
        double px = x0 + 0.5, py = y + 0.5;
        double fu = inv.a * px + inv.c * py + inv.tx - 0.5, fv = inv.b * px + inv.d * py + inv.ty - 0.5;
        long u = std::lround(fu * kOne), v = std::lround(fv * kOne);
        // Only the stretch of the row where the source has texels (a turned picture covers about
        // half of its box).
        double lo = 0, hi = x1 - x0;
        auto limit = [&](double start, double slope, double low, double high) {
            if (slope == 0) {
                if (start <= low || start >= high) hi = -1;
                return;
            }
            double a = (low - start) / slope, b = (high - start) / slope;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b + 1);
        };
        limit(static_cast<double>(u), static_cast<double>(du), static_cast<double>(minU),
              static_cast<double>(maxU));
        limit(static_cast<double>(v), static_cast<double>(dv), static_cast<double>(minV),
              static_cast<double>(maxV));
        if (hi <= lo) continue;
        int from = std::max(cx0, x0 + std::max(0, static_cast<int>(std::floor(lo)) - 1));
        int to = std::min(cx1, x0 + static_cast<int>(std::ceil(hi)) + 1);
        if (from >= to) continue;
        u += du * (from - x0);
        v += dv * (from - x0);
        u32* __restrict row = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(y) * t.stride);
        for (int x = from; x < to; ++x, u += du, v += dv) {
            if (u <= minU || v <= minV || u >= maxU || v >= maxV) continue;
            u32 s = sample(u, v);
            if (s || op == Op::Over) combine(row[x], s, op);
        }
    }
    cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), cx0, cy0, cx1 - cx0, cy1 - cy0);
}

struct Bilinear {
    const unsigned char* data;
    int stride, w, h;

    u32 texel(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return reinterpret_cast<const u32*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    }
    // The four texels around (u, v): top-left, top-right, bottom-left, bottom-right.
    inline __attribute__((always_inline)) void quad(int x, int y, u32& t00, u32& t10, u32& t01,
                                                    u32& t11) const {
        if (x >= 0 && y >= 0 && x + 1 < w && y + 1 < h) {
            const u32* r0 = reinterpret_cast<const u32*>(data + static_cast<std::ptrdiff_t>(y) * stride) + x;
            const u32* r1 = reinterpret_cast<const u32*>(reinterpret_cast<const unsigned char*>(r0) + stride);
            t00 = r0[0], t10 = r0[1], t01 = r1[0], t11 = r1[1];
        } else {
            t00 = texel(x, y), t10 = texel(x + 1, y), t01 = texel(x, y + 1), t11 = texel(x + 1, y + 1);
        }
    }
    inline __attribute__((always_inline)) u32 operator()(long u, long v) const {
        int x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);  // floor for negatives too
        u32 t00, t10, t01, t11;
        quad(x, y, t00, t10, t01, t11);
        if (t00 == t10 && t00 == t01 && t00 == t11) return t00;  // flat areas, inside and out
        u32 wx = static_cast<u32>((u >> 8) & 0xff), wy = static_cast<u32>((v >> 8) & 0xff);
        u32 w11 = (wx * wy + 128) >> 8, w10 = wx - w11, w01 = wy - w11, w00 = 256 - wx - wy + w11;
        std::uint64_t sum = spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11;
        return gather((sum >> 8) & 0x00ff00ff00ff00ffull);
    }
    // Only the alpha of the same sample (masks).
    inline __attribute__((always_inline)) u32 alpha(long u, long v) const {
        int x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);
        u32 t00, t10, t01, t11;
        quad(x, y, t00, t10, t01, t11);
        t00 >>= 24, t10 >>= 24, t01 >>= 24, t11 >>= 24;
        if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
        u32 wx = static_cast<u32>((u >> 8) & 0xff), wy = static_cast<u32>((v >> 8) & 0xff);
        u32 w11 = (wx * wy + 128) >> 8, w10 = wx - w11, w01 = wy - w11, w00 = 256 - wx - wy + w11;
        return (t00 * w00 + t10 * w10 + t01 * w01 + t11 * w11) >> 8;
    }
};

Bilinear sourceOf(cairo_surface_t* s) {
    cairo_surface_flush(s);
    return {cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s),
            cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
}

bool enabled = true;

}  // namespace

void setEnabled(bool on) {
    enabled = on;
}

bool canDrawDirect(cairo_t* cr) {
    if (!enabled || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_t* t = cairo_get_target(cr);
    if (cairo_surface_status(t) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(t) != CAIRO_FORMAT_ARGB32 || !cairo_image_surface_get_data(t))
        return false;
    double ox, oy;
    cairo_surface_get_device_offset(t, &ox, &oy);
    if (ox != 0 || oy != 0) return false;
    // Any clip at all (a scroll view's window, a progress display's pie) sends drawing back to cairo.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles == 1 &&
                 clips->rectangles[0].x <= 0 && clips->rectangles[0].y <= 0 &&
                 clips->rectangles[0].x + clips->rectangles[0].width >= cairo_image_surface_get_width(t) &&
                 clips->rectangles[0].y + clips->rectangles[0].height >= cairo_image_surface_get_height(t);
    cairo_rectangle_list_destroy(clips);
    return whole;
}

Clip wholeTarget(cairo_t* cr) {
    cairo_surface_t* t = cairo_get_target(cr);
    if (cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    return {0, 0, cairo_image_surface_get_width(t), cairo_image_surface_get_height(t)};
}

namespace {

// A picture moved by whole pixels and nothing else: every covered pixel takes one texel, which is
// what the bilinear walk gives there too (its weights all fall on that texel).
void shifted(cairo_t* cr, const Clip& clip, const Bilinear& b, int x, int y, u32 a, Op op) {
    Target t = targetOf(cr);
    int x0 = std::max({0, x, clip.x0}), x1 = std::min({t.width, x + b.w, clip.x1});
    int y0 = std::max({0, y, clip.y0}), y1 = std::min({t.height, y + b.h, clip.y1});
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy) {
        const u32* s =
            reinterpret_cast<const u32*>(b.data + static_cast<std::ptrdiff_t>(yy - y) * b.stride) - x;
        u32* __restrict d = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
        if (op == Op::Over && a == 255) {
            for (int xx = x0; xx < x1; ++xx) {
                u32 p = s[xx], pa = p >> 24;
                if (pa == 255)
                    d[xx] = p;
                else if (p)
                    d[xx] = p + scale(d[xx], 255 - pa);
            }
        } else {
            for (int xx = x0; xx < x1; ++xx) {
                u32 p = a == 255 ? s[xx] : scale(s[xx], a);
                if (p || op == Op::Over) combine(d[xx], p, op);
            }
        }
    }
    cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), x0, y0, x1 - x0, y1 - y0);
}

bool wholePixels(float v) {
    return std::isfinite(v) && v == std::round(v) && std::fabs(v) < 1e7f;
}

}  // namespace

void picture(cairo_t* cr, const Clip& clip, cairo_surface_t* src, const Affine& srcToDevice, float alpha,
             Op op) {
    Bilinear b = sourceOf(src);
    u32 a = static_cast<u32>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    if (a == 0) return;
    const Affine& m = srcToDevice;
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && wholePixels(m.tx) && wholePixels(m.ty)) {
        shifted(cr, clip, b, static_cast<int>(m.tx), static_cast<int>(m.ty), a, op);
        return;
    }
    if (a == 255)
        walk(cr, clip, b.w, b.h, srcToDevice, op, b);
    else
        walk(cr, clip, b.w, b.h, srcToDevice, op, [b, a](long u, long v) { return scale(b(u, v), a); });
}

void stamp(cairo_t* cr, const Clip& clip, cairo_surface_t* mask, const Affine& maskToDevice, Color4F color,
           Op op) {
    Bilinear b = sourceOf(mask);
    auto c8 = [](float v) { return static_cast<u32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    u32 ca = c8(color.a);
    if (ca == 0) return;
    // The colour premultiplied by its alpha, then by the mask's alpha at each pixel.
    u32 premul =
        (ca << 24) | (scale(c8(color.r), ca) << 16) | (scale(c8(color.g), ca) << 8) | scale(c8(color.b), ca);
    walk(cr, clip, b.w, b.h, maskToDevice, op, [b, premul](long u, long v) {
        u32 m = b.alpha(u, v);
        return m == 255 ? premul : (m ? scale(premul, m) : 0u);
    });
}

void copy(cairo_t* cr, const Clip& clip, cairo_surface_t* src, int x, int y) {
    Target t = targetOf(cr);
    cairo_surface_flush(src);
    const unsigned char* s = cairo_image_surface_get_data(src);
    int ss = cairo_image_surface_get_stride(src), sw = cairo_image_surface_get_width(src),
        sh = cairo_image_surface_get_height(src);
    int x0 = std::max({0, x, clip.x0}), x1 = std::min({t.width, x + sw, clip.x1}),
        y0 = std::max({0, y, clip.y0}), y1 = std::min({t.height, y + sh, clip.y1});
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy)
        std::memcpy(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride + static_cast<std::ptrdiff_t>(x0) * 4,
                    s + static_cast<std::ptrdiff_t>(yy - y) * ss + static_cast<std::ptrdiff_t>(x0 - x) * 4,
                    static_cast<std::size_t>(x1 - x0) * 4);
    cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), x0, y0, x1 - x0, y1 - y0);
}

void coverage(cairo_t* cr, const Clip& clip, cairo_surface_t* a8, int x, int y, Color4F color, Op op) {
    auto c8 = [](float v) { return static_cast<u32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    u32 ca = c8(color.a);
    if (ca == 0) return;
    u32 premul =
        (ca << 24) | (scale(c8(color.r), ca) << 16) | (scale(c8(color.g), ca) << 8) | scale(c8(color.b), ca);
    Target t = targetOf(cr);
    cairo_surface_flush(a8);
    const unsigned char* m = cairo_image_surface_get_data(a8);
    int ms = cairo_image_surface_get_stride(a8), mw = cairo_image_surface_get_width(a8),
        mh = cairo_image_surface_get_height(a8);
    int x0 = std::max({0, x, clip.x0}), x1 = std::min({t.width, x + mw, clip.x1}),
        y0 = std::max({0, y, clip.y0}), y1 = std::min({t.height, y + mh, clip.y1});
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy) {
        const unsigned char* mrow = m + static_cast<std::ptrdiff_t>(yy - y) * ms - x;
        u32* __restrict row = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
        for (int xx = x0; xx < x1; ++xx) {
            u32 a = mrow[xx];
            if (!a) continue;
            combine(row[xx], a == 255 ? premul : scale(premul, a), op);
        }
    }
    cairo_surface_mark_dirty_rectangle(cairo_get_target(cr), x0, y0, x1 - x0, y1 - y0);
}

void fade(cairo_surface_t* dst, cairo_surface_t* src, Color3B color, float amount) {
    u32 a = static_cast<u32>(std::lround(std::clamp(amount, 0.0f, 1.0f) * 255));
    // The colour premultiplied by its share, laid over each pixel as cairo's OVER would.
    u32 over = (a << 24) | (scale(color.r, a) << 16) | (scale(color.g, a) << 8) | scale(color.b, a);
    cairo_surface_flush(src);
    cairo_surface_flush(dst);
    int w = std::min(cairo_image_surface_get_width(src), cairo_image_surface_get_width(dst));
    int h = std::min(cairo_image_surface_get_height(src), cairo_image_surface_get_height(dst));
    const unsigned char* sd = cairo_image_surface_get_data(src);
    unsigned char* dd = cairo_image_surface_get_data(dst);
    int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(dst);
    for (int y = 0; y < h; ++y) {
        const u32* s = reinterpret_cast<const u32*>(sd + static_cast<std::ptrdiff_t>(y) * ss);
        u32* __restrict d = reinterpret_cast<u32*>(dd + static_cast<std::ptrdiff_t>(y) * ds);
        if (a == 255) {
            std::fill(d, d + w, over);
        } else if (a == 0) {
            if (d != s) std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
        } else {
            for (int x = 0; x < w; ++x) d[x] = over + scale(s[x], 255 - a);
        }
    }
    cairo_surface_mark_dirty(dst);
}

}  // namespace eng::blit
