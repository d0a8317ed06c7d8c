// What the four parts of the ball-making scene share: the table rows and the park.
#pragma once

#include "common/object_table.h"
#include "common/parking.h"
#include "engine/core/actions.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"

class helper_class;
namespace eng {
class Node;
}

namespace ball_maker {

// A picture at its place in the play layer.
using Placed = Piece;

// The hint hand walking back and forth between two points.
struct Hand {
    eng::Vec2 from, to;
    float duration = 0.5f;
    float delay = 0;
    float rotation = 0;
};

// The pencil and the knife: each touch plays a stroke on the leather, and the tool waits at the
// next line (after the third it is parked).
struct StrokeTool {
    const char* frames;  // "..._%d.png", frames 1 to 17
    eng::Vec2 next[3];
};

// Play layers of parts one to four.
constexpr int kPartTags[4] = {6470, 6471, 6472, 6473};
constexpr const char* kPlateBall = "Ball_1_Plate_Ball.png";
constexpr int kCarrierZ = 10;
constexpr int kCarrierDipped = 1;

// Far outside the design space: where hidden objects wait without changing their visibility.
eng::ActionPtr parkAction();
void showHand(helper_class* hint, const Hand& hand);
// Effects play at pitch 1, pan 0, gain 1; the sound switch works through the volume.
unsigned playEffect(const char* file, bool loop = false);

}  // namespace ball_maker
