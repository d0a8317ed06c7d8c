/*
 * Keeps a picture of the lowest entries in the drawing order that have stayed unchanged for a
 * while. Each frame it dates the changes, counts how many entries are still and how many held ones
 * still match, then shrinks, builds or grows the picture and gives the number of entries in it.
 * The held list and the picture must describe the same entries, counted from the bottom without
 * gaps.
 */
#include "engine/gfx/still_part.h"

#include <algorithm>

#include "engine/gfx/painter.h"
#include "engine/gfx/scaled_pictures.h"

namespace eng {
namespace {

bool sameLook(const Drawn& a, const Drawn& b) {
    return a.node == b.node && a.hash == b.hash && a.box == b.box && a.version == b.version &&
           a.pieces == b.pieces;
}

}  // namespace

template <class Draw>
void StillPart::drawInto(const Frame& f, Draw draw) {
    if (!picture_ || cairo_image_surface_get_width(picture_) != f.width ||
        cairo_image_surface_get_height(picture_) != f.height) {
        if (picture_) cairo_surface_destroy(picture_);
        picture_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.width, f.height);
    }
    cairo_t* cr = cairo_create(picture_);
    {
        // The inner block ends the painter's life before the cairo context it draws with is
        // destroyed.
        Painter painter(cr, f.worldToDevice, f.survey);
        draw(painter);
    }
    cairo_destroy(cr);
    cairo_surface_flush(picture_);
}

bool StillPart::worthKeeping() {
    return ScaledPictures::screenScale() == 1;
}

size_t StillPart::follow(const Frame& f) {
    // This has to come first: it advances the frame count and dates the changes that the still run
    // is measured by.
    noteChanges(f);
    size_t still = stillRun(f);
    if (!f.keep && picture_) {
        cairo_surface_destroy(picture_);
        picture_ = nullptr;
    }
    if (f.all || !f.keep) {
        held_.clear();
        return 0;
    }
    size_t held = stillHeld(f);
    if (held < held_.size())
        shrinkTo(std::min(held, still), f);
    else if (held_.empty())
        build(still, f);
    else if (still > held_.size() && frames_ - builtAt_ >= kStillFrames)
        grow(still, f);
    return held_.size();
}

void StillPart::noteChanges(const Frame& f) {
    ++frames_;
    // A node seen for the first time changes now.
    for (size_t j = 0; j < f.entries.size(); ++j)
        if (f.all || f.changed[j]) f.entries[j].since = frames_;
}

size_t StillPart::stillRun(const Frame& f) const {
    size_t still = 0;
    // The run stops at the first entry that is not still, because the picture can only stand for
    // an unbroken bottom layer.
    while (still < f.entries.size() && f.entries[still].pieces == 0 &&
           frames_ - f.entries[still].since >= kStillFrames)
        ++still;
    return still;
}

size_t StillPart::stillHeld(const Frame& f) const {
    size_t same = 0;
    while (same < held_.size() && same < f.entries.size() && sameLook(held_[same], f.entries[same]) &&
           !f.changed[same])
        ++same;
    return same;
}

// Less of it holds: drawn again, from what still holds, where the rest had drawn.
void StillPart::shrinkTo(size_t keep, const Frame& f) {
    if (keep == 0) {
        held_.clear();
        return;
    }
    const blit::Clip whole{0, 0, f.width, f.height};
    drawInto(f, [&](Painter& p) {
        // With five held and three to keep, the boxes of held entries 3 and 4 are painted again
        // from entries 0 to 2 over black. The held boxes are used because they tell where the old
        // drawing lies, whatever the new frame has at those places.
        for (size_t j = keep; j < held_.size(); ++j)
            p.paint(f.entries, meet(held_[j].box, whole), Painter::Below::black(), 0, keep);
    });
    held_.resize(keep);
}

void StillPart::build(size_t still, const Frame& f) {
    if (still == 0) return;
    drawInto(f, [&](Painter& p) {
        p.paint(f.entries, {0, 0, f.width, f.height}, Painter::Below::black(), 0, still);
    });
    hold(still, f);
}

// More has kept still since: laid over what the picture holds, within where it lands.
void StillPart::grow(size_t still, const Frame& f) {
    size_t from = held_.size();
    blit::Clip area;
    for (size_t j = from; j < still; ++j) area = join(area, f.entries[j].box);
    // Only the new entries are painted, over the pixels already there; painting the held ones
    // again would blend their translucent parts twice.
    drawInto(f, [&](Painter& p) { p.paint(f.entries, area, Painter::Below::kept(), from, still); });
    hold(still, f);
}

void StillPart::hold(size_t still, const Frame& f) {
    // The entries are copied so that later frames can be compared with them, and the new date
    // makes the next growth wait its turn.
    held_.assign(f.entries.begin(), f.entries.begin() + static_cast<std::ptrdiff_t>(still));
    builtAt_ = frames_;
}

}  // namespace eng
