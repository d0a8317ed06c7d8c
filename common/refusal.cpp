/*
 * Plays the refusal sound on each call, then gives a node that is not already wiggling a tagged
 * chain of relative turns.
 */
#include "common/refusal.h"

#include "engine/audio/audio.h"
#include "engine/core/actions.h"
#include "engine/core/node.h"

namespace {
constexpr int kShakeTag = 0x5e7;
constexpr float kShakeStep = 0.05f;  // seconds for a half swing; the whole wiggle takes six
constexpr float kShakeDegrees = 8;
}  // namespace

void refuseTouch(eng::Node* node) {
    eng::Audio::shared().playEffect(kRefusalSound);
    if (!node || node->actionByTag(kShakeTag)) return;
    using namespace eng::act;
    // The turns of -8, +16, -16 and +8 degrees sum to zero.
    node->runAction(
        tagged(sequence(rotateBy(kShakeStep, -kShakeDegrees), rotateBy(2 * kShakeStep, 2 * kShakeDegrees),
                        rotateBy(2 * kShakeStep, -2 * kShakeDegrees), rotateBy(kShakeStep, kShakeDegrees)),
               kShakeTag));
}
