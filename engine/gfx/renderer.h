#pragma once
// The software renderer: draws the stage's scene (with the fade between scenes over it) into a
// cairo ARGB32 surface. The surface stands for the window: world points map to its pixels as they
// map to window pixels (the design resolution's scale and borders), stretched if the surface is
// not the window's size. The same frames go to the window, to headless screenshots and to photos.

#include <cairo.h>

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/draw_context.h"

namespace eng {

class Renderer {
  public:
    static Renderer& shared();

    // Draws the current frame into `surface` (opaque: the background is black).
    void renderToSurface(cairo_surface_t* surface);
    // A new surface of that pixel size (0: the window's frame size) holding the current frame; the
    // caller destroys it.
    cairo_surface_t* renderFrame(int width = 0, int height = 0);
    // The current frame at the window's size as a PNG file (written safely); false on failure.
    bool saveFrame(const std::string& path);

    // Draws the tree under `root` as seen from `rootToWorld`, with world points going to device
    // pixels through `worldToDevice`.
    void drawTree(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                  BlendMode blend = BlendMode::Normal, bool includeRootHidden = false);

    // World points to the pixels of a surface of that size standing for the window.
    static Affine worldToSurface(int width, int height);

  private:
    // drawTree; with `clearFirst`, the target is first painted black where no opaque picture
    // covers it all.
    void draw(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
              BlendMode blend, bool includeRootHidden, bool clearFirst);

    std::vector<DrawItem> items_;
    std::vector<ClipRegion> clips_;
};

}  // namespace eng
