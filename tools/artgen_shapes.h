#pragma once
// artgen's little library of drawn things: each role word ("razor", "log", "shoes") has a cairo
// drawing that shows what it stands for, so a child who cannot read tells the pictures apart.

#include <cairo.h>

#include <string>

namespace artgen {

struct Rgba {
    double r = 0.5, g = 0.5, b = 0.5, a = 1;
};

Rgba shade(Rgba c, double k);
// Towards `to` by k (0: c, 1: to); alpha kept.
Rgba mix(Rgba c, Rgba to, double k);

constexpr double kPi = 3.14159265358979323846;

// The pen work every drawing is made of, the generator's shapes and the roles' alike, in the
// context's own units.
void setColour(cairo_t* cr, const Rgba& c, double extraAlpha = 1);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// Stretched by sx across and sy down, for a drawing frame that is not square.
void star(cairo_t* cr, double cx, double cy, double ro, double ri, int points, double sx = 1, double sy = 1);
void fillStroke(cairo_t* cr, const Rgba& fill, const Rgba& line, double lw);

enum class RoleKind {
    none,   // no drawing for that word
    tool,   // a tool or choice: shown on a tile in a panel
    thing,  // an object of the scene: always drawn bare
};

// The role of a label: lower case, pattern numbers and trailing numbers dropped, aliases
// folded ("bandages" -> "plaster", "tree 2" -> "tree").
std::string roleOf(const std::string& label);
RoleKind roleKind(const std::string& role);

// Draws the role inside the box (0,0)-(w,h), keeping its own proportions. `accent` is the colour
// of the part that differs between pictures of one role (a handle, a shirt), `ink` its outline.
// False for an unknown role (nothing drawn).
bool drawRole(cairo_t* cr, const std::string& role, double w, double h, const Rgba& accent, const Rgba& ink,
              double lineWidth);

}  // namespace artgen
