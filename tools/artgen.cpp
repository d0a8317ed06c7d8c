// artgen: writes the placeholder art pack (pictures, particle descriptions, sounds) from
// assets/manifest. Usage: artgen MANIFEST OUTDIR [--force] [--quiet]
//
// Each file's row is hashed into OUTDIR/.artgen_stamp; a file is rewritten only when its row (or
// the generator's look) changed or the file is missing, and files whose rows are gone are removed.

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/picture_pack.h"
#include "tools/artgen_shapes.h"
#include "tools/manifest.h"

namespace fs = std::filesystem;
using artgen::ellipse;
using artgen::Entry;
using artgen::fillStroke;
using artgen::kPi;
using artgen::mix;
using artgen::Rgba;
using artgen::roundRect;
using artgen::Row;
using artgen::setColour;
using artgen::shade;
using artgen::star;

namespace {

// Every file's stamp includes a hash of the generator itself, so a new look rewrites the pack.
std::string lookVersion;
// Read before the jobs are chosen and written anew at the end of a run, once the final file sizes
// are known.
constexpr const char* kStampName = ".artgen_stamp";
// Where words were written on each picture (file, then the box round them: x y w h in pixels from
// the top-left), for the pack's tests.
constexpr const char* kCaptionsName = ".artgen_captions";

// Mixes the bytes in one at a time by xor and multiply, letting the 64-bit product wrap. Passing
// an earlier result as h carries on from it, which is how entryHash joins two strings; an empty
// string returns h unchanged. Stamps, fallback colours, confetti and noise all start from these
// values, so a change here changes the look of the pack.
uint64_t fnv1a(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Values are 0xRRGGBB, without alpha. The map is built on the first call; the language makes other
// threads wait for that, which matters because several workers look colours up at once. After that
// it is read and not changed.
const std::map<std::string, uint32_t>& namedColours() {
    static const std::map<std::string, uint32_t> k = {
        {"red", 0xd93a3a},     {"darkred", 0x8e1c1c},   {"green", 0x3fa34d},    {"darkgreen", 0x22662c},
        {"lime", 0x9be15d},    {"blue", 0x3b6fd9},      {"navy", 0x1f3270},     {"sky", 0x9fd3f2},
        {"cyan", 0x4fd1d9},    {"water", 0x6fb7e8},     {"yellow", 0xf2d13a},   {"gold", 0xe2b23a},
        {"orange", 0xf28c28},  {"brown", 0x8a5a32},     {"wood", 0xc08a52},     {"darkwood", 0x6e4524},
        {"leather", 0xa8322d}, {"white", 0xffffff},     {"cream", 0xf6efd9},    {"black", 0x202020},
        {"grey", 0x8c8c8c},    {"lightgrey", 0xcfcfcf}, {"darkgrey", 0x4a4a4a}, {"steel", 0x9aa6b2},
        {"silver", 0xc9d0d6},  {"pink", 0xf29bc0},      {"purple", 0x8a4fc9},   {"violet", 0xb88ae8},
        {"skin", 0xf1c7a0},    {"hair", 0x4a3020},      {"grass", 0x5dbb4a},    {"pitch", 0xd9c48a},
        {"sand", 0xe8d6a0},    {"glass", 0xd8f0ff},     {"milk", 0xfafaf0},     {"tea", 0xb5773a},
        {"coffee", 0x5a3420},  {"juice", 0xf5a623},     {"foam", 0xfff8e0},     {"dirt", 0x6b5a3a},
        {"mud", 0x54412a},     {"flame", 0xff7a1a},     {"teal", 0x2a9d8f},     {"beige", 0xe6d3b3},
        {"olive", 0x7a8a2a},
    };
    return k;
}

// Takes a name, #rgb, #rrggbb or #rrggbbaa, with an optional /A where A runs from 0 to 255. For
// red/128 the name gives 0xd93a3a, so the red part is 217/255 = 0.85 and alpha is 128/255 = 0.5.
// On false, out is left as it was.
bool parseColour(const std::string& text, Rgba& out) {
    std::string t = text;
    double alpha = 1;
    size_t slash = t.find('/');
    if (slash != std::string::npos) {
        alpha = std::atof(t.c_str() + slash + 1) / 255.0;
        t = t.substr(0, slash);
    }
    uint32_t v = 0;
    if (!t.empty() && t[0] == '#') {
        std::string hex = t.substr(1);
        // The short form doubles each digit: f80 becomes ff8800.
        if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
        if (hex.size() != 6 && hex.size() != 8) return false;
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // Length and digits are checked above, so stoul gets six or eight hex digits and has no
        // reason to throw.
        unsigned long x = std::stoul(hex, nullptr, 16);
        if (hex.size() == 8) {
            // Eight digits carry their own alpha in the last two, which replaces one given after a
            // slash. Shifting them out leaves the same 0xRRGGBB layout as a named colour.
            alpha = (x & 0xff) / 255.0;
            x >>= 8;
        }
        v = static_cast<uint32_t>(x);
    } else {
        auto it = namedColours().find(t);
        if (it == namedColours().end()) return false;
        v = it->second;
    }
    out = {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, alpha};
    return true;
}

// Gives a row without a fill a colour that stays the same from run to run. The hash picks a hue in
// degrees, and the rest turns hue, saturation and value into red, green and blue. A hue of 90
// gives 1.5 sixths, so i = 1 and f = 0.5, and the colour is q, v, p = 0.62, 0.85, 0.38, a soft
// green.
Rgba hashColour(const std::string& name) {
    uint64_t h = fnv1a(name);
    double hue = (h % 360) / 60.0;
    double s = 0.55, v = 0.85;
    int i = static_cast<int>(hue) % 6;
    double f = hue - std::floor(hue), p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Each column is one sixth of the colour circle, so the three arrays must be changed together.
    double r[] = {v, q, p, p, t, v}, g[] = {t, v, v, q, p, p}, b[] = {p, p, t, v, v, q};
    return {r[i], g[i], b[i], 1};
}

// The dark rim of touchable pictures, and the light colour scenery is softened towards.
const Rgba kInk{0.13, 0.11, 0.10, 1};
const Rgba kPaper{0.97, 0.96, 0.93, 1};
constexpr double kSoften = 0.15;

// ---------------------------------------------------------------- pictures

struct Job {
    // Points into the manifest's entries, so that list must not change while jobs are still in
    // use.
    const Entry* entry;
    // Empty means success. The worker that claimed the job writes it, and main reads it after the
    // threads are joined, so no lock is needed.
    std::string error;
    std::string caption;
};

struct Sketch;

// Draws one picture row onto a cairo context. paint settles the colours and the box, drawShape
// hands the shape to a Sketch, and the Sketch calls back for options, icons and backgrounds.
// touch_ and words_ carry state from one method to the next, so a painter serves a single picture.
class Painter {
  public:
    Painter(const Entry& e, std::string& error) : e_(e), row_(*e.row), error_(error) {}

    // An absent key gives the fallback and succeeds; a colour that cannot be read fails and leaves
    // a message naming the key. Callers return false straight away, so that message is the one
    // reported for the file.
    bool colour(const std::string& key, Rgba& out, const Rgba& fallback) {
        std::string v = row_.opt(key, e_.ordinal);
        if (v.empty()) {
            out = fallback;
            return true;
        }
        if (!parseColour(v, out)) {
            error_ = "unknown colour '" + v + "' for " + key;
            return false;
        }
        return true;
    }
    // An absent key gives the fallback, so a caller can pass an impossible value to learn that
    // nothing was set, as overlay does with -1 for level.
    double num(const std::string& key, double fallback) {
        std::string v = row_.opt(key, e_.ordinal);
        return v.empty() ? fallback : std::atof(v.c_str());
    }
    bool pair(const std::string& key, double& a, double& b) {
        std::string v = row_.opt(key, e_.ordinal);
        if (v.empty()) return false;
        return std::sscanf(v.c_str(), "%lf%*[,x]%lf", &a, &b) == 2;
    }
    // 0..1 through the last pattern's range (frame number of an animation).
    double frameFraction() const {
        // The first frame gives 0 and the last 1: in a range of 1 to 5, frame 3 gives 2/4 = 0.5. A
        // picture without a range, or with a range of one number, counts as the last frame, which
        // also keeps the division below from dividing by zero.
        if (row_.ranges.empty()) return 1;
        auto [lo, hi] = row_.ranges.back();
        if (hi == lo) return 1;
        return double(e_.index.back() - lo) / double(hi - lo);
    }

    // Works from the bottom up: settle the colours, choose the box, draw the shape into a group of
    // its own, cut the holes, then lay down rim, drawing and words in that order. On false, error_
    // says why and the caller drops the picture. The context is expected to be fresh, with one
    // unit per pixel.
    bool paint(cairo_t* cr, int W, int H) {
        Rgba fill, line, fill2;
        // Each fallback leans on the colour before it: without a fill the name's hash gives one,
        // and line and fill2 are then shades of that fill. So fill has to be read first.
        if (!colour("fill", fill, hashColour(row_.name))) return false;
        if (!colour("line", line, shade(fill, 0.55))) return false;
        if (!colour("fill2", fill2, shade(fill, 1.3))) return false;
        // Set before anything is drawn, because the softening, the halo and the line width in
        // drawShape all depend on it.
        touch_ = row_.opt("touch") == "1";
        if (!touch_ && row_.shape != "bg") {
            // Scenery stays a little softer than what a child touches.
            fill = mix(fill, kPaper, kSoften);
            fill2 = mix(fill2, kPaper, kSoften);
        }
        // The line read above was derived from the fill before softening. Without a line of its
        // own the picture gets ink if it is touchable, and otherwise a shade of the softened fill,
        // so that outline and face still match.
        if (row_.opt("line", e_.ordinal).empty()) line = touch_ ? kInk : shade(fill, 0.55);
        if (row_.has("cover")) {
            // A backdrop laid over the whole screen: one colour to its very edges, so nothing of
            // the bleed is trimmed away.
            setColour(cr, fill);
            cairo_paint(cr);
            return true;
        }
        std::string shape = row_.shape;
        artgen::Box box{0, 0, double(W), double(H)};
        if (shape == "full") {
            // Transparent full-size picture with one item around its place (design points, y up).
            if (!artgen::itemBox(row_, e_.ordinal, box)) {
                error_ = "bad at= or item= (want at=X,Y item=WxH)";
                return false;
            }
            // From here on the inner shape is drawn into the item's box as though that were the
            // whole picture, round when the row names none.
            shape = row_.opt("ishape", e_.ordinal, "round");
        }
        // A touchable picture gets a light halo and a thick dark rim round its drawn outline; the
        // drawing shrinks to leave them room inside its box.
        double halo = touch_ ? std::clamp(std::min(box.w, box.h) * 0.06, 3.0, 10.0) : 0;
        // The shape gets a group of its own, so that the holes erase just the drawing and the rim
        // can use the finished silhouette as a mask.
        cairo_push_group(cr);
        // A touchable box of 100 x 200 has a halo of 6, so the drawing gets 88 x 188, set in by 6
        // on each side. Boxes under 50 on their short side stay at 3, and those over about 167
        // stay at 10.
        cairo_translate(cr, box.x + halo, box.y + halo);
        bool ok = drawShape(cr, shape, box.w - 2 * halo, box.h - 2 * halo, fill, line, fill2);
        // The holes are given for the whole picture, not for the item's box, so the shift into the
        // box has to be undone first.
        cairo_identity_matrix(cr);
        if (ok) ok = holes(cr, W, H, line);
        // Popped after a failure too, so that the push is matched and the pattern can be freed at
        // the end.
        cairo_pattern_t* drawn = cairo_pop_group(cr);
        if (ok) {
            // The rim goes under the drawing and the words go over it. Words drawn inside the
            // group would become part of the silhouette that the rim follows.
            if (touch_) rim(cr, drawn, W, H, halo);
            cairo_set_source(cr, drawn);
            cairo_paint(cr);
            labels(cr, box.x + halo, box.y + halo, box.w - 2 * halo, box.h - 2 * halo);
        }
        cairo_pattern_destroy(drawn);
        return ok;
    }

    // The box round the words written on the picture, in pixels from the top-left ("" if none).
    std::string caption() const {
        // A width of zero is how words_ says that no text was written. main then drops the file's
        // line from the captions record.
        if (words_.w <= 0) return "";
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.1f %.1f %.1f %.1f", words_.x, words_.y, words_.w, words_.h);
        return buf;
    }

  private:
    // holes=WxH@X,Y|... (design points, y up): windows cut through the drawing, each edged in the
    // line colour, where the game draws something under this picture that must stay in view.
    bool holes(cairo_t* cr, int W, int H, const Rgba& line) {
        std::string spec = row_.opt("holes", e_.ordinal);
        if (spec.empty()) return true;
        // The design rectangle's offset inside the picture, which moves design points onto
        // pictures larger than the design.
        auto [ox, oy] = artgen::designOrigin(W, H);
        for (auto& one : artgen::splitOn(spec, '|')) {
            double w = 0, h = 0, x = 0, y = 0;
            size_t sep = one.find('@');
            if (sep == std::string::npos || !artgen::readPair(one.substr(0, sep), w, h) ||
                !artgen::readPair(one.substr(sep + 1), x, y) || w <= 0 || h <= 0) {
                error_ = "bad holes= '" + one + "' (want WxH@X,Y|WxH@X,Y...)";
                return false;
            }
            // Turns a centre with y up into a top-left corner with y down. With an origin of 0,0
            // on a picture 1136 high, 100x60@320,500 gives left 270 and top 1136 - 530 = 606.
            const double left = ox + x - w / 2, top = H - (oy + y + h / 2);
            // The stroke is twice edge wide and runs half an edge outside the window, so it covers
            // 1.5 edges outside and half an edge inside. Clearing the window afterwards removes
            // the inner part: on a picture 640 wide edge is 3.2, and a frame of 4.8 is left.
            const double edge = std::max(2.0, std::min(W, H) / 200.0);
            // The edge only where the drawing is: a window at its side leaves no line in the air.
            cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
            cairo_rectangle(cr, left - edge / 2, top - edge / 2, w + edge, h + edge);
            setColour(cr, line);
            cairo_set_line_width(cr, edge * 2);
            cairo_stroke(cr);
            // Clears colour and alpha inside the window, down to full transparency. The normal
            // operator comes back at once, because the next window and later drawing count on it.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_rectangle(cr, left, top, w, h);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
        return true;
    }

    // A touchable picture's light halo and dark rim: round the drawing's outline only, so that
    // whatever a see-through picture lies over still shows through it.
    void rim(cairo_t* cr, cairo_pattern_t* drawn, int W, int H, double halo) {
        // Two silhouettes are stacked, a wide light one and a narrower dark one, and then the
        // middle is erased where the drawing lies. With a halo of 10 the dark part is 4.5 wide;
        // with 3 it is held at 2.
        cairo_surface_t* inside = insideOf(drawn, W, H);
        // Erasing with DEST_OUT must touch the rings and nothing else, so they are put together in
        // a group before they reach the picture.
        cairo_push_group(cr);
        ring(cr, drawn, halo, Rgba{1, 1, 0.94, 0.9});
        ring(cr, drawn, std::max(2.0, halo * 0.45), kInk);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_mask_surface(cr, inside, 0, 0);
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
        cairo_surface_destroy(inside);
    }

    // Where the drawing put anything at all, however faint, less a pixel at its edge: the rim
    // reaches under the soft edge so that no light seam shows between them.
    static cairo_surface_t* insideOf(cairo_pattern_t* drawn, int W, int H) {
        // An alpha-only surface keeps the coverage and drops the colours. The caller owns the
        // returned surface and destroys it after use.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
        cairo_t* c = cairo_create(s);
        cairo_set_source(c, drawn);
        cairo_paint(c);
        cairo_destroy(c);
        // Direct access to the pixels needs this flush before reading, and the mark_dirty below
        // after writing, so that cairo's own view of the surface stays right.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        // The test looks at neighbours while the surface is being overwritten, so it reads from
        // this copy. The copy has rows of W bytes, while the surface has rows of stride bytes,
        // which may be longer.
        std::vector<unsigned char> any(size_t(W) * size_t(H));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) any[size_t(y) * W + x] = data[y * stride + x] > 0;
        auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < W && y < H && any[size_t(y) * W + x]; };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // A pixel stays if it and its four direct neighbours are covered; places outside
                // the picture count as empty. A block of 3 x 3 therefore keeps just its centre,
                // and a drawing that touches the picture's border loses a pixel there too.
                bool kept = at(x, y) && at(x - 1, y) && at(x + 1, y) && at(x, y - 1) && at(x, y + 1);
                data[y * stride + x] = kept ? 255 : 0;
            }
        cairo_surface_mark_dirty(s);
        return s;
    }

