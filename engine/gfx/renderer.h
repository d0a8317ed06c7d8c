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

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/gfx/blit.h"
#include "engine/gfx/draw_context.h"
#include "engine/gfx/draw_list.h"
#include "engine/gfx/draw_state.h"

namespace eng {

class Renderer {
  public:
    static Renderer& shared();

    // Draws the current frame whole into `surface` (opaque: the background is black).
    void renderToSurface(cairo_surface_t* surface);
    // A new surface of that pixel size (0: the window's frame size) holding the current frame; the
    // caller destroys it.
    cairo_surface_t* renderFrame(int width = 0, int height = 0);
    // The current frame at the window's size as a PNG file (written safely); false on failure.
    bool saveFrame(const std::string& path);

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

    // Square tiles the changed parts of a frame are rounded out to, in pixels.
    static constexpr int kTile = 8;

  private:
    // What one node drew in a frame.
    struct Drawn {
        const Node* node;
        std::uint64_t hash;       // everything its drawing depended on, its place in the order aside
        std::uint64_t version;    // of its pixels, for nodes that are drawn into
        blit::Clip box;           // device pixels it can have touched
        int firstPiece, pieces;   // its own small boxes in pieces_, if any
        std::uint64_t since = 0;  // the frame it last looked different in (see base_)
    };

    // The draw list of `root` and what each entry draws, for a target of that size.
    void survey(Node& root, const Affine& rootToWorld, const Affine& worldToDevice, int width, int height,
                bool includeRootHidden, std::vector<Drawn>& drawn, std::vector<blit::Clip>& pieces);
    // Paints the entries [from, to) of the last survey that meet `area` into it, clipped to it. What
    // is below them: `under`'s pixels if given, else black with `clearFirst`, unless an opaque
    // picture among them covers the whole area.
    void paint(cairo_t* cr, DrawContext& ctx, const std::vector<Drawn>& drawn, const blit::Clip& area,
               bool clearFirst, size_t from = 0, size_t to = SIZE_MAX, cairo_surface_t* under = nullptr);
    // The tiles where the scene's last frame and this one differ; `changed` says which entries of
    // this frame look different from the last.
    void compare(const std::vector<Drawn>& before, const std::vector<blit::Clip>& piecesBefore,
                 std::vector<Drawn>& now, const std::vector<blit::Clip>& piecesNow,
                 std::vector<bool>& changed);
    // Keeps the still part of the scene drawn apart (see base_); the entries it holds.
    size_t keepBase(const std::vector<bool>& changed, bool all);
    void markTiles(const blit::Clip& box);
    // The marked tiles as a few rectangles.
    std::vector<blit::Clip> markedAreas() const;

    // While alive, paint() may use the engine's compositor on the context's target, if it can.
    class Painting {
      public:
        Painting(Renderer& r, cairo_t* cr);
        ~Painting();

      private:
        Renderer& renderer_;
        cairo_t* cr_;
        bool was_;
    };
    bool direct_ = false;

    // Shared by every drawing: the draw list and the clip regions of the tree being drawn, the
    // entry of each item in the list (-1 for items that draw nothing).
    std::vector<DrawItem> items_;
    std::vector<ClipRegion> clips_;
    std::vector<int> itemOf_;
    // Each clip region's device pixels; `straightClip_`: the region and all that enclose it are
    // upright rectangles, so it is those whole pixels exactly (its edges rounded to them).
    std::vector<blit::Clip> clipBoxes_;
    std::vector<bool> straightClip_;

    // The window's frame between calls of updateFrame.
    cairo_surface_t* scene_ = nullptr;   // the scene alone
    cairo_surface_t* output_ = nullptr;  // the scene under a fade or the overlay
    bool valid_ = false;
    bool composed_ = false;  // the last frame given was output_
    const Scene* lastScene_ = nullptr;
    std::uint64_t lastRun_ = 0;
    Affine lastToDevice_;
    std::vector<Drawn> before_, now_;
    std::vector<blit::Clip> piecesBefore_, piecesNow_;
    std::vector<std::uint8_t> tiles_;
    int tilesWide_ = 0, tilesHigh_ = 0;
    int markedFrom_ = 0, markedTo_ = 0;  // the rows of tiles marked, [from, to)
    cairo_surface_t* lastGiven_ = nullptr;
    cairo_surface_t* checked_ = nullptr;  // the frame drawn whole to check against
    // The still part of the scene: the first entries of the draw list that have not changed for a
    // while, drawn once into base_. A repainted area then starts from base_ and draws only what is
    // above it (a sparkle over a busy picture costs the sparkle, not the picture).
    static constexpr std::uint64_t kStillFrames = 30;
    cairo_surface_t* base_ = nullptr;
    std::vector<Drawn> baseEntries_;  // what base_ holds; empty: no base
    std::uint64_t baseBuiltAt_ = 0;
    std::uint64_t frames_ = 0;
    long repainted_ = 0;
};

}  // namespace eng
