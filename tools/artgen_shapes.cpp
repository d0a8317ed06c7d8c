/*
 * Draws small pictures, each chosen by a role name, onto a cairo context. The path helpers at the
 * top build or paint shapes in cairo's current user space. Pen maps unit coordinates onto a fitted
 * frame, and a table of lambdas paints each role back to front through it. A caller's label goes
 * through roleOf to become a table key, which roleKind looks up and drawRole paints. Cairo's
 * current path is the state the steps share: one call adds to it and the next fill or stroke uses
 * it up, so the order of calls within a drawing matters.
 */
#include "tools/artgen_shapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>

namespace artgen {

// Scales the three colour channels and leaves alpha alone. A k below 1 darkens and a k above 1
// brightens until the clamp stops it: a channel of 0.8 gives 0.6 at k 0.75, and 1.2 cut to 1.0 at
// k 1.5.
Rgba shade(Rgba c, double k) {
    return {std::clamp(c.r * k, 0.0, 1.0), std::clamp(c.g * k, 0.0, 1.0), std::clamp(c.b * k, 0.0, 1.0), c.a};
}

// Moves each channel the fraction k of the way towards `to`: 0.2 towards 1.0 at k 0.5 gives 0.6.
// The alpha of `to` is ignored. Nothing is clamped, so k has to stay within 0..1 for the result to
// be sure of staying between the two colours.
Rgba mix(Rgba c, Rgba to, double k) {
    return {c.r + (to.r - c.r) * k, c.g + (to.g - c.g) * k, c.b + (to.b - c.b) * k, c.a};
}

// The extra alpha multiplies the colour's own, so a colour that is already translucent gets
// fainter still and does not jump to the new value.
void setColour(cairo_t* cr, const Rgba& c, double extraAlpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * extraAlpha);
}

// Only adds a path; the caller fills or strokes it. The corners run clockwise on screen from the
// top right, and the straight sides need no code of their own because cairo_arc draws a line from
// the current point to the start of its arc.
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius over half the shorter side would make the corner arcs overlap. For a 10 by 4 box
    // with r 3 it becomes 2, which turns the short ends into half circles.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path the first arc would be joined by a line to whatever point an earlier
    // path left behind.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Traces a unit circle in a stretched coordinate system to get an ellipse. A radius of zero or
// less adds no path, since a zero scale would put the cairo context into an error state that
// blocks later drawing.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    // Restoring before anyone strokes keeps the outline equally thick all round, as the line width
    // would be stretched too. The path survives, because cairo_restore does not touch it.
    cairo_restore(cr);
}

// Visits 2 * points corners, switching between the outer radius ro and the inner radius ri. sx and
// sy stretch the two axes separately, so a star given in unit coordinates follows its frame.
void star(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double sx, double sy) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Even steps are tips and odd steps are notches. The angle starts at -kPi / 2, which is
        // straight up because y grows downwards; with 5 points each step turns 36 degrees.
        double r = i % 2 ? ri : ro, a = -kPi / 2 + i * kPi / points;
        double x = cx + r * sx * std::cos(a), y = cy + r * sy * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The fill keeps the path so that the stroke can run along the same edge, and the stroke then
// clears it. Stroking second leaves the inner half of the line visible on top of the fill.
void fillStroke(cairo_t* cr, const Rgba& fill, const Rgba& line, double lw) {
    setColour(cr, fill);
    cairo_fill_preserve(cr);
    setColour(cr, line);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
}

namespace {

// Splits a 0xRRGGBB number into channels of 0..1 with full alpha: 0xc08a52 gives 192/255, 138/255
// and 82/255, about 0.75, 0.54 and 0.32.
Rgba rgb(unsigned v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0, 1};
}

const Rgba kSteel = rgb(0xc9d0d6), kDarkSteel = rgb(0x7d8893), kWood = rgb(0xc08a52),
           kDarkWood = rgb(0x6e4524), kWhite = rgb(0xffffff), kCream = rgb(0xf6efd9), kRed = rgb(0xd93a3a),
           kGold = rgb(0xe2b23a), kSkin = rgb(0xf1c7a0), kWater = rgb(0x6fb7e8), kLeaf = rgb(0x3fa34d),
           kGrass = rgb(0x5dbb4a), kBlack = rgb(0x2a2a2a), kPink = rgb(0xf29bc0), kYellow = rgb(0xf2d13a),
           kBrown = rgb(0x8a5a32);

// A drawing frame of the role's own proportions, fitted and centred in the picture's box; the
// role draws in unit coordinates (0..1 across, 0..1 down).
struct Pen {
    // The context is borrowed: Pen neither references nor destroys it. drawRole fills these fields
    // by position, so their order here has to match the initialiser there.
    cairo_t* cr;
    // ox and oy are the top left corner of the frame, sx and sy its width and height, and lw the
    // outline width, in the user units of the context.
    double ox, oy, sx, sy, lw;
    Rgba ink;

    // Maps a unit position to user space: with ox 20 and sx 60, 0.5 becomes 50. Values outside
    // 0..1 are not cut off, and some curves rely on that for their control points.
    double X(double x) const { return ox + x * sx; }
    double Y(double y) const { return oy + y * sy; }
    // x and y are the top left corner. The radius scales with the shorter side of the frame so
    // that corners stay round: in a 200 by 100 frame r 0.1 is 10 units both ways.
    void rr(double x, double y, double w, double h, double r) {
        roundRect(cr, X(x), Y(y), w * sx, h * sy, r * std::min(sx, sy));
    }
    // Each radius follows its own axis, so equal numbers give a circle only in a square frame.
    // Drawings with another aspect adjust one radius to get something that looks round.
    void el(double cx, double cy, double rx, double ry) { ellipse(cr, X(cx), Y(cy), rx * sx, ry * sy); }
    // Takes a flat list of x, y pairs and closes the outline itself, so the first point need not
    // be repeated at the end.
    void poly(std::initializer_list<double> xy) {
        bool first = true;
        // Testing it + 1 as well makes the loop stop before a lone last number, which is then
        // ignored and not read as half a pair.
        for (auto it = xy.begin(); it != xy.end() && it + 1 != xy.end(); it += 2) {
            if (first)
                cairo_move_to(cr, X(*it), Y(*(it + 1)));
            else
                cairo_line_to(cr, X(*it), Y(*(it + 1)));
            first = false;
        }
        cairo_close_path(cr);
    }
    // Starts a sub-path at the first point and leaves the current point at the last one. Drawings
    // extend it with direct cairo_line_to or cairo_curve_to calls before painting, so it must not
    // close the path.
    void curve(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
        cairo_move_to(cr, X(x0), Y(y0));
        cairo_curve_to(cr, X(x1), Y(y1), X(x2), Y(y2), X(x3), Y(y3));
    }
    // Paints the current path with the ink outline and clears it. Anything to be painted twice has
    // to be traced twice.
    void fill(const Rgba& c) { fillStroke(cr, c, ink, lw); }
    // Fills without an outline, for highlights, dots and shading, and clears the path too.
    void solid(const Rgba& c) {
        setColour(cr, c);
        cairo_fill(cr);
    }
    // A stroke of `width` times the outline's width.
    void stroke(const Rgba& c, double width) {
        setColour(cr, c);
        // The width is relative so that details keep their proportion to the outline: with lw 2, a
        // width of 1.6 draws a line of 3.2 units.
        cairo_set_line_width(cr, lw * width);
        cairo_stroke(cr);
    }
    void line(double x0, double y0, double x1, double y1, const Rgba& c, double width) {
        cairo_move_to(cr, X(x0), Y(y0));
        cairo_line_to(cr, X(x1), Y(y1));
        stroke(c, width);
    }
};

using Draw = std::function<void(Pen&, const Rgba& accent)>;