    // The drawing's silhouette grown by `r` in colour `c`.
    void ring(cairo_t* cr, cairo_pattern_t* drawn, double r, const Rgba& c) {
        // Stamps the silhouette 16 times round a circle of radius r, one copy every 22.5 degrees.
        // At a radius of 10 neighbouring copies are about 4 pixels apart, close enough to merge
        // into one band. A see-through colour grows denser where the copies overlap.
        constexpr int kSteps = 16;
        setColour(cr, c);
        for (int i = 0; i < kSteps; ++i) {
            double a = i * 2 * kPi / kSteps;
            cairo_save(cr);
            // The mask follows the current transformation, so shifting the context is what moves
            // each copy. The save and restore keep the shifts from adding up.
            cairo_translate(cr, std::cos(a) * r, std::sin(a) * r);
            cairo_mask(cr, drawn);
            cairo_restore(cr);
        }
    }

    // The role a picture is drawn as: draw= names it (a ',' list inside picks by the first pattern
    // number, "-" for none); otherwise the label's word, for the plain shapes a role may stand in for.
    std::string role(const std::string& shape) const {
        std::string draw = row_.opt("draw", e_.ordinal);
        if (draw == "-") return "";
        if (!draw.empty()) {
            auto choices = artgen::splitOn(draw, ',');
            size_t pick = 0;
            // The first number's distance from the start of its range chooses the entry, wrapping
            // when the list is shorter. With a range of 3 to 6 and three choices, 4 gives the
            // second and 6 gives the first again.
            if (choices.size() > 1 && !e_.index.empty()) pick = size_t(e_.index[0] - row_.ranges[0].first);
            // Returned even if no such role exists: drawAsRole then reports it. A word from label=
            // gets no such check, as it may be any word.
            return artgen::roleOf(choices[pick % choices.size()]);
        }
        static const std::set<std::string> standIns = {"round", "rect", "ellipse", "stick",
                                                       "bowl",  "cup",  "tri"};
        // Shapes outside the list keep their own drawing whatever their label says; draw= is the
        // way to give them a role.
        if (!standIns.count(shape)) return "";
        std::string r = artgen::roleOf(row_.opt("label", e_.ordinal));
        // A label that names no role gives an empty string, and drawShape goes on to the plain
        // shape.
        return artgen::roleKind(r) == artgen::RoleKind::none ? "" : r;
    }

    // Draws SHAPE filling the box (0,0)-(w,h): as the role it stands for, or as its own drawing.
    bool drawShape(cairo_t* cr, const std::string& shape, double w, double h, const Rgba& fill,
                   const Rgba& line, const Rgba& fill2);

