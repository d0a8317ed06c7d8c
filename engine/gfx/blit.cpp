#include "engine/gfx/blit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bounds of a w x h source's texel coordinates (16.16): samples farther out than one texel are
// transparent.
struct Reach {
    long minU, maxU, minV, maxV;
    Reach(int w, int h)
        : minU(-65536),
          maxU(static_cast<long>(w) * 65536),
          minV(-65536),
          maxV(static_cast<long>(h) * 65536) {}
    bool outside(long u, long v) const { return u <= minU || v <= minV || u >= maxU || v >= maxV; }
};

// Walks the device pixels that a w x h source covers, a row at a time: `row(pixels, from, to, u, v,
// du, dv)` gets the row's pixels [from, to) and the texel coordinate (16.16, texel centres at whole
// numbers) of the first one's centre and its step from pixel to pixel.
template <class Row>
inline __attribute__((always_inline)) void walkRows(const Canvas& t, int w, int h, const Affine& toDevice,
                                                    Row row) {
    // A broken transform (a node placed at NaN) draws nothing rather than anything at all.
    if (!std::isfinite(toDevice.a) || !std::isfinite(toDevice.b) || !std::isfinite(toDevice.c) ||
        !std::isfinite(toDevice.d) || !std::isfinite(toDevice.tx) || !std::isfinite(toDevice.ty))
        return;
    Rect box = toDevice.applyToRect(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    auto within = [](float v, int size) { return std::clamp(v, 0.0f, static_cast<float>(size)); };
    int x0 = static_cast<int>(std::floor(within(box.minX(), t.width)));
    int x1 = static_cast<int>(std::ceil(within(box.maxX(), t.width)));
    int y0 = static_cast<int>(std::floor(within(box.minY(), t.height)));
    int y1 = static_cast<int>(std::ceil(within(box.maxY(), t.height)));
    // Rows and columns outside the clip are skipped, but every sample is still found from the
    // box's own first column, so a pixel comes out the same whatever the clip.
    const Clip drawn = meet({x0, y0, x1, y1}, t.clip);
    if (drawn.empty()) return;
    Affine inv = toDevice.inverse();
    const double kOne = 65536.0;
    long du = std::lround(inv.a * kOne), dv = std::lround(inv.b * kOne);
    const Reach reach(w, h);
    for (int y = drawn.y0; y < drawn.y1; ++y) {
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
        limit(static_cast<double>(u), static_cast<double>(du), static_cast<double>(reach.minU),
              static_cast<double>(reach.maxU));
        limit(static_cast<double>(v), static_cast<double>(dv), static_cast<double>(reach.minV),
              static_cast<double>(reach.maxV));
        if (hi <= lo) continue;
        int from = std::max(drawn.x0, x0 + std::max(0, static_cast<int>(std::floor(lo)) - 1));
        int to = std::min(drawn.x1, x0 + static_cast<int>(std::ceil(hi)) + 1);
        if (from >= to) continue;
        u += du * (from - x0);
        v += dv * (from - x0);
        row(reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(y) * t.stride), from, to, u, v, du,
            dv);
    }
}

// The same one pixel at a time; `sample(u, v)` gives the premultiplied source pixel.
template <class Sample>
inline __attribute__((always_inline)) void walk(const Canvas& t, int w, int h, const Affine& toDevice, Op op,
                                                Sample sample) {
    const Reach reach(w, h);
    walkRows(t, w, h, toDevice, [&](u32* __restrict row, int from, int to, long u, long v, long du, long dv) {
        for (int x = from; x < to; ++x, u += du, v += dv) {
            if (reach.outside(u, v)) continue;
            u32 s = sample(u, v);
            if (s || op == Op::Over) combine(row[x], s, op);
        }
    });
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
        // Across the upper and the lower pair, then down between them.
        u32 wx = static_cast<u32>((u >> 8) & 0xff), wy = static_cast<u32>((v >> 8) & 0xff);
        return lerp(lerp(t00, t10, wx), lerp(t01, t11, wx), wy);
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

Canvas canvasOf(cairo_t* cr, const Clip& clip) {
    cairo_surface_t* t = cairo_get_target(cr);
    cairo_surface_flush(t);
    Canvas c{cairo_image_surface_get_data(t), cairo_image_surface_get_stride(t),
             cairo_image_surface_get_width(t), cairo_image_surface_get_height(t), clip};
    c.clip = meet(clip, {0, 0, c.width, c.height});
    return c;
}

Canvas within(const Canvas& canvas, const Clip& clip) {
    Canvas c = canvas;
    c.clip = meet(c.clip, clip);
    return c;
}

namespace {

#if defined(__SSE2__)
// Four pixels at once, with the same arithmetic (and so the same results) as `scale` and
// `combine` give one at a time.
inline __m128i scale4(__m128i p, __m128i f16) {  // f16: the factor in every 16-bit lane
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), f16), half);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), f16), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    return _mm_packus_epi16(lo, hi);
}