// One table entry: how the picture is placed in its box, the shape of its frame, and the code that
// paints it.
struct Role {
    // Decides where drawRole puts the frame vertically, and is what roleKind reports to callers.
    RoleKind kind;
    double aspect;  // width / height of the drawing
    // Called with a pen already fitted to the box. The accent is the caller's main colour; a few
    // drawings, such as the tea and the palette, ignore it and use fixed colours.
    Draw draw;
};

void star(Pen& p, double cx, double cy, double ro, double ri, int points) {
    // The qualification is needed because this overload hides the outer star from a plain call
    // inside the unnamed namespace. The radii stay in unit form here, as sx and sy do the scaling.
    artgen::star(p.cr, p.X(cx), p.Y(cy), ro, ri, points, p.sx, p.sy);
}

// Draws two wavy wisps that start at height y and rise by h, so y - h should not fall below 0 if
// they are to stay in the frame.
void steam(Pen& p, double x, double y, double h) {
    for (int i = 0; i < 2; ++i) {
        // The two wisps sit 0.07 to either side of x: for the cup's x of 0.47 they are at 0.40 and
        // 0.54.
        double cx = x + (i - 0.5) * 0.14;
        p.curve(cx, y, cx - 0.06, y - h * 0.3, cx + 0.06, y - h * 0.6, cx, y - h);
        p.stroke(rgb(0xb8c4cc), 1.4);
    }
}

// Common base of the apple, orange and peach. It paints the body, a light spot, a stem and
// possibly a leaf; callers add their own marks afterwards so that these land on top.
void fruit(Pen& p, const Rgba& body, bool leaf) {
    p.el(0.5, 0.56, 0.42, 0.4);
    p.fill(body);
    p.el(0.36, 0.42, 0.09, 0.06);
    p.solid(mix(body, kWhite, 0.5));
    p.line(0.5, 0.2, 0.54, 0.06, kDarkWood, 1.6);
    if (leaf) {
        p.curve(0.54, 0.12, 0.64, 0.0, 0.8, 0.04, 0.78, 0.12);
        // Carries on from the end of the first curve and returns to the leaf's starting point at
        // 0.54, 0.12, so the outline is complete without a closing line.
        cairo_curve_to(p.cr, p.X(0.7), p.Y(0.18), p.X(0.6), p.Y(0.16), p.X(0.54), p.Y(0.12));
        p.fill(kLeaf);
    }
}

// Paints saucer, handle, body, drink and steam in that order. The handle comes before the body so
// that the body hides its two ends.
void cup(Pen& p, const Rgba& body, const Rgba& drink) {
    p.el(0.45, 0.9, 0.44, 0.07);
    p.fill(kWhite);
    // Angles from -kPi / 2 to kPi / 2 give the right half of a circle. The radius uses sx alone,
    // which keeps the handle round whatever the frame's height.
    cairo_arc(p.cr, p.X(0.78), p.Y(0.5), 0.13 * p.sx, -kPi / 2, kPi / 2);
    p.stroke(p.ink, 3.5);
    // The arc is traced again because the stroke before used it up. Laying a body-coloured line of
    // 1.8 over an ink line of 3.5 leaves an ink rim of 0.85 outline widths on both sides.
    cairo_arc(p.cr, p.X(0.78), p.Y(0.5), 0.13 * p.sx, -kPi / 2, kPi / 2);
    p.stroke(body, 1.8);
    p.poly({0.14, 0.3, 0.8, 0.3, 0.72, 0.86, 0.22, 0.86});
    p.fill(body);
    // The rim ellipse is centred at 0.47 with a half width of 0.33, which matches the body's top
    // edge from 0.14 to 0.80.
    p.el(0.47, 0.3, 0.33, 0.06);
    p.fill(drink);
    steam(p, 0.47, 0.22, 0.2);
}