    // A background: sky (fill) over ground (fill2) from the floor line down, the floor measured in
    // the design rectangle and both carried out to the picture's edges (the bleed that wider and
    // longer screens show). plates= puts neutral boards behind buttons, so that a dimmed button
    // shows grey through; decor=rays adds the won cup's rays and confetti, title= a title (where
    // titlebox= says).
    bool background(cairo_t* cr, double w, double h, const Rgba& fill, const Rgba& fill2) {
        auto [ox, oy] = artgen::designOrigin(int(w), int(h));
        // Maps a design point with y up to a pixel with y down. ox and oy are captured as copies
        // by name because they come from a structured binding, which older language rules do not
        // let a lambda capture directly.
        auto at = [&, ox = ox, oy = oy](double x, double y) { return std::pair{ox + x, h - (oy + y)}; };
        // floor= is a share of the design height, not of the picture's, so the floor stays level
        // with the scene's objects on taller pictures. The x passed in makes no difference, as
        // just the second value is kept.
        double horizon = at(0, num("floor", 0.35) * artgen::kDesignHeight).second;
        // The ground under all of it first: where sky and ground meet within a pixel, that pixel
        // stays opaque like the rest (an opaque background is copied, not blended).
        setColour(cr, fill2);
        cairo_paint(cr);
        // The sky goes from the fill at the top to a lighter tint at the floor line. The pattern's
        // coordinates are the picture's own, so its end has to match the rectangle filled with it.
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, horizon);
        Rgba light = mix(fill, Rgba{1, 1, 1, 1}, 0.35);
        cairo_pattern_add_color_stop_rgb(p, 0, fill.r, fill.g, fill.b);
        cairo_pattern_add_color_stop_rgb(p, 1, light.r, light.g, light.b);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 0, w, horizon);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        p = cairo_pattern_create_linear(0, horizon, 0, h);
        Rgba deep = shade(fill2, 0.8);
        cairo_pattern_add_color_stop_rgb(p, 0, fill2.r, fill2.g, fill2.b);
        cairo_pattern_add_color_stop_rgb(p, 1, deep.r, deep.g, deep.b);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, horizon, w, h - horizon);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // A darker strip marks where the floor begins, at least 2 pixels high and about 4.5 on a
        // picture 1136 high.
        setColour(cr, shade(fill2, 0.85));
        cairo_rectangle(cr, 0, horizon, w, std::max(2.0, h * 0.004));
        cairo_fill(cr);

        std::string plates = row_.opt("plates", e_.ordinal);
        if (!plates.empty()) {
            double pw = 0, ph = 0;
            // One size comes first and is shared by the places after it: 200x300@100,400|300,400
            // puts two boards of 200 x 300.
            size_t sep = plates.find('@');
            if (sep == std::string::npos || !artgen::readPair(plates.substr(0, sep), pw, ph)) {
                error_ = "bad plates= (want WxH@X,Y|X,Y...)";
                return false;
            }
            for (auto& one : artgen::splitOn(plates.substr(sep + 1), '|')) {
                double x = 0, y = 0;
                if (!artgen::readPair(one, x, y)) {
                    error_ = "bad plates= place '" + one + "'";
                    return false;
                }
                auto [cx, cy] = at(x, y);
                // A little inside the button, so a lit button covers it whole; through a dimmed one
                // the board shows grey and its padlock shows dark.
                roundRect(cr, cx - pw / 2 + 8, cy - ph / 2 + 8, pw - 16, ph - 26, std::min(pw, ph) * 0.2);
                setColour(cr, Rgba{0.62, 0.63, 0.65, 1});
                cairo_fill(cr);
                // The padlock sits in the lower half of the board, 16 % of its height below the
                // middle. A board of 200 x 300 has r = 48 and its lock 48 below the centre. The
                // arc from pi to 2 pi is the upper half circle, since y runs down here, and the
                // rounded box below it is the body.
                double r = std::min(pw, ph) * 0.24, ly = cy + ph * 0.16;
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx, ly - r * 0.2, r * 0.62, kPi, 2 * kPi);
                setColour(cr, kInk);
                cairo_set_line_width(cr, r * 0.28);
                cairo_stroke(cr);
                roundRect(cr, cx - r, ly - r * 0.2, 2 * r, r * 1.5, r * 0.2);
                cairo_fill(cr);
            }
        }
        std::string decor = row_.opt("decor", e_.ordinal);
        if (decor == "rays") {
            // Rays and confetti for the won cup; the cup itself is the player's own, shown on it.
            auto [tx, ty] = at(150, 770);
            // Twelve wedges start 30 degrees apart, and each spans pi/14, about 13 degrees, so the
            // sky shows between them. They are gathered into one path and filled once.
            for (int i = 0; i < 12; ++i) {
                double a0 = i * kPi / 6, a1 = a0 + kPi / 14;
                cairo_move_to(cr, tx, ty);
                cairo_line_to(cr, tx + std::cos(a0) * 260, ty + std::sin(a0) * 260);
                cairo_line_to(cr, tx + std::cos(a1) * 260, ty + std::sin(a1) * 260);
                cairo_close_path(cr);
            }
            setColour(cr, Rgba{1, 1, 0.85, 0.45});
            cairo_fill(cr);
            // Seeded from the file's name, so the scatter is the same on each run and differs from
            // picture to picture.
            uint64_t seed = fnv1a(e_.name);
            const Rgba confetti[] = {{0.85, 0.23, 0.23, 1},
                                     {0.23, 0.44, 0.85, 1},
                                     {0.25, 0.64, 0.3, 1},
                                     {0.95, 0.82, 0.23, 1},
                                     {0.54, 0.31, 0.79, 1}};
            for (int i = 0; i < 90; ++i) {
                // Each turn steps the seed and takes x, y and the angle from different bits of it.
                // y is scaled to the floor line, so the centres of the pieces stay in the sky.
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                double x = double(seed >> 40 & 0xffff) / 65535.0 * w;
                double y = double(seed >> 20 & 0xfffff) / double(0xfffff) * horizon;
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_rotate(cr, double(seed & 0xff) / 40);
                cairo_rectangle(cr, -6, -3, 12, 6);
                setColour(cr, confetti[i % 5]);
                cairo_fill(cr);
                cairo_restore(cr);
            }
        } else if (!decor.empty()) {
            // A misspelt value fails the picture instead of passing unseen.
            error_ = "unknown decor '" + decor + "' (rays)";
            return false;
        }
        std::string title = row_.opt("title", e_.ordinal);
        if (!title.empty()) {
            // On a ribbon, between the top corner buttons unless titlebox= puts it elsewhere.
            double bw = 340, bh = 124, x = 320, y = 1050;
            std::string box = row_.opt("titlebox", e_.ordinal);
            // Without titlebox= the defaults above stand. With it both halves must parse: the size
            // before the @ and the centre after it.
            size_t sep = box.find('@');
            if (!box.empty() && (sep == std::string::npos || !artgen::readPair(box.substr(0, sep), bw, bh) ||
                                 !artgen::readPair(box.substr(sep + 1), x, y))) {
                error_ = "bad titlebox= (want WxH@X,Y)";
                return false;
            }
            auto [cx, cy] = at(x, y);
            roundRect(cr, cx - bw / 2, cy - bh / 2, bw, bh, std::min(bw, bh) * 0.25);
            fillStroke(cr, Rgba{0.85, 0.23, 0.23, 1}, kInk, 5);
            auto lines = artgen::splitOn(title, '|');
            // Shares the ribbon's height, less 10 at top and bottom, among the lines. With two
            // lines on the default 124, step is 52, the centres lie 36 and 88 below the top, and
            // the letters are 41.6 high; a single line is held at 48.
            double step = (bh - 20) / double(lines.size());
            for (size_t i = 0; i < lines.size(); ++i)
                text(cr, lines[i], cx, cy - bh / 2 + 10 + step * (double(i) + 0.5),
                     std::min(48.0, step * 0.8), bw - 30, true, true);
        }
        return true;
    }

    // Extras on top of a shape: a liquid level or an animation indicator.
    bool overlay(cairo_t* cr, double w, double h, const Rgba& fill2, const Rgba& line, double lw) {
        std::string anim = row_.opt("anim", e_.ordinal);
        // -1 stands for no liquid, as 0 is a valid, empty level. For anim=level the frame decides
        // instead, from 0.1 on the first to 1 on the last, so some liquid shows from the start.
        double level = num("level", -1);
        if (anim == "level") level = 0.1 + 0.9 * frameFraction();
        if (level >= 0) {
            Rgba liquid;
            if (!colour("liquid", liquid, fill2)) return false;
            // Measures up from the bottom, leaving a line's width at both ends. With h = 200, lw =
            // 2 and a level of 0.55 the top is at 200 - 107.8 - 2 = 90.2, and the liquid reaches
            // down to 198.
            double top = h - level * (h - 2 * lw) - lw;
            cairo_save(cr);
            cairo_rectangle(cr, w * 0.12, top, w * 0.76, h - lw - top);
            setColour(cr, liquid, 0.85);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        if (anim == "trace") {
            // A line drawn around a box step by step, the tool at its tip. trace=DX,DY,W,H: the
            // box's centre relative to the picture's centre (design points, y up) and its size.
            double dx = 0, dy = 0, bw = w * 0.6, bh = h * 0.4;
            std::string t = row_.opt("trace", e_.ordinal);
            if (!t.empty() && std::sscanf(t.c_str(), "%lf,%lf,%lf,%lf", &dx, &dy, &bw, &bh) != 4) {
                error_ = "bad trace= (want DX,DY,W,H)";
                return false;
            }
            double x0 = w / 2 + dx - bw / 2, y0 = h / 2 - dy - bh / 2;
            // left is the length of line still to draw. The first frame gets 5 % of the way round,
            // so it is not blank, and the last gets the whole. For a box of 100 x 50 halfway
            // through, 0.525 of 300 is 157.5: the top, the right side and 7.5 of the bottom.
            double per = 2 * (bw + bh), left = per * (0.05 + 0.95 * frameFraction());
            double pts[5][2] = {{x0, y0}, {x0 + bw, y0}, {x0 + bw, y0 + bh}, {x0, y0 + bh}, {x0, y0}};
            cairo_move_to(cr, x0, y0);
            double tx = x0, ty = y0;
            for (int i = 0; i < 4 && left > 0; ++i) {
                double sx = pts[i + 1][0] - pts[i][0], sy = pts[i + 1][1] - pts[i][1];
                // k cuts the last side short where the length runs out. tx and ty end up at that
                // point, which is where the tool's tip goes.
                double len = std::hypot(sx, sy), k = std::min(1.0, left / len);
                tx = pts[i][0] + sx * k;
                ty = pts[i][1] + sy * k;
                cairo_line_to(cr, tx, ty);
                left -= len;
            }
            cairo_set_line_width(cr, std::max(2.0, lw * 1.5));
            setColour(cr, line);
            cairo_stroke(cr);
            // The tool: a slanted stick whose tip is the line's end.
            cairo_move_to(cr, tx, ty);
            cairo_line_to(cr, tx + 40, ty - 70);
            cairo_set_line_width(cr, 12);
            setColour(cr, fill2);
            cairo_stroke(cr);
        } else if (anim == "sweep" || anim == "turn" || anim == "shift") {
            double f = frameFraction();
            // The marker is a small dial in the top right corner, with a radius of 18 % of the
            // short side. For shift it travels instead: its centre goes from r + 2 lw on the left
            // to w - r - 2 lw on the right.
            double r = std::min(w, h) * 0.18;
            double cx = w - r - lw * 2, cy = r + lw * 2;
            if (anim == "shift") cx = r + lw * 2 + f * (w - 2 * r - lw * 4);
            cairo_set_line_width(cr, std::max(1.0, lw * 0.6));
            if (anim == "sweep") {
                cairo_move_to(cr, cx, cy);
                // The wedge opens clockwise from twelve o'clock. At least 2 % of the circle is
                // drawn, so that the first frame, with f = 0, still shows something.
                cairo_arc(cr, cx, cy, r, -kPi / 2, -kPi / 2 + 2 * kPi * std::max(0.02, f));
                cairo_close_path(cr);
                setColour(cr, line, 0.7);
                cairo_fill(cr);
            } else {
                // For turn the hand goes round once through the range, starting upright; for shift
                // it stays upright and the dial's place shows the progress.
                double a = (anim == "turn" ? f * 2 * kPi : 0) - kPi / 2;
                cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
                setColour(cr, line, 0.5);
                cairo_stroke(cr);
                cairo_move_to(cr, cx, cy);
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
                setColour(cr, line);
                cairo_stroke(cr);
            }
        } else if (!anim.empty() && anim != "level" && anim != "trace") {
            // Reached for a name that none of the branches above handles, so a misspelt animation
            // fails the picture.
            error_ = "unknown anim '" + anim + "' (level, sweep, turn, shift, trace)";
            return false;
        }
        return true;
    }

    // Draws the named icon round (cx, cy), r being about half its size. The built-in symbols are
    // tried first, then roles, and what is left is written as letters, so an unknown name shows up
    // as text and is no error. c is the button's face colour; an empty name draws nothing.
    void icon(cairo_t* cr, const std::string& name, double cx, double cy, double r, const Rgba& c) {
        if (name.empty()) return;
        cairo_save(cr);
        // The symbols below share this white source and this line width, so a branch that changes
        // them has to follow its own order. The restore at the end keeps the changes from the
        // caller.
        cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
        cairo_set_line_width(cr, std::max(2.0, r / 5));
        if (name == "play" || name == "next") {
            cairo_move_to(cr, cx - r * 0.6, cy - r);
            cairo_line_to(cr, cx + r, cy);
            cairo_line_to(cr, cx - r * 0.6, cy + r);
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (name == "back" || name == "previous") {
            cairo_move_to(cr, cx + r * 0.6, cy - r);
            cairo_line_to(cr, cx - r, cy);
            cairo_line_to(cr, cx + r * 0.6, cy + r);
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (name == "home") {
            cairo_move_to(cr, cx, cy - r);
            cairo_line_to(cr, cx + r, cy);
            cairo_line_to(cr, cx + r * 0.7, cy);
            cairo_line_to(cr, cx + r * 0.7, cy + r);
            cairo_line_to(cr, cx - r * 0.7, cy + r);
            cairo_line_to(cr, cx - r * 0.7, cy);
            cairo_line_to(cr, cx - r, cy);
            cairo_close_path(cr);
            cairo_fill(cr);
        } else if (name == "close") {
            cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
            cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
            cairo_move_to(cr, cx + r * 0.7, cy - r * 0.7);
            cairo_line_to(cr, cx - r * 0.7, cy + r * 0.7);
            cairo_stroke(cr);
        } else if (name == "music" || name == "sound") {
            note(cr, cx, cy, r);
        } else if (name == "off") {
            // Music off: the same note, dimmed and struck through.
            cairo_push_group(cr);
            note(cr, cx, cy, r);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.5);
            cairo_move_to(cr, cx - r * 0.85, cy - r * 0.85);
            cairo_line_to(cr, cx + r * 0.85, cy + r * 0.85);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColour(cr, kInk);
            cairo_set_line_width(cr, std::max(4.0, r / 3));
            // Keeps the path for a second, thinner white stroke on top. At r = 30 the dark line is
            // 10 wide and the white 5, which leaves 2.5 of dark edge on each side.
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
            cairo_set_line_width(cr, std::max(2.0, r / 6));
            cairo_stroke(cr);
        } else if (name == "gear") {
            star(cr, cx, cy, r, r * 0.75, 8);
            cairo_fill(cr);
            // The middle is painted in the button's face colour, which looks like a hole as long
            // as c matches what lies behind. The camera's lens below works the same way.
            setColour(cr, c);
            cairo_arc(cr, cx, cy, r * 0.3, 0, 2 * kPi);
            cairo_fill(cr);
        } else if (name == "camera") {
            roundRect(cr, cx - r, cy - r * 0.6, r * 2, r * 1.3, r * 0.2);
            cairo_fill(cr);
            setColour(cr, c);
            cairo_arc(cr, cx, cy + r * 0.05, r * 0.4, 0, 2 * kPi);
            cairo_fill(cr);
        } else if (name == "star") {
            star(cr, cx, cy, r, r * 0.45, 5);
            cairo_fill(cr);
        } else if (name == "lock") {
            roundRect(cr, cx - r * 0.7, cy - r * 0.1, r * 1.4, r * 1.1, r * 0.15);
            cairo_fill(cr);
            cairo_arc(cr, cx, cy - r * 0.1, r * 0.45, kPi, 2 * kPi);
            cairo_stroke(cr);
        } else if (name == "more") {
            for (int i = -1; i <= 1; ++i) {
                cairo_arc(cr, cx + i * r * 0.65, cy, r * 0.2, 0, 2 * kPi);
                cairo_fill(cr);
            }
        } else if (name == "power") {
            // With y down the arc runs clockwise from 54 degrees right of the top round to 54
            // degrees short... of it, through the bottom. The upright bar drawn next stands in the
            // open part.
            cairo_arc(cr, cx, cy, r * 0.75, -kPi * 0.3, kPi * 1.3);
            cairo_stroke(cr);
            cairo_move_to(cr, cx, cy - r);
            cairo_line_to(cr, cx, cy - r * 0.1);
            cairo_stroke(cr);
        } else if (artgen::roleKind(artgen::roleOf(name)) != artgen::RoleKind::none) {
            // A drawn thing, light on the button's face (dark on a light face).
            double lum = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            // Weighs the face's brightness. The named yellow comes to about 0.79, above 0.72, so
            // the drawing gets a darker shade of the face; the named blue comes to about 0.42 and
            // gets white.
            Rgba accent = lum > 0.72 ? shade(c, 0.55) : Rgba{1, 1, 1, 1};
            // drawRole fills a box from (0,0), so the origin is moved to the corner of a square of
            // 2.6 r round the icon's centre. The restore below takes the shift back.
            cairo_translate(cr, cx - r * 1.3, cy - r * 1.3);
            artgen::drawRole(cr, artgen::roleOf(name), r * 2.6, r * 2.6, accent, kInk, std::max(1.5, r / 10));
        } else {
            // Any other icon (a level's number): its letters, bold with a dark rim.
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, r * 1.1);
            cairo_text_extents_t ext;
            cairo_text_extents(cr, name.c_str(), &ext);
            // Shrinks text wider than 2.6 r in proportion. At r = 40 the letters start at 44 and
            // may be 104 wide; if they measure 130 the size drops to 35.2.
            if (ext.width > r * 2.6) cairo_set_font_size(cr, r * 1.1 * r * 2.6 / ext.width);
            // Measured again because the size may just have changed, and the centring below uses
            // these extents.
            cairo_text_extents(cr, name.c_str(), &ext);
            cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
            cairo_text_path(cr, name.c_str());
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            setColour(cr, kInk);
            cairo_set_line_width(cr, std::max(2.0, r / 6));
            // The rim is stroked first and the white fill then covers its inner half, so the
            // letters keep their full weight.
            cairo_stroke_preserve(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, 1);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    // A note in the current source, its head low on the left.
    static void note(cairo_t* cr, double cx, double cy, double r) {
        // Sets no colour and no line width: both come from icon, which also uses this for the
        // dimmed note.
        ellipse(cr, cx - r * 0.4, cy + r * 0.6, r * 0.35, r * 0.28);
        cairo_fill(cr);
        cairo_move_to(cr, cx - r * 0.08, cy + r * 0.6);
        cairo_line_to(cr, cx - r * 0.08, cy - r * 0.9);
        cairo_line_to(cr, cx + r * 0.7, cy - r * 0.6);
        cairo_stroke(cr);
    }

    // Text centred at (cx, cy), shrunk to `maxw`: dark on a light rim, or light on a dark one.
    // Returns its box (empty when there was no room).
    artgen::Box text(cairo_t* cr, const std::string& s, double cx, double cy, double size, double maxw,
                     bool bold, bool light = false) {
        // An empty string or a width under 8 draws nothing and leaves words_ alone.
        if (s.empty() || maxw < 8) return {};
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, size);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, s.c_str(), &ext);
        if (ext.width > maxw) {
            // Width grows with size, so one step is enough: 400 wide at size 48 with room for 310
            // gives 37.2. Below 5 the text is given up and an empty box returned. Hinting can
            // change the widths slightly, hence the second measurement.
            size *= maxw / ext.width;
            if (size < 5) return {};
            cairo_set_font_size(cr, size);
            cairo_text_extents(cr, s.c_str(), &ext);
        }
        // The bearings are the gap between the text's origin and its ink. Taking them off centres
        // the visible letters and not the line they stand on.
        double x = cx - ext.width / 2 - ext.x_bearing, y = cy - ext.height / 2 - ext.y_bearing;
        Rgba rim = light ? kInk : Rgba{1, 1, 1, 0.85}, body = light ? Rgba{1, 1, 1, 1} : kInk;
        // Line join and width are changed for the rim alone, and the restore hands the caller's
        // values back.
        cairo_save(cr);
        cairo_move_to(cr, x, y);
        cairo_text_path(cr, s.c_str());
        // Round joins: a mitred rim grows spikes at the sharp corners of letters such as W.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setColour(cr, rim);
        cairo_set_line_width(cr, std::max(1.5, size / 5));
        cairo_stroke(cr);
        cairo_restore(cr);
        // Stroking used up the path and with it the current point, so the start has to be set
        // again before the letters are drawn over the rim.
        cairo_move_to(cr, x, y);
        setColour(cr, body);
        cairo_show_text(cr, s.c_str());
        // Half the rim's width, so the box takes in the rim as well: at size 40 the rim is 8 wide
        // and the pad 4.
        double pad = std::max(1.5, size / 10);
        artgen::Box box{x + ext.x_bearing - pad, y + ext.y_bearing - pad, ext.width + 2 * pad,
                        ext.height + 2 * pad};
        // The first text sets the box, and later ones stretch it to the smallest box round both. A
        // title of several lines thus ends as one entry.
        if (words_.w <= 0) {
            words_ = box;
        } else {
            const double x0 = std::min(words_.x, box.x), y0 = std::min(words_.y, box.y);
            const double x1 = std::max(words_.x + words_.w, box.x + box.w);
            const double y1 = std::max(words_.y + words_.h, box.y + box.h);
            words_ = {x0, y0, x1 - x0, y1 - y0};
        }
        return box;
    }

    // The children who play cannot read: the only words are titles (title=), in the middle of
    // their picture, such as the game's name. Scripts and tests name pictures by file.
    void labels(cairo_t* cr, double x, double y, double w, double h) {
        std::string title = row_.opt("title", e_.ordinal);
        // Backgrounds write their own title on a ribbon, so it must not be written a second time
        // here.
        if (title.empty() || row_.shape == "bg") return;
        // The size follows the smaller of a fifth of the width and h / 2.4, held between 9 and 64:
        // a box of 500 x 200 gives 83 and so 64. text may shrink it further to stay within 86 % of
        // the width.
        text(cr, title, x + w / 2, y + h / 2, std::clamp(std::min(w / 5, h / 2.4), 9.0, 64.0), w * 0.86, true,
             true);
    }

    // A shape's drawing reads the row's options.
    friend struct Sketch;

    bool touch_ = false;
    artgen::Box words_;  // round every word written so far
    // The entry, its row and the error string are held by reference, so they have to outlive the
    // painter.
    const Entry& e_;
    const Row& row_;
    std::string& error_;
};