// Source over destination for four premultiplied pixels.
inline __m128i over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff);
    const __m128i half = _mm_set1_epi16(128);
    __m128i dlo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo)), half);
    __m128i dhi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi)), half);
    dlo = _mm_srli_epi16(_mm_add_epi16(dlo, _mm_srli_epi16(dlo, 8)), 8);
    dhi = _mm_srli_epi16(_mm_add_epi16(dhi, _mm_srli_epi16(dhi, 8)), 8);
    return _mm_add_epi8(_mm_packus_epi16(dlo, dhi), s);
}

// Four source pixels laid over the destination's four, with `a` (0..255) multiplied in first:
// nothing done where the source is all clear, a plain store where it is all opaque.
inline void layOver4(u32* d, __m128i s, u32 a) {
    if (a != 255) s = scale4(s, _mm_set1_epi16(static_cast<short>(a)));
    __m128i alpha = _mm_srli_epi32(s, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff) return;
    auto* dp = reinterpret_cast<__m128i*>(d);
    bool all = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff;
    _mm_storeu_si128(dp, all ? s : over4(s, _mm_loadu_si128(dp)));
}
#endif

// A straight colour (0..1 each) as one premultiplied pixel.
u32 premultiplied(Color4F color) {
    auto c8 = [](float v) { return static_cast<u32>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    u32 ca = c8(color.a);
    return (ca << 24) | (scale(c8(color.r), ca) << 16) | (scale(c8(color.g), ca) << 8) |
           scale(c8(color.b), ca);
}

// The pixels of the canvas a drawing may change: its clip, within its pixels.
Clip drawable(const Canvas& t) {
    return meet(t.clip, {0, 0, t.width, t.height});
}

// The pixels of the canvas, within its clip, that a w x h image with its top-left at (x, y) lands on.
Clip landing(const Canvas& t, int x, int y, int w, int h) {
    return meet(drawable(t), {x, y, x + w, y + h});
}

// Source over destination along a row, the source first multiplied by `a` (0..255).
void overRow(u32* __restrict d, const u32* s, int n, u32 a) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) layOver4(d + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), a);
#endif
    for (; i < n; ++i) {
        u32 p = a == 255 ? s[i] : scale(s[i], a);
        combine(d[i], p, Op::Over);
    }
}

// A row of source pixels laid onto the destination's by `op`, multiplied by `a` (0..255) first.
void layRow(u32* __restrict d, const u32* s, int n, u32 a, Op op) {
    if (op == Op::Over) {
        overRow(d, s, n, a);
        return;
    }
    for (int i = 0; i < n; ++i) {
        u32 p = a == 255 ? s[i] : scale(s[i], a);
        if (p) combine(d[i], p, op);
    }
}

// A picture moved by whole pixels and nothing else: every covered pixel takes one texel, which is
// what the bilinear walk gives there too (its weights all fall on that texel).
void shifted(const Canvas& t, const Bilinear& b, int x, int y, u32 a, Op op) {
    const auto [x0, y0, x1, y1] = landing(t, x, y, b.w, b.h);
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy) {
        const u32* s =
            reinterpret_cast<const u32*>(b.data + static_cast<std::ptrdiff_t>(yy - y) * b.stride) - x;
        u32* __restrict d = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
        layRow(d + x0, s + x0, x1 - x0, a, op);
    }
}

// A picture moved by a fraction of a pixel and nothing else: every pixel mixes the same four
// neighbouring texels with the same weights, found once for the whole picture.
void slid(const Canvas& t, const Bilinear& b, const Affine& m, u32 a, Op op) {
    // Texel coordinate of a pixel's centre, 16.16: u = x * 65536 + U, v = y * 65536 + V.
    long U = std::lround(-static_cast<double>(m.tx) * 65536.0),
         V = std::lround(-static_cast<double>(m.ty) * 65536.0);
    long ux = U >> 16, vy = V >> 16;  // floor, negatives included
    u32 wx = static_cast<u32>((U >> 8) & 0xff), wy = static_cast<u32>((V >> 8) & 0xff);
    u32 w11 = (wx * wy + 128) >> 8, w10 = wx - w11, w01 = wy - w11, w00 = 256 - wx - wy + w11;
    // Pixels whose four texels hold any of the picture: texel columns -1 .. w-1, rows -1 .. h-1.
    const Clip reach = meet(drawable(t), {static_cast<int>(-1 - ux), static_cast<int>(-1 - vy),
                                          static_cast<int>(b.w - ux), static_cast<int>(b.h - vy)});
    if (reach.empty()) return;
    const long x0 = reach.x0, x1 = reach.x1, y0 = reach.y0, y1 = reach.y1;
    auto mix = [&](u32 t00, u32 t10, u32 t01, u32 t11) {
        if (t00 == t10 && t00 == t01 && t00 == t11) return t00;
        std::uint64_t sum = spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11;
        return gather((sum >> 8) & 0x00ff00ff00ff00ffull);
    };
#if defined(__SSE2__)
    const __m128i W00 = _mm_set1_epi16(static_cast<short>(w00)),
                  W10 = _mm_set1_epi16(static_cast<short>(w10)),
                  W01 = _mm_set1_epi16(static_cast<short>(w01)),
                  W11 = _mm_set1_epi16(static_cast<short>(w11)), zero = _mm_setzero_si128();
    auto mix4 = [&](const u32* r0, const u32* r1) {
        __m128i p00 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0)),
                p10 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 1)),
                p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1)),
                p11 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 1));
        auto half = [&](__m128i q00, __m128i q10, __m128i q01, __m128i q11) {
            __m128i s = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(q00, W00), _mm_mullo_epi16(q10, W10)),
                                      _mm_add_epi16(_mm_mullo_epi16(q01, W01), _mm_mullo_epi16(q11, W11)));
            return _mm_srli_epi16(s, 8);
        };
        __m128i lo = half(_mm_unpacklo_epi8(p00, zero), _mm_unpacklo_epi8(p10, zero),
                          _mm_unpacklo_epi8(p01, zero), _mm_unpacklo_epi8(p11, zero));
        __m128i hi = half(_mm_unpackhi_epi8(p00, zero), _mm_unpackhi_epi8(p10, zero),
                          _mm_unpackhi_epi8(p01, zero), _mm_unpackhi_epi8(p11, zero));
        return _mm_packus_epi16(lo, hi);
    };