const std::map<std::string, Role>& roles() {
    // Built once, on the first call, and only read afterwards. Keys must have the form roleOf
    // produces: lower case, with no digit, space or hyphen at the end, or labels will not reach
    // them. Coordinates inside the lambdas are fractions of the frame, and later shapes cover
    // earlier ones.
    static const std::map<std::string, Role> k = {
        // ------------------------------------------------ tools and choices
        {"razor", {RoleKind::tool, 0.8, [](Pen& p, const Rgba& a) {
             // The handle starts at 0.3 and the head, painted next, reaches down to 0.32, so the
             // joint is hidden under the head.
             p.rr(0.42, 0.3, 0.16, 0.66, 0.08);
             p.fill(a);
             p.rr(0.12, 0.1, 0.76, 0.22, 0.06);
             p.fill(kSteel);
             p.line(0.16, 0.14, 0.84, 0.14, kWhite, 1.2);
             p.line(0.2, 0.24, 0.8, 0.24, kDarkSteel, 1);
         }}},
        {"trimmer", {RoleKind::tool, 0.55, [](Pen& p, const Rgba& a) {
             p.rr(0.16, 0.2, 0.68, 0.78, 0.3);
             p.fill(a);
             for (int i = 0; i < 6; ++i) {
                 double x = 0.2 + i * 0.12;
                 p.rr(x, 0.04, 0.07, 0.2, 0.03);
                 p.fill(kDarkSteel);
             }
             // This band runs from 0.18 to 0.26 and covers both the lower ends of the teeth at
             // 0.24 and the top edge of the body at 0.2.
             p.rr(0.16, 0.18, 0.68, 0.08, 0.02);
             p.fill(kBlack);
             p.el(0.5, 0.55, 0.12, 0.07);
             p.fill(kRed);
         }}},
        {"foam", {RoleKind::tool, 0.55, [](Pen& p, const Rgba& a) {
             p.rr(0.18, 0.34, 0.64, 0.64, 0.12);
             p.fill(a);
             p.rr(0.18, 0.52, 0.64, 0.16, 0.02);
             p.fill(kWhite);
             p.rr(0.3, 0.22, 0.4, 0.14, 0.04);
             p.fill(kBlack);
             p.el(0.36, 0.13, 0.16, 0.1);
             p.fill(kWhite);
             p.el(0.6, 0.1, 0.16, 0.09);
             p.fill(kWhite);
         }}},
        {"tweezers", {RoleKind::tool, 0.45, [](Pen& p, const Rgba& a) {
             p.poly({0.42, 0.04, 0.58, 0.04, 0.34, 0.96, 0.2, 0.94});
             p.fill(a);
             p.poly({0.42, 0.04, 0.58, 0.04, 0.8, 0.94, 0.66, 0.96});
             p.fill(a);
             // The two arms share the same top edge, and this cap covers the seam between them.
             p.rr(0.38, 0.02, 0.24, 0.1, 0.04);
             p.fill(kDarkSteel);
         }}},
        {"plaster", {RoleKind::tool, 1.6, [](Pen& p, const Rgba& a) {
             p.rr(0.04, 0.24, 0.92, 0.52, 0.24);
             p.fill(a);
             p.rr(0.36, 0.28, 0.28, 0.44, 0.06);
             p.fill(mix(a, kWhite, 0.55));
             // Four columns by two rows of dots, kept clear of the pad that spans 0.36 to 0.64.
             for (double x : {0.14, 0.22, 0.78, 0.86})
                 for (double y : {0.4, 0.6}) {
                     // The radii differ to offset the wide frame: at aspect 1.6, 0.015 across is
                     // about as long as 0.024 down, close to the 0.025 used there, so the dots
                     // look round.
                     p.el(x, y, 0.015, 0.025);
                     p.solid(shade(a, 0.6));
                 }
         }}},
        {"lotion", {RoleKind::tool, 0.55, [](Pen& p, const Rgba& a) {
             p.rr(0.16, 0.32, 0.68, 0.66, 0.16);
             p.fill(a);
             p.rr(0.36, 0.18, 0.28, 0.16, 0.03);
             p.fill(kWhite);
             p.rr(0.44, 0.04, 0.12, 0.16, 0.02);
             p.fill(kWhite);
             p.rr(0.44, 0.04, 0.4, 0.08, 0.03);
             p.fill(kWhite);
             p.el(0.5, 0.66, 0.16, 0.12);
             p.fill(kWhite);
         }}},
        {"shower", {RoleKind::tool, 0.9, [](Pen& p, const Rgba& a) {
             p.rr(0.08, 0.5, 0.14, 0.46, 0.06);
             p.fill(a);
             p.poly({0.1, 0.56, 0.34, 0.3, 0.42, 0.38, 0.2, 0.6});
             p.fill(a);
             p.el(0.58, 0.24, 0.3, 0.18);
             p.fill(kSteel);
             // Five columns with two drops each. The i % 2 term lowers every other column, and the
             // second drop is shifted by 0.04, so the spray does not line up as a grid.
             for (int i = 0; i < 5; ++i) {
                 double x = 0.42 + i * 0.08;
                 p.el(x, 0.5 + (i % 2) * 0.12, 0.025, 0.05);
                 p.fill(kWater);
                 p.el(x + 0.04, 0.76 + (i % 2) * 0.1, 0.025, 0.05);
                 p.fill(kWater);
             }
         }}},
        {"towel", {RoleKind::tool, 1.0, [](Pen& p, const Rgba& a) {
             p.rr(0.1, 0.14, 0.8, 0.72, 0.08);
             p.fill(a);
             p.rr(0.1, 0.62, 0.8, 0.24, 0.08);
             p.fill(shade(a, 0.85));
             p.line(0.14, 0.28, 0.86, 0.28, kWhite, 1.6);
             p.line(0.14, 0.34, 0.86, 0.34, kWhite, 1.6);
         }}},
        {"saw", {RoleKind::tool, 2.0, [](Pen& p, const Rgba& a) {
             cairo_move_to(p.cr, p.X(0.02), p.Y(0.5));
             // Thirteen points make six teeth: even steps lie at 0.74 and odd ones at 0.86. The
             // last x is 0.02 + 12 * 0.055 = 0.68, exactly where the back of the blade begins, so
             // changing the step or the count means changing that edge too.
             for (int i = 0; i <= 12; ++i) {
                 double x = 0.02 + i * 0.055;
                 cairo_line_to(p.cr, p.X(x), p.Y(i % 2 ? 0.86 : 0.74));
             }
             cairo_line_to(p.cr, p.X(0.68), p.Y(0.74));
             cairo_line_to(p.cr, p.X(0.68), p.Y(0.24));
             cairo_line_to(p.cr, p.X(0.02), p.Y(0.44));
             cairo_close_path(p.cr);
             p.fill(kSteel);
             // The handle starts at 0.64 and is painted after the blade, which hides the blade's
             // square end at 0.68.
             p.rr(0.64, 0.14, 0.34, 0.7, 0.16);
             p.fill(a);
             p.rr(0.74, 0.34, 0.16, 0.3, 0.06);
             p.fill(kWhite);
         }}},
        {"pencil", {RoleKind::tool, 0.32, [](Pen& p, const Rgba& a) {
             p.rr(0.2, 0.14, 0.6, 0.6, 0.05);
             p.fill(a);
             p.rr(0.2, 0.02, 0.6, 0.14, 0.15);
             p.fill(kPink);
             p.poly({0.2, 0.74, 0.8, 0.74, 0.5, 0.98});
             p.fill(rgb(0xf0d0a0));
             // The dark tip shares its point with the wooden cone and stays inside it: at 0.88 the
             // cone is still 0.125 wide on each side of the middle, the tip 0.1.
             p.poly({0.4, 0.88, 0.6, 0.88, 0.5, 0.98});
             p.solid(kBlack);
             p.line(0.5, 0.16, 0.5, 0.72, shade(a, 0.75), 1);
         }}},
        {"knife", {RoleKind::tool, 0.3, [](Pen& p, const Rgba& a) {
             // The curve is the cutting edge, from the handle up to the point; the next line comes
             // straight down the back, and closing the path runs along the handle's top at 0.56.
             p.curve(0.24, 0.56, 0.2, 0.3, 0.4, 0.1, 0.76, 0.02);
             cairo_line_to(p.cr, p.X(0.76), p.Y(0.56));
             cairo_close_path(p.cr);
             p.fill(kSteel);
             p.rr(0.2, 0.56, 0.6, 0.42, 0.2);
             p.fill(a);
             p.el(0.5, 0.7, 0.06, 0.02);
             p.solid(kWhite);
             p.el(0.5, 0.84, 0.06, 0.02);
             p.solid(kWhite);
         }}},
        {"glue", {RoleKind::tool, 0.55, [](Pen& p, const Rgba& a) {
             p.rr(0.14, 0.34, 0.72, 0.64, 0.14);
             p.fill(a);
             p.rr(0.14, 0.54, 0.72, 0.22, 0.02);
             p.fill(kWhite);
             p.poly({0.34, 0.34, 0.66, 0.34, 0.54, 0.1, 0.46, 0.1});
             p.fill(kWhite);
             // Two mirrored curves form the drop: down the right side to the bottom, then back up
             // the left to the starting point.
             p.curve(0.5, 0.0, 0.56, 0.06, 0.58, 0.12, 0.5, 0.12);
             cairo_curve_to(p.cr, p.X(0.42), p.Y(0.12), p.X(0.44), p.Y(0.06), p.X(0.5), p.Y(0.0));
             p.fill(mix(a, kWhite, 0.5));
         }}},
        {"mop", {RoleKind::tool, 0.55, [](Pen& p, const Rgba& a) {
             p.rr(0.45, 0.02, 0.1, 0.62, 0.05);
             p.fill(kWood);
             p.rr(0.2, 0.6, 0.6, 0.1, 0.03);
             p.fill(kDarkSteel);
             // Each strand gets its ink line and its coloured line before the next one starts, so
             // the rims remain visible where strands meet. They begin at 0.68, within the bar that
             // ends at 0.70.
             for (int i = 0; i < 7; ++i) {
                 double x = 0.22 + i * 0.093;
                 p.curve(x, 0.68, x - 0.04, 0.8, x + 0.04, 0.88, x - 0.02, 0.98);
                 p.stroke(p.ink, 4.2);
                 p.curve(x, 0.68, x - 0.04, 0.8, x + 0.04, 0.88, x - 0.02, 0.98);
                 p.stroke(a, 2.6);
             }
         }}},
        {"brush", {RoleKind::tool, 0.7, [](Pen& p, const Rgba& a) {
             p.rr(0.42, 0.02, 0.16, 0.5, 0.06);
             p.fill(kWood);
             p.rr(0.1, 0.46, 0.8, 0.2, 0.06);
             p.fill(a);
             for (int i = 0; i < 9; ++i) {
                 double x = 0.14 + i * 0.09;
                 // The lower end leans by (i - 4) * 0.012, so the bristles fan out: the first
                 // leans 0.048 to the left, the fifth is upright and the ninth leans 0.048 to the
                 // right.
                 p.line(x, 0.66, x + (i - 4) * 0.012, 0.96, kBrown, 1.6);
             }
         }}},
        {"sponge", {RoleKind::tool, 1.3, [](Pen& p, const Rgba& a) {
             p.rr(0.06, 0.2, 0.88, 0.62, 0.16);
             p.fill(a);
             p.rr(0.06, 0.2, 0.88, 0.18, 0.1);
             p.fill(kLeaf);
             // Only the first element names std::pair. That fixes the element type of the list,
             // and the bare braces after it convert to the same type; the other lists of points in
             // this table work the same way.
             for (auto [x, y] : {std::pair{0.25, 0.52}, {0.5, 0.62}, {0.72, 0.5}, {0.36, 0.7}, {0.8, 0.7}}) {
                 p.el(x, y, 0.04, 0.05);
                 p.solid(shade(a, 0.7));
             }
         }}},
        {"polish", {RoleKind::tool, 0.75, [](Pen& p, const Rgba& a) {
             p.rr(0.24, 0.4, 0.5, 0.58, 0.12);
             p.fill(a);
             p.poly({0.3, 0.4, 0.68, 0.4, 0.64, 0.22, 0.34, 0.22});
             p.fill(kWhite);
             p.rr(0.3, 0.08, 0.5, 0.16, 0.04);
             p.fill(kWhite);
             p.poly({0.36, 0.24, 0.46, 0.24, 0.38, 0.36});
             p.fill(kWhite);
             for (auto [x, y] : {std::pair{0.9, 0.08}, {0.94, 0.18}, {0.88, 0.26}}) {
                 p.el(x, y, 0.03, 0.03);
                 p.solid(kWater);
             }
         }}},
        {"kettle", {RoleKind::tool, 1.0, [](Pen& p, const Rgba& a) {
             // The spout goes first so that the body covers its base.
             p.poly({0.12, 0.52, 0.02, 0.36, 0.08, 0.34, 0.24, 0.5});
             p.fill(a);
             p.rr(0.2, 0.34, 0.6, 0.6, 0.2);
             p.fill(a);
             // With y growing downwards, kPi to 2 * kPi is the upper half of the circle, so the
             // handle arches over the body. As on the cup, it is traced twice to get an ink rim.
             cairo_arc(p.cr, p.X(0.5), p.Y(0.38), 0.26 * p.sx, kPi, 2 * kPi);
             p.stroke(p.ink, 3.2);
             cairo_arc(p.cr, p.X(0.5), p.Y(0.38), 0.26 * p.sx, kPi, 2 * kPi);
             p.stroke(kBlack, 1.6);
             steam(p, 0.1, 0.3, 0.26);
         }}},
        {"mallet", {RoleKind::tool, 0.9, [](Pen& p, const Rgba& a) {
             p.rr(0.44, 0.3, 0.12, 0.68, 0.05);
             p.fill(kWood);
             p.rr(0.08, 0.06, 0.84, 0.3, 0.1);
             p.fill(a);
             p.line(0.3, 0.06, 0.3, 0.36, shade(a, 0.7), 1);
             p.line(0.7, 0.06, 0.7, 0.36, shade(a, 0.7), 1);
         }}},
        {"paint", {RoleKind::tool, 0.5, [](Pen& p, const Rgba& a) {
             p.rr(0.4, 0.02, 0.2, 0.48, 0.08);
             p.fill(kWood);
             p.rr(0.34, 0.46, 0.32, 0.12, 0.03);
             p.fill(kSteel);
             p.curve(0.34, 0.58, 0.3, 0.8, 0.44, 0.98, 0.5, 0.98);
             cairo_curve_to(p.cr, p.X(0.56), p.Y(0.98), p.X(0.7), p.Y(0.8), p.X(0.66), p.Y(0.58));
             cairo_close_path(p.cr);
             p.fill(a);
         }}},
        {"grip", {RoleKind::tool, 0.4, [](Pen& p, const Rgba& a) {
             p.rr(0.3, 0.02, 0.4, 0.66, 0.16);
             p.fill(a);
             // Each wrap drops 0.08 from left to right and the next starts 0.12 lower. The last
             // one ends at 0.66, just before the grip does at 0.68.
             for (int i = 0; i < 5; ++i) p.line(0.3, 0.1 + i * 0.12, 0.7, 0.18 + i * 0.12, shade(a, 0.6), 1.4);
             p.poly({0.2, 0.68, 0.8, 0.68, 0.9, 0.98, 0.1, 0.98});
             p.fill(kWood);
         }}},
        {"straw", {RoleKind::tool, 0.22, [](Pen& p, const Rgba& a) {
             p.rr(0.3, 0.2, 0.4, 0.78, 0.2);
             p.fill(kWhite);
             for (int i = 0; i < 5; ++i) {
                 p.rr(0.3, 0.26 + i * 0.15, 0.4, 0.07, 0.0);
                 p.solid(a);
             }
             p.poly({0.3, 0.22, 0.7, 0.22, 0.98, 0.06, 0.86, 0.0});
             p.fill(a);
         }}},
        {"jug", {RoleKind::tool, 0.9, [](Pen& p, const Rgba& a) {
             // The handle is painted before the jug so that the jug's side covers its ends.
             cairo_arc(p.cr, p.X(0.8), p.Y(0.52), 0.16 * p.sx, -kPi / 2, kPi / 2);
             p.stroke(p.ink, 4);
             cairo_arc(p.cr, p.X(0.8), p.Y(0.52), 0.16 * p.sx, -kPi / 2, kPi / 2);
             p.stroke(kWhite, 2.2);
             p.poly({0.04, 0.1, 0.3, 0.18, 0.74, 0.18, 0.8, 0.96, 0.2, 0.96, 0.26, 0.3});
             p.fill(mix(kWhite, kWater, 0.15));
             // The contents share the jug's two bottom corners, and the slanted sides keep them
             // following its walls.
             p.poly({0.27, 0.45, 0.77, 0.45, 0.8, 0.96, 0.2, 0.96});
             p.fill(a);
         }}},
        {"glass", {RoleKind::tool, 0.65, [](Pen& p, const Rgba& a) {
             p.poly({0.08, 0.04, 0.92, 0.04, 0.8, 0.96, 0.2, 0.96});
             // The partly transparent fill lets whatever is behind the picture show through the
             // glass.
             p.fill(Rgba{0.85, 0.94, 1, 0.6});
             // The liquid's top corners follow the sloping walls: at height 0.38 the left wall is
             // at about 0.124, and the liquid starts at 0.13.
             p.poly({0.13, 0.38, 0.87, 0.38, 0.8, 0.96, 0.2, 0.96});
             p.fill(a);
             p.line(0.2, 0.1, 0.26, 0.8, Rgba{1, 1, 1, 0.8}, 1.6);
         }}},
        {"cup", {RoleKind::tool, 1.1, [](Pen& p, const Rgba& a) { cup(p, a, rgb(0xb5773a)); }}},
        {"tea", {RoleKind::tool, 1.1, [](Pen& p, const Rgba&) { cup(p, kWhite, rgb(0xb5773a)); }}},
        {"coffee", {RoleKind::tool, 1.1, [](Pen& p, const Rgba&) { cup(p, rgb(0x8a5a32), rgb(0x3a2010)); }}},
        {"bin", {RoleKind::thing, 0.8, [](Pen& p, const Rgba& a) {
             // Its kind is thing although it sits among the tools, so drawRole puts it on the
             // bottom of its box.
             p.poly({0.1, 0.2, 0.9, 0.2, 0.8, 0.98, 0.2, 0.98});
             p.fill(a);
             for (double x : {0.35, 0.5, 0.65}) p.line(x, 0.3, x, 0.9, shade(a, 0.7), 1.4);
             p.rr(0.04, 0.1, 0.92, 0.1, 0.04);
             p.fill(shade(a, 0.8));
             p.rr(0.4, 0.02, 0.2, 0.08, 0.03);
             p.fill(shade(a, 0.8));
         }}},
        {"palette", {RoleKind::tool, 1.25, [](Pen& p, const Rgba&) {
             p.el(0.5, 0.5, 0.46, 0.4);
             p.fill(kWood);
             // The thumb hole is a white spot painted on the wood, not a real opening, so it stays
             // white on a coloured background.
             p.el(0.68, 0.66, 0.08, 0.07);
             p.solid(kWhite);
             int i = 0;
             for (unsigned c : {0xd93a3a, 0xf2d13a, 0x3b6fd9, 0x3fa34d, 0x8a4fc9}) {
                 // The blobs go over the top from left to right in steps of 0.28 * kPi, about 50
                 // degrees, from 162 to roughly 364 degrees. That leaves the lower right free for
                 // the thumb hole.
                 double a = kPi * (0.9 + i++ * 0.28);
                 p.el(0.5 + 0.28 * std::cos(a), 0.5 + 0.24 * std::sin(a), 0.08, 0.08);
                 p.fill(rgb(c));
             }
         }}},
        {"backdrop", {RoleKind::tool, 1.2, [](Pen& p, const Rgba& a) {
             p.rr(0.04, 0.08, 0.92, 0.84, 0.06);
             p.fill(mix(a, rgb(0x9fd3f2), 0.6));
             p.el(0.74, 0.3, 0.1, 0.1);
             p.solid(kYellow);
             p.curve(0.06, 0.8, 0.3, 0.4, 0.5, 0.5, 0.94, 0.7);
             cairo_line_to(p.cr, p.X(0.94), p.Y(0.9));
             cairo_line_to(p.cr, p.X(0.06), p.Y(0.9));
             cairo_close_path(p.cr);
             p.solid(kGrass);
             // The border is drawn a second time because the sky was outlined before the sun and
             // the hill were painted, and the hill comes close enough to cover part of that line.
             p.rr(0.04, 0.08, 0.92, 0.84, 0.06);
             p.stroke(p.ink, 1);
         }}},
        {"levels", {RoleKind::tool, 1.0, [](Pen& p, const Rgba& a) {
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c) {
                     // Cells are 0.38 wide at a pitch of 0.46, which leaves 0.08 both between them
                     // and around the edge: 0.54 + 0.38 = 0.92.
                     p.rr(0.08 + c * 0.46, 0.08 + r * 0.46, 0.38, 0.38, 0.08);
                     p.fill(a);
                 }
         }}},
        {"envelope", {RoleKind::tool, 1.5, [](Pen& p, const Rgba& a) {
             p.rr(0.06, 0.14, 0.88, 0.72, 0.05);
             p.fill(a);
             // An open V for the flap. It is stroked without being closed, so no line appears
             // across the top.
             cairo_move_to(p.cr, p.X(0.06), p.Y(0.16));
             cairo_line_to(p.cr, p.X(0.5), p.Y(0.56));
             cairo_line_to(p.cr, p.X(0.94), p.Y(0.16));
             p.stroke(p.ink, 1);
         }}},
        {"star", {RoleKind::tool, 1.0, [](Pen& p, const Rgba& a) {
             // The centre is below the middle because a five-pointed star reaches less far down
             // than up: its tips lie at 0.08 and about 0.91, which balances the margins.
             star(p, 0.5, 0.54, 0.46, 0.2, 5);
             p.fill(a);
         }}},
        {"handles", {RoleKind::tool, 1.4, [](Pen& p, const Rgba& a) {
             for (double cx : {0.22, 0.78}) {
                 p.el(cx, 0.45, 0.18, 0.26);
                 p.el(cx, 0.45, 0.1, 0.16);
                 // Both ellipses are one path running in the same direction, so the winding rule
                 // would fill the hole. Even-odd leaves the inner one open and makes a ring.
                 cairo_set_fill_rule(p.cr, CAIRO_FILL_RULE_EVEN_ODD);
                 p.fill(a);
                 // The fill rule is context state that lasts beyond this fill, so it is put back
                 // before the next shape.
                 cairo_set_fill_rule(p.cr, CAIRO_FILL_RULE_WINDING);
             }
             p.poly({0.26, 0.12, 0.74, 0.12, 0.64, 0.7, 0.36, 0.7});
             p.fill(mix(a, kWhite, 0.5));
         }}},
        {"plinth", {RoleKind::tool, 1.4, [](Pen& p, const Rgba& a) {
             p.rr(0.3, 0.06, 0.4, 0.3, 0.04);
             p.fill(mix(a, kWhite, 0.5));
             p.rr(0.12, 0.36, 0.76, 0.56, 0.06);
             p.fill(a);
             p.rr(0.3, 0.52, 0.4, 0.2, 0.03);
             p.fill(kGold);
         }}},
        {"wicket", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             for (double x : {0.2, 0.5, 0.8}) {
                 p.rr(x - 0.06, 0.14, 0.12, 0.84, 0.05);
                 p.fill(a);
             }
             // The two bails end at 0.14, right where the stumps begin, with a gap of 0.04 above
             // the middle stump.
             p.rr(0.12, 0.06, 0.36, 0.08, 0.04);
             p.fill(a);
             p.rr(0.52, 0.06, 0.36, 0.08, 0.04);
             p.fill(a);
         }}},
        // ------------------------------------------------ things of the scenes
        {"tree", {RoleKind::thing, 0.58, [](Pen& p, const Rgba& a) {
             p.poly({0.38, 0.5, 0.62, 0.5, 0.64, 1.0, 0.36, 1.0});
             p.fill(kDarkWood);
             for (auto [x, y, r] : {std::tuple{0.28, 0.42, 0.22}, {0.72, 0.42, 0.22}, {0.5, 0.48, 0.24},
                                    {0.32, 0.22, 0.24}, {0.68, 0.22, 0.24}, {0.5, 0.16, 0.3}}) {
                 // The vertical radius is reduced because the frame is taller than wide. With
                 // aspect 0.58 a factor near that value gives almost round clumps: in a frame of
                 // 58 by 100, r 0.3 is 17.4 by 18.6.
                 p.el(x, y, r, r * 0.62);
                 p.fill(a);
             }
             for (auto [x, y] : {std::pair{0.36, 0.24}, {0.62, 0.36}, {0.48, 0.12}}) {
                 p.el(x, y, 0.06, 0.035);
                 p.solid(mix(a, kWhite, 0.3));
             }
         }}},
        {"stump", {RoleKind::thing, 0.5, [](Pen& p, const Rgba& a) {
             p.poly({0.18, 0.02, 0.82, 0.02, 0.84, 0.7, 1.0, 0.86, 0.0, 0.86, 0.16, 0.7});
             p.fill(a);
             for (double x : {0.34, 0.5, 0.66}) p.line(x, 0.14, x + 0.02, 0.7, shade(a, 0.7), 1);
             p.el(0.5, 0.03, 0.32, 0.03);
             p.fill(rgb(0xe0b47a));
             p.el(0.5, 0.03, 0.18, 0.017);
             p.stroke(kBrown, 1);
             p.el(0.5, 0.03, 0.06, 0.007);
             p.stroke(kBrown, 1);
             // Grass painted last, over the foot of the stump, hides the straight bottom edge at
             // 0.86.
             for (auto [x, r] : {std::pair{0.12, 0.16}, {0.5, 0.24}, {0.88, 0.16}}) {
                 p.el(x, 0.9, r, 0.08);
                 p.solid(shade(kGrass, 0.85));
             }
         }}},
        {"log", {RoleKind::thing, 2.1, [](Pen& p, const Rgba& a) {
             p.rr(0.04, 0.1, 0.86, 0.8, 0.2);
             p.fill(a);
             for (double y : {0.3, 0.5, 0.7}) p.line(0.12, y, 0.7, y, shade(a, 0.75), 1);
             // The cut face covers the right end of the bark, and the rings are stroked only, so
             // the face shows between them.
             p.el(0.8, 0.5, 0.16, 0.4);
             p.fill(rgb(0xf0c890));
             p.el(0.8, 0.5, 0.1, 0.26);
             p.stroke(kBrown, 1);
             p.el(0.8, 0.5, 0.045, 0.12);
             p.stroke(kBrown, 1);
         }}},
        {"hair", {RoleKind::thing, 0.72, [](Pen& p, const Rgba& a) {
             // The strands are open curves drawn in the accent colour alone, with no ink around
             // them.
             p.curve(0.2, 0.98, 0.1, 0.6, 0.4, 0.4, 0.3, 0.04);
             p.stroke(a, 1.4);
             p.curve(0.5, 0.98, 0.6, 0.6, 0.4, 0.36, 0.62, 0.08);
             p.stroke(a, 1.4);
             p.curve(0.8, 0.98, 0.9, 0.7, 0.7, 0.4, 0.9, 0.14);
             p.stroke(a, 1.4);
         }}},
        {"lamp", {RoleKind::thing, 0.8, [](Pen& p, const Rgba& a) {
             p.el(0.5, 0.38, 0.46, 0.36);
             // The glow replaces the accent's own alpha with 0.35. It is painted first so that the
             // bulb lies on top of it.
             p.solid(Rgba{a.r, a.g, a.b, 0.35});
             p.curve(0.32, 0.66, 0.1, 0.46, 0.2, 0.1, 0.5, 0.1);
             cairo_curve_to(p.cr, p.X(0.8), p.Y(0.1), p.X(0.9), p.Y(0.46), p.X(0.68), p.Y(0.66));
             cairo_close_path(p.cr);
             p.fill(a);
             p.rr(0.34, 0.66, 0.32, 0.26, 0.06);
             p.fill(kDarkSteel);
             for (double y : {0.74, 0.82}) p.line(0.34, y, 0.66, y, kSteel, 1);
             p.line(0.42, 0.5, 0.5, 0.32, mix(a, rgb(0xff7a1a), 0.6), 1.2);
             p.line(0.5, 0.32, 0.58, 0.5, mix(a, rgb(0xff7a1a), 0.6), 1.2);
         }}},
        {"trophy", {RoleKind::thing, 0.7, [](Pen& p, const Rgba& a) {
             // The handles are rings made with the even-odd rule, and the cup painted after them
             // covers their inner halves.
             for (double cx : {0.16, 0.84}) {
                 p.el(cx, 0.24, 0.13, 0.12);
                 p.el(cx, 0.24, 0.07, 0.07);
                 cairo_set_fill_rule(p.cr, CAIRO_FILL_RULE_EVEN_ODD);
                 p.fill(a);
                 cairo_set_fill_rule(p.cr, CAIRO_FILL_RULE_WINDING);
             }
             // The outline goes down the left side and the stem, then up the right with mirrored
             // points. Closing the path draws the rim from 0.84 back to 0.16 at height 0.06.
             p.curve(0.16, 0.06, 0.16, 0.46, 0.36, 0.56, 0.44, 0.58);
             cairo_line_to(p.cr, p.X(0.44), p.Y(0.74));
             cairo_line_to(p.cr, p.X(0.56), p.Y(0.74));
             cairo_line_to(p.cr, p.X(0.56), p.Y(0.58));
             cairo_curve_to(p.cr, p.X(0.64), p.Y(0.56), p.X(0.84), p.Y(0.46), p.X(0.84), p.Y(0.06));
             cairo_close_path(p.cr);
             p.fill(a);
             p.el(0.36, 0.2, 0.05, 0.1);
             p.solid(mix(a, kWhite, 0.6));
             p.rr(0.26, 0.74, 0.48, 0.1, 0.03);
             p.fill(a);
             p.rr(0.18, 0.84, 0.64, 0.14, 0.03);
             p.fill(kDarkWood);
         }}},
        {"trousers", {RoleKind::thing, 0.62, [](Pen& p, const Rgba& a) {
             // The point at 0.5, 0.3 between the two hems is what parts the legs.
             p.poly({0.1, 0.02, 0.9, 0.02, 0.98, 0.98, 0.56, 0.98, 0.5, 0.3, 0.44, 0.98, 0.02, 0.98});
             p.fill(a);
             p.line(0.1, 0.1, 0.9, 0.1, shade(a, 0.7), 1);
         }}},
        {"cap", {RoleKind::thing, 2.0, [](Pen& p, const Rgba& a) {
             // A curve does not reach its inner control points. With those at height 0 and the
             // ends at 0.8, the dome peaks at 0.2 in the middle, x 0.4, so the button below spans
             // 0.06 to 0.18 just above it.
             p.curve(0.1, 0.8, 0.1, 0.0, 0.7, 0.0, 0.7, 0.8);
             cairo_close_path(p.cr);
             p.fill(a);
             p.rr(0.5, 0.7, 0.48, 0.2, 0.1);
             p.fill(shade(a, 0.8));
             p.el(0.4, 0.12, 0.05, 0.06);
             p.solid(shade(a, 0.7));
         }}},
        {"helmet", {RoleKind::thing, 1.5, [](Pen& p, const Rgba& a) {
             p.curve(0.08, 0.7, 0.08, 0.0, 0.88, 0.0, 0.88, 0.7);
             cairo_close_path(p.cr);
             p.fill(a);
             p.rr(0.6, 0.6, 0.36, 0.12, 0.05);
             p.fill(shade(a, 0.8));
             for (double x : {0.68, 0.78, 0.88}) p.line(x, 0.72, x, 0.98, kSteel, 1.6);
             p.line(0.62, 0.96, 0.96, 0.96, kSteel, 1.6);
         }}},
        {"hat", {RoleKind::thing, 2.4, [](Pen& p, const Rgba& a) {
             // The brim is painted before the crown, so the crown appears to stand in front of its
             // far side.
             p.el(0.5, 0.78, 0.48, 0.18);
             p.fill(a);
             p.rr(0.26, 0.1, 0.48, 0.7, 0.2);
             p.fill(a);
             p.rr(0.26, 0.56, 0.48, 0.14, 0.0);
             p.solid(shade(a, 0.65));
         }}},
        {"pads", {RoleKind::thing, 0.9, [](Pen& p, const Rgba& a) {
             for (double x : {0.04, 0.54}) {
                 p.rr(x, 0.04, 0.42, 0.92, 0.14);
                 p.fill(a);
                 // lx is measured from the left edge of the pad, so the same three offsets serve
                 // both pads.
                 for (double lx : {0.12, 0.21, 0.3}) p.line(x + lx, 0.12, x + lx, 0.88, shade(a, 0.75), 1);
             }
         }}},
        {"gloves", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             p.rr(0.22, 0.3, 0.56, 0.6, 0.18);
             p.fill(a);
             // The fingers are 0.13 wide at a pitch of 0.14 and reach down to 0.42, well into the
             // palm that starts at 0.3, so they look attached.
             for (int i = 0; i < 4; ++i) {
                 p.rr(0.22 + i * 0.14, 0.04, 0.13, 0.38, 0.06);
                 p.fill(a);
             }
             p.rr(0.02, 0.36, 0.26, 0.16, 0.08);
             p.fill(a);
             p.rr(0.22, 0.8, 0.56, 0.14, 0.04);
             p.fill(shade(a, 0.8));
         }}},
        {"shoes", {RoleKind::thing, 3.0, [](Pen& p, const Rgba& a) {
             for (double x : {0.02, 0.52}) {
                 p.curve(x, 0.84, x, 0.2, x + 0.2, 0.1, x + 0.22, 0.36);
                 cairo_curve_to(p.cr, p.X(x + 0.3), p.Y(0.44), p.X(x + 0.46), p.Y(0.5), p.X(x + 0.46), p.Y(0.84));
                 cairo_close_path(p.cr);
                 p.fill(a);
                 // The sole overlaps the shoe from 0.78 and covers its flat lower edge at 0.84.
                 p.rr(x, 0.78, 0.46, 0.14, 0.05);
                 p.fill(kWhite);
             }
         }}},
        {"shirt", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             p.poly({0.3, 0.04, 0.42, 0.1, 0.58, 0.1, 0.7, 0.04, 0.98, 0.22, 0.86, 0.42, 0.76, 0.36, 0.76, 0.96,
                     0.24, 0.96, 0.24, 0.36, 0.14, 0.42, 0.02, 0.22});
             p.fill(a);
             // The neckline hangs between the two collar points at 0.42 and 0.58. It is only
             // stroked, since the body is already painted.
             p.curve(0.42, 0.1, 0.44, 0.22, 0.56, 0.22, 0.58, 0.1);
             p.stroke(p.ink, 1);
             star(p, 0.5, 0.56, 0.14, 0.06, 5);
             p.solid(mix(a, kWhite, 0.7));
         }}},
        {"bat", {RoleKind::thing, 0.26, [](Pen& p, const Rgba& a) {
             p.rr(0.36, 0.02, 0.28, 0.34, 0.12);
             p.fill(kBlack);
             p.rr(0.06, 0.32, 0.88, 0.66, 0.3);
             p.fill(a);
         }}},
        {"apple", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) { fruit(p, a, true); }}},
        {"orange", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             // The shared fruit is painted first; the darker dots must follow or the body would
             // cover them.
             fruit(p, a, true);
             for (auto [x, y] : {std::pair{0.6, 0.6}, {0.4, 0.7}, {0.66, 0.76}}) {
                 p.el(x, y, 0.015, 0.015);
                 p.solid(shade(a, 0.75));
             }
         }}},
        {"peach", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             fruit(p, a, true);
             p.curve(0.5, 0.2, 0.42, 0.4, 0.42, 0.7, 0.5, 0.94);
             p.stroke(shade(a, 0.8), 1);
         }}},
        {"lime", {RoleKind::thing, 1.3, [](Pen& p, const Rgba& a) {
             p.el(0.5, 0.5, 0.44, 0.34);
             p.fill(a);
             p.el(0.36, 0.4, 0.1, 0.05);
             p.solid(mix(a, kWhite, 0.5));
         }}},
        {"mango", {RoleKind::thing, 1.2, [](Pen& p, const Rgba& a) {
             // Three joined curves go round the fruit, each starting where the last one ended, and
             // return to 0.1, 0.6.
             p.curve(0.1, 0.6, 0.1, 0.1, 0.7, 0.0, 0.9, 0.3);
             cairo_curve_to(p.cr, p.X(1.0), p.Y(0.6), p.X(0.6), p.Y(0.96), p.X(0.36), p.Y(0.9));
             cairo_curve_to(p.cr, p.X(0.2), p.Y(0.86), p.X(0.1), p.Y(0.76), p.X(0.1), p.Y(0.6));
             cairo_close_path(p.cr);
             p.fill(a);
             p.el(0.74, 0.36, 0.1, 0.08);
             p.solid(mix(a, kRed, 0.4));
         }}},
        {"banana", {RoleKind::thing, 1.3, [](Pen& p, const Rgba& a) {
             // The first curve is the lower, outer edge; the second comes back along a shallower
             // arc, and the space between them is the crescent.
             p.curve(0.06, 0.3, 0.2, 0.9, 0.8, 0.9, 0.94, 0.2);
             cairo_curve_to(p.cr, p.X(0.8), p.Y(0.6), p.X(0.3), p.Y(0.66), p.X(0.06), p.Y(0.3));
             cairo_close_path(p.cr);
             p.fill(a);
             p.line(0.92, 0.22, 0.96, 0.1, kDarkWood, 1.6);
             p.el(0.06, 0.3, 0.03, 0.03);
             p.solid(kDarkWood);
         }}},
        {"kiwi", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             p.el(0.5, 0.5, 0.44, 0.44);
             p.fill(kBrown);
             p.el(0.5, 0.5, 0.36, 0.36);
             p.fill(a);
             p.el(0.5, 0.5, 0.12, 0.12);
             p.solid(kCream);
             for (int i = 0; i < 10; ++i) {
                 // Ten seeds, 36 degrees apart, on a ring of 0.22, which lies between the pale
                 // core at 0.12 and the edge of the flesh at 0.36.
                 double ang = i * kPi / 5;
                 p.el(0.5 + 0.22 * std::cos(ang), 0.5 + 0.22 * std::sin(ang), 0.02, 0.03);
                 p.solid(kBlack);
             }
         }}},
        {"grape", {RoleKind::thing, 0.8, [](Pen& p, const Rgba& a) {
             // Neighbours overlap, so the order of this list decides which grape lies in front:
             // later ones cover earlier ones, and the lowest is on top.
             for (auto [x, y] : {std::pair{0.3, 0.3}, {0.5, 0.3}, {0.7, 0.3}, {0.4, 0.5}, {0.6, 0.5},
                                 {0.3, 0.5}, {0.7, 0.5}, {0.5, 0.7}, {0.4, 0.7}, {0.6, 0.7}, {0.5, 0.88}}) {
                 p.el(x, y, 0.12, 0.1);
                 p.fill(a);
             }
             p.line(0.5, 0.2, 0.56, 0.04, kDarkWood, 1.6);
             p.curve(0.56, 0.1, 0.7, 0.0, 0.86, 0.06, 0.82, 0.14);
             p.stroke(kLeaf, 2);
         }}},
        {"bowl", {RoleKind::thing, 1.7, [](Pen& p, const Rgba& a) {
             // The control points at 1.1 lie below the frame, but the curve itself bottoms out at
             // 0.9: (0.3 + 3 * 1.1 + 3 * 1.1 + 0.3) / 8.
             p.curve(0.02, 0.3, 0.02, 1.1, 0.98, 1.1, 0.98, 0.3);
             cairo_close_path(p.cr);
             p.fill(a);
             p.el(0.5, 0.3, 0.48, 0.12);
             p.fill(mix(a, kWhite, 0.4));
         }}},
        // Its top reaches the top of the box: what stands at the box's top edge stands on it.
        {"table", {RoleKind::thing, 1.52, [](Pen& p, const Rgba& a) {
             p.rr(0.12, 0.4, 0.08, 0.58, 0.02);
             p.fill(shade(a, 0.8));
             p.rr(0.8, 0.4, 0.08, 0.58, 0.02);
             p.fill(shade(a, 0.8));
             // The narrower far edge makes the top look seen from slightly above; the strip
             // painted next is its front edge.
             p.poly({0.1, 0.0, 0.9, 0.0, 1.0, 0.3, 0.0, 0.3});
             p.fill(a);
             p.rr(0.0, 0.3, 1.0, 0.1, 0.02);
             p.fill(shade(a, 0.85));
         }}},
        {"flag", {RoleKind::thing, 0.5, [](Pen& p, const Rgba& a) {
             p.rr(0.06, 0.02, 0.1, 0.96, 0.04);
             p.fill(kSteel);
             p.curve(0.16, 0.06, 0.5, 0.0, 0.6, 0.18, 0.96, 0.1);
             cairo_line_to(p.cr, p.X(0.96), p.Y(0.48));
             // Runs back along the lower edge with the upper curve's points in reverse, each 0.38
             // further down, so the cloth keeps the same height along the wave.
             cairo_curve_to(p.cr, p.X(0.6), p.Y(0.56), p.X(0.5), p.Y(0.38), p.X(0.16), p.Y(0.44));
             cairo_close_path(p.cr);
             p.fill(a);
         }}},
        {"banner", {RoleKind::thing, 3.5, [](Pen& p, const Rgba& a) {
             p.curve(0.0, 0.1, 0.3, 0.4, 0.7, 0.4, 1.0, 0.1);
             p.stroke(p.ink, 1.2);
             for (int i = 0; i < 6; ++i) {
                 // The sine follows the cord closely without solving its curve: at x 0.5 it gives
                 // 0.34, while the cord hangs at 0.325 there. A change to the cord's curve needs a
                 // matching change here.
                 double x = 0.06 + i * 0.155, y = 0.12 + 0.22 * std::sin(kPi * (x));
                 p.poly({x, y, x + 0.12, y, x + 0.06, y + 0.62});
                 p.fill(i % 2 ? mix(a, kWhite, 0.55) : a);
             }
         }}},
        {"bench", {RoleKind::thing, 1.4, [](Pen& p, const Rgba& a) {
             p.rr(0.06, 0.06, 0.88, 0.16, 0.04);
             p.fill(a);
             p.rr(0.06, 0.28, 0.88, 0.16, 0.04);
             p.fill(a);
             p.rr(0.02, 0.52, 0.96, 0.16, 0.04);
             p.fill(a);
             p.rr(0.1, 0.68, 0.08, 0.3, 0.02);
             p.fill(shade(a, 0.7));
             p.rr(0.82, 0.68, 0.08, 0.3, 0.02);
             p.fill(shade(a, 0.7));
         }}},
        {"ball", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             p.el(0.5, 0.5, 0.46, 0.46);
             p.fill(a);
             // The two seams mirror each other about the middle and bulge towards it.
             p.curve(0.3, 0.1, 0.46, 0.36, 0.46, 0.64, 0.3, 0.9);
             p.stroke(mix(a, kWhite, 0.7), 1.4);
             p.curve(0.7, 0.1, 0.54, 0.36, 0.54, 0.64, 0.7, 0.9);
             p.stroke(mix(a, kWhite, 0.7), 1.4);
             p.el(0.36, 0.32, 0.08, 0.06);
             p.solid(mix(a, kWhite, 0.45));
         }}},
        {"mat", {RoleKind::thing, 0.75, [](Pen& p, const Rgba& a) {
             p.rr(0.04, 0.04, 0.92, 0.92, 0.08);
             p.fill(a);
             p.rr(0.14, 0.14, 0.72, 0.72, 0.05);
             p.stroke(kWhite, 1.6);
             p.line(0.14, 0.3, 0.86, 0.3, kWhite, 1.6);
             p.line(0.14, 0.7, 0.86, 0.7, kWhite, 1.6);
         }}},
        {"bottle", {RoleKind::thing, 0.5, [](Pen& p, const Rgba& a) {
             p.poly({0.36, 0.04, 0.64, 0.04, 0.64, 0.24, 0.9, 0.4, 0.9, 0.96, 0.1, 0.96, 0.1, 0.4, 0.36, 0.24});
             // Uses the accent's colour with a fixed alpha of 0.85, so the accent's own alpha has
             // no effect here.
             p.fill(Rgba{a.r, a.g, a.b, 0.85});
             p.rr(0.1, 0.52, 0.8, 0.2, 0.0);
             p.fill(kWhite);
             p.rr(0.32, 0.0, 0.36, 0.08, 0.02);
             p.fill(kRed);
         }}},
        {"paper", {RoleKind::thing, 1.0, [](Pen& p, const Rgba& a) {
             p.poly({0.12, 0.2, 0.4, 0.06, 0.62, 0.16, 0.9, 0.1, 0.94, 0.46, 0.82, 0.86, 0.5, 0.94, 0.2, 0.84,
                     0.06, 0.52});
             p.fill(a);
             p.line(0.3, 0.3, 0.56, 0.56, shade(a, 0.7), 1);
             p.line(0.6, 0.3, 0.42, 0.72, shade(a, 0.7), 1);
         }}},
    };
    return k;
}