// ---------------------------------------------------------------- shapes

// One shape drawn filling the box (0,0)-(w,h), in pixels. Each shape a pic row may name is one of
// its drawings, listed in shapes(); a drawing makes only the shape, and whatever goes round it
// (a touchable picture's rim) stays the painter's.
struct Sketch {
    // drawShape fills these members by position, so their order has to match its braces. The
    // drawings trust that the context's origin is the corner of their box.
    Painter& painter;  // the row's options
    cairo_t* cr;
    double w, h, lw;
    Rgba fill, line, fill2;
    // Not given by drawShape, so it takes lw, which has to be declared before it. A stroke lies
    // half on each side of its path, so a margin of lw leaves half a line to spare.
    double m = lw;  // margin so the outline stays inside

    // The role the shape stands for (see Painter::role), in place of the shape's own drawing.
    bool drawAsRole(const std::string& shape, const std::string& role) {
        // role passes unknown names on from draw= alone, so a missing drawing here is a mistake in
        // the row and is reported.
        artgen::RoleKind kind = artgen::roleKind(role);
        if (kind == artgen::RoleKind::none) {
            painter.error_ = "no drawing for draw=" + role;
            return false;
        }
        if (shape == "round" && kind == artgen::RoleKind::tool) {
            // A tool on a panel tile, the tile in a light shade of the tool's colour.
            Rgba face = painter.row_.opt("fill2", painter.e_.ordinal).empty()
                            ? mix(fill, Rgba{1, 1, 1, 1}, 0.7)
                            : fill2;
            roundRect(cr, lw / 2, lw / 2, w - lw, h - lw, std::min(w, h) * 0.2);
            fillStroke(cr, face, line, lw);
            // The tool is drawn in a smaller box, 80 % of the width and 84 % of the height, so
            // that the tile shows round it. The shift is undone, as overlay draws in the same
            // space afterwards.
            cairo_save(cr);
            cairo_translate(cr, w * 0.1, h * 0.08);
            artgen::drawRole(cr, role, w * 0.8, h * 0.84, fill, line, lw * 0.8);
            cairo_restore(cr);
        } else {
            artgen::drawRole(cr, role, w, h, fill, line, lw);
        }
        return true;
    }

