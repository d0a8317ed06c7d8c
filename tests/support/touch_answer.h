// What a touched node shows in the frames after the touch, as the player sees it: how far it
// shrank (a press) and how far it turned (a refusal's wiggle), and where it came to rest.
//
//   AnswerWatch watch(button);             // before the touch: how the button stands
//   tapNode(button);
//   const TouchAnswer seen = watch.over(runner(), 0.4);
//   EXPECT_GT(seen.widestTurn, kShakenDegrees);
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/platform/headless.h"

struct TouchAnswer {
    float smallestScale = 1;  // of the scale it had when the watch began
    float widestTurn = 0;     // degrees away from the turn it had then
    float restingTurn = 0;    // degrees away from it at the end
};

class AnswerWatch {
  public:
    explicit AnswerWatch(const eng::Node* node)
        : node_(node), scale_(node ? node->scaleX() : 1), turn_(node ? node->rotation() : 0) {}

    // What the node did from the watch's start, through `seconds` more of frames.
    TouchAnswer over(eng::Headless& runner, double seconds) {
        auto look = [&] {
            seen_.smallestScale = std::min(seen_.smallestScale, node_->scaleX() / scale_);
            seen_.widestTurn = std::max(seen_.widestTurn, std::abs(node_->rotation() - turn_));
        };
        if (!node_) return seen_;
        look();
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            runner.frame();
            look();
        }
        seen_.restingTurn = std::abs(node_->rotation() - turn_);
        return seen_;
    }

  private:
    const eng::Node* node_;
    float scale_, turn_;
    TouchAnswer seen_;
};

// A press shows at once: the node shrinks visibly within the first tenth of a second.
constexpr double kPressWithin = 0.1;
constexpr float kPressedScale = 0.96f;
// A refusal shakes the node visibly and leaves it as it was.
constexpr float kShakenDegrees = 3;