#endif
    for (long y = y0; y < y1; ++y) {
        long ky = y + vy;  // the upper texel row
        const u32* r0 = ky >= 0 && ky < b.h ? reinterpret_cast<const u32*>(b.data + ky * b.stride) : nullptr;
        const u32* r1 = ky + 1 >= 0 && ky + 1 < b.h
                            ? reinterpret_cast<const u32*>(b.data + (ky + 1) * b.stride)
                            : nullptr;
        u32* __restrict d = reinterpret_cast<u32*>(t.data + y * t.stride);
        auto texel = [&](const u32* r, long kx) { return r && kx >= 0 && kx < b.w ? r[kx] : 0u; };
        auto one = [&](long x) {
            long kx = x + ux;
            u32 s = mix(texel(r0, kx), texel(r0, kx + 1), texel(r1, kx), texel(r1, kx + 1));
            if (a != 255) s = scale(s, a);
            if (s || op == Op::Over) combine(d[x], s, op);
        };
        long x = x0;
#if defined(__SSE2__)
        if (r0 && r1 && op == Op::Over) {
            // Where all four texels of four pixels in a row are inside the picture.
            for (; x < x1 && x + ux < 0; ++x) one(x);
            for (; x + 4 <= x1 && x + ux + 5 <= b.w; x += 4) {
                layOver4(d + x, mix4(r0 + x + ux, r1 + x + ux), a);
            }
        }
#endif
        for (; x < x1; ++x) one(x);
    }
}

// A column of pixels of a picture scaled upright: the texel column left of its centre, and the
// weight (0..255) of the one right of it.
struct Column {
    long kx;
    u32 wx;
    std::uint64_t w4;  // wx in four 16-bit lanes, as four pixels at a time weigh it
};

Column columnAt(long u) {
    const u32 wx = static_cast<u32>((u >> 8) & 0xff);
    return {u >> 16, wx, wx * 0x0001000100010001ull};
}

// Texel coordinates, 16.16, from a pixel centre's place in the picture's texels.
long fixed(double v) {
    return std::lround(std::clamp(v, -1e9, 1e9) * 65536.0);
}

// The two texel rows a row of pixels falls between, mixed with the lower one's weight `wy` (0..255)
// for texel columns [from, to] (`mix` is indexed by column); rows or columns outside the picture
// (null rows) are transparent.
#if defined(__SSE2__)
// Four pixels of `p0` and `p1` mixed channel by channel, the second weighing `wLow` (0..256 in each
// 16-bit lane) in the first two pixels and `wHigh` in the last two.
inline __m128i mixFour(__m128i p0, __m128i p1, __m128i wLow, __m128i wHigh) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    __m128i lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p0, zero), _mm_sub_epi16(full, wLow)),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(p1, zero), wLow)),
                       8);
    __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p0, zero), _mm_sub_epi16(full, wHigh)),
                                     _mm_mullo_epi16(_mm_unpackhi_epi8(p1, zero), wHigh)),
                       8);
    return _mm_packus_epi16(lo, hi);
}
#endif

void mixRows(const Bilinear& b, const u32* r0, const u32* r1, u32 wy, long from, long to, u32* mix) {
    long first = std::max(from, 0L), last = std::min(to, static_cast<long>(b.w) - 1);
    for (long k = from; k < first; ++k) mix[k] = 0;
    for (long k = std::max(first, last + 1); k <= to; ++k) mix[k] = 0;
    long k = first;
#if defined(__SSE2__)
    if (r0 && r1) {
        const __m128i w1 = _mm_set1_epi16(static_cast<short>(wy));
        for (; k + 4 <= last + 1; k += 4) {
            __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + k));
            __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mix + k), mixFour(p0, p1, w1, w1));
        }
    }
#endif
    for (; k <= last; ++k) mix[k] = lerp(r0 ? r0[k] : 0u, r1 ? r1[k] : 0u, wy);
}

