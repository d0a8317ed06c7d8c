#pragma once
// The software renderer: draws the stage's scene (with the fade between scenes over it) into a
// cairo ARGB32 surface. The surface stands for the window: world points map to its pixels as they
// map to window pixels (the design resolution's scale and borders), stretched if the surface is
// not the window's size. The same frames go to the window, to headless screenshots and to photos.
//
// The window's frames are drawn again only where they changed: the renderer keeps the last frame
// and, from one frame to the next, compares what every node draws with (its picture, colour,
// transform, opacity, clip, place in the drawing order; see DrawState) and repaints the tiles
// where anything differs. A frame drawn that way is the same, pixel for pixel, as one drawn whole.
// Its parts: the survey of what each node draws (draw_survey.h), the comparison of two frames
// (frame_comparison.h), the tiles to draw again (tile_mask.h), the still bottom of the scene kept
// drawn apart (still_part.h) and the painting of an area (painter.h).

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/clip.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_survey.h"
#include "engine/gfx/still_part.h"
#include "engine/gfx/tile_mask.h"

namespace eng {

class Renderer {
  public:
    static Renderer& shared();

    // Draws the current frame whole into `surface` (opaque: the background is black).
    void renderToSurface(cairo_surface_t* surface);
    // A new surface of that pixel size (0: the window's frame size) holding the current frame; the
    // caller destroys it.
    cairo_surface_t* renderFrame(int width = 0, int height = 0);
    // The current frame at the window's size as a PNG file at `name` below `folder`, written safely
    // and never through a link (see savePngBeneath); false with the reason.
    bool saveFrame(const std::string& folder, const std::string& name, std::string* why);

    // The current frame at that pixel size, drawn again only where it changed since the last call.
    // The surface belongs to the renderer and holds the frame until the next call; `changed`
    // receives the rectangles of pixels that differ from what the last call gave.
    cairo_surface_t* updateFrame(int width, int height, std::vector<blit::Clip>* changed = nullptr);
    // The next updateFrame draws everything.
    void invalidate() { valid_ = false; }
    // Pixels of the scene the last updateFrame drew again.
    long lastRepainted() const { return repainted_; }
    // Compares the last updateFrame with the frame drawn whole; false with the first pixel that
    // differs (the runner's frame check).
    bool checkLastFrame(std::string* difference);

    // Draws the tree under `root` as seen from `rootToWorld`, with world points going to device
    // pixels through `worldToDevice`. Gives the device pixels it may have changed.
    blit::Clip drawTree(cairo_t* cr, Node& root, const Affine& rootToWorld, const Affine& worldToDevice,
                        BlendMode blend = BlendMode::Normal, bool includeRootHidden = false);

    // World points to the pixels of a surface of that size standing for the window.
    static Affine worldToSurface(int width, int height);

  private:
    // The frame under the stage's fade.
    static void applyFade(cairo_surface_t* dst, cairo_surface_t* src);

    // The window's frame at that size: its pictures made again, all of it to draw, if the size changed.
    void fitTo(int width, int height);
    // Draws the scene (black without one) into scene_ again where it changed, all of it (`whole`)
    // with `all`; gives the areas drawn.
    std::vector<blit::Clip> repaint(Scene* scene, const Affine& toDevice, bool all, const blit::Clip& whole);
    std::vector<blit::Clip> repaintScene(cairo_t* cr, Scene& scene, const Affine& toDevice, bool all,
                                         const blit::Clip& whole);
    // Surveys the nodes above every scene for this frame, keeping the last frame's survey of them.
    void surveyOverlay(const Affine& toDevice, int width, int height);
    // Lays the fade and the overlay over the scene's frame, if there are any: the overlay over the
    // `areas` of the scene drawn again, or over all of it under a fade. Gives the pixels the fade
    // covered (which the next frame draws again).
    blit::Clip compose(const Affine& toDevice, const std::vector<blit::Clip>& areas, const blit::Clip& whole);
    // The scene coming in behind a fade, not drawn yet: what it will need at the screen's scale is
    // asked for now, so that its first frames find it.
    void prepareIncoming(const Affine& toDevice, int width, int height);
    // What the frame check reports at a pixel: its two values and the nodes that drew there.
    std::string describeDifference(int x, int y, std::uint32_t given, std::uint32_t whole) const;

    // Shared by every drawing: the last draw list surveyed.
    DrawSurvey survey_;

    // The window's frame between calls of updateFrame.
    cairo_surface_t* scene_ = nullptr;  // the scene, and over it the fade and the overlay
    blit::Clip covered_;                // pixels of scene_ the fade last covered
    bool valid_ = false;
    const Scene* lastScene_ = nullptr;
    Affine lastToDevice_;
    DrawnFrame before_, now_;
    // The nodes above every scene, surveyed apart: the painter draws from the survey last taken.
    DrawSurvey overlaySurvey_;
    DrawnFrame overlayBefore_, overlayNow_;
    TileMask tiles_;
    StillPart still_;
    cairo_surface_t* lastGiven_ = nullptr;
    cairo_surface_t* checked_ = nullptr;  // the frame drawn whole to check against
    cairo_surface_t* dry_ = nullptr;      // what preparing draws into: nothing
    std::vector<DrawItem> incoming_;
    long repainted_ = 0;
};

}  // namespace eng
