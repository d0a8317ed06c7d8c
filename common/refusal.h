#pragma once
// A touch on something that cannot act now still gets an answer, so a child who cannot read knows
// the touch was felt: the thing shakes its head (a short wiggle that ends where it began) and a
// soft sound plays. What acts shows it at once instead (helper_class::Scale_in_out_once).

namespace eng {
class Node;
}

constexpr const char* kRefusalSound = "refuse.mp3";

// The sound, and the wiggle on `node` unless one is already under way there. Other actions of the
// node run on: the wiggle only turns it, and ends at the turn it had.
void refuseTouch(eng::Node* node);