// Each column's pixel from the mixed texels either side of it (`mix` is indexed by texel column).
void lerpColumns(const u32* mix, const Column* cols, size_t n, u32* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const Column* c = cols + i;
        // Each column's two texels side by side, then the four left ones and the four right ones.
        auto pair = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + c[k].kx)); };
        __m128i ab = _mm_unpacklo_epi32(pair(0), pair(1)), cd = _mm_unpacklo_epi32(pair(2), pair(3));
        __m128i left = _mm_unpacklo_epi64(ab, cd), right = _mm_unpackhi_epi64(ab, cd);
        __m128i wlo = _mm_set_epi64x(static_cast<long long>(c[1].w4), static_cast<long long>(c[0].w4));
        __m128i whi = _mm_set_epi64x(static_cast<long long>(c[3].w4), static_cast<long long>(c[2].w4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mixFour(left, right, wlo, whi));
    }
#endif
    for (; i < n; ++i) {
        u32 left = mix[cols[i].kx], right = mix[cols[i].kx + 1];
        out[i] = left == right ? left : lerp(left, right, cols[i].wx);
    }
}

// Two rows of pixels mixed with the second one's weight `w` (0..255), pixel by pixel.
void lerpRows(const u32* a, const u32* b, u32 w, size_t n, u32* out) {
    if (w == 0) {
        std::memcpy(out, a, n * 4);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i w1 = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 4 <= n; i += 4) {
        __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mixFour(p0, p1, w1, w1));
    }
#endif
    for (; i < n; ++i) out[i] = lerp(a[i], b[i], w);
}

// The texel rows a pixel row whose centre is at texel row `v` (16.16) falls between: null outside.
void rowsAt(const Bilinear& b, long v, const u32*& r0, const u32*& r1, u32& wy) {
    long ky = v >> 16;
    wy = static_cast<u32>((v >> 8) & 0xff);
    r0 = ky >= 0 && ky < b.h ? reinterpret_cast<const u32*>(b.data + ky * b.stride) : nullptr;
    r1 = ky + 1 >= 0 && ky + 1 < b.h ? reinterpret_cast<const u32*>(b.data + (ky + 1) * b.stride) : nullptr;
}

// A picture scaled (or mirrored) but not turned, in two passes per row of pixels: the two texel
// rows the row falls between are mixed once for every texel column it needs, then each pixel mixes
// the two mixed texels either side of it. Each pixel's colour depends on its place alone.
void stretched(const Canvas& t, const Bilinear& b, const Affine& m, u32 a, Op op) {
    const Clip inside = drawable(t);
    Rect box = m.applyToRect(Rect(0, 0, static_cast<float>(b.w), static_cast<float>(b.h)));
    auto px = [](float v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
    };
    int x0 = px(std::floor(box.minX()) - 1, inside.x0, inside.x1);
    int x1 = px(std::ceil(box.maxX()) + 1, inside.x0, inside.x1);
    int y0 = px(std::floor(box.minY()) - 1, inside.y0, inside.y1);
    int y1 = px(std::ceil(box.maxY()) + 1, inside.y0, inside.y1);
    if (x0 >= x1 || y0 >= y1) return;
    Affine inv = m.inverse();
    const long minU = -65536, maxU = static_cast<long>(b.w) * 65536, minV = -65536,
               maxV = static_cast<long>(b.h) * 65536;
    // The columns that see anything of the picture, a run of neighbouring pixels from `first` (the
    // texel coordinate moves steadily along the row).
    static thread_local std::vector<Column> cols;
    static thread_local std::vector<u32> mixed, row;
    cols.clear();
    int first = x1;
    long kmin = LONG_MAX, kmax = LONG_MIN;
    for (int x = x0; x < x1; ++x) {
        long u = fixed(inv.a * (x + 0.5) + inv.tx - 0.5);
        if (u <= minU || u >= maxU) continue;
        if (cols.empty()) first = x;
        cols.push_back(columnAt(u));
        const long kx = cols.back().kx;
        kmin = std::min(kmin, kx);
        kmax = std::max(kmax, kx + 1);
    }
    if (cols.empty()) return;
    mixed.resize(static_cast<size_t>(kmax - kmin + 1));
    row.resize(cols.size());
    for (int y = y0; y < y1; ++y) {
        long v = fixed(inv.d * (y + 0.5) + inv.ty - 0.5);
        if (v <= minV || v >= maxV) continue;
        const u32 *r0, *r1;
        u32 wy;
        rowsAt(b, v, r0, r1, wy);
        u32* mix = mixed.data() - kmin;
        mixRows(b, r0, r1, wy, kmin, kmax, mix);
        lerpColumns(mix, cols.data(), cols.size(), row.data());
        u32* __restrict d = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(y) * t.stride);
        layRow(d + first, row.data(), static_cast<int>(cols.size()), a, op);
    }
}

// The texel coordinate (16.16) of the centre of grid pixel `i` along one axis, for kept texels
// starting at `kept` in the picture.
long gridTexel(int i, double scale, int kept) {
    return fixed((i + 0.5) / scale - 0.5 - kept);
}

