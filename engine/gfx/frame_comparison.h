#pragma once
// The frame-to-frame comparison: from the surveys of the last frame and this one, where the two
// differ. An entry differs where it was and where it is when anything its drawing depends on
// changed; a node drawn into only where it was drawn into, if it can tell; entries that kept their
// look but changed places in the order, beyond the longest run that kept it, where they are; and
// nodes that came or went, where they are or were.

#include <vector>

#include "engine/gfx/draw_survey.h"
#include "engine/gfx/tile_mask.h"

namespace eng {

// Marks on `tiles` where `now` (the last frame surveyed by `survey`) differs from `before`. Gives,
// for each entry of `now`, whether it looks different from the last frame; an entry found in both
// keeps the time it last changed (`since`) from the last frame.
std::vector<bool> compareFrames(const DrawnFrame& before, DrawnFrame& now, const DrawSurvey& survey,
                                const Affine& worldToDevice, TileMask& tiles);

}  // namespace eng
