#pragma once
// Paints surveyed entries into an area of a target, clipped to it: what lies under an opaque
// picture that hides all of the area is skipped, clip regions are kept, and the engine's own
// compositor draws wherever cairo does not have to.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/clip.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_survey.h"

namespace eng {

// Paints the context's whole clip opaque black.
void paintBlack(cairo_t* cr);

class Painter {
  public:
    // What an area shows before its entries are drawn, unless one of them hides all of it: what it
    // held, black, or the same pixels of a picture the target's size.
    struct Below {
        static Below kept() { return {}; }
        static Below black() { return {.fillBlack = true}; }
        static Below copyOf(cairo_surface_t* picture) { return {.picture = picture}; }
        bool fillBlack = false;
        cairo_surface_t* picture = nullptr;
    };

    // Paints into `cr`'s target, with world points going to its pixels through `worldToDevice`, the
    // entries of `survey`'s last survey.
    Painter(cairo_t* cr, const Affine& worldToDevice, const DrawSurvey& survey,
            BlendMode blend = BlendMode::Normal);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Paints the entries [from, to) that meet `area` into it.
    void paint(const std::vector<Drawn>& entries, const blit::Clip& area, Below below, size_t from = 0,
               size_t to = SIZE_MAX);

  private:
    static constexpr size_t kNone = SIZE_MAX;
    // The last of the entries [from, to) whose picture hides all of the area, or kNone.
    size_t lastHiding(const std::vector<Drawn>& entries, const blit::Clip& area, size_t from, size_t to,
                      const blit::Canvas& canvas);
    void fill(const blit::Clip& area, Below below);
    void draw(const Drawn& entry, const blit::Clip& area, const blit::Canvas& canvas);
    void drawInStraightClip(const DrawItem& item, const blit::Clip& area, const blit::Canvas& canvas);
    // Cairo's clip to the region and every region enclosing it.
    void clipTo(int clip);
    void drawItem(const DrawItem& item);

    cairo_t* cr_;
    DrawContext ctx_;
    const DrawSurvey& survey_;
    bool direct_;  // the engine's compositor may draw into the target
};

}  // namespace eng