// The first grid pixel from `from` on (upwards, or downwards with `step` -1) whose texel coordinate
// meets `ok`.
template <class Ok>
int firstWhere(int from, int step, int limit, double scale, int kept, Ok ok) {
    for (int i = from; i != limit; i += step)
        if (ok(gridTexel(i, scale, kept))) return i;
    return limit;
}

// A picture turned (or sheared), bilinear: four pixels at a time where all their texels are inside
// the picture, with the same arithmetic (and so the same pixels) as one at a time.
void turned(const Canvas& t, const Bilinear& b, const Affine& m, u32 a, Op op) {
    const Reach reach(b.w, b.h);
    walkRows(t, b.w, b.h, m, [&](u32* __restrict row, int from, int to, long u, long v, long du, long dv) {
        auto one = [&](int x, long pu, long pv) {
            if (reach.outside(pu, pv)) return;
            u32 s = b(pu, pv);
            if (a != 255) s = scale(s, a);
            if (s || op == Op::Over) combine(row[x], s, op);
        };
        int x = from;
#if defined(__SSE2__)
        // Texel coordinates of four neighbouring pixels in 32-bit lanes, where the row keeps to them.
        const long reachU = std::max(std::labs(u), std::labs(u + du * (to - from))) + 4 * std::labs(du),
                   reachV = std::max(std::labs(v), std::labs(v + dv * (to - from))) + 4 * std::labs(dv);
        if (op == Op::Over && reachU < (1L << 30) && reachV < (1L << 30) && to - from >= 4 &&
            b.stride < 32768 && b.h < 32768) {
            const __m128i zero = _mm_setzero_si128(), byte = _mm_set1_epi32(0xff), minus = _mm_set1_epi32(-1),
                          lastX = _mm_set1_epi32(b.w - 1), lastY = _mm_set1_epi32(b.h - 1);
            const int idu = static_cast<int>(du), idv = static_cast<int>(dv);
            __m128i U = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u) + idu,
                                       static_cast<int>(u) + 2 * idu, static_cast<int>(u) + 3 * idu),
                    V = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v) + idv,
                                       static_cast<int>(v) + 2 * idv, static_cast<int>(v) + 3 * idv);
            const __m128i stepU = _mm_set1_epi32(4 * idu), stepV = _mm_set1_epi32(4 * idv),
                          stride = _mm_set1_epi32(b.stride);
            // Four pixels' weights (32-bit lanes) each in all four of its channels' 16-bit lanes: the
            // first two pixels, and the last two.
            auto spread = [](__m128i w, __m128i& first, __m128i& last) {
                w = _mm_packs_epi32(w, w);
                w = _mm_unpacklo_epi16(w, w);
                first = _mm_unpacklo_epi32(w, w);
                last = _mm_unpackhi_epi32(w, w);
            };
            for (; x + 4 <= to; x += 4, U = _mm_add_epi32(U, stepU), V = _mm_add_epi32(V, stepV)) {
                const __m128i kx = _mm_srai_epi32(U, 16), ky = _mm_srai_epi32(V, 16);
                // All four texels of all four pixels inside the picture.
                __m128i in = _mm_and_si128(_mm_cmpgt_epi32(kx, minus), _mm_cmpgt_epi32(lastX, kx));
                in = _mm_and_si128(in, _mm_and_si128(_mm_cmpgt_epi32(ky, minus), _mm_cmpgt_epi32(lastY, ky)));
                if (_mm_movemask_epi8(in) != 0xffff) {
                    const long pu = u + (x - from) * du, pv = v + (x - from) * dv;
                    for (int k = 0; k < 4; ++k) one(x + k, pu + k * du, pv + k * dv);
                    continue;
                }
                // Where each pixel's upper pair of texels starts (rows and columns in range: a
                // 16-bit multiply does).
                alignas(16) int at[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(at),
                                _mm_add_epi32(_mm_madd_epi16(ky, stride), _mm_slli_epi32(kx, 2)));
                // Each pixel's upper pair of texels side by side, then its lower pair: then the four
                // top-left texels, the four top-right, bottom-left and bottom-right.
                auto pair = [&](int k, std::ptrdiff_t down) {
                    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.data + at[k] + down));
                };
                __m128i up01 = _mm_unpacklo_epi32(pair(0, 0), pair(1, 0)),
                        up23 = _mm_unpacklo_epi32(pair(2, 0), pair(3, 0));
                __m128i dn01 = _mm_unpacklo_epi32(pair(0, b.stride), pair(1, b.stride)),
                        dn23 = _mm_unpacklo_epi32(pair(2, b.stride), pair(3, b.stride));
                const __m128i t00 = _mm_unpacklo_epi64(up01, up23), t10 = _mm_unpackhi_epi64(up01, up23),
                              t01 = _mm_unpacklo_epi64(dn01, dn23), t11 = _mm_unpackhi_epi64(dn01, dn23);
                // Where each pixel's four texels are one colour (a flat area, or nothing of the
                // picture), that colour is the pixel.
                const __m128i flat =
                    _mm_and_si128(_mm_cmpeq_epi32(t00, t10),
                                  _mm_and_si128(_mm_cmpeq_epi32(t00, t01), _mm_cmpeq_epi32(t00, t11)));
                if (_mm_movemask_epi8(flat) == 0xffff) {
                    layOver4(row + x, t00, a);
                    continue;
                }
                // As one pixel at a time: across each pair with wx, then down with wy.
                const __m128i wx = _mm_and_si128(_mm_srli_epi32(U, 8), byte),
                              wy = _mm_and_si128(_mm_srli_epi32(V, 8), byte);
                __m128i wxLo, wxHi, wyLo, wyHi;
                spread(wx, wxLo, wxHi);
                spread(wy, wyLo, wyHi);
                auto mix = [](__m128i p0, __m128i p1, __m128i w) {
                    return _mm_srli_epi16(
                        _mm_add_epi16(_mm_mullo_epi16(p0, _mm_sub_epi16(_mm_set1_epi16(256), w)),
                                      _mm_mullo_epi16(p1, w)),
                        8);
                };
                __m128i lo = mix(mix(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t10, zero), wxLo),
                                 mix(_mm_unpacklo_epi8(t01, zero), _mm_unpacklo_epi8(t11, zero), wxLo), wyLo);
                __m128i hi = mix(mix(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t10, zero), wxHi),
                                 mix(_mm_unpackhi_epi8(t01, zero), _mm_unpackhi_epi8(t11, zero), wxHi), wyHi);
                layOver4(row + x, _mm_packus_epi16(lo, hi), a);
            }
            u += (x - from) * du;
            v += (x - from) * dv;
        }