// Words the manifest and the buttons use for a role drawn under another name.
const std::map<std::string, std::string>& aliases() {
    // roleOf looks a name up here once and does not follow chains, so each value must itself be a
    // key of roles(). Keys are compared after the label has been lowered and trimmed, and need
    // that same form. A key equal to a role's own name would make that role unreachable through
    // roleOf.
    static const std::map<std::string, std::string> k = {
        {"bandage", "plaster"},
        {"bandages", "plaster"},
        {"cutter", "knife"},
        {"wiper", "mop"},
        {"join", "mallet"},
        {"steamer", "kettle"},
        {"steam", "kettle"},
        {"dustbin", "bin"},
        {"stumps", "wicket"},
        {"far stumps", "wicket"},
        {"near stumps", "wicket"},
        {"far", "wicket"},
        {"near", "wicket"},
        {"helm", "helmet"},
        {"pants", "trousers"},
        {"glove", "gloves"},
        {"shoe", "shoes"},
        {"colour", "palette"},
        {"handle", "handles"},
        {"top", "star"},
        {"base", "plinth"},
        {"bg", "backdrop"},
        {"grid", "levels"},
        {"contact", "envelope"},
        {"rate", "star"},
        {"fruit", "apple"},
        {"fruit bowl", "bowl"},
        {"lamp new", "lamp"},
        {"trophy colour", "trophy"},
        {"mug", "cup"},
    };
    return k;
}

}  // namespace

