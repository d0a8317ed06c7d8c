#pragma once
// The still part of a scene: the first entries of its draw list that have not changed for a while,
// drawn once into a picture of their own. A repainted area then starts from that picture and draws
// only what is above it (a sparkle over a busy picture costs the sparkle, not the picture).

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/gfx/draw_survey.h"

namespace eng {

class Painter;

class StillPart {
  public:
    // This frame as the still part follows it.
    struct Frame {
        std::vector<Drawn>& entries;  // the survey's last, back to front
        const std::vector<bool>& changed;
        bool all;  // everything counts as changed
        const DrawSurvey& survey;
        const Affine& worldToDevice;
        int width, height;
        // Whether to keep a picture at all (see StillPart::kept).
        bool keep = true;
    };
    // Whether a still part is worth its frame of memory: not when pictures are drawn at the screen's
    // own scale, from copies laid on whole pixels, as the bottom of the scene then draws again
    // about as fast as it would be copied from a picture of its own.
    static bool worthKeeping();

    // Notes which entries changed (each keeps the frame it last changed in), then draws the picture
    // again where it no longer holds, or where more has kept still. Gives how many entries, from the
    // bottom, the picture holds.
    size_t follow(const Frame& frame);
    // The entries it holds, drawn over black, the size of the frame.
    cairo_surface_t* picture() const { return picture_; }

  private:
    // Frames an entry keeps still for before it joins.
    static constexpr std::uint64_t kStillFrames = 30;

    void noteChanges(const Frame& f);
    // The longest run of entries from the bottom that have kept still for a while.
    size_t stillRun(const Frame& f) const;
    // The entries held that are still the bottom of the list, unchanged: up to the first that differs.
    size_t stillHeld(const Frame& f) const;
    void shrinkTo(size_t keep, const Frame& f);
    void build(size_t still, const Frame& f);
    void grow(size_t still, const Frame& f);
    void hold(size_t still, const Frame& f);
    template <class Draw>
    void drawInto(const Frame& f, Draw draw);

    cairo_surface_t* picture_ = nullptr;
    std::vector<Drawn> held_;  // what the picture holds; empty: nothing
    std::uint64_t builtAt_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace eng