#endif
        for (; x < to; ++x, u += du, v += dv) one(x, u, v);
    });
}

bool wholePixels(float v) {
    return std::isfinite(v) && v == std::round(v) && std::fabs(v) < 1e7f;
}

}  // namespace

void picture(const Canvas& t, cairo_surface_t* src, const Affine& srcToDevice, float alpha, Op op) {
    Bilinear b = sourceOf(src);
    u32 a = static_cast<u32>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    if (a == 0) return;
    const Affine& m = srcToDevice;
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && wholePixels(m.tx) && wholePixels(m.ty)) {
        shifted(t, b, static_cast<int>(m.tx), static_cast<int>(m.ty), a, op);
        return;
    }
    if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && std::fabs(m.tx) < 1e7f && std::fabs(m.ty) < 1e7f) {
        slid(t, b, m, a, op);
        return;
    }
    if (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0 && std::isfinite(m.a) && std::isfinite(m.d) &&
        std::fabs(m.tx) < 1e7f && std::fabs(m.ty) < 1e7f) {
        stretched(t, b, m, a, op);
        return;
    }
    turned(t, b, srcToDevice, a, op);
}

Resampled resampledAt(float scale, int keptLeft, int keptTop, int keptWidth, int keptHeight, bool clamped) {
    Resampled g{scale, keptLeft, keptTop, keptWidth, keptHeight, {}, {}, clamped};
    if (!(scale > 0) || !std::isfinite(scale) || keptWidth <= 0 || keptHeight <= 0) return g;
    const double s = scale;
    auto lo = [&](int kept) { return static_cast<int>(std::floor(kept * s)); };
    auto hi = [&](int kept, int size) { return static_cast<int>(std::ceil((kept + size) * s)); };
    g.span = {lo(keptLeft), lo(keptTop), hi(keptLeft, keptWidth), hi(keptTop, keptHeight)};
    // Pixels whose four texels are all kept ones: from the first whose left texel is the first kept
    // one to the last whose right texel is the last.
    auto inside = [&](int from, int to, int kept, int size, int& first, int& last) {
        first = firstWhere(from, 1, to, s, kept, [](long u) { return u >= 0; });
        last =
            firstWhere(to - 1, -1, from - 1, s, kept, [&](long u) { return (u >> 16) + 1 <= size - 1; }) + 1;
    };
    int x0, x1, y0, y1;
    inside(g.span.x0, g.span.x1, keptLeft, keptWidth, x0, x1);
    inside(g.span.y0, g.span.y1, keptTop, keptHeight, y0, y1);
    g.inside = clamped ? g.span : Clip{x0, y0, x1, y1};
    if (g.inside.empty()) g.inside = {};
    return g;
}

namespace {

// Rows of a grid's pixels over grid columns [x0, x1), in two passes: each kept texel row a pixel row
// falls between is resampled across once, into the columns (the last two are kept, as the next
// pixel rows fall between the same ones or the next), then each pixel mixes the two above and
// below it. A pixel's colour depends on its place in the grid alone.
class GridRows {
  public:
    GridRows(const Bilinear& b, const Resampled& g, int x0, int x1) : b_(b), g_(g) {
        for (int x = x0; x < x1; ++x) cols_.push_back(columnAt(gridTexel(x, g.scale, g.keptLeft)));
        // The columns whose two texels are both inside the picture: read straight from its rows.
        while (inFrom_ < cols_.size() && cols_[inFrom_].kx < 0) ++inFrom_;
        inTo_ = inFrom_;
        while (inTo_ < cols_.size() && cols_[inTo_].kx + 1 < b.w) ++inTo_;
        for (Across& a : across_) a.pixels.resize(cols_.size());
    }