// Turns a label into a role name: "Tree 2" becomes "tree", and "far stumps %d" becomes "far
// stumps" and then "wicket". An unknown label comes back in its cleaned form, not as an error;
// roleKind then answers none for it. A label made only of digits and separators ends up empty.
std::string roleOf(const std::string& label) {
    std::string s;
    for (size_t i = 0; i < label.size(); ++i) {
        // Drops a printf-style %d wherever it stands. A percent sign at the end, or before another
        // character, is kept as ordinary text.
        if (label[i] == '%' && i + 1 < label.size() && label[i + 1] == 'd') {
            // Skips the 'd' as well; the loop's own increment has only moved past one of the two
            // characters.
            ++i;
            continue;
        }
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast to unsigned char first.
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(label[i])));
    }
    // Numbers and separators at the end ("tree 2", "stumps 3", "1-4") are not part of the role.
    while (!s.empty() &&
           (std::isdigit(static_cast<unsigned char>(s.back())) || s.back() == ' ' || s.back() == '-'))
        s.pop_back();
    auto it = aliases().find(s);
    return it == aliases().end() ? s : it->second;
}

// Needs the exact key, so raw labels should go through roleOf first. A result of none means that
// drawRole would return false for the same name.
RoleKind roleKind(const std::string& role) {
    auto it = roles().find(role);
    return it == roles().end() ? RoleKind::none : it->second.kind;
}