    bool drawRect() {
        cairo_rectangle(cr, m, m, w - 2 * m, h - 2 * m);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawRound() {
        roundRect(cr, m, m, w - 2 * m, h - 2 * m, std::min(w, h) * 0.18);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawEllipse() {
        ellipse(cr, w / 2, h / 2, w / 2 - m, h / 2 - m);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawRing() {
        ellipse(cr, w / 2, h / 2, w / 2 - m, h / 2 - m);
        ellipse(cr, w / 2, h / 2, (w / 2 - m) * 0.6, (h / 2 - m) * 0.6);
        // With the even-odd rule the inner ellipse becomes a hole instead of being filled over.
        // The default rule is put back, as later drawing on this context relies on it.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        fillStroke(cr, fill, line, lw);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        return true;
    }

    bool drawStar() {
        star(cr, w / 2, h / 2 + h * 0.04, std::min(w, h) / 2 - m, std::min(w, h) / 4.5, 5);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawTri() {
        cairo_move_to(cr, w / 2, m);
        cairo_line_to(cr, w - m, h - m);
        cairo_line_to(cr, m, h - m);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawDiamond() {
        cairo_move_to(cr, w / 2, m);
        cairo_line_to(cr, w - m, h / 2);
        cairo_line_to(cr, w / 2, h - m);
        cairo_line_to(cr, m, h / 2);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // Soft round particle texture.
    bool drawDot() {
        // Opaque at the centre, 0.6 halfway out and clear at the rim. Beyond the last stop the
        // pattern goes on with its final, clear colour, so painting the whole surface leaves the
        // corners empty. There is no outline, so line plays no part.
        cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::min(w, h) / 2);
        cairo_pattern_add_color_stop_rgba(p, 0, fill.r, fill.g, fill.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 0.5, fill.r, fill.g, fill.b, 0.6);
        cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, 0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        return true;
    }

    // Hint glow: a soft halo with a dashed bright rim, hollow in the middle.
    bool drawGlow() {
        drawHalo();
        double rx = w / 2 - m, ry = h / 2 - m;
        ellipse(cr, w / 2, h / 2, rx * 0.78, ry * 0.78);
        double dash[] = {lw * 4, lw * 3};
        // The dash belongs to the context and not to the path. It is taken off again after the
        // stroke, or the lines that overlay may add would be dashed too.
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, fill2);
        cairo_set_line_width(cr, lw * 1.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        return true;
    }

    // A light's soft halo, hollow in the middle: the glow without the hint's dashed rim.
    bool drawHalo() {
        double rx = w / 2 - m, ry = h / 2 - m;
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2);
        // Scaling turns the unit circle into an ellipse that fills the box, and the gradient
        // stretches along with it.
        cairo_scale(cr, rx, ry);
        // The gradient starts at 0.55 of the radius, and everything inside that takes the first,
        // clear stop, which makes the hollow. The brightest ring is at 0.55 + 0.6 * 0.45 = 0.82 of
        // the radius.
        cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0.55, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(p, 0, fill.r, fill.g, fill.b, 0.0);
        cairo_pattern_add_color_stop_rgba(p, 0.6, fill.r, fill.g, fill.b, 0.75);
        cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, 0);
        cairo_set_source(cr, p);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
        return true;
    }

    // Pointing hand: the index finger points up, the other fingers are folded, thumb at the side.
    bool drawHand() {
        double fw = w * 0.22;
        // Parts are laid over one another from back to front: the palm covers the foot of the
        // finger, and knuckles, thumb and cuff cover the palm's outline. Another order would show
        // lines through the hand.
        roundRect(cr, w * 0.22, m, fw, h * 0.6, fw / 2);
        fillStroke(cr, fill, line, lw);
        roundRect(cr, w * 0.14, h * 0.4, w * 0.72, h * 0.5, w * 0.16);
        fillStroke(cr, fill, line, lw);
        for (int i = 0; i < 3; ++i) {
            ellipse(cr, w * (0.52 + 0.13 * i), h * 0.42, w * 0.075, h * 0.06);
            fillStroke(cr, fill, line, lw);
        }
        ellipse(cr, w * 0.12, h * 0.62, w * 0.1, h * 0.12);
        fillStroke(cr, fill, line, lw);
        roundRect(cr, w * 0.24, h * 0.86, w * 0.52, h * 0.12 - m, lw * 2);
        fillStroke(cr, fill2, line, lw);
        return true;
    }

    // Raised button: rounded face over a darker base, with an icon.
    bool drawButton() {
        // The base starts 6 % lower than the face, and the face ends 8 % of the height sooner.
        // With h = 100 and a margin of 2 the base spans 8 to 98 and the face 2 to 90, so 8 pixels
        // of the darker base show below.
        roundRect(cr, m, m + h * 0.06, w - 2 * m, h - 2 * m - h * 0.06, std::min(w, h) * 0.25);
        fillStroke(cr, shade(fill, 0.7), line, lw);
        roundRect(cr, m, m, w - 2 * m, h - 2 * m - h * 0.08, std::min(w, h) * 0.25);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgba(p, 0, fill2.r, fill2.g, fill2.b, fill2.a);
        cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, fill.a);
        cairo_set_source(cr, p);
        // The path is kept so that the outline can follow the same edge as the gradient.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(p);
        setColour(cr, line);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
        std::string iconName =
            artgen::formatName(painter.row_.opt("icon", painter.e_.ordinal), painter.e_.index);
        // Tall means more than 1.2 times as high as wide. A button of 200 x 300 passes, as 300 is
        // over 240, and its icon sits at 90 instead of 138.
        if (h > w * 1.2) {
            // A tall button (a level) keeps its lower half plain: the level list's board shows
            // a padlock through it while it is dimmed.
            painter.icon(cr, iconName, w / 2, h * 0.3, std::min(w, h) * 0.3, fill);
        } else {
            painter.icon(cr, iconName, w / 2, h * 0.46, std::min(w, h) * 0.3, fill);
        }
        return true;
    }

    bool drawBackground() { return painter.background(cr, w, h, fill, fill2); }

    // Side or bottom panel: a tray with a raised rim.
    bool drawPanel() {
        roundRect(cr, m, m, w - 2 * m, h - 2 * m, std::min(w, h) * 0.08);
        fillStroke(cr, fill, line, lw * 2);
        roundRect(cr, m + lw * 4, m + lw * 4, w - 2 * m - lw * 8, h - 2 * m - lw * 8, std::min(w, h) * 0.06);
        setColour(cr, fill2, 0.6);
        cairo_fill(cr);
        return true;
    }

    bool drawBar() {
        roundRect(cr, m, m, w - 2 * m, h - 2 * m, h / 2);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // A tool: handle (fill2) and head (fill) along the long side.
    bool drawStick() {
        // A square box counts as tall. Either way the handle comes first and the head laps over
        // its end, which hides the joint; the stroke after the branches finishes the head's path.
        bool tall = h >= w;
        if (tall) {
            roundRect(cr, w * 0.35, h * 0.45, w * 0.3, h * 0.55 - m, w * 0.15);
            fillStroke(cr, fill2, line, lw);
            roundRect(cr, m, m, w - 2 * m, h * 0.48, std::min(w, h) * 0.2);
        } else {
            roundRect(cr, w * 0.45, h * 0.35, w * 0.55 - m, h * 0.3, h * 0.15);
            fillStroke(cr, fill2, line, lw);
            roundRect(cr, m, m, w * 0.48, h - 2 * m, std::min(w, h) * 0.2);
        }
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawBowl() {
        cairo_move_to(cr, m, h * 0.3);
        // The control points lie below the box, but the curve does not reach them: at its middle
        // it is at 0.25 * 0.3 + 0.75 * 1.05 = 0.86 of the height. The ellipse drawn afterwards
        // forms the opening and covers the straight upper edge.
        cairo_curve_to(cr, m, h * 1.05, w - m, h * 1.05, w - m, h * 0.3);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        ellipse(cr, w / 2, h * 0.3, w / 2 - m, h * 0.12);
        fillStroke(cr, fill2, line, lw);
        return true;
    }

    bool drawCup() {
        cairo_move_to(cr, w * 0.1, m);
        cairo_line_to(cr, w * 0.9, m);
        cairo_line_to(cr, w * 0.78, h - m);
        cairo_line_to(cr, w * 0.22, h - m);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawFlame() {
        cairo_move_to(cr, w / 2, m);
        cairo_curve_to(cr, w * 1.0, h * 0.45, w * 0.95, h - m, w / 2, h - m);
        cairo_curve_to(cr, w * 0.05, h - m, 0, h * 0.45, w / 2, m);
        fillStroke(cr, fill, line, lw);
        // The inner flame gets no outline, just fill2, and it has to follow the outer one or it
        // would be covered.
        ellipse(cr, w / 2, h * 0.72, w * 0.18, h * 0.2);
        setColour(cr, fill2);
        cairo_fill(cr);
        return true;
    }

    bool drawDrop() {
        cairo_move_to(cr, w / 2, m);
        cairo_curve_to(cr, w * 0.6, h * 0.3, w - m, h * 0.5, w - m, h * 0.68);
        cairo_curve_to(cr, w - m, h * 0.95, m, h * 0.95, m, h * 0.68);
        cairo_curve_to(cr, m, h * 0.5, w * 0.4, h * 0.3, w / 2, m);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawBolt() {
        cairo_move_to(cr, w * 0.6, m);
        cairo_line_to(cr, w * 0.15, h * 0.55);
        cairo_line_to(cr, w * 0.45, h * 0.55);
        cairo_line_to(cr, w * 0.35, h - m);
        cairo_line_to(cr, w * 0.85, h * 0.4);
        cairo_line_to(cr, w * 0.55, h * 0.4);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // A player: head (skin), hair, body in the shirt colour (fill).
    bool drawPerson() {
        Rgba skin, hair;
        // Both colours are read before anything is drawn. Their defaults are fixed and not derived
        // from the fill, which is the shirt here.
        if (!painter.colour("skin", skin, Rgba{0.945, 0.78, 0.63, 1})) return false;
        if (!painter.colour("hair", hair, Rgba{0.29, 0.19, 0.125, 1})) return false;
        double hr = std::min(w * 0.3, h * 0.2);
        // The body goes first so that the head can overlap its top edge.
        roundRect(cr, w * 0.12, h * 0.38, w * 0.76, h * 0.62 - m, w * 0.2);
        fillStroke(cr, fill, line, lw);
        ellipse(cr, w / 2, h * 0.22, hr, hr * 1.1);
        fillStroke(cr, skin, line, lw);
        cairo_new_sub_path(cr);
        // An arc over the upper side, from 1.05 pi to 1.95 pi, closed by a straight chord: a cap
        // of hair. It is slightly wider than the head, so no skin shows along its edge.
        cairo_arc(cr, w / 2, h * 0.22, hr * 1.02, kPi * 1.05, kPi * 1.95);
        cairo_close_path(cr);
        setColour(cr, hair);
        cairo_fill(cr);
        setColour(cr, line);
        ellipse(cr, w / 2 - hr * 0.35, h * 0.22, hr * 0.08, hr * 0.1);
        ellipse(cr, w / 2 + hr * 0.35, h * 0.22, hr * 0.08, hr * 0.1);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, h * 0.25, hr * 0.45, kPi * 0.2, kPi * 0.8);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
        return true;
    }

    bool drawFace() {
        Rgba hair;
        if (!painter.colour("hair", hair, Rgba{0.29, 0.19, 0.125, 1})) return false;
        // Here the fill is the skin itself; there is no skin= as there is for a person or a bust.
        ellipse(cr, w / 2, h / 2, w / 2 - m, h / 2 - m);
        fillStroke(cr, fill, line, lw);
        setColour(cr, line);
        ellipse(cr, w * 0.35, h * 0.42, w * 0.04, h * 0.04);
        ellipse(cr, w * 0.65, h * 0.42, w * 0.04, h * 0.04);
        cairo_fill(cr);
        cairo_arc(cr, w / 2, h * 0.55, w * 0.18, kPi * 0.2, kPi * 0.8);
        cairo_stroke(cr);
        return true;
    }

    bool drawTree() {
        roundRect(cr, w * 0.38, h * 0.45, w * 0.24, h * 0.55 - m, w * 0.05);
        fillStroke(cr, fill2, line, lw);
        // The crown reaches down to 60 % of the height and the trunk starts at 45 %, so the
        // trunk's upper end is hidden behind the leaves.
        ellipse(cr, w / 2, h * 0.3, w / 2 - m, h * 0.3 - m);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    bool drawTrophy() {
        cairo_move_to(cr, w * 0.15, h * 0.08);
        cairo_line_to(cr, w * 0.85, h * 0.08);
        cairo_curve_to(cr, w * 0.85, h * 0.5, w * 0.6, h * 0.58, w * 0.55, h * 0.62);
        cairo_line_to(cr, w * 0.55, h * 0.78);
        cairo_line_to(cr, w * 0.45, h * 0.78);
        cairo_line_to(cr, w * 0.45, h * 0.62);
        cairo_curve_to(cr, w * 0.4, h * 0.58, w * 0.15, h * 0.5, w * 0.15, h * 0.08);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        roundRect(cr, w * 0.25, h * 0.78, w * 0.5, h * 0.22 - m, lw * 2);
        fillStroke(cr, fill2, line, lw);
        cairo_arc(cr, w * 0.15, h * 0.22, w * 0.1, kPi / 2, 3 * kPi / 2);
        cairo_arc(cr, w * 0.85, h * 0.22, w * 0.1, -kPi / 2, kPi / 2);
        setColour(cr, line);
        cairo_stroke(cr);
        return true;
    }

    bool drawCloud() {
        ellipse(cr, w * 0.3, h * 0.6, w * 0.25, h * 0.3);
        ellipse(cr, w * 0.55, h * 0.42, w * 0.28, h * 0.36);
        ellipse(cr, w * 0.75, h * 0.62, w * 0.22, h * 0.28);
        setColour(cr, fill);
        // The three ellipses form one path and are filled together, without an outline, so no
        // inner edges show where they overlap.
        cairo_fill(cr);
        return true;
    }

    // Front of a container: a translucent body with a solid lip along the bottom, so what
    // stands inside still shows.
    bool drawFront() {
        roundRect(cr, m, m, w - 2 * m, h - 2 * m, std::min(w, h) * 0.2);
        setColour(cr, fill, 0.35);
        cairo_fill(cr);
        cairo_move_to(cr, m, h * 0.6);
        cairo_curve_to(cr, w * 0.25, h * 0.72, w * 0.75, h * 0.72, w - m, h * 0.6);
        cairo_line_to(cr, w - m, h - m - std::min(w, h) * 0.2);
        cairo_curve_to(cr, w - m, h - m, w - m, h - m, w - m - std::min(w, h) * 0.2, h - m);
        cairo_line_to(cr, m + std::min(w, h) * 0.2, h - m);
        cairo_curve_to(cr, m, h - m, m, h - m, m, h - m - std::min(w, h) * 0.2);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // A mark to trace or a place to fill: dashed outline, empty inside.
    bool drawOutline() {
        // Set in by twice the margin, which leaves room for the stroke of 1.5 line widths. The
        // same path is first filled at a quarter strength and then dashed.
        roundRect(cr, m * 2, m * 2, w - 4 * m, h - 4 * m, std::min(w, h) * 0.2);
        setColour(cr, fill, 0.25);
        cairo_fill_preserve(cr);
        double dash[] = {lw * 3, lw * 2};
        cairo_set_dash(cr, dash, 2, 0);
        setColour(cr, line);
        cairo_set_line_width(cr, lw * 1.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        return true;
    }

    // A press: a long column (fill2) with the pressing plate (fill) at its bottom.
    bool drawPress() {
        roundRect(cr, w * 0.38, m, w * 0.24, h * 0.9, w * 0.05);
        fillStroke(cr, fill2, line, lw);
        // The plate starts at 86 % and the column runs to about 90 %, so the plate covers its end.
        roundRect(cr, m, h * 0.86, w - 2 * m, h * 0.14 - m, std::min(w, h) * 0.05);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // A lorry driving right: load bed on the left, cab on the right, wheels left to children.
    bool drawTruck() {
        roundRect(cr, m, h * 0.3, w * 0.72, h * 0.45, lw * 2);
        fillStroke(cr, fill, line, lw);
        roundRect(cr, w * 0.74, h * 0.08, w * 0.26 - m, h * 0.67, w * 0.04);
        fillStroke(cr, fill2, line, lw);
        roundRect(cr, w * 0.8, h * 0.15, w * 0.15, h * 0.2, lw);
        setColour(cr, Rgba{0.8, 0.93, 1, 1});
        cairo_fill(cr);
        return true;
    }

    bool drawWheel() {
        ellipse(cr, w / 2, h / 2, w / 2 - m, h / 2 - m);
        fillStroke(cr, fill, line, lw);
        ellipse(cr, w / 2, h / 2, w * 0.22, h * 0.22);
        fillStroke(cr, fill2, line, lw);
        // Three spokes, 120 degrees apart, run from the hub's edge to the rim. Width and height
        // are scaled apart, so they still meet the rim when the box is not square.
        for (int i = 0; i < 3; ++i) {
            double a = i * kPi * 2 / 3;
            cairo_move_to(cr, w / 2 + std::cos(a) * w * 0.22, h / 2 + std::sin(a) * h * 0.22);
            cairo_line_to(cr, w / 2 + std::cos(a) * (w / 2 - m), h / 2 + std::sin(a) * (h / 2 - m));
        }
        setColour(cr, fill2);
        cairo_set_line_width(cr, lw * 2);
        cairo_stroke(cr);
        return true;
    }

    // A cricket bat standing up: handle (fill2) on top, blade (fill) below.
    bool drawBat() {
        roundRect(cr, w * 0.4, m, w * 0.2, h * 0.3, w * 0.08);
        fillStroke(cr, fill2, line, lw);
        roundRect(cr, m, h * 0.28, w - 2 * m, h * 0.72 - m, w * 0.25);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // Head and shoulders, big enough to work on the face: face (skin) centred at 38 % height.
    bool drawBust() {
        Rgba skin, hair;
        if (!painter.colour("skin", skin, Rgba{0.945, 0.78, 0.63, 1})) return false;
        if (!painter.colour("hair", hair, Rgba{0.29, 0.19, 0.125, 1})) return false;
        // Built from back to front: shoulders, neck, ears, face, hair and then the features. The
        // face covers the inner halves of the ears and the top of the neck.
        roundRect(cr, m, h * 0.72, w - 2 * m, h * 0.28 - m, w * 0.2);
        fillStroke(cr, fill, line, lw);
        roundRect(cr, w * 0.42, h * 0.6, w * 0.16, h * 0.16, 0);
        fillStroke(cr, skin, shade(skin, 0.6), lw);
        double cx = w / 2, cy = h * 0.38, rx = w * 0.3, ry = h * 0.3;
        ellipse(cr, cx - rx, cy, rx * 0.12, ry * 0.18);
        ellipse(cr, cx + rx, cy, rx * 0.12, ry * 0.18);
        fillStroke(cr, skin, shade(skin, 0.6), lw);
        ellipse(cr, cx, cy, rx, ry);
        // Skin is outlined in a darker shade of itself, so the heavier line colour is left for the
        // shirt and the features.
        fillStroke(cr, skin, shade(skin, 0.6), lw);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy - ry * 0.2, rx * 1.02, kPi * 1.08, kPi * 1.92);
        cairo_close_path(cr);
        setColour(cr, hair);
        cairo_fill(cr);
        setColour(cr, line);
        ellipse(cr, cx - rx * 0.38, cy - ry * 0.18, rx * 0.1, ry * 0.07);
        ellipse(cr, cx + rx * 0.38, cy - ry * 0.18, rx * 0.1, ry * 0.07);
        cairo_fill(cr);
        cairo_move_to(cr, cx, cy - ry * 0.1);
        cairo_line_to(cr, cx - rx * 0.08, cy + ry * 0.15);
        cairo_line_to(cr, cx + rx * 0.04, cy + ry * 0.15);
        cairo_set_line_width(cr, lw);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy + ry * 0.2, rx * 0.35, kPi * 0.15, kPi * 0.85);
        cairo_stroke(cr);
        return true;
    }

    // A cup with its handle on the right: the body takes the left 72 %.
    bool drawMug() {
        double bw = w * 0.72;
        // The handle is a thick half circle drawn before the body, so the body covers its two
        // ends.
        cairo_arc(cr, bw - lw, h * 0.45, std::min(w - bw, h * 0.25), -kPi / 2, kPi / 2);
        setColour(cr, line);
        cairo_set_line_width(cr, lw * 3);
        cairo_stroke(cr);
        cairo_move_to(cr, m, m);
        cairo_line_to(cr, bw, m);
        cairo_line_to(cr, bw - bw * 0.08, h - m);
        cairo_line_to(cr, bw * 0.08, h - m);
        cairo_close_path(cr);
        fillStroke(cr, fill, line, lw);
        return true;
    }

    // A jug or carton: body with a spout at the top left.
    bool drawJug() {
        roundRect(cr, w * 0.15, h * 0.2, w * 0.7, h * 0.8 - m, w * 0.12);
        fillStroke(cr, fill, line, lw);
        cairo_move_to(cr, w * 0.15, h * 0.22);
        cairo_line_to(cr, m, m);
        cairo_line_to(cr, w * 0.5, h * 0.2);
        cairo_close_path(cr);
        fillStroke(cr, fill2, line, lw);
        return true;
    }

    // Nothing but the name: a fully transparent picture.
    bool drawBlank() { return true; }
};

using ShapeDrawing = bool (Sketch::*)();

// The one list of names a picture row may use, each tied to the Sketch method that draws it; a new
// shape needs a method and a line here. Like the colours, it is built once on the first call, even
// when several workers arrive together.
const std::map<std::string, ShapeDrawing>& shapes() {
    static const std::map<std::string, ShapeDrawing> k = {
        {"rect", &Sketch::drawRect},       {"round", &Sketch::drawRound},   {"ellipse", &Sketch::drawEllipse},
        {"ring", &Sketch::drawRing},       {"star", &Sketch::drawStar},     {"tri", &Sketch::drawTri},
        {"diamond", &Sketch::drawDiamond}, {"dot", &Sketch::drawDot},       {"glow", &Sketch::drawGlow},
        {"hand", &Sketch::drawHand},       {"button", &Sketch::drawButton}, {"bg", &Sketch::drawBackground},
        {"panel", &Sketch::drawPanel},     {"bar", &Sketch::drawBar},       {"stick", &Sketch::drawStick},
        {"bowl", &Sketch::drawBowl},       {"cup", &Sketch::drawCup},       {"flame", &Sketch::drawFlame},
        {"drop", &Sketch::drawDrop},       {"bolt", &Sketch::drawBolt},     {"person", &Sketch::drawPerson},
        {"face", &Sketch::drawFace},       {"tree", &Sketch::drawTree},     {"trophy", &Sketch::drawTrophy},
        {"cloud", &Sketch::drawCloud},     {"front", &Sketch::drawFront},   {"halo", &Sketch::drawHalo},
        {"outline", &Sketch::drawOutline}, {"press", &Sketch::drawPress},   {"truck", &Sketch::drawTruck},
        {"wheel", &Sketch::drawWheel},     {"bat", &Sketch::drawBat},       {"bust", &Sketch::drawBust},
        {"mug", &Sketch::drawMug},         {"jug", &Sketch::drawJug},       {"blank", &Sketch::drawBlank},
    };
    return k;
}

bool Painter::drawShape(cairo_t* cr, const std::string& shape, double w, double h, const Rgba& fill,
                        const Rgba& line, const Rgba& fill2) {
    // Lines are a 32nd of the short side on touchable pictures and a 64th on others, with floors
    // of 2 and 1: a box of 320 gets 10 or 5.
    double lw = touch_ ? std::max(2.0, std::min(w, h) / 32) : std::max(1.0, std::min(w, h) / 64);
    Sketch sketch{*this, cr, w, h, lw, fill, line, fill2};
    // A role goes before the shape's own drawing, so a shape name missing from the table goes
    // unreported when draw= takes its place.
    std::string drawAs = role(shape);
    if (!drawAs.empty()) {
        if (!sketch.drawAsRole(shape, drawAs)) return false;
    } else {
        auto drawing = shapes().find(shape);
        if (drawing == shapes().end()) {
            error_ = "unknown shape '" + shape + "'";
            return false;
        }
        // Set here once for the drawings in the table, so that none of them needs to.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        if (!(sketch.*drawing->second)()) return false;
    }
    // Comes last for roles and shapes alike, so that liquid and animation marks lie on top. Its
    // failure also fails the picture.
    return overlay(cr, w, h, fill2, line, lw);
}

// Paints one entry onto a clear surface of the row's size and stores it in packed form. The
// painter and the packer share one error string, and the packer runs just when painting succeeded,
// so it cannot replace the first message.
bool writePicture(const Entry& e, const fs::path& out, std::string& error, std::string& caption) {
    const Row& row = *e.row;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, row.width, row.height);
    cairo_t* cr = cairo_create(s);
    Painter painter(e, error);
    bool ok = painter.paint(cr, row.width, row.height);
    // Read before the success check; for a failed picture main skips the caption.
    caption = painter.caption();
    cairo_destroy(cr);
    // Written as the engine reads it: the visible pixels and where they sit.
    if (ok) ok = eng::pack::writePacked(s, out.string(), &error);
    cairo_surface_destroy(s);
    return ok;
}

// ---------------------------------------------------------------- particle descriptions

struct ParticleKind {
    // A list of pairs rather than a map, so the keys reach the file in the order written here.
    const char* name;
    std::vector<std::pair<const char*, double>> values;
};

// Looks of the particle kinds; any key can be overridden by the row.
const std::vector<ParticleKind>& particleKinds() {
    static const std::vector<ParticleKind> k = {
        {"burst",
         {{"maxParticles", 60},
          {"duration", 0.2},
          {"emissionRate", 600},
          {"particleLifespan", 0.8},
          {"particleLifespanVariance", 0.3},
          {"angle", 90},
          {"angleVariance", 180},
          {"speed", 260},
          {"speedVariance", 80},
          {"gravityx", 0},
          {"gravityy", -300},
          {"radialAcceleration", 0},
          {"tangentialAcceleration", 0},
          {"startColorRed", 1},
          {"startColorGreen", 0.85},
          {"startColorBlue", 0.3},
          {"startColorAlpha", 1},
          {"startColorVarianceRed", 0.1},
          {"startColorVarianceGreen", 0.15},
          {"startColorVarianceBlue", 0.2},
          {"startColorVarianceAlpha", 0},
          {"finishColorRed", 1},
          {"finishColorGreen", 0.4},
          {"finishColorBlue", 0.1},
          {"finishColorAlpha", 0},
          {"startParticleSize", 36},
          {"startParticleSizeVariance", 12},
          {"finishParticleSize", 8},
          {"sourcePositionVariancex", 20},
          {"sourcePositionVariancey", 20},
          {"emitterType", 0}}},
        {"sparkle",
         {{"maxParticles", 40},
          {"duration", 0.6},
          {"emissionRate", 150},
          {"particleLifespan", 0.9},
          {"particleLifespanVariance", 0.4},
          {"angle", 90},
          {"angleVariance", 180},
          {"speed", 60},
          {"speedVariance", 40},
          {"gravityx", 0},
          {"gravityy", 0},
          {"radialAcceleration", -20},
          {"tangentialAcceleration", 30},
          {"startColorRed", 1},
          {"startColorGreen", 1},
          {"startColorBlue", 0.7},
          {"startColorAlpha", 1},
          {"startColorVarianceRed", 0},
          {"startColorVarianceGreen", 0.1},
          {"startColorVarianceBlue", 0.3},
          {"startColorVarianceAlpha", 0},
          {"finishColorRed", 1},
          {"finishColorGreen", 1},
          {"finishColorBlue", 1},
          {"finishColorAlpha", 0},
          {"startParticleSize", 28},
          {"startParticleSizeVariance", 10},
          {"finishParticleSize", 4},
          {"sourcePositionVariancex", 60},
          {"sourcePositionVariancey", 60},
          {"emitterType", 0}}},
        {"ring",
         {{"maxParticles", 50},
          {"duration", 0.8},
          {"particleLifespan", 0.8},
          {"particleLifespanVariance", 0.2},
          {"angle", 0},
          {"angleVariance", 360},
          {"speed", 0},
          {"speedVariance", 0},
          {"gravityx", 0},
          {"gravityy", 0},
          {"radialAcceleration", 0},
          {"tangentialAcceleration", 0},
          {"startColorRed", 0.5},
          {"startColorGreen", 1},
          {"startColorBlue", 0.6},
          {"startColorAlpha", 1},
          {"startColorVarianceRed", 0.2},
          {"startColorVarianceGreen", 0},
          {"startColorVarianceBlue", 0.2},
          {"startColorVarianceAlpha", 0},
          {"finishColorRed", 1},
          {"finishColorGreen", 1},
          {"finishColorBlue", 1},
          {"finishColorAlpha", 0},
          {"startParticleSize", 30},
          {"startParticleSizeVariance", 8},
          {"finishParticleSize", 6},
          {"sourcePositionVariancex", 0},
          {"sourcePositionVariancey", 0},
          {"emitterType", 1},
          {"maxRadius", 160},
          {"minRadius", 10},
          {"rotatePerSecond", 180}}},
        {"confetti",
         {{"maxParticles", 300},
          {"duration", 3.0},
          {"particleLifespan", 3.5},
          {"particleLifespanVariance", 0.8},
          {"angle", 270},
          {"angleVariance", 25},
          {"speed", 180},
          {"speedVariance", 60},
          {"gravityx", 0},
          {"gravityy", -120},
          {"radialAcceleration", 0},
          {"tangentialAcceleration", 0},
          {"startColorRed", 0.6},
          {"startColorGreen", 0.5},
          {"startColorBlue", 0.5},
          {"startColorAlpha", 1},
          {"startColorVarianceRed", 0.4},
          {"startColorVarianceGreen", 0.5},
          {"startColorVarianceBlue", 0.5},
          {"startColorVarianceAlpha", 0},
          {"finishColorRed", 0.6},
          {"finishColorGreen", 0.5},
          {"finishColorBlue", 0.5},
          {"finishColorAlpha", 0.6},
          {"startParticleSize", 26},
          {"startParticleSizeVariance", 10},
          {"finishParticleSize", 18},
          {"sourcePositionVariancex", 340},
          {"sourcePositionVariancey", 0},
          {"emitterType", 0}}},
        {"shower",
         {{"maxParticles", 200},
          {"duration", -1},
          {"particleLifespan", 0.9},
          {"particleLifespanVariance", 0.2},
          {"angle", 270},
          {"angleVariance", 12},
          {"speed", 420},
          {"speedVariance", 60},
          {"gravityx", 0},
          {"gravityy", -600},
          {"radialAcceleration", 0},
          {"tangentialAcceleration", 0},
          {"startColorRed", 0.6},
          {"startColorGreen", 0.85},
          {"startColorBlue", 1},
          {"startColorAlpha", 0.9},
          {"startColorVarianceRed", 0.1},
          {"startColorVarianceGreen", 0.1},
          {"startColorVarianceBlue", 0},
          {"startColorVarianceAlpha", 0.1},
          {"finishColorRed", 0.8},
          {"finishColorGreen", 0.95},
          {"finishColorBlue", 1},
          {"finishColorAlpha", 0},
          {"startParticleSize", 14},
          {"startParticleSizeVariance", 6},
          {"finishParticleSize", 6},
          {"sourcePositionVariancex", 40},
          {"sourcePositionVariancey", 4},
          {"emitterType", 0}}},
    };
    return k;
}

// Starts from the kind's values, lays the row's options over them and writes the result as a
// property list. texture names the picture file; n is skipped; every other option has to be a
// number.
bool writePlist(const Entry& e, const fs::path& out, std::string& error) {
    const Row& row = *e.row;
    const ParticleKind* kind = nullptr;
    for (auto& k : particleKinds())
        if (row.shape == k.name) kind = &k;
    if (!kind) {
        error = "unknown particle kind '" + row.shape + "' (burst, sparkle, ring, confetti, shower)";
        return false;
    }
    // A copy, because the table is shared by the workers and the row's values go into this list.
    std::vector<std::pair<std::string, double>> values(kind->values.begin(), kind->values.end());
    std::string texture = row.opt("texture", e.ordinal, "Particle_Dot.png");
    for (auto& [key, value] : row.opts) {
        if (key == "texture" || key == "n") continue;
        char* end = nullptr;
        double v = std::strtod(value.c_str(), &end);
        // Refuses empty text, where nothing was read, and text with something left over, such as
        // 12px.
        if (end == value.c_str() || *end) {
            error = "particle value " + key + "=" + value + " is not a number";
            return false;
        }
        bool found = false;
        for (auto& kv : values)
            if (kv.first == key) kv.second = v, found = true;
        // A key the kind does not have is added at the end, so a row can set values that its kind
        // leaves out, such as emissionRate for ring.
        if (!found) values.push_back({key, v});
    }
    std::ofstream f(out);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n";
    f << "\t<key>configName</key>\n\t<string>" << e.name << "</string>\n";
    for (auto& [key, v] : values) {
        // These keys are written as whole numbers, and the cast drops a fraction: 2.9 becomes 2.
        // The rest are written as real numbers.
        bool integer = key == "maxParticles" || key == "emitterType" || key == "blendFuncSource" ||
                       key == "blendFuncDestination";
        f << "\t<key>" << key << "</key>\n";
        if (integer)
            f << "\t<integer>" << static_cast<long>(v) << "</integer>\n";
        else
            f << "\t<real>" << v << "</real>\n";
    }
    // The default pair is added when the row gives no blendFuncSource. A row that sets it has to
    // give blendFuncDestination as well, since neither default is then written.
    bool haveBlend = false;
    for (auto& kv : values) haveBlend |= kv.first == "blendFuncSource";
    if (!haveBlend)
        f << "\t<key>blendFuncSource</key>\n\t<integer>770</integer>\n\t<key>blendFuncDestination</"
             "key>\n\t<integer>1</integer>\n";
    f << "\t<key>textureFileName</key>\n\t<string>" << texture << "</string>\n</dict>\n</plist>\n";
    if (!f) {
        error = "cannot write plist";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- sounds

bool writeSound(const Entry& e, const fs::path& out, std::string& error) {
    const Row& row = *e.row;
    constexpr int kRate = 22050;
    double secs = std::atof(row.opt("secs", e.ordinal, "0.35").c_str());
    double freq = std::atof(row.opt("freq", e.ordinal, "440").c_str());
    // 0 means no slide; a value above 0 is the pitch reached at the end.
    double to = std::atof(row.opt("to", e.ordinal, "0").c_str());
    double vol = std::atof(row.opt("vol", e.ordinal, "0.5").c_str());
    bool loop = row.opt("loop", e.ordinal) == "1";
    std::vector<double> notes;
    {
        std::string list = row.opt("notes", e.ordinal);
        size_t p = 0;
        while (p < list.size()) {
            size_t c = list.find(',', p);
            // When no comma is left c is npos, and the huge length is cut down to the rest of the
            // string. 440,550 gives two notes.
            notes.push_back(std::atof(list.substr(p, c - p).c_str()));
            if (c == std::string::npos) break;
            p = c + 1;
        }
    }
    // Checked before any memory is taken: 30 seconds is 661500 samples at most. freq is needed
    // even with notes, as the noise filter uses it too.
    if (secs <= 0 || secs > 30 || freq <= 0 || vol <= 0 || vol > 1) {
        error = "sound needs 0<secs<=30, freq>0, 0<vol<=1";
        return false;
    }
    const std::string& wave = row.shape;
    static const std::set<std::string> waves = {"sine",  "square", "tri",  "saw",
                                                "noise", "chirp",  "bell", "click"};
    if (!waves.count(wave)) {
        error = "unknown wave '" + wave + "' (sine, square, tri, saw, noise, chirp, bell, click)";
        return false;
    }
    int n = static_cast<int>(secs * kRate);
    std::vector<int16_t> pcm(n);
    // Taken from the file's name, so the noise is the same each time the file is made.
    uint32_t seed = static_cast<uint32_t>(fnv1a(e.name));
    double phase = 0, lowpass = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = freq;
        // Splits the time evenly among the notes: with four notes in 2 seconds, t = 1.2 gives 2.4
        // and so the third. The min keeps rounding near the end from stepping past the last one.
        if (!notes.empty()) f = notes[std::min(notes.size() - 1, size_t(t / secs * notes.size()))];
        // A slide takes the place of the notes. From 400 to 800 the pitch is 600 halfway through.
        if (to > 0) f = freq + (to - freq) * (t / secs);
        // The phase is added up step by step instead of being worked out from t, so a change of
        // pitch bends the wave without a jump. Dropping whole turns keeps it in 0 to 1, which the
        // square, tri and saw formulas need.
        phase += f / kRate;
        phase -= std::floor(phase);
        double s = 0;
        if (wave == "sine" || wave == "chirp" || wave == "bell")
            s = std::sin(2 * kPi * phase);
        else if (wave == "square")
            s = phase < 0.5 ? 0.6 : -0.6;
        else if (wave == "tri")
            s = 4 * std::fabs(phase - 0.5) - 1;
        else if (wave == "saw")
            s = 0.6 * (2 * phase - 1);
        if (wave == "bell") s = 0.7 * s + 0.3 * std::sin(2 * kPi * phase * 2.76);
        if (wave == "noise" || wave == "click") {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed, brought into the range -1 to 1.
            double white = double(seed >> 8) / double(1u << 24) * 2 - 1;
            // Low-pass at freq gives a rushing, brushing or pouring noise.
            double k = std::min(1.0, 2 * kPi * freq / kRate);
            // Moves a share k of the way towards the new random value, so fast changes are
            // smoothed out. At 1000 Hz k is 0.285; a high freq is capped at 1, which lets the
            // noise through as it is.
            lowpass += k * (white - lowpass);
            s = lowpass * 1.6;
        }
        // The loudness over time. A bell falls to about 5 % after half a second and a click to
        // about 2 % after a tenth. The others rise in 10 ms and fade over the last 80 ms, while
        // loops get 20 ms at either end.
        double env = 1;
        if (wave == "bell" || wave == "click")
            env = std::exp(-t * (wave == "click" ? 40 : 6));
        else if (!loop)
            env = std::min(1.0, t / 0.01) * std::min(1.0, (secs - t) / 0.08);
        else
            env = std::min(1.0, std::min(t, secs - t) / 0.02);  // loops: just no clicks at the seam
        // Clamped before scaling, so a loud mix cannot overflow 16 bits; 32000 stays under the
        // limit of 32767.
        pcm[i] = static_cast<int16_t>(std::clamp(s * env * vol, -1.0, 1.0) * 32000);
    }
    std::ofstream f(out, std::ios::binary);
    // Numbers go out in the machine's own byte order, which has to be little-endian, as WAV
    // expects.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the data
    // chunk's head and two per sample.
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: plain PCM, one channel, the sample rate, 44100 bytes a
    // second, 2 bytes per sample and 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    f.write(reinterpret_cast<const char*>(pcm.data()), n * 2);
    if (!f) {
        error = "cannot write sound";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the run

std::string entryHash(const Entry& e) {
    // Starts from the generator's own hash, so lookVersion has to be set before the first call.
    // The line breaks keep neighbouring fields from running together, and the ordinal sets the
    // entries of one row apart.
    uint64_t h = fnv1a(lookVersion);
    h = fnv1a(e.row->kind + "\n" + e.row->text + "\n" + e.file + "\n" + std::to_string(e.ordinal), h);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// What the last run recorded about a file: the hash of its row, and its size on disk after
// packing.
struct Stamp {
    std::string hash;
    uintmax_t size = 0;
};

// One line per file: hash, size in bytes, file name. A file whose size changed since it was
// written (damaged or replaced by hand) is written again.
std::map<std::string, Stamp> readStamp(const fs::path& path) {
    // A missing stamp file gives an empty map, and then each entry counts as new.
    std::map<std::string, Stamp> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Finds the two tabs. A line without both is skipped, so its file is simply written again;
        // the name is last and takes the rest of the line.
        size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        out[line.substr(b + 1)] = {line.substr(0, a), std::strtoull(line.c_str() + a + 1, nullptr, 10)};
    }
    return out;
}

}  // namespace

// Sketch of a screen for reviewing the pack: pictures from DIR centred at design points (y up),
// drawn in order onto a 640 x 1136 canvas. Items: NAME@X,Y[@SCALE].
int compose(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: artgen --compose DIR OUT.png NAME@X,Y[@SCALE] ...\n");
        return 2;
    }
    fs::path dir = argv[2];
    cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 1136);
    cairo_t* cr = cairo_create(canvas);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    for (int i = 4; i < argc; ++i) {
        std::string item = argv[i];
        size_t at = item.find('@');
        double x = 0, y = 0, scale = 1;
        if (at == std::string::npos ||
            std::sscanf(item.c_str() + at + 1, "%lf,%lf@%lf", &x, &y, &scale) < 2) {
            std::fprintf(stderr, "artgen: bad item '%s'\n", item.c_str());
            continue;
        }
        fs::path file = dir / item.substr(0, at);
        // On failure cairo returns a surface holding the error, not a null pointer. That is why
        // the status is asked, and why the surface is destroyed on both paths.
        cairo_surface_t* pic = cairo_image_surface_create_from_png(file.c_str());
        if (cairo_surface_status(pic) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "artgen: cannot read %s\n", item.substr(0, at).c_str());
        } else {
            double w = cairo_image_surface_get_width(pic), h = cairo_image_surface_get_height(pic);
            double left = 0, top = 0;
            // A packed picture is placed by its full size, its kept pixels where they sat.
            std::ifstream in(file, std::ios::binary);
            std::string head(96, '\0');
            in.read(head.data(), static_cast<std::streamsize>(head.size()));
            // Looks for the packing details in the first 96 bytes, passing the number really read
            // because a file may be shorter. Without them the picture's own size is used, with no
            // offset.
            if (auto info = eng::pack::readInfo(reinterpret_cast<const unsigned char*>(head.data()),
                                                static_cast<size_t>(in.gcount()))) {
                w = info->width, h = info->height, left = info->kept.left, top = info->kept.top;
            }
            cairo_save(cr);
            cairo_translate(cr, x, 1136 - y);
            cairo_scale(cr, scale, scale);
            // The origin is now the picture's centre. For a full size of 200 x 100 with kept
            // pixels starting at 30, 10 they are placed at -70, -40, where they sat before the
            // packing.
            cairo_set_source_surface(cr, pic, left - w / 2, top - h / 2);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_surface_destroy(pic);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(canvas, argv[3]);
    cairo_surface_destroy(canvas);
    return 0;
}

// The run goes in fixed stages: read the manifest, compare it with the stamp, remove what is gone,
// make the rest on several threads, pack, then write both records. It returns 2 for wrong usage, 1
// if something failed and 0 otherwise.
int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--compose") == 0) return compose(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: artgen MANIFEST OUTDIR [--force] [--quiet]\n"
                     "       artgen --compose DIR OUT.png NAME@X,Y[@SCALE] ...\n");
        return 2;
    }
    bool force = false, quiet = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0)
            force = true;
        else if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
    }
    auto start = std::chrono::steady_clock::now();
    std::string error;
    auto manifest = artgen::readManifest(argv[1], error);
    if (!manifest) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    // Any bad row ends the run before the output folder is touched, so the pack of the last good
    // run stays whole.
    if (!manifest->errors.empty()) {
        for (auto& e : manifest->errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
        return 1;
    }
    fs::path out = argv[2];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "artgen: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    {
        // Hashes the running program's own bytes, which Linux offers at this path, so a rebuilt
        // generator with different bytes renews the pack. If they cannot be read the program's
        // name is hashed, and then --force is the way to pick up a new look.
        std::ifstream self("/proc/self/exe", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
        lookVersion = std::to_string(fnv1a(bytes.empty() ? std::string(argv[0]) : bytes));
    }
    // Without the captions' record the pictures are drawn again to make it.
    bool freshStart = force || !fs::exists(out / kCaptionsName);
    // An empty stamp makes each entry a job.
    auto stamp = freshStart ? std::map<std::string, Stamp>{} : readStamp(out / kStampName);
    // The stamp to be: each entry's file and hash. Failed files are taken out again before it is
    // written.
    std::map<std::string, std::string> fresh;
    std::vector<Job> jobs;
    for (auto& e : manifest->entries) {
        std::string h = entryHash(e);
        fresh[e.file] = h;
        auto it = stamp.find(e.file);
        // With an error code a missing file is reported instead of thrown, and counts as a reason
        // to write it. The other reasons are no stamp, a different hash or a different size.
        std::error_code sec;
        uintmax_t size = fs::file_size(out / e.file, sec);
        if (it == stamp.end() || it->second.hash != h || sec || size != it->second.size)
            jobs.push_back({&e, {}, {}});
    }
    // Files from rows that are gone (only ever files this generator wrote).
    int removed = 0;
    for (auto& [file, h] : stamp) {
        // Names with a slash are left alone, so a line in the stamp cannot lead to a file outside
        // the folder's top level.
        if (!fresh.count(file) && file.find('/') == std::string::npos && fs::remove(out / file, ec))
            ++removed;
    }
    // Warm up the font machinery on one thread before the workers share it.
    {
        // Draws a letter in both weights that text uses, on a small surface that is thrown away.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* cr = cairo_create(s);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_show_text(cr, "A");
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_show_text(cr, "A");
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    std::atomic<size_t> next{0}, done{0};
    std::mutex printLock;
    int lastShown = -1;
    auto worker = [&] {
        // The atomic counter gives each job to exactly one worker, so jobs can be filled in
        // without a lock. A worker stops when its number is past the end.
        for (size_t i; (i = next++) < jobs.size();) {
            Job& job = jobs[i];
            const Entry& e = *job.entry;
            // Written under a temporary name in the same folder and renamed when complete, so an
            // interrupted run leaves no half-written file under the real name.
            fs::path target = out / e.file, tmp = out / (e.file + ".tmp");
            bool ok = e.row->kind == "pic"     ? writePicture(e, tmp, job.error, job.caption)
                      : e.row->kind == "plist" ? writePlist(e, tmp, job.error)
                                               : writeSound(e, tmp, job.error);
            std::error_code rec;
            if (ok)
                fs::rename(tmp, target, rec);
            else
                fs::remove(tmp, rec);
            // A failed rename counts as a failed file, so it is reported and left out of the
            // stamp.
            if (ok && rec) job.error = "cannot rename into place: " + rec.message();
            size_t d = ++done;
            if (!quiet) {
                std::lock_guard<std::mutex> lock(printLock);
                // Progress in tenths: 37 of 50 gives 7, printed as 70 %. A line is printed when
                // the tenth differs from the last one shown, which the lock protects along with
                // the output.
                int pct = static_cast<int>(d * 10 / jobs.size());
                if (pct != lastShown) {
                    lastShown = pct;
                    std::printf("artgen: %3d%% (%zu/%zu) %s\n", pct * 10, d, jobs.size(), e.file.c_str());
                    std::fflush(stdout);
                }
            }
        }
    };
    // The library may answer 0 when it does not know the number of cores; the clamp turns that
    // into one thread.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> pool;
    // No more threads than jobs, so a run with nothing to do starts none.
    for (unsigned t = 0; t < std::min<size_t>(threads, jobs.size()); ++t) pool.emplace_back(worker);
    // From here on one thread is left. The code below reads the jobs and changes files in the
    // folder, so it has to wait for this.
    for (auto& t : pool) t.join();

    // Pictures dropped into the pack by hand are packed like the generated ones.
    int supplied = 0;
    // Goes through subfolders as well. Generated pictures are met again here, and packFile says
    // through changed whether it rewrote a file.
    for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".png") continue;
        bool changed = false;
        std::string why;
        if (!eng::pack::packFile(it->path().string(), &changed, &why))
            std::fprintf(stderr, "artgen: cannot pack %s: %s\n", it->path().c_str(), why.c_str());
        // changed is added as 0 or 1, so the sum counts the pictures that were rewritten.
        supplied += changed;
    }
    if (supplied && !quiet) std::printf("artgen: %d supplied pictures packed\n", supplied);

    // The old record is loaded first, because pictures that were not redrawn have no job and would
    // lose their lines.
    std::map<std::string, std::string> captions;
    {
        std::ifstream in(out / kCaptionsName);
        std::string line;
        while (std::getline(in, line)) {
            size_t tab = line.find('\t');
            if (tab != std::string::npos) captions[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    for (auto& job : jobs) {
        // A failed job has no caption to trust, so the old line is left here; the filter at the
        // end drops it.
        if (!job.error.empty()) continue;
        if (job.caption.empty())
            captions.erase(job.entry->file);
        else
            captions[job.entry->file] = job.caption;
    }
    int failed = 0;
    for (auto& job : jobs) {
        if (job.error.empty()) continue;
        ++failed;
        // Without a stamp line the file becomes a job again on the next run, even if its row stays
        // the same.
        fresh.erase(job.entry->file);
        std::fprintf(stderr, "%s:%d: %s: %s\n", argv[1], job.entry->row->line, job.entry->file.c_str(),
                     job.error.c_str());
    }
    {
        std::ofstream s(out / kStampName);
        for (auto& [file, h] : fresh) {
            std::error_code sec;
            // Measured after the packing above, so a file changed there still matches its stamp
            // next time. A file whose size cannot be read gets no line and is made again.
            uintmax_t size = fs::file_size(out / file, sec);
            if (!sec) s << h << '\t' << size << '\t' << file << '\n';
        }
    }
    {
        std::ofstream c(out / kCaptionsName);
        // Lines are kept for files that are in the manifest and did not fail, which clears out
        // those of removed rows.
        for (auto& [file, box] : captions)
            if (fresh.count(file)) c << file << '\t' << box << '\n';
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Failures bring the summary out even with --quiet. Written counts the jobs less the failed
    // ones, and unchanged is the entries that needed no job.
    if (!quiet || failed)
        std::printf(
            "artgen: %zu files in the pack, %zu written, %zu unchanged, %d removed, %d failed (%.2f s)\n",
            manifest->entries.size(), jobs.size() - failed, manifest->entries.size() - jobs.size(), removed,
            failed, secs);
    return failed ? 1 : 0;
}