    // Grid row `y` into `out`; false, leaving `out` as it was, where the row is all transparent.
    bool row(int y, u32* out) {
        long v = gridTexel(y, g_.scale, g_.keptTop);
        // Past a clamped edge the edge's own texels: their weights all fall on them.
        if (g_.clamped) v = std::clamp(v, 0L, static_cast<long>(b_.h - 1) * 65536);
        const long ky = v >> 16;
        const Across& upper = across(ky);
        const Across& lower = across(ky + 1);
        if (upper.clear && lower.clear) return false;
        lerpRows(upper.pixels.data(), lower.pixels.data(), static_cast<u32>((v >> 8) & 0xff), cols_.size(),
                 out);
        return true;
    }

  private:
    struct Across {
        long row = LONG_MIN;
        bool clear = true;  // every pixel transparent
        std::vector<u32> pixels;
    };

    u32 texel(const u32* r, long k) const {
        if (g_.clamped) return r[std::clamp(k, 0L, static_cast<long>(b_.w) - 1)];
        return k >= 0 && k < b_.w ? r[k] : 0u;
    }

    // Texel row `k` resampled across the columns (transparent outside the picture).
    const Across& across(long k) {
        for (Across& a : across_)
            if (a.row == k) return a;
        Across& a = across_[next_];
        next_ ^= 1;
        a.row = k;
        if (g_.clamped) k = std::clamp(k, 0L, static_cast<long>(b_.h) - 1);
        const u32* r = k >= 0 && k < b_.h ? reinterpret_cast<const u32*>(b_.data + k * b_.stride) : nullptr;
        // Where the texels the columns read are all transparent (much of a drawn-into layer), so
        // is the row: nothing to mix.
        a.clear = true;
        if (r && !cols_.empty()) {
            const long from = std::max(0L, cols_.front().kx),
                       to = std::min(static_cast<long>(b_.w) - 1, cols_.back().kx + 1);
            u32 any = 0;
            for (long t = from; t <= to; ++t) any |= r[t];
            a.clear = any == 0;
        }
        if (a.clear) {
            std::fill(a.pixels.begin(), a.pixels.end(), 0u);
            return a;
        }
        auto one = [&](size_t i) {
            const Column& c = cols_[i];
            u32 left = texel(r, c.kx), right = texel(r, c.kx + 1);
            a.pixels[i] = left == right ? left : lerp(left, right, c.wx);
        };
        for (size_t i = 0; i < inFrom_; ++i) one(i);
        lerpColumns(r, cols_.data() + inFrom_, inTo_ - inFrom_, a.pixels.data() + inFrom_);
        for (size_t i = inTo_; i < cols_.size(); ++i) one(i);
        return a;
    }

    const Bilinear& b_;
    const Resampled& g_;
    std::vector<Column> cols_;
    size_t inFrom_ = 0, inTo_ = 0;
    Across across_[2];
    int next_ = 0;
};

}  // namespace

void resample(cairo_surface_t* kept, const Resampled& grid, const Clip& rect, unsigned char* out,
              int outStride) {
    const Clip r = meet(rect, grid.span);
    if (r.empty()) return;
    Bilinear b = sourceOf(kept);
    GridRows rows(b, grid, r.x0, r.x1);
    for (int y = r.y0; y < r.y1; ++y) {
        u32* o = reinterpret_cast<u32*>(out + static_cast<std::ptrdiff_t>(y - rect.y0) * outStride) +
                 (r.x0 - rect.x0);
        if (!rows.row(y, o)) std::fill(o, o + (r.x1 - r.x0), 0u);
    }
}

void resampledPicture(const Canvas& t, cairo_surface_t* kept, const Resampled& grid, cairo_surface_t* copy,
                      const Clip& copied, int x, int y, float alpha, Op op) {
    u32 a = static_cast<u32>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
    if (a == 0 || grid.span.empty()) return;
    const Clip span = grid.span;
    const Clip on = landing(t, x + span.x0, y + span.y0, span.x1 - span.x0, span.y1 - span.y0);
    if (on.empty()) return;
    // The device pixels the copy holds.
    const Clip held = copy ? meet(on, {x + copied.x0, y + copied.y0, x + copied.x1, y + copied.y1}) : Clip{};
    if (held == on) {
        shifted(t, sourceOf(copy), x + copied.x0, y + copied.y0, a, op);
        return;
    }
    // The rest resampled as it is laid, row by row: where the copy holds nothing, or beside it.
    Bilinear b = sourceOf(kept), c = copy ? sourceOf(copy) : Bilinear{};
    static thread_local std::vector<u32> row;
    row.resize(static_cast<size_t>(on.x1 - on.x0));
    auto resampled = [&](int from, int to, int y0, int y1) {
        if (from >= to || y0 >= y1) return;
        GridRows rows(b, grid, from - x, to - x);
        for (int yy = y0; yy < y1; ++yy) {
            // A transparent row changes nothing, whatever the operator.
            if (!rows.row(yy - y, row.data())) continue;
            u32* __restrict d = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
            layRow(d + from, row.data(), to - from, a, op);
        }
    };
    if (held.empty()) {
        resampled(on.x0, on.x1, on.y0, on.y1);
        return;
    }
    resampled(on.x0, on.x1, on.y0, held.y0);
    resampled(on.x0, held.x0, held.y0, held.y1);
    for (int yy = held.y0; yy < held.y1; ++yy) {
        const u32* s = reinterpret_cast<const u32*>(c.data + static_cast<std::ptrdiff_t>(yy - y - copied.y0) *
                                                                 c.stride) -
                       (x + copied.x0);
        u32* __restrict d = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
        layRow(d + held.x0, s + held.x0, held.x1 - held.x0, a, op);
    }
    resampled(held.x1, on.x1, held.y0, held.y1);
    resampled(on.x0, on.x1, held.y1, on.y1);
}