// Paints the role into a box of w by h whose top left corner is the origin of the current user
// space, so the caller translates first. Returns false without touching the context if the role is
// unknown or the box is empty. The context should hold no unfinished path, as cairo_save does not
// set it aside and the first shape would take it in.
bool drawRole(cairo_t* cr, const std::string& role, double w, double h, const Rgba& accent, const Rgba& ink,
              double lineWidth) {
    auto it = roles().find(role);
    if (it == roles().end() || w <= 0 || h <= 0) return false;
    double aspect = it->second.aspect;
    // Tries the full width first and falls back to the full height if that is too tall. In a 100
    // by 80 box, aspect 2 gives 100 by 50, while aspect 0.5 would need a height of 200 and becomes
    // 40 by 80.
    double fw = w, fh = w / aspect;
    if (fh > h) {
        fh = h;
        fw = h * aspect;
    }
    // The outline stays inside the box.
    double m = lineWidth;
    // Half of an outline falls outside its shape, so a whole line width is taken off each side.
    // The floor of 1 keeps the frame's size positive when the box is hardly larger than the line.
    // Since both sides lose the same amount, the frame's proportions shift slightly from the
    // stated aspect.
    fw = std::max(1.0, fw - 2 * m);
    fh = std::max(1.0, fh - 2 * m);
    // Things stand on the bottom of their box (a tree on its stump); tools sit in the middle.
    double top = it->second.kind == RoleKind::thing ? h - fh - m : (h - fh) / 2;
    Pen pen{cr, (w - fw) / 2, top, fw, fh, lineWidth, ink};
    cairo_save(cr);
    // Round joins keep sharp corners, such as star tips, from growing long mitre spikes beyond the
    // margin left for the line.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    it->second.draw(pen, accent);
    // Undoes the joins and caps set above along with the colours and line widths the drawing left
    // behind, so the caller's settings come back unchanged.
    cairo_restore(cr);
    return true;
}

}  // namespace artgen