void stamp(const Canvas& t, cairo_surface_t* mask, const Affine& maskToDevice, Color4F color, Op op) {
    Bilinear b = sourceOf(mask);
    // The colour premultiplied by its alpha, then by the mask's alpha at each pixel.
    u32 premul = premultiplied(color);
    if (premul >> 24 == 0) return;
    walk(t, b.w, b.h, maskToDevice, op, [b, premul](long u, long v) {
        u32 m = b.alpha(u, v);
        return m == 255 ? premul : (m ? scale(premul, m) : 0u);
    });
}

void copy(const Canvas& t, cairo_surface_t* src, int x, int y) {
    cairo_surface_flush(src);
    const unsigned char* s = cairo_image_surface_get_data(src);
    int ss = cairo_image_surface_get_stride(src);
    const auto [x0, y0, x1, y1] =
        landing(t, x, y, cairo_image_surface_get_width(src), cairo_image_surface_get_height(src));
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy)
        std::memcpy(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride + static_cast<std::ptrdiff_t>(x0) * 4,
                    s + static_cast<std::ptrdiff_t>(yy - y) * ss + static_cast<std::ptrdiff_t>(x0 - x) * 4,
                    static_cast<std::size_t>(x1 - x0) * 4);
}

void coverage(const Canvas& t, cairo_surface_t* a8, int x, int y, Color4F color, Op op) {
    u32 premul = premultiplied(color);
    if (premul >> 24 == 0) return;
    cairo_surface_flush(a8);
    const unsigned char* m = cairo_image_surface_get_data(a8);
    int ms = cairo_image_surface_get_stride(a8);
    const auto [x0, y0, x1, y1] =
        landing(t, x, y, cairo_image_surface_get_width(a8), cairo_image_surface_get_height(a8));
    if (x0 >= x1 || y0 >= y1) return;
    for (int yy = y0; yy < y1; ++yy) {
        const unsigned char* mrow = m + static_cast<std::ptrdiff_t>(yy - y) * ms - x;
        u32* __restrict row = reinterpret_cast<u32*>(t.data + static_cast<std::ptrdiff_t>(yy) * t.stride);
        int xx = x0;
#if defined(__SSE2__)
        if (op != Op::DestOut) {
            // Four pixels at once: the colour times each one's coverage, as `scale` gives it (full
            // coverage gives the colour itself, none gives nothing), then laid over or added.
            const __m128i colour = _mm_set1_epi32(static_cast<int>(premul)), zero = _mm_setzero_si128(),
                          half = _mm_set1_epi16(128);
            for (; xx + 4 <= x1; xx += 4) {
                int cover;
                std::memcpy(&cover, mrow + xx, 4);
                if (cover == 0) continue;
                __m128i c = _mm_cvtsi32_si128(cover);
                c = _mm_unpacklo_epi8(c, c);
                c = _mm_unpacklo_epi16(c, c);  // each coverage in its pixel's four bytes
                __m128i flo = _mm_unpacklo_epi8(c, zero), fhi = _mm_unpackhi_epi8(c, zero);
                __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(colour, zero), flo), half);
                __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(colour, zero), fhi), half);
                lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
                hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
                __m128i s = _mm_packus_epi16(lo, hi);
                auto* dp = reinterpret_cast<__m128i*>(row + xx);
                __m128i d = _mm_loadu_si128(dp);
                _mm_storeu_si128(dp, op == Op::Add ? _mm_adds_epu8(d, s) : over4(s, d));
            }
        }
#endif
        for (; xx < x1; ++xx) {
            u32 a = mrow[xx];
            if (!a) continue;
            combine(row[xx], a == 255 ? premul : scale(premul, a), op);
        }
    }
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
        u32* d = reinterpret_cast<u32*>(dd + static_cast<std::ptrdiff_t>(y) * ds);
        if (a == 255) {
            std::fill(d, d + w, over);
        } else if (a == 0) {
            if (d != s) std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
        } else {
            int x = 0;
#if defined(__SSE2__)
            const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - a)),
                          laid = _mm_set1_epi32(static_cast<int>(over));
            for (; x + 4 <= w; x += 4) {
                __m128i p = scale4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)), keep);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_add_epi8(p, laid));
            }
#endif
            for (; x < w; ++x) d[x] = over + scale(s[x], 255 - a);
        }
    }
    cairo_surface_mark_dirty(dst);
}

}  // namespace eng::blit
